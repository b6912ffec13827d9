#include "log/wal_checkpointer.h"

#include "log/sqlite_support.h"

#include <sqlite3.h>

namespace ht {

std::unique_ptr<SqliteStore::Checkpointer>
SqliteStore::Checkpointer::start(const std::string& path, const char* vfs, StoreFileWatch& watch)
{
    sqlite3* db = nullptr;
    // A copy syncs the WAL before and the database file after it, at
    // NORMAL as at FULL; the commits' own syncs are the store's.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | connectionFlags, vfs) != SQLITE_OK ||
        sqlite3_db_readonly(db, "main") != 0 || !ht::execute(db, "PRAGMA synchronous=NORMAL")) {
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Checkpointer>(new Checkpointer(db, watch));
}

SqliteStore::Checkpointer::Checkpointer(sqlite3* db, StoreFileWatch& watch)
    : m_db(db), m_watch(watch), m_thread([this] { run(); })
{
}

SqliteStore::Checkpointer::~Checkpointer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    // Into a file copied over the store's, closing must copy nothing.
    if (!m_watch.check().empty())
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(m_db);
}

int SqliteStore::Checkpointer::afterCommit(void* self, sqlite3* db, const char* name, int pages)
{
    auto* checkpointer = static_cast<Checkpointer*>(self);
    if (pages < checkpointer->m_walPages)
        checkpointer->m_commitsInWal = 0;
    checkpointer->m_walPages = pages;
    ++checkpointer->m_commitsInWal;
    if (pages >= walPagesToCopy)
        checkpointer->copySoon();
    // Should the copies fall behind, the commit copies the rest itself and
    // starts the WAL over, so the WAL file never grows without bound. The
    // checkpointer's copy under way is waited for: two copies never run at once.
    if (pages >= walPagesToCopyNow && checkpointer->m_commitsInWal >= commitsToCopyNow) {
        checkpointer->pause();
        if (checkpointer->m_watch.beginCopy()) {
            // A reader of another connection on an older snapshot holds the
            // start over back: then it waits for the next time.
            sqlite3_busy_timeout(db, restartWaitMs);
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            sqlite3_busy_timeout(db, lockWaitMs);
            checkpointer->m_watch.endCopy();
        }
        checkpointer->resume();
        checkpointer->m_commitsInWal = 0;
    }
    return SQLITE_OK;
}

void SqliteStore::Checkpointer::copySoon()
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = true;
    }
    m_changed.notify_all();
}

void SqliteStore::Checkpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return (m_pending && !m_paused) || m_stopping; });
        if (m_stopping)
            return;
        m_pending = false;
        m_copying = true;
        lock.unlock();
        copy();
        lock.lock();
        m_copying = false;
        m_changed.notify_all();
    }
}

void SqliteStore::Checkpointer::pause()
{
    std::unique_lock lock(m_mutex);
    m_paused = true;
    m_changed.wait(lock, [this] { return !m_copying; });
}

void SqliteStore::Checkpointer::resume()
{
    {
        const std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_changed.notify_all();
}

void SqliteStore::Checkpointer::copy()
{
    if (!m_watch.beginCopy())
        return;
    // Passive: never waits for the store's connection, and copies only
    // what no reader still needs; what is left goes next time.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    m_watch.endCopy();
}

} // namespace ht
