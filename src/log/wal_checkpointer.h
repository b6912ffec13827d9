#pragma once

#include "log/sqlite_store.h"
#include "log/sqlite_support.h"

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
    // the store then checkpoints as SQLite does by default. `vfs` as the
    // store's; every copy is made only while `watch` finds the file the one
    // opened.
    static std::unique_ptr<Checkpointer> start(const std::string& path, const char* vfs,
                                               StoreFileWatch& watch);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Called by SQLite after each commit of the store's connection, with
    // the pages the WAL holds.
    static int afterCommit(void* self, sqlite3* db, const char* name, int pages);

private:
    // SQLite's own default, about 4 MiB.
    static constexpr int walPagesToCopy = 1000;
    // Should the copies fall behind commits in a row, the store's own
    // commit copies the rest and starts the WAL over, so that it stays
    // within about 16 MiB; not after one large commit (an import), whose
    // copy is the checkpointer's.
    static constexpr int walPagesToCopyNow = 4 * walPagesToCopy;
    static constexpr int commitsToCopyNow = 64;
    static constexpr int restartWaitMs = 100;

    Checkpointer(sqlite3* db, StoreFileWatch& watch);

    void copySoon();
    void run();
    void copy();
    // Holds the thread's copies back, once the one under way has ended.
    void pause();
    void resume();

    sqlite3* m_db;
    StoreFileWatch& m_watch;
    // Of the store's commits, on its thread: the WAL's pages at the last
    // one and the commits since the WAL last started over.
    int m_walPages = 0;
    int m_commitsInWal = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_copying = false;
    bool m_paused = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ht
