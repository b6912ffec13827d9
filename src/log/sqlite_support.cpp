/*
 * Small helpers over SQLite that report failure through a bool, and read numbers from log_meta
 * with a statement finalized on return.
 */
#include "log/sqlite_support.h"

#include <cstddef>

namespace ht {

bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string_view columnText(sqlite3_stmt* statement, int column)
{
    // The view points into SQLite's own memory, so use it before the statement is stepped, reset
    // or finalized.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return {data != nullptr ? data : "", size};
}

std::optional<std::int64_t> metaNumber(sqlite3* db, std::string_view name, bool& ok)
{
    const Statement select(db, "SELECT value FROM log_meta WHERE name = ?1");
    ok = select.get() != nullptr && select.bindText(1, name);
    if (!ok)
        return std::nullopt;
    const int step = sqlite3_step(select.get());
    // A missing row is no error: ok stays true and the result is nullopt.
    ok = step == SQLITE_ROW || step == SQLITE_DONE;
    if (step != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(select.get(), 0);
}

std::optional<std::int64_t> storedCount(sqlite3* db, bool& ok)
{
    return metaNumber(db, countName, ok);
}

} // namespace ht
