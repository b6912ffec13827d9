#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace ht {

// The persistent per-application store: text values under text keys.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;
    // The value, or nullopt when the key has none. A store that cannot be
    // read throws std::runtime_error rather than report the entry missing.
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // Replaces the value in one transaction. On failure returns false,
    // keeps the previous value intact and leaves the reason in lastError().
    virtual bool set(std::string_view key, std::string_view value) = 0;
    virtual std::string lastError() const = 0;
};

// For tests: a store in memory that can be told to fail its writes.
class MemoryStore final : public KeyValueStore
{
public:
    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;
    std::string lastError() const override { return m_error; }

    void setFailing(bool failing) { m_failing = failing; }
    // Calls of set, failed ones included.
    int writes() const { return m_writes; }
    const std::map<std::string, std::string, std::less<>>& entries() const { return m_entries; }

private:
    std::map<std::string, std::string, std::less<>> m_entries;
    std::string m_error;
    bool m_failing = false;
    int m_writes = 0;
};

// The real store: one SQLite database file, WAL journal, one transaction per
// write, bound parameters only. A value is kept in fixed-size chunks, and a
// write replaces only the chunks whose content changed: the event log rewrites
// its whole text after every change, but mostly only its end differs.
class SqliteStore final : public KeyValueStore
{
public:
    // Opens or creates the database; throws std::runtime_error with the
    // reason when it cannot.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;
    std::string lastError() const override { return m_error; }

    static constexpr std::size_t chunkSize = 64 * 1024;

private:
    ::sqlite3* m_db = nullptr;
    std::string m_error;
    // Per key, a hash of each stored chunk, as last read or written; a key
    // without an entry is rewritten whole.
    std::map<std::string, std::vector<std::uint64_t>, std::less<>> m_chunkHashes;
};

} // namespace ht
