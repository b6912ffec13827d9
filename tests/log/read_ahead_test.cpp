#include "log/read_ahead_vfs.h"
#include "support/cut_file_layer.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ht {
namespace {

using Rows = std::map<long long, std::string>;

class ReadAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(readAheadVfsName(), nullptr);
        m_plain = open(nullptr);
        exec(m_plain, "PRAGMA journal_mode=WAL");
        exec(m_plain, "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
        exec(m_plain, "CREATE TABLE u (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
        // Rows from a few bytes to several pages, two tables growing side by
        // side, then holes filled again: the table's pages end up out of
        // order in the file, as in a store that has lived a while.
        exec(m_plain, "BEGIN");
        for (int i = 1; i <= 900; ++i) {
            insert(m_plain, "t", i, body(i, 'a'));
            insert(m_plain, "u", i, body(i * 7, 'u'));
        }
        exec(m_plain, "DELETE FROM t WHERE id % 3 = 0");
        exec(m_plain, "DELETE FROM u WHERE id % 2 = 0");
        for (int i = 901; i <= 1300; ++i)
            insert(m_plain, "t", i, body(i, 'b'));
        exec(m_plain, "COMMIT");
        exec(m_plain, "PRAGMA wal_checkpoint(TRUNCATE)");
        m_ahead = open(readAheadVfsName());
    }

    void TearDown() override
    {
        sqlite3_close(m_ahead);
        sqlite3_close(m_plain);
    }

    static std::string body(int n, char fill)
    {
        const auto size = static_cast<std::size_t>((n * 2654435761u) % 9000 + 1);
        std::string text(size, fill);
        text.replace(0, std::min(size, std::to_string(n).size()), std::to_string(n).substr(0, size));
        return text;
    }

    sqlite3* open(const char* vfs) const
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs),
                  SQLITE_OK);
        return db;
    }

    static void exec(sqlite3* db, const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }

    static void insert(sqlite3* db, const char* table, long long id, const std::string& text)
    {
        sqlite3_stmt* s = nullptr;
        const std::string sql =
            std::string("INSERT OR REPLACE INTO ") + table + " (id, body) VALUES (?1, ?2)";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }

    static Rows all(sqlite3* db, const char* table)
    {
        Rows rows;
        sqlite3_stmt* s = nullptr;
        const std::string sql = std::string("SELECT id, body FROM ") + table + " ORDER BY id";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(s)) == SQLITE_ROW)
            rows[sqlite3_column_int64(s, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(s);
        return rows;
    }

    // The rows one at a time, in the given order of ids.
    static Rows each(sqlite3* db, const std::vector<long long>& ids)
    {
        Rows rows;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT body FROM t WHERE id = ?1", -1, &s, nullptr), SQLITE_OK);
        for (const long long id : ids) {
            sqlite3_bind_int64(s, 1, id);
            if (sqlite3_step(s) == SQLITE_ROW)
                rows[id] = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        return rows;
    }

    test::TempFolder m_folder{"ht-read-ahead"};
    std::string m_path = (m_folder.path() / "t.db").string();
    sqlite3* m_plain = nullptr;
    sqlite3* m_ahead = nullptr;
};

TEST_F(ReadAheadTest, EveryReadGivesWhatThePlainLayerGives)
{
    const Rows t = all(m_plain, "t");
    const Rows u = all(m_plain, "u");
    ASSERT_EQ(t.size(), 1000u);
    std::vector<long long> ids;
    for (long long id = 0; id <= 1310; ++id)
        ids.push_back(id);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));

    // As written (holes filled again, pages out of order) and rewritten
    // whole (every table's pages in order). Blocks of a page, of a few
    // pages and more than the file end inside pages, inside rows and past
    // the end of the file.
    for (const bool rewritten : {false, true}) {
        if (rewritten)
            exec(m_plain, "VACUUM");
        for (const int block : {4096, 3 * 4096 + 512, 64 * 1024, 64 * 1024 * 1024}) {
            SCOPED_TRACE(testing::Message() << (rewritten ? "rewritten, " : "as written, ") << block);
            const ReadAhead ahead(m_ahead, block);
            EXPECT_EQ(all(m_ahead, "t"), t);
            EXPECT_EQ(all(m_ahead, "u"), u);
            EXPECT_EQ(each(m_ahead, ids), t);
        }
    }
    EXPECT_EQ(all(m_ahead, "t"), t);
}

// While the blocks are kept, the file changes under them: by a checkpoint
// of another connection, or by this one's own. Short rows rewritten at
// their length stay on their pages, so a kept block would still hold them:
// the next pass must read the file as it is now.
TEST_F(ReadAheadTest, APassAfterAChangeReadsTheChangedFile)
{
    // No free pages left: the table's pages follow each other in the file.
    exec(m_plain, "VACUUM");
    exec(m_plain, "CREATE TABLE s (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    exec(m_plain, "BEGIN");
    for (int i = 1; i <= 2000; ++i)
        insert(m_plain, "s", i, std::string(100, 'a'));
    exec(m_plain, "COMMIT");
    exec(m_plain, "PRAGMA wal_checkpoint(TRUNCATE)");
    for (const bool ownWrite : {false, true}) {
        SCOPED_TRACE(ownWrite ? "own write" : "another connection");
        sqlite3* writer = ownWrite ? m_ahead : m_plain;
        const ReadAhead ahead(m_ahead);
        const Rows before = all(m_ahead, "s");
        exec(writer, std::string("UPDATE s SET body = replace(body, substr(body, 1, 1), '") +
                         (ownWrite ? 'c' : 'b') + "')");
        exec(writer, "PRAGMA wal_checkpoint(TRUNCATE)");
        const Rows after = all(m_plain, "s");
        ASSERT_NE(after, before);
        EXPECT_EQ(all(m_ahead, "s"), after);
    }
}

// Over a layer whose files have older methods (no memory-mapped reads in
// version 2, no shared memory in version 1), the layer offers only what the
// one below has: SQLite then does without them instead of calling nothing.
TEST_F(ReadAheadTest, OverAnOlderLayerUsesOnlyTheMethodsItHas)
{
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        const std::string path = (m_folder.path() / ("v" + std::to_string(version) + ".db")).string();
        test::CutFileLayer below({.ioVersion = version, .realSyncs = false});
        const char* name = readAheadVfsName(below.name());
        ASSERT_NE(name, nullptr);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, name),
                  SQLITE_OK);
        // Reads through memory mapping wherever the methods offer it.
        exec(db, "PRAGMA mmap_size=67108864");
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
        Rows written;
        exec(db, "BEGIN");
        for (int i = 1; i <= 600; ++i) {
            written[i] = body(i, 'v');
            insert(db, "t", i, written[i]);
        }
        exec(db, "COMMIT");
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        {
            const ReadAhead ahead(db);
            EXPECT_EQ(all(db, "t"), written);
        }
        exec(db, "UPDATE t SET body = 'changed' WHERE id % 7 = 0");
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        for (auto& [id, body] : written)
            if (id % 7 == 0)
                body = "changed";
        EXPECT_EQ(all(db, "t"), written);
        sqlite3_close(db);
    }
}

} // namespace
} // namespace ht
