/*
 * These tests pin down the rules behind the settings page: how a normal day splits into thirds,
 * which times may become an event, how restore and export results are worded, and when a device
 * may trade its demo farm for a real one. The first three tests call plain functions with values
 * and compare the results. The later ones build devices with their own logs, and JoiningDevices
 * also has one of them sync into a temporary folder. They then vary one circumstance per case,
 * because a wrong yes there would offer to drop a farm somebody has changed.
 */
#include "workers/settings_data.h"

#include "demo/demo_seed.h"
#include "state/device.h"
#include "support/temp_folder.h"
#include "sync/sync_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace ht {
namespace {

TEST(ThirdsPreview, FollowsTheNormalDay)
{
    // The default day gives 2.5 h from 07:00 to 09:30, 2.25 h from 09:45 to 12:00 and 3.25 h from
    // 12:45 to 16:00, which add up to the 8 working hours.
    NormalDay day;
    EXPECT_EQ(thirdsPreview(day)[1],
              (ThirdPreview{"Tea \u2192 lunch", "09:45\u201312:00 \u00b7 2.25 h", 2.25}));
    EXPECT_EQ(normalDayLine(day), "Normal day = 8 working hours.");

    // Only the middle third starts at teaEnd, so it drops from 2.25 to 2 h while its neighbours
    // keep their length, and the sum falls to 7.75.
    day.teaEnd = "10:00"; // "Tea to" moved a quarter later
    const auto boxes = thirdsPreview(day);
    EXPECT_EQ(boxes[0], (ThirdPreview{"Start \u2192 tea", "07:00\u201309:30 \u00b7 2.5 h", 2.5}));
    EXPECT_EQ(boxes[1], (ThirdPreview{"Tea \u2192 lunch", "10:00\u201312:00 \u00b7 2 h", 2}));
    EXPECT_EQ(boxes[2], (ThirdPreview{"Lunch \u2192 end", "12:45\u201316:00 \u00b7 3.25 h", 3.25}));
    EXPECT_EQ(normalDayLine(day), "Normal day = 7.75 working hours.");

    // teaEnd is still 10:00 here, so the plain difference would be minus one hour. The line keeps
    // both times as set and floors only the hours.
    day.lunchStart = "09:00"; // a third that ends before it starts counts 0
    EXPECT_EQ(thirdsPreview(day)[1].line, "10:00\u201309:00 \u00b7 0 h");
}

TEST(NormalDayDraft, CarriesOneValidFieldOnly)
{
    EXPECT_EQ(normalDayDraft("teaEnd", "09:50"),
              EventDraft("settings.normal_day", "settings", Json{{"teaEnd", "09:50"}}));
    // A time must be exactly two digits, a colon and two digits within the clock's range. The
    // cases break that one way at a time: empty, a short hour, a short minute, hour 25, minute 60,
    // letters, and a trailing space.
    for (const char* text : {"", "9:50", "09:5", "25:00", "09:60", "ab:cd", "09:50 "})
        EXPECT_EQ(normalDayDraft("teaEnd", text), std::nullopt) << text;
    // A well-formed time is not enough, since the field's name must be known too.
    EXPECT_EQ(normalDayDraft("breakfast", "08:00"), std::nullopt);
    // Ties the table of fields to the lookup by name: a field listed in the table that
    // normalDayValue cannot find would come back empty here.
    for (const NormalDayField& f : normalDayFields)
        EXPECT_FALSE(normalDayValue(NormalDay{}, f.name).empty()) << f.name;
}

TEST(DataMessages, CountWithPluralsPerNumber)
{
    const std::string tail = ". Restoring the same file again changes nothing.";
    // The arguments are the new events, the ignored lines and, optionally, the events stamped
    // ahead. Each number picks its own plural, and a zero for ignored lines or events ahead drops
    // that part, while zero new events is still stated.
    EXPECT_EQ(restoreMessage(1, 1), "Restored: 1 new event merged, 1 line ignored" + tail);
    EXPECT_EQ(restoreMessage(0, 0), "Restored: 0 new events merged" + tail);
    EXPECT_EQ(restoreMessage(2, 3), "Restored: 2 new events merged, 3 lines ignored" + tail);
    EXPECT_EQ(restoreMessage(1, 0), "Restored: 1 new event merged" + tail);
    EXPECT_EQ(restoreMessage(2, 1, 3),
              "Restored: 2 new events merged, 1 line ignored; 3 events are stamped more "
              "than 5 minutes ahead of this device's clock and wait until then" +
                  tail);
    EXPECT_EQ(restoreMessage(0, 0, 1),
              "Restored: 0 new events merged; 1 event is stamped more than 5 minutes "
              "ahead of this device's clock and waits until then" +
                  tail);
    EXPECT_EQ(exportedMessage(42), "Exported 42 events.");
}

// A fresh device choosing a folder: the office's farm is written there by
// the office's own sync; this device starts with the demo seed.
struct JoiningDevices
{
    test::TempFolder temp{"ht-join"};
    // The office's start value is 500'000 lower than the fresh device's, so the two devices do not
    // begin at the same moment.
    test::Device office{"dev-office", 1'780'000'000'000};
    test::Device fresh{"dev-fresh0", 1'780'000'500'000};

    JoiningDevices()
    {
        // The sync object lives only as long as this constructor. What the tests meet afterwards
        // is the file it left in the folder, not a running sync.
        SyncFolder officeSync(office.memory, office.clock);
        officeSync.setFolder(temp.path().string(), "Office PC");
        office.store.emit({{"worker.added", "w-ann", Json{{"name", "Ann Real"}}}});
        office.store.emit({{"settings.normal_day", "settings", Json{{"start", "06:30"}}}});
        // Has to come after both emits, or the folder's file would lack the events that the tests
        // count and look for.
        officeSync.syncNow(office.store);
        seedDemoFarm(fresh.log, fresh.clock);
    }
    void write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the line ends and odd bytes exactly as given. The unnamed stream
        // closes at the end of the statement, so the text is on disk before a test reads the
        // folder.
        std::ofstream(temp.path() / name, std::ios::binary) << text;
    }
};

// The question comes only for a device that holds nothing but the demo as
// seeded, choosing a folder whose other files hold events.
TEST(FarmToJoin, OnlyAnUntouchedDemoMeetingAnotherDevicesEventsIsAsked)
{
    struct Case
    {
        const char* what;
        std::function<void(JoiningDevices&)> setUp;
        bool asked;
    };
    // The first case is the plain fixture and the only one that expects the question. The others
    // each change the device or the folder so that one condition no longer holds.
    const Case cases[] = {
        {"a fresh seed, the office's farm in the folder", [](JoiningDevices&) {}, true},
        {"the seed and one change",
         [](JoiningDevices& d) {
             d.fresh.store.emit({{"worker.added", "w-x", Json{{"name", "X"}}}});
         },
         false},
        {"the seed, a change and its undo",
         [](JoiningDevices& d) {
             const auto planned = std::find_if(d.fresh.log.all().begin(), d.fresh.log.all().end(),
                                               [](const Event& e) { return e.type() == "alloc.planned"; });
             // A failed ASSERT leaves only this lambda, so the loop below would still go on to
             // check the case.
             ASSERT_NE(planned, d.fresh.log.all().end());
             // The id is copied into a string of its own because the log grows with the emit and
             // the undo that follow.
             const std::string block(planned->entityId());
             d.fresh.store.emit({EventDraft("alloc.removed", block)});
             ASSERT_EQ(d.fresh.store.undo(), "clear");
             // The allocation is back, so the farm looks as seeded again, yet the log now holds
             // more than the seed. That history alone is enough to keep the question away.
             ASSERT_TRUE(d.fresh.store.state().allocations.find(block));
         },
         false},
        {"an empty log", [](JoiningDevices& d) { d.fresh.log.reset(); }, false},
        {"an empty farm of one's own", [](JoiningDevices& d) { startEmptyFarm(d.fresh.log); }, false},
        {"the seed and a restored file's events",
         [](JoiningDevices& d) { d.fresh.log.importJsonl(d.office.log.exportJsonl()); }, false},
        {"an empty folder",
         [](JoiningDevices& d) { std::filesystem::remove_all(d.temp.path() / "dev-office.jsonl"); }, false},
        {"only this device's own file",
         [](JoiningDevices& d) {
             // The office's file goes first, so that the device's own events are all the folder
             // has to offer.
             std::filesystem::remove_all(d.temp.path() / "dev-office.jsonl");
             d.write(ownFileName("dev-fresh0"), d.fresh.log.exportJsonl());
         },
         false},
        {"another file of garbage",
         [](JoiningDevices& d) {
             std::filesystem::remove_all(d.temp.path() / "dev-office.jsonl");
             d.write("dev-junk00.jsonl", "not json\n{\"seq\":\n\xff\xfe\n");
         },
         false},
        {"another device's header and no event yet",
         [](JoiningDevices& d) {
             std::filesystem::remove_all(d.temp.path() / "dev-office.jsonl");
             d.write("dev-newone.jsonl",
                     "{\"_meta\":true,\"format\":\"harrowtally.eventlog\",\"version\":1}\n");
         },
         false},
        {"the office's farm behind a symbolic link only",
         [](JoiningDevices& d) {
             // The real file moves to a name without the .jsonl ending, which leaves the link as
             // the only entry with a log's name.
             std::filesystem::rename(d.temp.path() / "dev-office.jsonl", d.temp.path() / "office.txt");
             std::filesystem::create_symlink(d.temp.path() / "office.txt",
                                             d.temp.path() / "dev-office.jsonl");
         },
         false},
        {"a folder that is not there", [](JoiningDevices& d) { std::filesystem::remove_all(d.temp.path()); },
         false},
    };
    for (const Case& c : cases) {
        JoiningDevices d;
        c.setUp(d);
        const std::optional<FolderLook> farm = farmToJoin(d.fresh.log, d.temp.path());
        EXPECT_EQ(farm.has_value(), c.asked) << c.what;
        // Reading through an empty optional would be undefined, so the count is compared only when
        // a farm was found.
        if (farm) {
            EXPECT_EQ(farm->events.size(), d.office.log.all().size()) << c.what;
        }
    }
}

// Joining leaves the office's farm alone on this device, the office's own
// normal day included, also after a restart; a kill between emptying the
// log and taking the folder's events in leaves the fresh device it was.
TEST(FarmToJoin, TakingTheFolderFarmDropsTheDemoForGood)
{
    JoiningDevices d;
    std::optional<FolderLook> farm = farmToJoin(d.fresh.log, d.temp.path());
    ASSERT_TRUE(farm);
    // The look is moved in, so farm must not be read after this line; the checks below compare
    // with the office's log instead.
    const ImportResult taken = takeFolderFarm(d.fresh.store, std::move(*farm));
    EXPECT_EQ(taken.added, d.office.log.all().size());
    EXPECT_EQ(d.fresh.log.all().size(), d.office.log.all().size());
    // The office's single worker is the whole list, which shows that the demo's workers were
    // dropped and not merged with hers.
    EXPECT_EQ(d.fresh.store.state().workerOrder, std::vector<std::string>{"w-ann"});
    EXPECT_EQ(d.fresh.store.state().normalDay.start, "06:30");
    EXPECT_FALSE(d.fresh.store.undoLabel());

    // A second log over the same memory stands for the restart. Seeding must find it filled and
    // add nothing, or the demo would return beside the office's farm.
    EventLog restarted(d.fresh.memory, d.fresh.clock, d.fresh.random);
    seedIfEmpty(restarted, d.fresh.clock);
    EXPECT_EQ(restarted.all().size(), d.office.log.all().size());
    EXPECT_FALSE(farmToJoin(restarted, d.temp.path()));

    JoiningDevices killed;
    killed.fresh.log.reset(); // the first of the two writes, then the kill
    // The emptied log is seeded afresh at the next start, and the folder still holds the office's
    // file, so the same question comes up again and no step is lost.
    EventLog afterKill(killed.fresh.memory, killed.fresh.clock, killed.fresh.random);
    seedIfEmpty(afterKill, killed.fresh.clock);
    EXPECT_TRUE(isUntouchedDemo(afterKill));
    EXPECT_TRUE(farmToJoin(afterKill, killed.temp.path()));
}

// A restored file is asked about only when it holds events and the farm is
// still the demo as seeded; the file's own lines do not matter beyond that.
TEST(ReplacingTheDemo, IsAskedOnlyOfTheUntouchedDemoForAFileOfEvents)
{
    test::Device office{"dev-office", 1'780'000'000'000};
    office.store.emit({{"worker.added", "w-ann", Json{{"name", "Ann Real"}}}});
    const ParsedLines officeFile = EventLog::parseJsonl(office.log.exportJsonl());
    const ParsedLines noEvents = EventLog::parseJsonl(
        "{\"_meta\":true,\"format\":\"harrowtally.eventlog\",\"version\":1}\nnot json\n");
    // The cases rest on these two counts: one file with an event and one whose header and garbage
    // line yield none.
    ASSERT_EQ(officeFile.events.size(), 1u);
    ASSERT_TRUE(noEvents.events.empty());
    struct Case
    {
        const char* what;
        std::function<void(test::Device&)> setUp;
        // A reference, so the parsed files must outlive the table; both are declared before it in
        // the test's own scope.
        const ParsedLines& file;
        bool asked;
    };
    const Case cases[] = {
        {"the demo as seeded", [](test::Device&) {}, officeFile, true},
        {"the demo as seeded, a file without events", [](test::Device&) {}, noEvents, false},
        {"the demo and one change",
         [](test::Device& d) {
             d.store.emit({{"worker.added", "w-x", Json{{"name", "X"}}}});
         },
         officeFile, false},
        {"the demo and a file merged in before",
         [&office](test::Device& d) { d.log.importJsonl(office.log.exportJsonl()); }, officeFile, false},
        {"an empty farm of one's own", [](test::Device& d) { startEmptyFarm(d.log); }, officeFile, false},
    };
    for (const Case& c : cases) {
        test::Device fresh{"dev-fresh0", 1'780'000'500'000};
        seedDemoFarm(fresh.log, fresh.clock);
        c.setUp(fresh);
        EXPECT_EQ(asksToReplaceDemo(fresh.log, c.file), c.asked) << c.what;
    }
}

} // namespace
} // namespace ht
