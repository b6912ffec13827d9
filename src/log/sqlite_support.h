#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace ht {

// What the SQLite store's files share: its statements and the numbers it
// keeps in log_meta.

// Finalizes a prepared statement on every path out.
class Statement final
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_statement; }
    // Text with an explicit length, so quotes and NUL bytes are kept verbatim.
    // The text must outlive the statement; it is not copied.
    bool bindText(int index, std::string_view text) const
    {
        // A null pointer would bind SQL NULL rather than an empty text.
        const char* data = text.data() != nullptr ? text.data() : "";
        return sqlite3_bind_text64(m_statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
               SQLITE_OK;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

bool execute(sqlite3* db, const char* sql);

std::string_view columnText(sqlite3_stmt* statement, int column);

// The writes of the store fail as a whole when the owning transaction does.
inline constexpr std::string_view countName = "count";
inline constexpr std::string_view generationName = "generation";
inline constexpr std::string_view headsName = "heads";

// How long a write of the store waits for another connection holding the lock.
inline constexpr int lockWaitMs = 5000;

// Every connection of a store is used by one thread at a time (handed on
// from the thread that opened it at most), so SQLite's lock around each call
// on it only costs: at start it was taken and released six times a row.
inline constexpr int connectionFlags = SQLITE_OPEN_NOMUTEX;

// A number kept in log_meta, or nullopt when it has none; ok is false when
// it cannot be read.
std::optional<std::int64_t> metaNumber(sqlite3* db, std::string_view name, bool& ok);

std::optional<std::int64_t> storedCount(sqlite3* db, bool& ok);

// Tells whether the file at the store's path is still the one its
// connections opened. Renamed over or deleted, the path names another inode
// or none. Copied over in place, the inode stays but its bytes change: only
// the copies from the WAL write into the database file, so once one has
// ended the file's size, modification time and header stay as it left them
// until the next one. Those of this process are known; one by another
// connection on the file also moves the WAL index (in the -shm file), which
// a copy over the file leaves as it was. Shared by the store's thread and
// the checkpointer's.
class StoreFileWatch final
{
public:
    // The one watch of every store of this process on `path` (the program
    // opens a few on its file), so each knows of the others' copies.
    static std::shared_ptr<StoreFileWatch> of(const std::string& path);
    explicit StoreFileWatch(std::string path);

    // What the file is now: at open, and after a write this process made into it.
    void remember();
    // Empty while the file is the one remembered; otherwise what happened, in
    // plain words, from then on.
    std::string check();
    // After each commit of the store, which may have started the WAL over.
    void committed();
    // Around a copy from the WAL into the file: false, and no copy to make,
    // once the file is another one. While a copy runs, only a file renamed
    // over or deleted is noticed.
    bool beginCopy();
    void endCopy();

private:
    struct Look
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified = {};
        bool headerRead = false;
        std::array<char, 100> header = {};
        std::array<char, 12> walIndex = {};
    };
    static Look look(const std::string& path);
    std::string checkLocked(bool afterCommit = false);
    void rememberLocked();

    const std::string m_path;
    std::mutex m_mutex;
    Look m_seen;
    int m_copying = 0;
    std::string m_gone;
};

} // namespace ht
