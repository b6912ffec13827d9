#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>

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

// Every connection of a store is used by one thread at a time (handed on
// from the thread that opened it at most), so SQLite's lock around each call
// on it only costs: at start it was taken and released six times a row.
inline constexpr int connectionFlags = SQLITE_OPEN_NOMUTEX;

// A number kept in log_meta, or nullopt when it has none; ok is false when
// it cannot be read.
std::optional<std::int64_t> metaNumber(sqlite3* db, std::string_view name, bool& ok);

std::optional<std::int64_t> storedCount(sqlite3* db, bool& ok);

} // namespace ht
