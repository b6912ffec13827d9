#include "log/wal_checkpointer.h"

#include "log/sqlite_support.h"

#include <sqlite3.h>

namespace ht {

std::unique_ptr<SqliteStore::Checkpointer> SqliteStore::Checkpointer::start(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | connectionFlags, nullptr) != SQLITE_OK ||
        sqlite3_db_readonly(db, "main") != 0 || !ht::execute(db, "PRAGMA synchronous=NORMAL")) {
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Checkpointer>(new Checkpointer(db));
}

SqliteStore::Checkpointer::Checkpointer(sqlite3* db) : m_db(db), m_thread([this] { run(); }) {}

SqliteStore::Checkpointer::~Checkpointer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    sqlite3_close(m_db);
}

int SqliteStore::Checkpointer::afterCommit(void* self, sqlite3* db, const char* name, int pages)
{
    if (pages >= walPagesToCopy)
        static_cast<Checkpointer*>(self)->copySoon();
    // Should the copies fall far behind, the commit makes one itself, so
    // the WAL file never grows without bound.
    if (pages >= walPagesToCopyNow)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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
        m_changed.wait(lock, [this] { return m_pending || m_stopping; });
        if (m_stopping)
            return;
        m_pending = false;
        lock.unlock();
        // Passive: never waits for the store's connection, and copies
        // only what no reader still needs; what is left goes next time.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

} // namespace ht
