// Opening the stored log on a thread of its own while the window comes up.

#include "app/log_opening.h"

#include "log/clock.h"
#include "log/event_log.h"
#include "log/key_value_store.h"
#include "state/farm_state.h"
#include "state/store.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ht {
namespace {

namespace fs = std::filesystem;

class LogOpeningTest : public ::testing::Test
{
protected:
    std::string database() const { return (m_root / "harrowtally.sqlite3").string(); }

    test::TempFolder m_folder{"ht-opening"};
    const fs::path& m_root = m_folder.path();
    FixedClock m_clock{1754300000000, std::chrono::year_month_day{std::chrono::year{2025},
                                                                  std::chrono::August, std::chrono::day{4}}};
    SystemRandom m_random;
};

// What the opening hands over is the stored log, and a state that is its
// fold; a store built on it goes on folding from there.
TEST_F(LogOpeningTest, HandsOverTheStoredLogAndItsFold)
{
    {
        SqliteStore storage(database());
        EventLog log(storage, m_clock, m_random);
        log.append({EventDraft("worker.added", "w1", Json{{"name", "Ana"}}),
                    EventDraft("worker.added", "w2", Json{{"name", "Ben"}})});
    }
    LogOpening opening(database(), m_clock, m_random);
    OpenedLog opened = opening.take();
    ASSERT_NE(opened.log, nullptr);
    ASSERT_EQ(opened.log->all().size(), 2u);
    ASSERT_NE(opened.state, nullptr);
    EXPECT_EQ(*opened.state, foldEvents(opened.log->all()));
    EXPECT_EQ(opened.state->workerOrder, (std::vector<std::string>{"w1", "w2"}));

    UndoHistory history(*opened.log);
    Store store(*opened.log, history, opened.state);
    store.emit({EventDraft("worker.added", "w3", Json{{"name", "Cy"}})});
    EXPECT_EQ(store.state(), foldEvents(opened.log->all()));
    EXPECT_EQ(store.state().workerOrder.size(), 3u);
}

// A first start seeds the empty store before folding, so the window's first
// paint shows the demo farm.
TEST_F(LogOpeningTest, SeedsAnEmptyStore)
{
    LogOpening opening(database(), m_clock, m_random);
    OpenedLog opened = opening.take();
    EXPECT_FALSE(opened.log->all().empty());
    EXPECT_FALSE(opened.state->workerOrder.empty());
    EXPECT_EQ(*opened.state, foldEvents(opened.log->all()));
}

// A store that cannot be opened fails the take with the store's own reason,
// once; the thread is not left behind.
TEST_F(LogOpeningTest, AFailureReachesTheTake)
{
    std::ofstream(m_root / "file") << "not a folder";
    LogOpening opening((m_root / "file" / "harrowtally.sqlite3").string(), m_clock, m_random);
    try {
        opening.take();
        FAIL() << "the opening should have failed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open store"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(opening.ready());
    EXPECT_THROW(opening.take(), std::logic_error);
}

// A start that ends early (the window system failing) closes an opening it
// never took: the store is written and released, and opens again.
TEST_F(LogOpeningTest, AnOpeningNeverTakenClosesTheStore)
{
    {
        LogOpening opening(database(), m_clock, m_random);
    }
    LogOpening again(database(), m_clock, m_random);
    OpenedLog opened = again.take();
    EXPECT_FALSE(opened.log->all().empty());
}

} // namespace
} // namespace ht
