// What the SQLite store keeps through a power cut, a file replaced under it
// while it runs, and commits in a row.
#include "log/sqlite_store.h"
#include "support/cut_file_layer.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace ht {
namespace {

namespace fs = std::filesystem;
using test::CutFileLayer;

// Events with their texts kept alive for the StoredEvent views.
class Batch
{
public:
    // Adds one event and returns the batch itself for chaining. The key joins device and number,
    // so add("dev-a", 3) gives key "dev-a/3" and the text {"n":3,"pad":"ppp…"}. textSize counts
    // only the padding, not the JSON around it.
    Batch& add(const std::string& device, int seq, std::size_t textSize = 40)
    {
        m_keys.push_back(device + "/" + std::to_string(seq));
        m_devices.push_back(device);
        m_texts.push_back("{\"n\":" + std::to_string(seq) + ",\"pad\":\"" + std::string(textSize, 'p') +
                          "\"}");
        m_seqs.push_back(seq);
        return *this;
    }
    // The events point into this batch, so the batch must outlive the call that takes them; a
    // temporary Batch lives to the end of the full expression, which is enough for
    // writeEvents(Batch()….write()). The heads name just the device added last: dev-a 3, dev-a 4,
    // dev-b 1 gives {"dev-b":1}, and an empty batch gives {"none":0}.
    EventWrite write() const
    {
        EventWrite write;
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            write.events.push_back(StoredEvent{m_keys[i], m_devices[i], double(m_seqs[i]), "h", m_texts[i]});
        write.heads = "{\"" + (m_devices.empty() ? std::string("none") : m_devices.back()) +
                      "\":" + std::to_string(m_seqs.empty() ? 0 : m_seqs.back()) + "}";
        return write;
    }

private:
    // Deques, because push_back leaves existing elements where they are. A vector would move its
    // strings as it grew, and views into short strings held inline would dangle if add() followed
    // write().
    std::deque<std::string> m_keys, m_devices, m_texts;
    std::vector<int> m_seqs;
};

std::vector<std::string> storedTexts(SqliteStore& store)
{
    std::vector<std::string> texts;
    for (const auto& row : store.readEvents().rows)
        texts.push_back(row.second);
    return texts;
}

// Opens the file with plain SQLite, past the store's own code, and returns "ok" for a whole file.
// Otherwise it returns the first problem found or the reason the check could not run.
std::string integrity(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Without SQLITE_OPEN_CREATE a missing file is an error; with it, SQLite would create an empty
    // database that passes the check.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        result = sqlite3_errmsg(db);
        // integrity_check yields a single row "ok" or one row per problem, so the first row is
        // enough to decide.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        else
            result = sqlite3_errmsg(db);
        // The column text belongs to the statement, so it has been copied into result before this
        // call frees it.
        sqlite3_finalize(statement);
    }
    // Runs after a failed open too, since SQLite usually hands back a handle even then; closing
    // null does nothing.
    sqlite3_close(db);
    return result;
}

class StoreDurabilityTest : public ::testing::Test
{
protected:
    std::string path() const { return (m_folder.path() / "store.sqlite3").string(); }

    test::TempFolder m_folder{"ht-durability"};
};

// A power cut a moment after a write has returned true: every file keeps
// only what its last sync covered, or that and part of what came after,
// torn. Whatever the write was, it is there after the cut, in a whole file.
TEST_F(StoreDurabilityTest, AWriteThatReturnedSurvivesAPowerCut)
{
    const std::string settings = R"({"folder":"/srv/farm-sync","deviceName":"office"})";
    struct Point
    {
        const char* what;
        bool newStore; // the store made through the layer, not before it
        // Runs on the store opened through the layer, while expect runs on the store reopened
        // without it. A failed ASSERT inside either one leaves only that lambda, so the loop still
        // goes on to the cut and the checks.
        std::function<void(SqliteStore&)> change;
        std::function<void(SqliteStore&)> expect;
    };
    const Batch before = Batch().add("dev-a", 1).add("dev-a", 2);
    const Batch three = Batch().add("dev-a", 3).add("dev-a", 4).add("dev-b", 1);
    Batch bulk;
    // The padding alone comes to 1500 × 3000 = 4,500,000 bytes, the file size that the copy case
    // below waits for.
    for (int i = 1; i <= 1500; ++i)
        bulk.add("dev-c", i, 3000);
    const Batch after = Batch().add("dev-d", 1);
    const Point points[] = {
        {"a write of events", false,
         [&](SqliteStore& store) { ASSERT_TRUE(store.writeEvents(three.write())) << store.lastError(); },
         [&](SqliteStore& store) {
             // Two events from before the cut layer and three from this write. The heads must be
             // those of the later write, {"dev-b":1}, not the earlier {"dev-a":2}.
             EXPECT_EQ(storedTexts(store).size(), 5u);
             EXPECT_EQ(store.readEvents().heads, three.write().heads);
         }},
        {"the first write of a new store", true,
         [&](SqliteStore& store) { ASSERT_TRUE(store.writeEvents(three.write())) << store.lastError(); },
         [&](SqliteStore& store) { EXPECT_EQ(storedTexts(store).size(), 3u); }},
        {"a key set", false,
         [&](SqliteStore& store) {
             ASSERT_TRUE(store.set("harrowtally.sync.v1", settings)) << store.lastError();
             ASSERT_TRUE(store.set("harrowtally.device", "dev-a")) << store.lastError();
         },
         [&](SqliteStore& store) {
             EXPECT_EQ(store.get("harrowtally.sync.v1"), std::optional<std::string>(settings));
             EXPECT_EQ(store.get("harrowtally.device"), std::optional<std::string>("dev-a"));
         }},
        {"a write after a copy into the database file", false,
         [&](SqliteStore& store) {
             ASSERT_TRUE(store.writeEvents(bulk.write())) << store.lastError();
             const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             // The copy is not awaited by writeEvents, so the size of the main file is polled
             // every 5 ms for up to 20 seconds. The small batch written beforehand cannot reach
             // the threshold by itself.
             while (fs::file_size(path()) < 1500u * 3000 && std::chrono::steady_clock::now() < deadline)
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             ASSERT_GE(fs::file_size(path()), 1500u * 3000) << "the checkpointer made no copy";
             // This commit comes after pages have moved from the WAL into the main file, so the
             // cut has to preserve both the copied pages and the newer commit.
             ASSERT_TRUE(store.writeEvents(after.write())) << store.lastError();
         },
         [&](SqliteStore& store) {
             // 2 events from before, 1500 from bulk and 1 from after.
             EXPECT_EQ(storedTexts(store).size(), 1503u);
             EXPECT_EQ(store.readEvents().heads, after.write().heads);
         }},
    };
    for (const CutFileLayer::Cut how : {CutFileLayer::Cut::dropUnsynced, CutFileLayer::Cut::tearUnsynced}) {
        for (const Point& point : points) {
            const std::string label =
                std::string(point.what) + (how == CutFileLayer::Cut::tearUnsynced ? ", torn" : ", dropped");
            // On the first pass there is no file yet, and remove then just returns false.
            fs::remove(path());
            // Written and closed before the layer exists, so the cut bears only on what the change
            // under test wrote.
            if (!point.newStore) {
                SqliteStore store(path());
                ASSERT_TRUE(store.writeEvents(before.write())) << label;
            }
            // Declared outside the inner block so that it outlives the store that uses it by name.
            CutFileLayer layer;
            {
                SqliteStore store(path(), layer.name());
                point.change(store);
                // The cut comes while the store is still open. Closing first could copy and sync
                // data that the returned write had not, and the test would pass for the wrong
                // reason.
                layer.cut(how);
            }
            layer.restore();
            // Checked before the store reopens the file, so nothing the store does on opening can
            // hide damage.
            EXPECT_EQ(integrity(path()), "ok") << label;
            SqliteStore reopened(path());
            SCOPED_TRACE(label);
            point.expect(reopened);
        }
    }
}

// The store's file replaced while the store is open: the write that follows
// is refused, says why, writes nothing into the other file, and the refusal
// lasts; the other file opens whole afterwards, with its own events.
TEST_F(StoreDurabilityTest, AFileReplacedUnderTheStoreIsLeftAlone)
{
    const std::string backup = (m_folder.path() / "backup.sqlite3").string();
    {
        SqliteStore store(backup);
        ASSERT_TRUE(store.writeEvents(Batch().add("dev-old", 1).add("dev-old", 2).write()));
    }
    // With no WAL left beside it, the backup file alone holds both events, so copying that one
    // file copies the whole store.
    ASSERT_FALSE(fs::exists(backup + "-wal"));
    const std::string backupBytes = test::readFile(backup);
    struct Case
    {
        const char* what;
        std::function<void()> replace;
        const char* said;
    };
    const Case cases[] = {
        {"renamed over",
         [&] {
             // The rename puts a different file under the path in one step, while the open store
             // still holds the old one.
             fs::copy_file(backup, path() + ".part");
             fs::rename(path() + ".part", path());
         },
         "was replaced by another file"},
        {"copied over in place",
         [&] {
             struct stat was = {};
             ::stat(path().c_str(), &was);
             // Truncating and rewriting keeps the inode, as the two stat calls confirm, so
             // comparing inodes alone would not notice this replacement.
             std::ofstream(path(), std::ios::binary | std::ios::trunc) << backupBytes;
             struct stat now = {};
             ::stat(path().c_str(), &now);
             ASSERT_EQ(now.st_ino, was.st_ino) << "not the same file";
         },
         "was replaced by another file"},
        {"deleted", [&] { fs::remove(path()); }, "was deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path());
        {
            SqliteStore store(path());
            // Committed into the WAL, not yet copied into the file.
            ASSERT_TRUE(store.writeEvents(Batch().add("dev-new", 1).write()));
            // The backup never had this key, so finding it after the reopen would mean that the
            // old store's data had leaked into the other file.
            ASSERT_TRUE(store.set("harrowtally.sync.v1", "{}"));
            c.replace();
            EXPECT_FALSE(store.writeEvents(Batch().add("dev-new", 2).write()));
            const std::string error = store.lastError();
            EXPECT_NE(
                error.find("the store file " + path() + " " + c.said + " while harrowtally was running"),
                std::string::npos)
                << error;
            EXPECT_NE(error.find("quit and start harrowtally again"), std::string::npos) << error;
            EXPECT_FALSE(store.set("harrowtally.sync.v1", R"({"folder":"/x"})"));
            EXPECT_FALSE(store.writeEvents(Batch().add("dev-new", 3).write())) << "refused until reopened";
            // The two refused calls in between must leave the first explanation in place.
            EXPECT_EQ(store.lastError(), error);
        }
        // Looked at after the store has closed, so closing must neither recreate the file nor
        // leave its WAL behind.
        if (std::string(c.what) == "deleted") {
            EXPECT_FALSE(fs::exists(path()));
            EXPECT_FALSE(fs::exists(path() + "-wal")) << "the old WAL would meet a new store";
            continue;
        }
        // The bytes are compared before integrity() opens the file for writing, as SQLite may
        // change it. EXPECT_TRUE keeps the binary content out of the failure message.
        EXPECT_TRUE(test::readFile(path()) == backupBytes) << "the other file was written into";
        EXPECT_EQ(integrity(path()), "ok");
        SqliteStore reopened(path());
        EXPECT_EQ(storedTexts(reopened).size(), 2u);
        EXPECT_EQ(reopened.readEvents().heads, Batch().add("dev-old", 1).add("dev-old", 2).write().heads);
        EXPECT_FALSE(reopened.get("harrowtally.sync.v1").has_value());
    }
}

// Another connection on the same file copies from the WAL into it too: a
// second store of the program's, or another program's connection (a second
// copy of the program). That is no replacement.
TEST_F(StoreDurabilityTest, AnotherConnectionsCopyIsNoReplacement)
{
    Batch bulk;
    for (int i = 1; i <= 1500; ++i)
        bulk.add("dev-b", i, 3000);
    // 6 << 20 is 6,291,456 bytes, far more than the file holds beforehand, so a main file of at
    // least this size shows that the copy took place.
    const std::string blob(6 << 20, 'b');
    const std::pair<const char*, std::function<void()>> others[] = {
        {"a store of this process",
         [&] {
             SqliteStore theirs(path());
             ASSERT_TRUE(theirs.writeEvents(bulk.write())) << theirs.lastError();
             const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             while (fs::file_size(path()) < 1500u * 3000 && std::chrono::steady_clock::now() < deadline)
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             ASSERT_GE(fs::file_size(path()), 1500u * 3000) << "no copy was made";
         }},
        {"another program",
         [&] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
             sqlite3_stmt* insert = nullptr;
             ASSERT_EQ(
                 sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS other (body BLOB)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO other VALUES (?1)", -1, &insert, nullptr),
                       SQLITE_OK);
             // SQLITE_STATIC makes SQLite read the blob in place without a copy; blob outlives the
             // statement.
             sqlite3_bind_blob(insert, 1, blob.data(), int(blob.size()), SQLITE_STATIC);
             EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
             sqlite3_finalize(insert);
             // A passive checkpoint copies what it can without waiting for other connections, so
             // the store that is still open does not block it.
             EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
             ASSERT_GE(fs::file_size(path()), blob.size()) << "no copy was made";
         }},
    };
    for (const auto& [who, copy] : others) {
        SCOPED_TRACE(who);
        fs::remove(path());
        // Opened before the other connection copies, so the main file grows and changes under a
        // running store, and its next writes must still be accepted.
        SqliteStore ours(path());
        ASSERT_TRUE(ours.writeEvents(Batch().add("dev-a", 1).write()));
        copy();
        EXPECT_TRUE(ours.writeEvents(Batch().add("dev-a", 2).write())) << ours.lastError();
        EXPECT_TRUE(ours.set("harrowtally.sync.v1", "{}")) << ours.lastError();
    }
}

// One-event commits in a row: the WAL starts over now and then instead of
// growing with every commit.
TEST_F(StoreDurabilityTest, TheWalStaysBoundedUnderCommitsInARow)
{
    // Syncs noted but not made: this is about the WAL's size, not the disk.
    CutFileLayer layer({.ioVersion = 3, .realSyncs = false});
    SqliteStore store(path(), layer.name());
    std::uintmax_t largest = 0;
    for (int i = 1; i <= 6000; ++i) {
        Batch one;
        one.add("dev-a", i, 3000);
        ASSERT_TRUE(store.writeEvents(one.write())) << store.lastError();
        std::error_code ignored;
        // Sampled after every commit, so the peak counts even if the WAL is smaller by the end.
        largest = std::max(largest, fs::file_size(path() + "-wal", ignored));
    }
    // Some 85 MiB when the WAL never starts over.
    EXPECT_LT(largest, 24u << 20) << "the WAL grew with the commits";
}

} // namespace
} // namespace ht
