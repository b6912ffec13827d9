// A device whose clock is ahead: its events wait outside the other devices' logs until their clocks reach
// them.
#include "state/device.h"
#include "support/temp_folder.h"
#include "sync/held_notice.h"
#include "sync/sync_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ht {
namespace {

namespace fs = std::filesystem;

using test::readFile;

// Checks that events stamped too far ahead are held back and merged later, and what a user is told
// meanwhile. Two installations share a folder, the packshed's clock one day ahead of the office's,
// and exchange events through syncNow. Restarted builds a new log, history and store over the
// office's memory, and moving the fixed clock makes the held events due. One test merges them by a
// folder sync, another by mergeDueHeld; the last checks the notice texts alone.
constexpr std::int64_t now = 1'780'000'000'000;
constexpr std::int64_t day = 24 * 60 * 60 * 1000;

std::vector<EventDraft> worker(const std::string& id, const std::string& name)
{
    return {EventDraft("worker.added", id, Json{{"name", name}})};
}

// A plan, which the undo history records (an added worker it does not).
std::vector<EventDraft> plan(const std::string& alloc, int third)
{
    // Date, worker and node are fixed, so two plans on one alloc differ only in thirds, which
    // shows which of them won.
    return {EventDraft(
        "alloc.planned", alloc,
        Json{{"date", "2026-07-28"}, {"workerId", "wrk-1"}, {"nodeId", "task-1"}, {"thirds", {third}}})};
}

// One installation on the shared folder.
struct Installation
{
    Installation(const std::string& id, const fs::path& folder, const std::string& name, std::int64_t wall)
        : device(id, wall), sync(device.memory, device.clock)
    {
        fs::create_directories(folder);
        sync.setFolder(folder.string(), name);
    }
    test::Device device;
    SyncFolder sync;
};

// The same installation started again over its store.
struct Restarted
{
    // Shares the memory, clock and random of before, which therefore has to outlive it. Log,
    // history and store are new, so what they know of earlier events comes from the memory.
    explicit Restarted(Installation& before)
        : clock(before.device.clock), log(before.device.memory, clock, before.device.random), history(log),
          store(log, history), sync(before.device.memory, clock)
    {
    }
    FixedClock& clock;
    EventLog log;
    UndoHistory history;
    Store store;
    SyncFolder sync;
};

std::size_t eventsInFile(const fs::path& file)
{
    return EventLog::parseJsonl(readFile(file)).events.size();
}

class ClockAhead : public ::testing::Test
{
protected:
    // Declared first so that it is destroyed last: the installations work in this folder.
    test::TempFolder temp{"ht-ahead"};
    fs::path shared = temp.path() / "shared";
    Installation office{"dev-office", shared, "Office PC", now};
    Installation packshed{"dev-packsh", shared, "Packshed", now + day};
};

TEST_F(ClockAhead, ItsEventsWaitAcrossARestartAndMergeOnceTheWallClockReachesThem)
{
    office.device.store.emit(worker("wrk-1", "Ana"));
    office.sync.syncNow(office.device.store);
    packshed.sync.syncNow(packshed.device.store);
    packshed.device.store.emit(plan("alc-1", 2));
    packshed.device.store.emit(worker("wrk-3", "Cy"));
    packshed.sync.syncNow(packshed.device.store);

    const SyncMerge first = office.sync.syncNow(office.device.store);
    EXPECT_EQ(first.added, 0u);
    EXPECT_EQ(first.held, 2u);
    EXPECT_FALSE(first.lastFrom.has_value());
    EXPECT_FALSE(office.device.log.holds("dev-packsh", 2));
    EXPECT_FALSE(office.device.store.state().allocations.contains("alc-1"));
    EXPECT_FALSE(office.device.store.state().workers.contains("wrk-3"));
    EXPECT_EQ(
        office.device.log.held().devices(),
        (std::vector<HeldDevice>{{"dev-packsh", 2, *stampMillis(packshed.device.log.all().back().hlc())}}));
    // Neither the office's clock nor its own file took them.
    office.device.store.emit(worker("wrk-4", "Di"));
    // Taking in a stamp of now + day would have pushed the office's own next stamp on to it.
    EXPECT_EQ(stampMillis(office.device.log.all().back().hlc()), now);
    office.sync.syncNow(office.device.store);
    EXPECT_EQ(eventsInFile(shared / "dev-office.jsonl"), office.device.log.all().size());

    // The folder was read past them: only the store keeps them.
    Restarted again(office);
    EXPECT_EQ(again.log.held().size(), 2u);
    EXPECT_EQ(again.sync.syncNow(again.store).held, 0u);
    EXPECT_EQ(again.log.held().size(), 2u);
    again.store.emit(plan("alc-1", 0)); // before the packshed's plan, by the stamps
    again.store.emit(plan("alc-2", 1));

    // The packshed's events are stamped now + day, so here they are maxAheadMillis + 1 ahead and
    // still wait. One millisecond later they are exactly maxAheadMillis ahead, which is allowed,
    // and both merge.
    again.clock.setMillis(now + day - maxAheadMillis - 1);
    EXPECT_EQ(again.sync.syncNow(again.store).added, 0u);
    ASSERT_EQ(again.history.past().size(), 2u);
    again.clock.advance(1);
    ASSERT_EQ(again.sync.syncNow(again.store).added, 2u);
    EXPECT_TRUE(again.log.held().empty());
    // The office planned 0 at now and the packshed 2 at now + day; the later stamp wins, whatever
    // the order of merging.
    EXPECT_EQ(again.store.state().allocations.find("alc-1")->thirds, std::vector<int>{2});
    EXPECT_TRUE(again.store.state().workers.contains("wrk-3"));
    EXPECT_EQ(again.sync.settings().lastFrom, "Packshed");
    // Merged as any merge: the undo step on alc-1 would undo the packshed's plan.
    ASSERT_EQ(again.history.past().size(), 1u);
    EXPECT_EQ(again.history.past().front().redo.front().entityId, "alc-2");
    // Six on both sides: the office's two workers and two plans, and the packshed's two events,
    // which the office's file now carries too.
    EXPECT_EQ(eventsInFile(shared / "dev-office.jsonl"), again.log.all().size());
    EXPECT_FALSE(again.sync.prepareWrite(again.log).has_value());
    packshed.sync.syncNow(packshed.device.store);
    EXPECT_TRUE(packshed.device.store.state() == again.store.state());
}

TEST_F(ClockAhead, AStartWithoutAFolderMergesTheHeldEventsDueByThen)
{
    office.device.store.emit(worker("wrk-1", "Ana"));
    packshed.device.store.emit(plan("alc-1", 2));
    // A restored export meets the same limit as a folder sync: its one event is a day ahead and is
    // held.
    const ImportResult restored = office.device.log.importJsonl(packshed.device.log.exportJsonl());
    EXPECT_EQ(restored.held, 1u);
    EXPECT_EQ(office.device.store.mergeDueHeld(), 0u);

    office.device.clock.setMillis(now + day);
    Restarted again(office);
    again.store.emit(plan("alc-1", 0));
    again.store.emit(plan("alc-2", 1));
    // Starting again with the clock moved on does not merge by itself: the event stays held until
    // this call finds it due.
    EXPECT_EQ(again.store.mergeDueHeld(), 1u);
    EXPECT_TRUE(again.log.held().empty());
    EXPECT_TRUE(again.log.holds("dev-packsh", 1));
    ASSERT_EQ(again.history.past().size(), 1u);
    EXPECT_EQ(again.history.past().front().redo.front().entityId, "alc-2");
}

TEST(HeldNotices, NameEachDeviceWithHowFarAheadItIsAndWhatWaits)
{
    constexpr std::int64_t minute = 60'000;
    // A larger unit takes over only once two of it are full, and remainders are dropped: 119
    // minutes stay minutes, 120 become 2 hours. Months count as 30 days and years as 365, so 729
    // days give 24 months and 730 give 2 years.
    const std::pair<std::int64_t, const char*> spans[] = {
        {59'999, "less than a minute"}, {minute, "1 minute"},           {119 * minute, "119 minutes"},
        {120 * minute, "2 hours"},      {47 * 60 * minute, "47 hours"}, {2 * day, "2 days"},
        {59 * day, "59 days"},          {60 * day, "2 months"},         {729 * day, "24 months"},
        {730 * day, "2 years"},
    };
    for (const auto& [millis, text] : spans)
        EXPECT_EQ(spanText(millis), text) << millis;

    EXPECT_FALSE(heldNotice({}, {}, now).has_value());
    // The last field is a stamp, not a span: now + 3 * day less now gives the 3 days in the text.
    const std::optional<HeldNotice> one =
        heldNotice({{"dev-packsh", 1, now + 3 * day}}, {{"dev-packsh", "Packshed"}}, now);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->text, "The clock of Packshed is 3 days ahead: 1 of its changes waits until then.");
    EXPECT_EQ(one->mark, "Packshed's clock is ahead");
    // A device no file of the folder names (its events came from a restored file) goes by its id.
    const std::optional<HeldNotice> two =
        heldNotice({{"dev-packsh", 14, now + 2 * day}, {"dev-barn00", 3, now + 10 * minute}},
                   {{"dev-packsh", "Packshed"}}, now);
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->text, "The clock of Packshed is 2 days ahead: 14 of its changes wait until then. "
                         "The clock of dev-barn00 is 10 minutes ahead: 3 of its changes wait until then.");
    EXPECT_EQ(two->mark, "2 devices' clocks are ahead");
}

} // namespace
} // namespace ht
