#include "log/key_value_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ht {

std::optional<std::string> MemoryStore::get(std::string_view key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool MemoryStore::set(std::string_view key, std::string_view value)
{
    ++m_writes;
    if (m_failing) {
        m_error = "the store refuses writes";
        return false;
    }
    m_entries.insert_or_assign(std::string(key), std::string(value));
    m_error.clear();
    return true;
}

namespace {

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

bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

SqliteStore::SqliteStore(const std::string& path)
{
    const auto fail = [&](const std::string& reason) {
        if (m_db != nullptr) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        throw std::runtime_error("cannot open store at " + path + ": " + reason);
    };

    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
            fail(error.message());
    }

    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail(m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
    // Another instance holding the lock briefly should delay a write, not fail it.
    sqlite3_busy_timeout(m_db, 5000);
    if (!execute(m_db, "PRAGMA journal_mode=WAL") ||
        !execute(m_db, "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY, value TEXT NOT NULL)"))
        fail(sqlite3_errmsg(m_db));
}

SqliteStore::~SqliteStore()
{
    sqlite3_close(m_db);
}

std::optional<std::string> SqliteStore::get(std::string_view key)
{
    // A failed read must not pass for a missing entry: the log would start
    // empty and its next write would replace the stored one.
    const auto fail = [&]() -> std::optional<std::string> {
        m_error = sqlite3_errmsg(m_db);
        throw std::runtime_error("cannot read the store: " + m_error);
    };
    const Statement select(m_db, "SELECT value FROM entries WHERE key = ?1");
    if (select.get() == nullptr || !select.bindText(1, key))
        return fail();
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_DONE)
        return std::nullopt;
    if (step != SQLITE_ROW)
        return fail();
    const auto* data = static_cast<const char*>(sqlite3_column_blob(select.get(), 0));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0));
    return data != nullptr ? std::string(data, size) : std::string();
}

bool SqliteStore::set(std::string_view key, std::string_view value)
{
    if (!execute(m_db, "BEGIN IMMEDIATE")) {
        m_error = sqlite3_errmsg(m_db);
        return false;
    }
    bool ok = false;
    {
        const Statement upsert(m_db, "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)");
        ok = upsert.get() != nullptr && upsert.bindText(1, key) && upsert.bindText(2, value) &&
             sqlite3_step(upsert.get()) == SQLITE_DONE;
    }
    if (ok)
        ok = execute(m_db, "COMMIT");
    if (!ok) {
        m_error = sqlite3_errmsg(m_db);
        // A failed statement or commit may have left the transaction open.
        if (sqlite3_get_autocommit(m_db) == 0)
            execute(m_db, "ROLLBACK");
        return false;
    }
    m_error.clear();
    return true;
}

} // namespace ht
