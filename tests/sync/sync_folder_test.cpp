#include "log/log_test_support.h"
#include "state/device.h"
#include "state/state_dump.h"
#include "support/temp_folder.h"
#include "sync/sync_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ht {
namespace {

namespace fs = std::filesystem;

using test::readFile;

// Truncates and writes in place, so the file can end up shorter than before or stop in the middle
// of a line.
void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Leaves the bytes already there untouched, so a position taken before the call still points at
// the same place in the file.
void appendFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A sync tool's way of putting a new copy in place: beside it, then renamed over it.
void replaceFile(const fs::path& path, std::string_view bytes)
{
    // The temporary file lies in the same directory so that the rename stays within one file
    // system and swaps the file in one step. Its leading dot keeps it out of a look, as for
    // .hidden.jsonl below.
    const fs::path temporary = path.parent_path() / (".tmp-" + path.filename().string());
    writeFile(temporary, bytes);
    fs::rename(temporary, path);
}

// The keys come in log order, so comparing two of these lists checks the order of the events as
// well as which ones are held.
std::vector<std::string> identitiesOf(const EventLog& log)
{
    std::vector<std::string> keys;
    for (const Event& event : log.all())
        keys.push_back(event.identityKey());
    return keys;
}

// One whole event line with its line feed. The stamp's time grows with seq (seq 3 gives
// 1'780'000'000'003), so a higher seq is also a later event. Callers cut the returned text to get
// an unfinished line.
std::string eventLine(const std::string& device, int seq, const std::string& entity = "e")
{
    Json object = Json::object();
    object["device_id"] = device;
    object["seq"] = seq;
    object["hlc"] = formatStamp(1'780'000'000'000 + seq, 0, device);
    object["type"] = "task.state";
    object["v"] = 1;
    object["entity_id"] = entity;
    object["payload"] = Json{{"state", "done"}};
    return writeJson(object) + "\n";
}

// The name goes into the JSON text unescaped, so it must hold no quote or backslash.
std::string headerOf(const std::string& device, const std::string& name)
{
    return R"({"_meta":true,"format":"harrowtally.eventlog","version":1,"device_id":")" + device +
           R"(","device_name":")" + name + "\"}\n";
}

// One installation with its own store and its own copy of the shared folder.
struct SyncDevice
{
    // The members are built in the order they are declared: device first, because sync is
    // constructed from its memory and clock.
    SyncDevice(const std::string& id, fs::path folder, std::int64_t start = 1'780'000'000'000)
        : device(id, start), folder(std::move(folder)), sync(device.memory, device.clock)
    {
        // Plain "folder" would name the constructor's parameter here, which has already been moved
        // from; the member holds the path.
        fs::create_directories(this->folder);
        sync.setFolder(this->folder.string(), "Device " + id);
    }
    test::Device device;
    fs::path folder;
    SyncFolder sync;
};

// Everything the folder gives on a look from scratch: the other files read whole.
FolderLook freshLook(const fs::path& folder, const std::string& own = "own.jsonl")
{
    // With no kept positions each file counts as new and is read from its first byte. The file
    // named by own is left out.
    return lookAtFolder(folder, own, {});
}

// Gives each test an empty directory. temp must stay declared before folder, whose initial value
// is read from it.
class FolderFiles : public ::testing::Test
{
protected:
    test::TempFolder temp{"ht-sync"};
    fs::path folder = temp.path();
};

TEST_F(FolderFiles, ALastLineWithoutItsEndWaitsForTheNextLookAndIsNeverCountedBad)
{
    const std::string third = eventLine("dev-bbbbbb", 3);
    writeFile(folder / "dev-bbbbbb.jsonl", headerOf("dev-bbbbbb", "Packshed") + eventLine("dev-bbbbbb", 1) +
                                               eventLine("dev-bbbbbb", 2) +
                                               third.substr(0, third.size() / 2));
    FolderLook look = freshLook(folder);
    EXPECT_EQ(look.events.size(), 2u);
    EXPECT_EQ(look.skipped, 0u);
    const FilePosition position = look.files.at("dev-bbbbbb.jsonl");
    EXPECT_EQ(position.deviceName, "Packshed");

    // The same again: nothing new, the half line still waits.
    look = lookAtFolder(folder, "own.jsonl", {{"dev-bbbbbb.jsonl", position}});
    EXPECT_TRUE(look.events.empty());
    EXPECT_EQ(look.skipped, 0u);

    appendFile(folder / "dev-bbbbbb.jsonl", third.substr(third.size() / 2));
    look = lookAtFolder(folder, "own.jsonl", {{"dev-bbbbbb.jsonl", position}});
    ASSERT_EQ(look.events.size(), 1u);
    EXPECT_EQ(look.events[0].seq(), 3);
    EXPECT_EQ(look.skipped, 0u);
}

TEST_F(FolderFiles, AFileRenamedOverWithMoreLinesIsReadOnlyFromWhereItStood)
{
    std::string content = headerOf("dev-bbbbbb", "Packshed");
    for (int seq = 1; seq <= 50; ++seq)
        content += eventLine("dev-bbbbbb", seq);
    writeFile(folder / "dev-bbbbbb.jsonl", content);
    const FolderLook first = freshLook(folder);
    ASSERT_EQ(first.events.size(), 50u);

    const std::string more = eventLine("dev-bbbbbb", 51) + eventLine("dev-bbbbbb", 52);
    replaceFile(folder / "dev-bbbbbb.jsonl", content + more);
    const FolderLook second = lookAtFolder(folder, "own.jsonl", first.files);
    ASSERT_EQ(second.events.size(), 2u);
    EXPECT_EQ(second.events[0].seq(), 51);
    EXPECT_EQ(second.files.at("dev-bbbbbb.jsonl").offset, content.size() + more.size());
}

TEST_F(FolderFiles, AFileReplacedByAShorterOrAnotherOneIsReadFromItsStart)
{
    writeFile(folder / "dev-bbbbbb.jsonl", headerOf("dev-bbbbbb", "B") + eventLine("dev-bbbbbb", 1) +
                                               eventLine("dev-bbbbbb", 2) + eventLine("dev-bbbbbb", 3));
    const FolderLook first = freshLook(folder);

    // Shorter: what was read no longer stands there.
    replaceFile(folder / "dev-bbbbbb.jsonl", headerOf("dev-bbbbbb", "B") + eventLine("dev-bbbbbb", 7));
    FolderLook look = lookAtFolder(folder, "own.jsonl", first.files);
    ASSERT_EQ(look.events.size(), 1u);
    EXPECT_EQ(look.events[0].seq(), 7);

    // As long, other bytes: told apart by the bytes, not the size.
    const FolderLook beforeSwap = freshLook(folder);
    replaceFile(folder / "dev-bbbbbb.jsonl", headerOf("dev-bbbbbb", "B") + eventLine("dev-bbbbbb", 8));
    look = lookAtFolder(folder, "own.jsonl", beforeSwap.files);
    ASSERT_EQ(look.events.size(), 1u);
    EXPECT_EQ(look.events[0].seq(), 8);
}

TEST_F(FolderFiles, BadLinesAreSkippedAndCountedAndHoldNoOtherFileBack)
{
    std::string garbage;
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i)
        garbage.push_back(static_cast<char>(rng() % 256));
    garbage += "\n";
    std::string deep(300, '[');
    deep += std::string(300, ']');
    const std::string long_line =
        "{\"device_id\":\"dev-x\",\"seq\":1,\"hlc\":\"" + std::string(syncMaxLineBytes, 'a') + "\"}\n";
    writeFile(folder / "garbage.jsonl", garbage + "not json\n" + "\xff\xfe{\"a\":1}\n" + deep + "\n" +
                                            R"({"device_id":"dev-x","seq":"1","hlc":"h","type":"t"})"
                                            "\n" +
                                            long_line);
    writeFile(folder / "dev-bbbbbb.jsonl", headerOf("dev-bbbbbb", "B") + eventLine("dev-bbbbbb", 1) +
                                               "{\"half\n" + eventLine("dev-bbbbbb", 2));

    const FolderLook look = freshLook(folder);
    ASSERT_EQ(look.events.size(), 2u);
    EXPECT_EQ(look.events[0].deviceId(), "dev-bbbbbb");
    // The random bytes may hold line feeds of their own; every other piece is one bad line.
    const auto garbageLines = static_cast<std::size_t>(std::count(garbage.begin(), garbage.end(), '\n'));
    EXPECT_GE(look.skipped, garbageLines + 5 + 1 - 1);
    EXPECT_EQ(look.files.at("garbage.jsonl").offset, fs::file_size(folder / "garbage.jsonl"));
}

TEST_F(FolderFiles, ALineLongerThanAnyEventWithoutItsEndIsCountedOnceAndDroppedToItsEnd)
{
    const std::string head = headerOf("dev-bbbbbb", "B") + eventLine("dev-bbbbbb", 1);
    writeFile(folder / "dev-bbbbbb.jsonl", head + std::string(syncMaxLineBytes + 10, 'x'));
    FolderLook look = freshLook(folder);
    EXPECT_EQ(look.events.size(), 1u);
    EXPECT_EQ(look.skipped, 1u);
    EXPECT_TRUE(look.files.at("dev-bbbbbb.jsonl").skipping);

    appendFile(folder / "dev-bbbbbb.jsonl", std::string(100, 'y') + "\n" + eventLine("dev-bbbbbb", 2));
    look = lookAtFolder(folder, "own.jsonl", look.files);
    ASSERT_EQ(look.events.size(), 1u);
    EXPECT_EQ(look.events[0].seq(), 2);
    EXPECT_EQ(look.skipped, 0u);
}

TEST_F(FolderFiles, OnlyRegularJsonlFilesDirectlyInTheFolderAreRead)
{
    const fs::path outside = folder.parent_path() / (folder.filename().string() + "-outside.jsonl");
    writeFile(outside, eventLine("dev-ssssss", 1));
    fs::create_symlink(outside, folder / "link.jsonl");
    fs::create_directories(folder / "sub.jsonl");
    writeFile(folder / "sub.jsonl" / "dev-dddddd.jsonl", eventLine("dev-dddddd", 1));
    writeFile(folder / ".hidden.jsonl", eventLine("dev-hhhhhh", 1));
    writeFile(folder / "dev-tttttt.txt", eventLine("dev-tttttt", 1));
    writeFile(folder / "own.jsonl", eventLine("dev-oooooo", 1));
    ASSERT_EQ(::mkfifo((folder / "pipe.jsonl").c_str(), 0644), 0); // would block a reader that opened it
    writeFile(folder / "dev-bbbbbb.jsonl", eventLine("dev-bbbbbb", 1));

    const FolderLook look = freshLook(folder);
    fs::remove(outside);
    ASSERT_EQ(look.events.size(), 1u);
    EXPECT_EQ(look.events[0].deviceId(), "dev-bbbbbb");
    EXPECT_EQ(look.files.size(), 1u);
}

TEST_F(FolderFiles, SettingsKeepEveryPositionAndTheOwnFilesCount)
{
    SyncSettings settings;
    settings.folder = "/srv/farm sync";
    settings.deviceName = "Office PC";
    settings.files["dev-b.jsonl"] = FilePosition{1234, 99, 77, true, "dev-b", "Packshed", {"dev-c", "dev-d"}};
    settings.own = FilePosition{55, 1, 2, false, "dev-a", "Office PC", {}};
    settings.ownCount = 3;
    settings.ownDigest = 0xfedcba9876543210ull;
    settings.lastFrom = "Packshed";
    settings.lastAt = 1'780'000'123'456;
    EXPECT_EQ(decodeSyncSettings(encodeSyncSettings(settings)), settings);
    EXPECT_EQ(decodeSyncSettings("{not json").folder, "");
    EXPECT_EQ(decodeSyncSettings("[1,2]").folder, "");
}

// Both devices use the same directory, so what one writes is there for the other at once, with no
// sync tool between them. temp is declared first and so is destroyed last, after both devices.
class TwoDevices : public ::testing::Test
{
protected:
    test::TempFolder temp{"ht-sync2"};
    SyncDevice a{"dev-aaaaaa", temp.path() / "shared"};
    SyncDevice b{"dev-bbbbbb", temp.path() / "shared"};

    static std::vector<EventDraft> worker(const std::string& id, const std::string& name)
    {
        return {EventDraft("worker.added", id, Json{{"name", name}})};
    }
    // Planning the same alloc id on both devices makes them change the same entity, which is how
    // the undo test brings about a conflict.
    static std::vector<EventDraft> plan(const std::string& alloc, const std::string& workerId)
    {
        return {EventDraft(
            "alloc.planned", alloc,
            Json{{"date", "2026-07-28"}, {"workerId", workerId}, {"nodeId", "task-1"}, {"thirds", {0}}})};
    }
};

TEST_F(TwoDevices, EachWritesOnlyItsOwnFileHeaderFirstAndTheyConverge)
{
    a.device.store.emit(worker("wrk-1", "Ana"));
    b.device.store.emit(worker("wrk-2", "Bo"));
    a.sync.syncNow(a.device.store);
    const SyncMerge merged = b.sync.syncNow(b.device.store);
    EXPECT_EQ(merged.added, 1u);
    EXPECT_EQ(merged.lastFrom, "Device dev-aaaaaa");
    // On its first sync this device found no file of the other one; the second look brings in Bo.
    a.sync.syncNow(a.device.store);

    EXPECT_EQ(identitiesOf(a.device.log), identitiesOf(b.device.log));
    EXPECT_TRUE(a.device.store.state() == b.device.store.state());
    const fs::path shared = temp.path() / "shared";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shared))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    // The exact list also shows that no temporary file stays behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dev-aaaaaa.jsonl", "dev-bbbbbb.jsonl"}));
    const std::string own = readFile(shared / "dev-aaaaaa.jsonl");
    EXPECT_TRUE(own.starts_with(R"({"_meta":true,"format":"harrowtally.eventlog","version":1,)"));
    // The own file holds every event the device holds, the other's included.
    EXPECT_EQ(EventLog::parseJsonl(own).events.size(), a.device.log.all().size());
    EXPECT_EQ(a.sync.devices(), (std::map<std::string, std::string>{{"dev-bbbbbb", "Device dev-bbbbbb"}}));
}

TEST_F(TwoDevices, AMergeDropsOnlyTheUndoStepsOnEntitiesItChanged)
{
    a.device.store.emit(worker("wrk-1", "Ana"));
    a.device.store.emit(plan("alc-1", "wrk-1"));
    a.device.store.emit(plan("alc-2", "wrk-1"));
    a.sync.syncNow(a.device.store);
    b.sync.syncNow(b.device.store);
    // Three emits but two steps: the two plans can be undone, adding the worker is not among the
    // steps.
    ASSERT_EQ(a.device.history.past().size(), 2u);

    b.device.store.emit(plan("alc-1", "wrk-1")); // the other device moves alc-1 too
    b.sync.syncNow(b.device.store);
    // Kept to show that dropping a step also raises the version, by which a change of the history
    // can be noticed.
    const auto version = a.device.history.version();
    a.sync.syncNow(a.device.store);

    ASSERT_EQ(a.device.history.past().size(), 1u);
    EXPECT_EQ(a.device.history.past().front().redo.front().entityId, "alc-2");
    EXPECT_GT(a.device.history.version(), version);
    // A merge that touches nothing of the history keeps it whole.
    b.device.store.emit(worker("wrk-9", "Cy"));
    b.sync.syncNow(b.device.store);
    a.sync.syncNow(a.device.store);
    EXPECT_EQ(a.device.history.past().size(), 1u);
    EXPECT_EQ(a.device.store.undo(), "block");
}

TEST_F(TwoDevices, AnOwnFileGoneOrCutShortIsWrittenAgainWhole)
{
    a.device.store.emit(worker("wrk-1", "Ana"));
    a.sync.syncNow(a.device.store);
    const fs::path own = temp.path() / "shared" / "dev-aaaaaa.jsonl";
    const std::string whole = readFile(own);

    // Takes off the line feed and the four bytes before it, so the file ends in half an event.
    // Appending the next event there would join the two into one bad line; the count of zero
    // skipped lines below rules that out.
    writeFile(own, whole.substr(0, whole.size() - 5));
    a.device.store.emit(worker("wrk-2", "Bo"));
    a.sync.syncNow(a.device.store);
    EXPECT_EQ(EventLog::parseJsonl(readFile(own)).events.size(), a.device.log.all().size());
    EXPECT_EQ(EventLog::parseJsonl(readFile(own)).skipped, 0u);

    fs::remove(own);
    a.device.store.emit(worker("wrk-3", "Cy"));
    a.sync.syncNow(a.device.store);
    EXPECT_EQ(EventLog::parseJsonl(readFile(own)).events.size(), a.device.log.all().size());

    // Also without a change to write: the look finds it gone.
    fs::remove(own);
    a.sync.syncNow(a.device.store);
    EXPECT_EQ(EventLog::parseJsonl(readFile(own)).events.size(), a.device.log.all().size());
}

TEST_F(TwoDevices, AStartReadsOnFromTheKeptPositionsAndDoesNotRewriteTheOwnFile)
{
    for (int i = 0; i < 20; ++i)
        b.device.store.emit(worker("wrk-" + std::to_string(i), "W"));
    b.sync.syncNow(b.device.store);
    a.sync.syncNow(a.device.store);
    const fs::path own = temp.path() / "shared" / "dev-aaaaaa.jsonl";
    // The time is compared as well as the bytes, since writing the same content again would change
    // only the time.
    const auto written = fs::last_write_time(own);
    const std::string ownBytes = readFile(own);

    // A second SyncFolder over the same memory stands for the program's next start: what it knows
    // of the folder comes from what the first one stored.
    SyncFolder again(a.device.memory, a.device.clock);
    EXPECT_EQ(again.settings(), a.sync.settings());
    const FolderLook look = lookAtFolder(again.settings().folder, "dev-aaaaaa.jsonl", again.positions());
    EXPECT_TRUE(look.events.empty());
    // An empty result means there is nothing to write: the stored state of the own file still fits
    // the log.
    EXPECT_FALSE(again.prepareWrite(a.device.log).has_value());
    again.syncNow(a.device.store);
    EXPECT_EQ(fs::last_write_time(own), written);
    EXPECT_EQ(readFile(own), ownBytes);
}

// A merge sorts the other device's older events in among this device's own:
// the own file takes them behind what it holds, together with the changes
// made meanwhile, and is not written again; a restore, which sorts events in
// outside the folder, has the own file written again whole. Each event is in
// the file once either way.
TEST_F(TwoDevices, AMergeIsAppendedToTheOwnFileAndARestoreWritesItAgainWhole)
{
    const fs::path own = temp.path() / "shared" / "dev-aaaaaa.jsonl";
    // Reads the file anew on each call. A device id and seq together name one event, so an event
    // written twice makes the set smaller than the parsed list, and one left out makes it smaller
    // than the log.
    const auto heldOnce = [&] {
        const ParsedLines parsed = EventLog::parseJsonl(readFile(own));
        std::set<std::pair<std::string, double>> ids;
        for (const Event& event : parsed.events)
            ids.emplace(std::string(event.deviceId()), event.seq());
        return parsed.skipped == 0 && ids.size() == parsed.events.size() &&
               ids.size() == a.device.log.all().size();
    };
    a.device.clock.advance(60'000); // a's clock runs ahead: b's events sort in before its own
    a.device.store.emit(worker("wrk-1", "Ana"));
    a.sync.syncNow(a.device.store);
    b.device.store.emit(worker("wrk-2", "Bo"));
    b.device.store.emit(worker("wrk-3", "Cy"));
    b.sync.syncNow(b.device.store);

    const std::uint64_t epoch = a.device.log.orderEpoch();
    a.device.store.emit(worker("wrk-4", "Di")); // made after the last write, before the merge
    const std::string before = readFile(own);
    a.sync.syncNow(a.device.store);
    // Guards the test's own setup: unless the merge put events in before existing ones, the append
    // checked next would prove nothing.
    ASSERT_NE(a.device.log.orderEpoch(), epoch) << "the merge did not sort events in";
    EXPECT_TRUE(readFile(own).starts_with(before));
    EXPECT_TRUE(heldOnce());

    // A restore of a file from a device of another folder, whose clock is
    // behind: its event sorts in among the others.
    SyncDevice c{"dev-cccccc", temp.path() / "elsewhere"};
    c.device.store.emit(worker("wrk-5", "Eli"));
    const std::uint64_t restoredEpoch = a.device.log.orderEpoch();
    // Goes straight into the log, past SyncFolder, so the event is not one that a look at the
    // folder brought in.
    ASSERT_EQ(a.device.log.importJsonl(c.device.log.exportJsonl()).added, 1u);
    ASSERT_NE(a.device.log.orderEpoch(), restoredEpoch);
    a.device.store.emit(worker("wrk-6", "Fay"));
    const std::string restored = readFile(own);
    a.sync.syncNow(a.device.store);
    EXPECT_FALSE(readFile(own).starts_with(restored));
    EXPECT_TRUE(heldOnce());

    // And the next start finds the file whole: nothing is written again.
    SyncFolder again(a.device.memory, a.device.clock);
    EXPECT_FALSE(again.prepareWrite(a.device.log).has_value());
    // The restored event comes from a device with another folder, yet it reaches b, because a's
    // own file carries all the events a holds.
    b.sync.syncNow(b.device.store);
    EXPECT_EQ(identitiesOf(a.device.log), identitiesOf(b.device.log));
    EXPECT_TRUE(a.device.store.state() == b.device.store.state());
}

TEST_F(TwoDevices, AFolderThatGoesAndComesBackIsReadOnFromWhereItStood)
{
    b.device.store.emit(worker("wrk-1", "Ana"));
    b.sync.syncNow(b.device.store);
    a.sync.syncNow(a.device.store);
    const fs::path shared = temp.path() / "shared";
    const fs::path away = temp.path() / "away";
    // Moves the folder with its files intact, like a drive that is taken out and later put back.
    fs::rename(shared, away);

    a.device.store.emit(worker("wrk-2", "Bo"));
    a.sync.syncNow(a.device.store);
    EXPECT_EQ(a.sync.problem(), FolderProblem::Missing);
    // A missing folder must not clear the positions, or the files would be read from their start
    // once it is back.
    EXPECT_FALSE(a.sync.settings().files.empty());

    fs::rename(away, shared);
    b.device.store.emit(worker("wrk-3", "Cy"));
    b.sync.syncNow(b.device.store);
    const SyncMerge merge = a.sync.syncNow(a.device.store);
    EXPECT_EQ(a.sync.problem(), FolderProblem::None);
    EXPECT_EQ(merge.added, 1u);
    // The sync before this wrote wrk-2, which was made while the folder was away; b needs one more
    // look to get it.
    b.sync.syncNow(b.device.store);
    EXPECT_EQ(identitiesOf(a.device.log), identitiesOf(b.device.log));
}

TEST_F(TwoDevices, ANewNameReachesTheOtherDeviceThroughAHeaderLine)
{
    a.device.store.emit(worker("wrk-1", "Ana"));
    a.sync.syncNow(a.device.store);
    b.sync.syncNow(b.device.store);
    // No event is emitted after this, so the new name alone has to cause a write.
    a.sync.setDeviceName("Office PC");
    a.sync.syncNow(a.device.store);
    b.sync.syncNow(b.device.store);
    EXPECT_EQ(b.sync.devices().at("dev-aaaaaa"), "Office PC");
}

TEST_F(TwoDevices, AChangeTheStoreCouldNotSaveStaysOffTheFolderUntilItIsSaved)
{
    a.device.store.emit(worker("wrk-1", "Ana"));
    a.sync.syncNow(a.device.store);
    const fs::path own = temp.path() / "shared" / "dev-aaaaaa.jsonl";
    a.device.memory.setFailing(true);
    a.device.store.emit(worker("wrk-2", "Bo"));
    a.sync.syncNow(a.device.store);
    EXPECT_TRUE(a.sync.heldBack());
    EXPECT_EQ(EventLog::parseJsonl(readFile(own)).events.size(), 1u);
    b.sync.syncNow(b.device.store);
    EXPECT_FALSE(b.device.log.holds("dev-aaaaaa", 2));

    a.device.memory.setFailing(false);
    a.device.store.emit(worker("wrk-3", "Cy"));
    a.sync.syncNow(a.device.store);
    EXPECT_FALSE(a.sync.heldBack());
    EXPECT_EQ(EventLog::parseJsonl(readFile(own)).events.size(), 3u);
}

TEST_F(TwoDevices, AReadOnlyFolderIsReported)
{
    // Root writes into any folder, so the look runs as nobody, in a child.
    const fs::path shared = temp.path() / "shared";
    a.device.store.emit(worker("wrk-1", "Ana"));
    const auto readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    // The parent folder must stay open to others, or the child, running as another user, could not
    // reach the shared folder at all.
    fs::permissions(temp.path(), readable | fs::perms::owner_write);
    fs::permissions(shared, readable);
    // The child works on a copy of this process's memory, so its result can come back only through
    // the exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed before the user, because a process that has given up root may no
        // longer change its group. Without root the child goes on as the current user, whom the
        // missing write permission stops as well.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        // The child leaves through _exit, so it neither goes on with the test nor runs the
        // destructors that would remove the folder the parent still uses.
        a.sync.syncNow(a.device.store);
        ::_exit(a.sync.problem() == FolderProblem::ReadOnly ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Write permission comes back before the assertions, so that the folder can be cleaned up even
    // if one of them fails.
    fs::permissions(shared, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not reported read-only; 2: could not become nobody";
}

// Runs the step as nobody in a child (root writes anywhere, so a file or
// folder it may not write needs another user); true when the step returned
// true there.
template <typename Step> bool asNobody(Step step)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whatever stands in the folder, the other devices' changes still come in,
// the device still writes its file where it can, and what it says of the
// folder and of its write is true.
// Lines out of the event's form in another device's file, each between two
// good ones: skipped and counted, the neighbours merged, and this device
// goes on writing in whole numbers and stamps of the layout near its clock.
// Its own id at the last number is another writer's: it takes a new id.
TEST(HostileFolder, LinesOutOfTheEventsFormAreSkippedAndTheDeviceGoesOnWriting)
{
    const test::TempFolder temp("ht-sync-hostile-lines");
    const std::string own = "dev-aaaaaa";
    const auto line = [](const std::string& device, const std::string& seq, const std::string& hlc) {
        return R"({"device_id":")" + device + R"(","seq":)" + seq + R"(,"hlc":)" + hlc +
               R"(,"type":"task.state","v":1,"entity_id":"e","payload":{"state":"done"}})" + "\n";
    };
    const std::string good = "\"" + formatStamp(1'780'000'000'001, 0, "dev-bbbbbb") + "\"";
    struct Case
    {
        std::string line;
        bool skipped;
    };
    const Case cases[] = {
        {line("dev-bbbbbb", "0", good), true},
        {line("dev-bbbbbb", "1.5", good), true},
        {line("dev-bbbbbb", "9007199254740992", good), true},
        {line("dev-bbbbbb", "\"7\"", good), true},
        {line("dev-bbbbbb", "1e300", good), true},
        {line("dev-bbbbbb", "7", "\"~\""), true},
        {line("dev-bbbbbb", "7", "\"zzzzzzzzz-zzzzz-dev-bbbbbb\""), true},
        {line("dev-bbbbbb", "7", "\"0mpqfsbk1-0000-DEV-BBBBBB\""), true},
        {line("dev-b", "7", good), true},
        {line(own, "9007199254740991", "\"" + formatStamp(1'780'000'000'001, 0, own) + "\""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path folder = temp.path() / std::to_string(&c - cases);
        SyncDevice a(own, folder);
        writeFile(folder / "dev-bbbbbb.jsonl", headerOf("dev-bbbbbb", "B") + eventLine("dev-bbbbbb", 1) +
                                                   c.line + eventLine("dev-bbbbbb", 2));
        const SyncMerge merge = a.sync.syncNow(a.device.store);
        EXPECT_EQ(merge.skipped, c.skipped ? 1u : 0u);
        EXPECT_TRUE(a.device.log.holds("dev-bbbbbb", 1));
        EXPECT_TRUE(a.device.log.holds("dev-bbbbbb", 2));

        a.device.clock.advance(1000);
        const Event next =
            a.device.log.append({EventDraft("task.state", "e2", Json{{"state", "done"}})}).front();
        EXPECT_EQ(next.deviceId() != own, !c.skipped);
        EXPECT_TRUE(next.seq() >= 1 && next.seq() < 100 && next.seq() == std::trunc(next.seq()));
        EXPECT_TRUE(isStamp(next.hlc())) << next.hlc();
        EXPECT_EQ(stampMillis(next.hlc()), a.device.clock.nowMillis()) << next.hlc();
        a.sync.syncNow(a.device.store);
        const std::string written = readFile(folder / ownFileName(next.deviceId()));
        EXPECT_NE(written.find(next.text()), std::string::npos);
    }
}

TEST(HostileFolder, WhatStandsInTheFolderStopsNoDeviceAndItsProblemsAreTold)
{
    test::TempFolder temp{"ht-sync-hostile"};
    const auto worker = [](const std::string& id, const std::string& name) {
        return std::vector<EventDraft>{EventDraft("worker.added", id, Json{{"name", name}})};
    };
    const fs::path shared = temp.path() / "shared";
    const fs::path own = shared / "dev-aaaaaa.jsonl";
    enum class Says { Nothing, WriteFails, ReadOnly };
    struct Case
    {
        const char* what;
        std::function<void()> spoil; // after both devices have synced once
        bool restart;                // the device starts again before it syncs
        bool nobody;                 // the device runs as nobody
        Says says;
    };
    const auto zerosInside = [&] {
        // A crash on a file system that keeps the size, not the data: both
        // ends and the size are as written.
        std::string bytes = readFile(own);
        ASSERT_GT(bytes.size(), 3 * syncWindowBytes);
        std::fill(bytes.begin() + syncWindowBytes + 10, bytes.end() - syncWindowBytes - 10, '\0');
        writeFile(own, bytes);
    };
    const Case cases[] = {
        {"a pipe at the temporary's old name, and a temporary a crash left",
         [&] {
             fs::remove(own);
             ASSERT_EQ(::mkfifo((shared / ".dev-aaaaaa.jsonl.tmp").c_str(), 0666), 0);
             writeFile(shared / ".dev-aaaaaa.jsonl.4242-0.tmp", "{\"half");
         },
         false, false, Says::Nothing},
        {"a pipe in the own file's place",
         [&] {
             fs::remove(own);
             ASSERT_EQ(::mkfifo(own.c_str(), 0666), 0);
         },
         false, false, Says::Nothing},
        {"zeros inside the own file, found at the start", zerosInside, true, false, Says::Nothing},
        {"an own file this device may not write",
         [&] {
             fs::permissions(shared, fs::perms::all);
             fs::permissions(own, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         false, true, Says::Nothing},
        {"a read-only folder",
         [&] {
             fs::permissions(temp.path(), fs::perms::all);
             fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
             fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
         },
         false, true, Says::ReadOnly},
        {"a folder in the own file's place",
         [&] {
             fs::remove(own);
             fs::create_directories(own / "inside");
         },
         false, false, Says::WriteFails},
        {"a neighbour's header naming it in bytes that are not UTF-8",
         [&] { writeFile(shared / "dev-zzzzzz.jsonl", headerOf("dev-zzzzzz", "Pack\xff\xfeshed")); }, false,
         false, Says::Nothing},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp.path());
        SyncDevice a{"dev-aaaaaa", shared};
        SyncDevice b{"dev-bbbbbb", shared};
        for (int i = 0; i < 100; ++i) // more than both windows of the own file
            a.device.store.emit(worker("wrk-a" + std::to_string(i), "A worker with a longer name"));
        b.device.store.emit(worker("wrk-b1", "Bo"));
        b.sync.syncNow(b.device.store);
        a.sync.syncNow(a.device.store);
        ASSERT_TRUE(a.sync.writeProblem().empty());
        c.spoil();
        if (::testing::Test::HasFatalFailure())
            return;
        // The neighbour reads the spoilt file and writes on; then a change here.
        b.sync.syncNow(b.device.store);
        b.device.store.emit(worker("wrk-b2", "Cy"));
        b.sync.syncNow(b.device.store);
        a.device.clock.advance(1000 + ++round);

        std::optional<SyncFolder> restarted;
        SyncFolder* sync = &a.sync;
        if (c.restart)
            sync = &restarted.emplace(a.device.memory, a.device.clock);
        // The first look (at a start, before any change; else with a change
        // to append), then a change.
        const auto syncAndCheck = [&] {
            if (!c.restart)
                a.device.store.emit(worker("wrk-a-early", "Ed"));
            sync->syncNow(a.device.store);
            a.device.store.emit(worker("wrk-a-late", "Di"));
            sync->syncNow(a.device.store);
            const bool merged = a.device.store.state().workers.contains("wrk-b2");
            const bool writes = c.says == Says::Nothing;
            // A read-only folder is said as such; its write fails too.
            const bool told = c.says == Says::ReadOnly
                                  ? sync->problem() == FolderProblem::ReadOnly
                                  : sync->problem() == FolderProblem::None &&
                                        (c.says == Says::WriteFails) == !sync->writeProblem().empty();
            bool written = true;
            if (writes) {
                const ParsedLines file = EventLog::parseJsonl(readFile(own));
                written = file.skipped == 0 && file.events.size() == a.device.log.all().size();
            }
            EXPECT_TRUE(merged);
            EXPECT_TRUE(told) << sync->writeProblem();
            EXPECT_TRUE(written);
            return merged && told && written;
        };
        if (c.nobody)
            EXPECT_TRUE(asNobody(syncAndCheck));
        else
            syncAndCheck();
        fs::permissions(temp.path(), fs::perms::owner_all);
        fs::permissions(shared, fs::perms::owner_all);

        // What the device wrote reaches the neighbour whole.
        b.sync.syncNow(b.device.store);
        EXPECT_EQ(b.device.store.state().workers.contains("wrk-a-late"), c.says == Says::Nothing);
        if (c.says == Says::Nothing && !c.nobody) {
            EXPECT_EQ(identitiesOf(b.device.log), identitiesOf(a.device.log));
        }
        // Nothing hidden of this device's is left behind but what was put there.
        for (const auto& entry : fs::directory_iterator(shared)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(!name.starts_with(".dev-aaaaaa.jsonl.") || name == ".dev-aaaaaa.jsonl.tmp") << name;
        }
    }
}

// A disk that fills up: the append that does not fit is cut off again, the
// device says it cannot write its file, merges on, and writes what the file
// lacks once there is room. A small file system of its own needs root.
TEST(HostileFolder, AFullDiskIsToldAndTheFileCatchesUpOnceThereIsRoom)
{
    test::TempFolder temp{"ht-sync-full"};
    const fs::path shared = temp.path() / "shared";
    fs::create_directories(shared);
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=64k tmpfs '" + shared.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system to fill (needs root and tmpfs)";
    struct Unmount
    {
        fs::path path;
        ~Unmount() { (void)std::system(("umount '" + path.string() + "'").c_str()); }
    } unmount{shared};
    const auto worker = [](const std::string& id) {
        return std::vector<EventDraft>{EventDraft("worker.added", id, Json{{"name", "W " + id}})};
    };
    SyncDevice a{"dev-aaaaaa", shared};
    SyncDevice b{"dev-bbbbbb", shared};
    a.device.store.emit(worker("wrk-a1"));
    a.sync.syncNow(a.device.store);
    b.device.store.emit(worker("wrk-b1"));
    b.sync.syncNow(b.device.store);
    const fs::path own = shared / "dev-aaaaaa.jsonl";
    const std::string before = readFile(own);

    {
        std::ofstream filler(shared / ".filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())))
            filler.flush();
    }
    // More than the room left in the file's last page of the file system.
    for (int i = 0; i < 100; ++i)
        a.device.store.emit(worker("wrk-a-full-" + std::to_string(i)));
    a.sync.syncNow(a.device.store);
    EXPECT_TRUE(a.device.store.state().workers.contains("wrk-b1"));
    EXPECT_NE(a.sync.writeProblem().find(std::strerror(ENOSPC)), std::string::npos) << a.sync.writeProblem();
    EXPECT_EQ(a.sync.problem(), FolderProblem::None);
    EXPECT_TRUE(readFile(own) == before); // nothing half written stays

    fs::remove(shared / ".filler");
    a.sync.syncNow(a.device.store);
    EXPECT_TRUE(a.sync.writeProblem().empty());
    b.sync.syncNow(b.device.store);
    EXPECT_EQ(identitiesOf(b.device.log), identitiesOf(a.device.log));
    EXPECT_EQ(EventLog::parseJsonl(readFile(own)).events.size(), a.device.log.all().size());
}

// A crash on a file system that keeps the size but not the data leaves a
// block of zeros inside the own file; the neighbour reads it meanwhile and
// skips those lines. The next start checks the whole file, writes it again,
// and the neighbour reads the new file whole.
TEST_F(TwoDevices, AnOwnFileWithZerosInsideIsWrittenAgainAtTheNextStartAndReachesTheOthersWhole)
{
    const fs::path own = temp.path() / "shared" / "dev-aaaaaa.jsonl";
    for (int i = 0; i < 100; ++i)
        a.device.store.emit(worker("wrk-" + std::to_string(i), "A worker with a longer name"));
    a.sync.syncNow(a.device.store);
    std::string bytes = readFile(own);
    ASSERT_GT(bytes.size(), 3 * syncWindowBytes);
    std::fill(bytes.begin() + syncWindowBytes + 10, bytes.end() - syncWindowBytes - 10, '\0');
    writeFile(own, bytes);
    EXPECT_GT(b.sync.syncNow(b.device.store).skipped, 0u);
    ASSERT_LT(b.device.log.all().size(), a.device.log.all().size());

    // Without a start, the cheap look at both ends finds nothing.
    a.sync.syncNow(a.device.store);
    EXPECT_EQ(readFile(own), bytes);

    a.device.clock.advance(5000);
    SyncFolder again(a.device.memory, a.device.clock);
    ASSERT_TRUE(again.ownSumToCheck().has_value());
    again.syncNow(a.device.store);
    EXPECT_FALSE(again.ownSumToCheck().has_value());
    EXPECT_EQ(readFile(own).find('\0'), std::string::npos);
    b.sync.syncNow(b.device.store);
    EXPECT_EQ(identitiesOf(b.device.log), identitiesOf(a.device.log));

    // A file that is whole is checked once and not written again.
    const std::string whole = readFile(own);
    SyncFolder third(a.device.memory, a.device.clock);
    third.syncNow(a.device.store);
    EXPECT_EQ(readFile(own), whole);
    EXPECT_FALSE(third.ownSumToCheck().has_value());
}

// Every append ends with a header line whose heads cover all the file
// holds; an importer passes over header lines wherever they stand.
TEST_F(TwoDevices, TheOwnFilesLatestHeaderLineGivesTheHeadsOfAllItHolds)
{
    a.device.store.emit(worker("wrk-1", "Ana"));
    a.sync.syncNow(a.device.store);
    b.device.store.emit(worker("wrk-2", "Bo"));
    b.sync.syncNow(b.device.store);
    a.device.store.emit(worker("wrk-3", "Cy"));
    a.sync.syncNow(a.device.store);

    const std::string text = readFile(temp.path() / "shared" / "dev-aaaaaa.jsonl");
    std::optional<Json> latest;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const Json value = Json::parse(line);
        if (value.value("_meta", false))
            latest = value;
    }
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->at("heads"), a.device.log.headsMap());
    EXPECT_EQ(latest->at("heads").size(), 2u);
    const ParsedLines parsed = EventLog::parseJsonl(text);
    EXPECT_EQ(parsed.skipped, 0u);
    EXPECT_EQ(parsed.events.size(), a.device.log.all().size());
}

// A folder's names are bytes: one that is not UTF-8 is read, its position
// kept in the settings (which are JSON) and read back after a start, from
// where it stood.
TEST_F(TwoDevices, AFileNamedInBytesThatAreNotUtf8IsReadKeptAndReadOnAfterAStart)
{
    const fs::path shared = temp.path() / "shared";
    const std::string name = "dev-\xff\xfe.jsonl";
    writeFile(shared / name, headerOf("dev-cccccc", "Shed") + eventLine("dev-cccccc", 1));
    const SyncMerge first = a.sync.syncNow(a.device.store);
    EXPECT_EQ(first.added, 1u);
    EXPECT_TRUE(a.sync.saveError().empty());
    ASSERT_TRUE(a.sync.settings().files.contains(name));
    EXPECT_EQ(decodeSyncSettings(encodeSyncSettings(a.sync.settings())), a.sync.settings());

    appendFile(shared / name, eventLine("dev-cccccc", 2));
    SyncFolder again(a.device.memory, a.device.clock);
    EXPECT_EQ(again.settings().files.at(name), a.sync.settings().files.at(name));
    const SyncMerge next = again.syncNow(a.device.store);
    EXPECT_EQ(next.added, 1u);
    EXPECT_EQ(next.skipped, 0u);
    EXPECT_EQ(a.device.log.all().size(), 2u);
}

// Two or three devices, each with its own copy of the folder that a sync tool
// keeps: the tool carries each file to the other copies late, in part (cut
// anywhere, mid-line too) and in any order, while the devices emit, undo,
// redo and sync. Once the tool has carried everything whole, every device
// holds the same log in the same order and folds it to the same farm.
class FolderScenario
{
public:
    // The seed fixes the whole run. There are three ids, so count must not be above 3. The clocks
    // start up to 19 milliseconds apart, close enough for the devices' events to interleave.
    FolderScenario(unsigned seed, std::size_t count, const fs::path& root) : m_rng(seed)
    {
        const char* ids[] = {"dev-k2m9qa", "dev-0abcde", "dev-zz0001"};
        for (std::size_t i = 0; i < count; ++i)
            m_devices.push_back(
                std::make_unique<SyncDevice>(ids[i], root / ids[i], 1'780'000'000'000 + pick(20)));
    }

    void run(int steps)
    {
        // Each device adds the same workers and task by itself before any sync, so the first
        // merges already meet the same entities created more than once.
        for (auto& d : m_devices) {
            std::vector<EventDraft> seed;
            for (int w = 0; w < 3; ++w)
                seed.emplace_back("worker.added", workerId(w), Json{{"name", "Worker " + std::to_string(w)}});
            seed.emplace_back("task.added", "task-0", Json{{"parentId", nullptr}, {"name", "Task"}});
            d->device.store.emit(seed);
        }
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            SyncDevice& d = *m_devices[pick(m_devices.size())];
            // One time in four the clock goes back by 0 to 29, otherwise on by 0 to 39. The cast
            // comes before the minus sign, as negating an unsigned number would wrap to a huge
            // step forward.
            d.device.clock.advance(pick(4) == 0 ? -static_cast<std::int64_t>(pick(30)) : pick(40));
            // Out of 100: 35 emit, 10 undo, 5 redo, 20 sync and 30 carry a file, a third of those
            // only in part.
            const unsigned op = pick(100);
            if (op < 35)
                d.device.store.emit(randomBatch());
            else if (op < 45)
                d.device.store.undo();
            else if (op < 50)
                d.device.store.redo();
            else if (op < 70)
                d.sync.syncNow(d.device.store);
            else
                carry(pick(3) == 0);
        }
        // The tool catches up: every file whole in every copy, a few rounds,
        // as each device's merge adds to its own file.
        for (int round = 0; round < 3; ++round) {
            for (auto& d : m_devices)
                d->sync.syncNow(d->device.store);
            for (auto& from : m_devices)
                for (auto& to : m_devices)
                    if (from != to)
                        copy(*from, *to, std::nullopt);
        }
        // The last round ends with copying, so one more sync is needed to take in what those
        // copies brought.
        for (auto& d : m_devices)
            d->sync.syncNow(d->device.store);
    }

    void expectConverged() const
    {
        const SyncDevice& first = *m_devices[0];
        // Compared as JSON so that a failure prints both states.
        const Json firstState = test::dumpState(first.device.store.state());
        for (std::size_t i = 1; i < m_devices.size(); ++i) {
            const SyncDevice& d = *m_devices[i];
            SCOPED_TRACE(d.device.log.deviceId());
            ASSERT_EQ(identitiesOf(d.device.log), identitiesOf(first.device.log));
            EXPECT_EQ(heads(d), heads(first));
            EXPECT_EQ(d.device.log.textDigest(), first.device.log.textDigest());
            EXPECT_EQ(test::dumpState(d.device.store.state()), firstState);
        }
        for (const auto& d : m_devices) {
            // Each own file holds exactly the device's log, once each.
            const ParsedLines own =
                EventLog::parseJsonl(readFile(d->folder / ownFileName(d->device.log.deviceId())));
            EXPECT_EQ(own.skipped, 0u);
            EXPECT_EQ(own.events.size(), d->device.log.all().size());
        }
    }

private:
    // Gives 0 to n - 1; n must not be 0. Each call uses up a random number, so adding, removing or
    // moving one changes what follows for the same seed.
    unsigned pick(std::size_t n) { return static_cast<unsigned>(m_rng() % n); }
    static std::string workerId(int i) { return "wrk-" + std::to_string(i); }
    // The heads keep the order devices were first seen, which differs by device.
    static std::map<std::string, double> heads(const SyncDevice& d)
    {
        // A sorted map drops the order and leaves just the head of each device to compare.
        std::map<std::string, double> heads;
        const Json map = d.device.log.headsMap();
        for (const auto& [id, seq] : map.items())
            heads[id] = seq.get<double>();
        return heads;
    }

    // Carries one device's file into another device's copy: whole, or only
    // a prefix of what is new, as a tool that has not finished.
    void carry(bool partial)
    {
        SyncDevice& from = *m_devices[pick(m_devices.size())];
        SyncDevice& to = *m_devices[pick(m_devices.size())];
        if (&from == &to)
            return;
        // From 0 to 999 thousandths, so a partial copy that has new bytes to carry always stops
        // short of the end.
        copy(from, to, partial ? std::optional<unsigned>(pick(1000)) : std::nullopt);
    }

    static void copy(const SyncDevice& from, const SyncDevice& to, std::optional<unsigned> permille)
    {
        const std::string name = ownFileName(from.device.log.deviceId());
        // A device that has not synced yet has written no file, so there is nothing to carry.
        if (!fs::exists(from.folder / name))
            return;
        const std::string source = readFile(from.folder / name);
        if (!permille) {
            replaceFile(to.folder / name, source);
            return;
        }
        const std::string there = fs::exists(to.folder / name) ? readFile(to.folder / name) : std::string();
        // A tool mid-way writes on from what it had when that still
        // stands at the start of the new copy, else from nothing.
        const std::size_t base = source.starts_with(there) ? there.size() : 0;
        // With 400 bytes there, 1000 in the source and 500 permille, the copy gets 400 + 600 * 500
        // / 1000 = 700 bytes. If what is there no longer matches the start of the source, base is
        // 0 and the copy may even shrink, to 500 here.
        const std::size_t size = base + (source.size() - base) * *permille / 1000;
        writeFile(to.folder / name, source.substr(0, size));
    }

    std::vector<EventDraft> randomBatch()
    {
        std::vector<EventDraft> batch;
        const unsigned size = 1 + pick(2);
        for (unsigned i = 0; i < size; ++i) {
            // Six ids shared by all devices, so that they often plan and remove the same one
            // without knowing of each other.
            const std::string alloc = "alc-" + std::to_string(pick(6));
            switch (pick(5)) {
            case 0:
            case 1: {
                // Each of the thirds 0, 1 and 2 is in with an even chance, so the list may also be
                // empty.
                Json thirds = Json::array();
                for (int t = 0; t < 3; ++t)
                    if (pick(2) == 0)
                        thirds.push_back(t);
                batch.emplace_back("alloc.planned", alloc,
                                   Json{{"date", "2026-07-2" + std::to_string(7 + pick(2))},
                                        {"workerId", workerId(static_cast<int>(pick(3)))},
                                        {"nodeId", "task-0"},
                                        {"thirds", thirds}});
                break;
            }
            case 2:
                // May name an alloc that was never planned or is already removed; the devices must
                // still agree on the outcome.
                batch.emplace_back("alloc.removed", alloc);
                break;
            case 3:
                // The 27th is also one of the two days plans fall on, so a closed row can meet a
                // plan made on another device.
                batch.emplace_back("day.row_closed", "2026-07-27/" + workerId(static_cast<int>(pick(3))));
                break;
            default:
                batch.emplace_back("task.state", "task-0", Json{{"state", pick(2) == 0 ? "open" : "done"}});
            }
        }
        return batch;
    }

    std::mt19937 m_rng;
    std::vector<std::unique_ptr<SyncDevice>> m_devices;
};

void runScenarios(std::size_t devices)
{
    test::TempFolder temp{"ht-sync-scenario"};
    // Stops at the first seed that fails, and the trace names it; running that seed alone repeats
    // the same steps.
    for (unsigned seed = 1; seed <= 150 && !::testing::Test::HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        const fs::path root = temp.path() / std::to_string(seed);
        FolderScenario scenario(seed, devices, root);
        scenario.run(60);
        scenario.expectConverged();
        // Each seed's files go before the next begins, so the 150 runs do not pile up on disk.
        fs::remove_all(root);
    }
}

TEST(FolderScenarios, TwoDevicesEndWithTheSameLogOrderHeadsAndFarm)
{
    runScenarios(2);
}

// With three devices an event can arrive by two ways: in its maker's file, or earlier in the file
// of a device that has already merged it. It must still be held once.
TEST(FolderScenarios, ThreeDevicesEndWithTheSameLogOrderHeadsAndFarm)
{
    runScenarios(3);
}

// One installation made from a copy of another's store, as a data folder
// copied to set up a new laptop is: same device id, same log.
struct CopiedDevice
{
    CopiedDevice(const MemoryStore& from, fs::path folder, std::vector<double> randomness)
        : memory(from), random(std::move(randomness)), log(memory, clock, random), history(log),
          store(log, history), folder(std::move(folder)), sync(memory, clock)
    {
        fs::create_directories(this->folder);
        sync.setFolder(this->folder.string(), "Copy " + this->folder.filename().string());
    }
    MemoryStore memory;
    FixedClock clock{1'780'000'100'000};
    test::ScriptedRandom random;
    EventLog log;
    UndoHistory history;
    Store store;
    fs::path folder;
    SyncFolder sync;
};

// One start of a device over its store, with or without the ledger of the
// numbers it issued.
struct Restart
{
    Restart(MemoryStore& memory, const std::optional<fs::path>& ledger)
        : log(memory, clock, random, IdentityGuard{std::nullopt, ledger.value_or(fs::path())}), history(log),
          store(log, history), sync(memory, clock)
    {
    }
    FixedClock clock{1'780'000'200'000};
    test::ScriptedRandom random{{0.3, 0.1, 0.4, 0.1, 0.5, 0.9}};
    EventLog log;
    UndoHistory history;
    Store store;
    SyncFolder sync;
};

TEST(FolderScenarios, AStoreThatLostWhatTheFolderHoldsTakesItBackUnderANewId)
{
    for (const bool withLedger : {true, false}) {
        SCOPED_TRACE(withLedger ? "with the ledger" : "the ledger lost too");
        test::TempFolder temp{"ht-sync-put-back"};
        const fs::path folder = temp.path() / "shared";
        fs::create_directories(folder);
        const std::optional<fs::path> ledger =
            withLedger ? std::optional<fs::path>(temp.path() / "ledger") : std::nullopt;
        MemoryStore memory;
        MemoryStore older;
        std::string id;
        {
            Restart device(memory, ledger);
            id = device.log.deviceId();
            device.sync.setFolder(folder.string(), "Office");
            device.store.emit({EventDraft("task.state", "task-1", Json{{"state", "done"}})});
            device.sync.syncNow(device.store);
            older = memory; // what a power cut, or a backup put back, leaves
            device.store.emit({EventDraft("task.state", "task-2", Json{{"state", "done"}})});
            device.sync.syncNow(device.store);
        }
        Restart device(older, ledger);
        device.sync.syncNow(device.store);
        device.store.emit({EventDraft("task.state", "task-3", Json{{"state", "done"}})});
        device.sync.syncNow(device.store);
        EXPECT_NE(device.log.deviceId(), id);
        EXPECT_TRUE(device.log.holds(id, 2));
        EXPECT_EQ(device.log.all().back().identityKey(), device.log.deviceId() + "/1");
        EXPECT_EQ(device.log.identityNotice()->reason,
                  withLedger ? RenewalReason::PutBack : RenewalReason::SharedId);
        // Its old file stays as it was, the new one holds everything.
        EXPECT_EQ(EventLog::parseJsonl(readFile(folder / ownFileName(id))).events.size(), 2u);
        EXPECT_EQ(EventLog::parseJsonl(readFile(folder / ownFileName(device.log.deviceId()))).events.size(),
                  3u);
    }
}

// A sync tool over copies of one folder: a file changed in one copy is
// carried to the others; of a file changed in two copies at once (two
// writers), the copy looked at last wins and replaces the other.
class SyncTool
{
public:
    explicit SyncTool(std::vector<fs::path> copies) : m_copies(std::move(copies)) {}

    void carry()
    {
        // Changed since the tool last left it there: written in that copy.
        for (const fs::path& copy : m_copies)
            for (const auto& entry : fs::directory_iterator(copy))
                if (const std::string name = entry.path().filename().string();
                    entry.path().extension() == ".jsonl")
                    if (std::string bytes = readFile(entry.path()); bytes != m_left[copy][name])
                        m_carried[name] = std::move(bytes);
        for (const fs::path& copy : m_copies)
            for (const auto& [name, bytes] : m_carried) {
                if (!fs::exists(copy / name) || readFile(copy / name) != bytes)
                    replaceFile(copy / name, bytes);
                m_left[copy][name] = bytes;
            }
    }

private:
    std::vector<fs::path> m_copies;
    std::map<std::string, std::string> m_carried;
    std::map<fs::path, std::map<std::string, std::string>> m_left;
};

bool holdsMeaning(const EventLog& log, const std::string& entity, const std::string& payload)
{
    return std::any_of(log.all().begin(), log.all().end(), [&](const Event& event) {
        return event.entityId() == entity && event.payloadText() == payload;
    });
}

TEST(FolderScenarios, TwoDevicesWithOneIdKeepEveryChangeAndPartUnderIdsOfTheirOwn)
{
    test::TempFolder temp{"ht-sync-shared-id"};
    MemoryStore office;
    std::string id;
    {
        test::Device seed("dev-0ff1ce");
        seed.store.emit({EventDraft("worker.added", "wrk-0", Json{{"name", "Ana"}}),
                         EventDraft("worker.added", "wrk-1", Json{{"name", "Bo"}}),
                         EventDraft("task.added", "task-0", Json{{"parentId", nullptr}, {"name", "Task"}})});
        office = seed.memory;
        id = seed.log.deviceId();
    }
    CopiedDevice a(office, temp.path() / "a", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
    CopiedDevice b(office, temp.path() / "b", {0.9, 0.8, 0.7, 0.6, 0.5, 0.4});
    test::Device third("dev-7h1rd0", 1'780'000'100'000);
    const fs::path thirdFolder = temp.path() / "c";
    fs::create_directories(thirdFolder);
    SyncFolder c(third.memory, third.clock);
    c.setFolder(thirdFolder.string(), "Third");

    // Each numbers its changes 4, 5, ... under the one id, unaware of the other.
    a.clock.advance(1000);
    a.store.emit({EventDraft("worker.renamed", "wrk-0", Json{{"name", "Ana A"}})});
    b.clock.advance(2000);
    b.store.emit({EventDraft("worker.renamed", "wrk-1", Json{{"name", "Bo B"}})});
    a.clock.advance(2000);
    a.store.emit({EventDraft("task.state", "task-0", Json{{"state", "done"}})});
    b.clock.advance(2000);
    b.store.emit({EventDraft("task.state", "task-0", Json{{"state", "open"}})});
    ASSERT_EQ(a.log.all().back().identityKey(), b.log.all().back().identityKey());

    SyncTool tool({a.folder, b.folder, thirdFolder});
    const auto syncAll = [&] {
        a.sync.syncNow(a.store);
        b.sync.syncNow(b.store);
        c.syncNow(third.store);
    };
    // Both write the one file of their id; the tool keeps the laptop's.
    for (int round = 0; round < 5; ++round) {
        syncAll();
        tool.carry();
    }
    syncAll();

    EXPECT_NE(a.log.deviceId(), id);
    EXPECT_NE(b.log.deviceId(), id);
    EXPECT_NE(a.log.deviceId(), b.log.deviceId());
    EXPECT_EQ(third.log.deviceId(), "dev-7h1rd0");
    for (const EventLog* log : {&a.log, &b.log}) {
        ASSERT_TRUE(log->identityNotice());
        EXPECT_EQ(log->identityNotice()->reason, RenewalReason::SharedId);
        // Renewed once, not again at every look.
        EXPECT_EQ(log->formerDeviceIds(), std::vector<std::string>{id});
    }
    EXPECT_FALSE(third.log.identityNotice());

    const Json farm = test::dumpState(a.store.state());
    EXPECT_EQ(test::dumpState(b.store.state()), farm);
    EXPECT_EQ(test::dumpState(third.store.state()), farm);
    EXPECT_EQ(a.store.state().workers.find("wrk-0")->name, "Ana A");
    EXPECT_EQ(a.store.state().workers.find("wrk-1")->name, "Bo B");
    EXPECT_EQ(a.store.state().nodes.find("task-0")->state, "open"); // the later change
    for (const EventLog* log : {&a.log, &b.log, &third.log}) {
        EXPECT_TRUE(holdsMeaning(*log, "task-0", R"({"state":"done"})"));
        EXPECT_TRUE(holdsMeaning(*log, "task-0", R"({"state":"open"})"));
    }

    // From now on each writes under its own id, and nothing clashes any more.
    a.store.emit({EventDraft("worker.renamed", "wrk-0", Json{{"name", "Ana 2"}})});
    b.store.emit({EventDraft("worker.renamed", "wrk-1", Json{{"name", "Bo 2"}})});
    EXPECT_NE(a.log.all().back().identityKey(), b.log.all().back().identityKey());
    for (int round = 0; round < 3; ++round) {
        syncAll();
        tool.carry();
    }
    syncAll();
    // The same identities everywhere; those that clashed stand for another
    // event (and stamp) on each side, so the order may differ.
    const auto sorted = [](const EventLog& log) {
        std::vector<std::string> keys = identitiesOf(log);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    EXPECT_EQ(sorted(a.log), sorted(third.log));
    EXPECT_EQ(sorted(b.log), sorted(third.log));
    EXPECT_EQ(a.store.state().workers.find("wrk-1")->name, "Bo 2");
    EXPECT_EQ(test::dumpState(a.store.state()), test::dumpState(third.store.state()));
    EXPECT_EQ(test::dumpState(b.store.state()), test::dumpState(third.store.state()));
    EXPECT_EQ(a.log.formerDeviceIds().size(), 1u);
    EXPECT_EQ(b.log.formerDeviceIds().size(), 1u);
}

} // namespace
} // namespace ht
