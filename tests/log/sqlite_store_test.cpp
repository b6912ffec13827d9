#include "log/event_log.h"
#include "log/sqlite_store.h"
#include "log_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>

namespace ht {
namespace {

namespace fs = std::filesystem;

// A literal with every byte, embedded NULs included.
template <std::size_t N> std::string bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

class SqliteStoreTest : public ::testing::Test
{
protected:
    // A folder that does not exist yet: the store makes it.
    std::string path() const { return (m_root / "nested" / "store.db").string(); }

    // Not made: the store makes the folders it needs.
    test::TempFolder m_folder{"ht-sqlite", false};
    const fs::path& m_root = m_folder.path();
};

TEST_F(SqliteStoreTest, KeepsValuesVerbatimAcrossReopen)
{
    const std::string awkwardKey = bytes("key 'with' \"quotes\"\0and NUL");
    const std::string awkwardValue = bytes("'); DROP TABLE entries; --\0\xFF\xC3\xA9 end");
    {
        SqliteStore store(path());
        EXPECT_FALSE(store.get("missing").has_value());
        EXPECT_TRUE(store.set("plain", "first"));
        EXPECT_TRUE(store.set("plain", "second"));
        EXPECT_TRUE(store.set("empty", ""));
        EXPECT_TRUE(store.set(awkwardKey, awkwardValue));
        EXPECT_EQ(store.lastError(), "");
    }
    SqliteStore reopened(path());
    EXPECT_EQ(reopened.get("plain"), std::optional<std::string>("second"));
    EXPECT_EQ(reopened.get("empty"), std::optional<std::string>(""));
    EXPECT_EQ(reopened.get(awkwardKey), std::optional<std::string>(awkwardValue));
    // The key is matched whole, not up to its NUL.
    EXPECT_FALSE(reopened.get("key 'with' \"quotes\"").has_value());
}

// Large values are stored in chunks and rewritten only where they changed:
// every kind of change must still read back exactly, also after a reopen.
TEST_F(SqliteStoreTest, LargeValuesReadBackAfterEveryKindOfChange)
{
    const std::size_t chunk = SqliteStore::chunkSize;
    std::string value(3 * chunk + 100, 'a');
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = char('a' + i % 23);
    struct Change
    {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const Change changes[] = {
        {"first write", [](std::string&) {}},
        {"last byte", [](std::string& v) { v.back() = '!'; }},
        {"middle byte", [&](std::string& v) { v[chunk + 7] = '?'; }},
        {"append past a chunk", [&](std::string& v) { v.append(chunk, 'z'); }},
        {"insert near the start", [](std::string& v) { v.insert(3, "inserted"); }},
        {"shrink to one chunk", [&](std::string& v) { v.resize(chunk / 2); }},
        {"exactly one chunk", [&](std::string& v) { v.assign(chunk, 'q'); }},
        {"empty", [](std::string& v) { v.clear(); }},
        {"grow again", [&](std::string& v) { v.assign(2 * chunk + 1, 'r'); }},
    };
    SqliteStore store(path());
    for (const Change& change : changes) {
        change.apply(value);
        ASSERT_TRUE(store.set("log", value)) << change.what;
        EXPECT_EQ(store.get("log"), std::optional<std::string>(value)) << change.what;
        SqliteStore reopened(path());
        EXPECT_EQ(reopened.get("log"), std::optional<std::string>(value)) << change.what;
    }
    // A store opened on an existing value knows its chunks once it has read it.
    SqliteStore reopened(path());
    ASSERT_TRUE(reopened.get("log").has_value());
    value.back() = 'x';
    ASSERT_TRUE(reopened.set("log", value));
    EXPECT_EQ(SqliteStore(path()).get("log"), std::optional<std::string>(value));
}

TEST_F(SqliteStoreTest, UsesTheWriteAheadJournal)
{
    SqliteStore store(path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// What a commit leaves in the WAL is copied into the database file while the
// store stays open, and the WAL file goes when the store closes.
TEST_F(SqliteStoreTest, CommittedPagesReachTheDatabaseFile)
{
    const std::string value(6 * 1024 * 1024, 'x');
    {
        SqliteStore store(path());
        ASSERT_TRUE(store.set("big", value));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (fs::file_size(path()) < value.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(fs::file_size(path()), value.size());
        ASSERT_TRUE(store.set("small", "after the copy"));
    }
    EXPECT_FALSE(fs::exists(path() + "-wal"));
    SqliteStore reopened(path());
    EXPECT_EQ(reopened.get("big"), std::optional<std::string>(value));
    EXPECT_EQ(reopened.get("small"), std::optional<std::string>("after the copy"));
}

TEST_F(SqliteStoreTest, RefusesAPathItCannotOpen)
{
    fs::create_directories(m_root);
    std::ofstream(m_root / "file") << "x";
    const std::string blocked = (m_root / "file" / "store.db").string();
    try {
        SqliteStore store(blocked);
        FAIL() << "opened " << blocked;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("cannot open store at " + blocked + ": ", 0), 0u)
            << error.what();
    }
}

// A file that is no database, or a database whose pages are spoilt, is
// damage the start can offer to move aside; a path that cannot be reached
// (or a schema it does not know) is not.
TEST_F(SqliteStoreTest, TellsADamagedFileFromOneItCannotReach)
{
    fs::create_directories(m_root / "nested");
    const auto isDamage = [](const std::function<void()>& open) {
        try {
            open();
        } catch (const StoreDamaged&) {
            return std::optional<bool>(true);
        } catch (const std::runtime_error&) {
            return std::optional<bool>(false);
        }
        return std::optional<bool>();
    };

    std::ofstream(path(), std::ios::binary) << std::string(4096, 'x');
    EXPECT_EQ(isDamage([&] { SqliteStore store(path()); }), true) << "text in place of a database";

    fs::remove(path());
    {
        SqliteStore store(path());
        EventWrite write;
        std::vector<std::string> keys;
        std::vector<std::string> texts;
        for (int i = 0; i < 3000; ++i) {
            keys.push_back("dev-a/" + std::to_string(i + 1));
            texts.push_back(std::string(200, char('a' + i % 26)));
        }
        for (int i = 0; i < 3000; ++i)
            write.events.push_back(
                StoredEvent{keys[std::size_t(i)], "dev-a", double(i + 1), "h", texts[std::size_t(i)]});
        ASSERT_TRUE(store.writeEvents(write)) << store.lastError();
    }
    {
        // Every page after the first two spoilt, as a failing disk leaves them.
        std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(2 * 4096);
        file << std::string(std::size_t(fs::file_size(path()) - 2 * 4096), '\x5a');
    }
    EXPECT_EQ(isDamage([&] {
                  SqliteStore store(path());
                  store.readEvents();
              }),
              true)
        << "spoilt pages";

    std::ofstream(m_root / "file") << "x";
    EXPECT_EQ(isDamage([&] { SqliteStore store((m_root / "file" / "store.db").string()); }), false)
        << "a path under a file";
}

// Two writers on one file without the program's lock: the second write of
// a number is refused, and the refusal says what happened and what to do.
TEST_F(SqliteStoreTest, AnotherWriterOnTheFileIsNamedAsTheCause)
{
    SqliteStore ours(path());
    SqliteStore theirs(path());
    const auto writeOne = [](SqliteStore& store, const char* text) {
        EventWrite write;
        write.events.push_back(StoredEvent{"dev-a/1", "dev-a", 1, "h", text});
        return store.writeEvents(write);
    };
    ASSERT_TRUE(writeOne(theirs, "{}")) << theirs.lastError();
    EXPECT_FALSE(writeOne(ours, "{}"));
    const std::string error = ours.lastError();
    EXPECT_NE(error.find("another program is writing to " + path()), std::string::npos) << error;
    EXPECT_NE(error.find("close every other program"), std::string::npos) << error;
    EXPECT_EQ(ours.readEvents().rows.size(), 1u) << "what the other program stored stays";
}

TEST_F(SqliteStoreTest, AFailedReadIsNotTakenForAMissingEntry)
{
    fs::create_directories(m_root / "nested");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE chunks (key TEXT PRIMARY KEY)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    SqliteStore store(path());
    EXPECT_THROW(store.get("harrowtally.events.v1"), std::runtime_error);
    EXPECT_FALSE(store.set("k", "v"));
    EXPECT_NE(store.lastError(), "");
    // The log does not start empty over a log it could not read.
    FixedClock wall(0);
    test::ScriptedRandom random;
    EXPECT_THROW(EventLog(store, wall, random), std::runtime_error);
}

TEST_F(SqliteStoreTest, EventLogRestartsFromTheDatabase)
{
    FixedClock wall(1785218400000);
    test::ScriptedRandom random({0.25});
    std::vector<std::string> before;
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        log.append({EventDraft("worker.added", "wrk-1", Json{{"name", "Zoë"}}), EventDraft("a.b", "x")});
        before = test::identities(log.all());
        EXPECT_FALSE(log.persistError().has_value());
    }
    SqliteStore store(path());
    EventLog log(store, wall, random);
    EXPECT_EQ(log.deviceId(), "dev-999999");
    EXPECT_EQ(test::identities(log.all()), before);
    EXPECT_EQ(log.all().front().payload()["name"], "Zoë");
}

// Runs SQL on the file as another program would.
void runSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string reason = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << reason;
}

// Texts the store can vouch for are read without the strict check; every
// other one still gets it. The fixture is a log of three events, of which
// something other than the program changes the second and third rows.
class StoredTextCheckTest : public SqliteStoreTest
{
protected:
    void SetUp() override
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        log.append({EventDraft("worker.added", "wrk-1", Json{{"name", "Ann"}}),
                    EventDraft("worker.added", "wrk-2", Json{{"name", "Bob"}}),
                    EventDraft("worker.added", "wrk-3", Json{{"name", "Cy"}})});
        for (const Event& event : log.all())
            texts.emplace_back(event.text());
    }

    // Row id to whether the store handed it over as written.
    std::map<std::int64_t, bool> vouched()
    {
        SqliteStore store(path());
        std::map<std::int64_t, bool> out;
        store.readEvents([&](std::int64_t id, std::string_view, bool asWritten) { out[id] = asWritten; });
        return out;
    }

    std::vector<std::string> names(EventLog& log)
    {
        std::vector<std::string> out;
        for (const Event& event : log.all())
            out.push_back(event.payload()["name"].get<std::string>());
        return out;
    }

    FixedClock wall{1785218400000};
    test::ScriptedRandom random{{0.25}};
    std::vector<std::string> texts;
};

TEST_F(StoredTextCheckTest, ARowChangedBehindTheStoresBackIsCheckedStrictly)
{
    EXPECT_EQ(vouched(), (std::map<std::int64_t, bool>{{1, true}, {2, true}, {3, true}}));
    // Still an event, with another name: taken as it now reads.
    std::string renamed = texts[1];
    renamed.replace(renamed.find("Bob"), 3, "Bea");
    // Broken only where a reader that trusts it would not look: past the
    // members the log reads, a literal that is no JSON.
    std::string broken = texts[2];
    broken.insert(broken.size() - 1, R"(,"note":tru)");
    runSql(path(), "UPDATE events SET text = '" + renamed + "' WHERE id = 2; UPDATE events SET text = '" +
                       broken + "' WHERE id = 3");
    EXPECT_EQ(vouched(), (std::map<std::int64_t, bool>{{1, true}, {2, false}, {3, false}}));

    ::testing::internal::CaptureStderr();
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(names(log), (std::vector<std::string>{"Ann", "Bea"}));
        ASSERT_TRUE(log.storeDamage().has_value());
        EXPECT_NE(log.storeDamage()->find("1 stored events cannot be read"), std::string::npos);
    }
    // The changed row, found whole, is vouched for from now on; the broken
    // one is set aside.
    EXPECT_EQ(vouched(), (std::map<std::int64_t, bool>{{1, true}, {2, true}}));
    SqliteStore store(path());
    EventLog log(store, wall, random);
    EXPECT_EQ(names(log), (std::vector<std::string>{"Ann", "Bea"}));
    EXPECT_FALSE(log.storeDamage().has_value());
}

// A file written before the check sums existed: it opens, reads every row
// strictly once, sets a broken one aside and vouches for the rest.
TEST_F(StoredTextCheckTest, AFileWithoutCheckSumsIsUpgraded)
{
    runSql(path(), "ALTER TABLE events DROP COLUMN sum");
    std::string broken = texts[2];
    broken.insert(broken.size() - 1, R"(,"note":tru)");
    runSql(path(), "UPDATE events SET text = '" + broken + "' WHERE id = 3");

    ::testing::internal::CaptureStderr();
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(names(log), (std::vector<std::string>{"Ann", "Bob"}));
        EXPECT_TRUE(log.storeDamage().has_value());
        // New events get their sums at once.
        log.append({EventDraft("worker.added", "wrk-4", Json{{"name", "Di"}})});
    }
    // The new event's row takes the number of the one set aside.
    EXPECT_EQ(vouched(), (std::map<std::int64_t, bool>{{1, true}, {2, true}, {3, true}}));
    SqliteStore store(path());
    EventLog log(store, wall, random);
    EXPECT_EQ(names(log), (std::vector<std::string>{"Ann", "Bob", "Di"}));
}

} // namespace
} // namespace ht
