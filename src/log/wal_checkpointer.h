#pragma once

#include "log/sqlite_store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace ht {

// Copies committed pages from the WAL into the database file on a connection
// and a thread of its own. Done inside a commit, as SQLite does by default,
// that copy and its two syncs were a third of a large import's time.
class SqliteStore::Checkpointer
{
public:
    // nullptr when the second connection cannot be had (a read-only file):
    // the store then checkpoints as SQLite does by default.
    static std::unique_ptr<Checkpointer> start(const std::string& path);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Called by SQLite after each commit of the store's connection, with
    // the pages the WAL holds.
    static int afterCommit(void* self, sqlite3* db, const char* name, int pages);

private:
    // SQLite's own default, about 4 MiB.
    static constexpr int walPagesToCopy = 1000;
    static constexpr int walPagesToCopyNow = 256 * 1000;

    explicit Checkpointer(sqlite3* db);

    void copySoon();
    void run();

    sqlite3* m_db;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ht
