/*
 * Small helpers over SQLite's C interface, and the watch that notices when a store's database file
 * is no longer the one its connections opened. The watch compares a fresh look at the file with a
 * remembered one. A copy from the WAL runs between beginCopy and endCopy, and endCopy takes the
 * file as the copy left it for the new reference. Once a difference has been put into words in
 * m_gone, that answer stands and the reference is frozen.
 */
#include "log/sqlite_support.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht {

bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string_view columnText(sqlite3_stmt* statement, int column)
{
    // The blob is asked for before its size, since asking may convert the value. SQL NULL and a
    // zero-length value give a null pointer and size 0, hence the empty text. The view points into
    // the statement's memory and ends with its next step, reset or finalize.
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
    // A missing row is no failure: DONE leaves ok true beside nullopt, while an error sets ok to
    // false, so the caller can tell the two apart.
    ok = step == SQLITE_ROW || step == SQLITE_DONE;
    if (step != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(select.get(), 0);
}

std::optional<std::int64_t> storedCount(sqlite3* db, bool& ok)
{
    return metaNumber(db, countName, ok);
}

std::shared_ptr<StoreFileWatch> StoreFileWatch::of(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<StoreFileWatch>> watches;
    std::error_code ignored;
    const std::string key = std::filesystem::absolute(path, ignored).lexically_normal().string();
    const std::lock_guard lock(mutex);
    // Held weakly, so the map keeps no watch alive once its stores have let go. The new watch is
    // still held by the local pointer when the expired ones are swept out below.
    std::weak_ptr<StoreFileWatch>& known = watches[key];
    std::shared_ptr<StoreFileWatch> watch = known.lock();
    if (!watch) {
        watch = std::make_shared<StoreFileWatch>(path);
        known = watch;
    }
    // Those of closed stores go.
    std::erase_if(watches, [](const auto& entry) { return entry.second.expired(); });
    return watch;
}

StoreFileWatch::StoreFileWatch(std::string path) : m_path(std::move(path))
{
    remember();
}

StoreFileWatch::Look StoreFileWatch::look(const std::string& path)
{
    Look seen;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that is not there is gone; one that cannot be read
        // just now (its mode changed) is taken as it was.
        seen.exists = errno != ENOENT && errno != ENOTDIR;
        // stat needs no read permission on the file itself, so identity, size and time can still
        // be compared; headerRead stays false and the header is left out of the comparison.
        struct stat info = {};
        if (seen.exists && ::stat(path.c_str(), &info) == 0) {
            seen.device = info.st_dev;
            seen.inode = info.st_ino;
            seen.size = info.st_size;
            seen.modified = info.st_mtim;
        }
        return seen;
    }
    struct stat info = {};
    if (::fstat(fd, &info) == 0) {
        seen.exists = true;
        seen.device = info.st_dev;
        seen.inode = info.st_ino;
        seen.size = info.st_size;
        seen.modified = info.st_mtim;
        seen.headerRead = ::pread(fd, seen.header.data(), seen.header.size(), 0) >= 0;
    }
    ::close(fd);
    // Where the copies from the WAL stand: the salts of the WAL's header
    // (new each time it starts over) and how much of it has been copied.
    const int index = ::open((path + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    if (index >= 0) {
        // Eight bytes and then four fill the twelve of walIndex. If either read falls short the
        // whole array goes back to zero, as without a -shm file, so a half-read index is not
        // compared.
        if (::pread(index, seen.walIndex.data(), 8, 32) != 8 ||
            ::pread(index, seen.walIndex.data() + 8, 4, 96) != 4)
            seen.walIndex = {};
        ::close(index);
    }
    return seen;
}

void StoreFileWatch::remember()
{
    const std::lock_guard lock(m_mutex);
    rememberLocked();
}

void StoreFileWatch::rememberLocked()
{
    // After a verdict the foreign file must not become the reference, or the next check would find
    // nothing wrong.
    if (!m_gone.empty())
        return;
    const Look now = look(m_path);
    // Not a file of another inode: that is a replacement, not a write of ours.
    if (m_seen.exists && (now.device != m_seen.device || now.inode != m_seen.inode))
        return;
    m_seen = now;
}

std::string StoreFileWatch::checkLocked(bool afterCommit)
{
    if (!m_gone.empty() || !m_seen.exists)
        return m_gone;
    const Look now = look(m_path);
    const std::string words = "the store file " + m_path;
    const bool written = now.size != m_seen.size || now.modified.tv_sec != m_seen.modified.tv_sec ||
                         now.modified.tv_nsec != m_seen.modified.tv_nsec ||
                         (now.headerRead && m_seen.headerRead && now.header != m_seen.header);
    // Example with the same inode and no copy running: the size goes from 40960 to 81920. With
    // walIndex unchanged the file was copied over; with walIndex moved too, another connection
    // copied from the WAL and the new look becomes the reference.
    if (!now.exists) {
        m_gone = words + " was deleted while harrowtally was running, so nothing more is saved in it; "
                         "the changes since then are kept in memory only; quit and start harrowtally again";
    } else if (now.device != m_seen.device || now.inode != m_seen.inode ||
               (m_copying == 0 && written && now.walIndex == m_seen.walIndex)) {
        m_gone = words + " was replaced by another file while harrowtally was running; the changes since "
                         "then are kept in memory only and nothing is written into the other file; quit and "
                         "start harrowtally again to open it";
    } else if (m_copying == 0 && written) {
        // Another connection on the file (another copy of the program)
        // copied from the WAL, which the WAL index tells.
        m_seen = now;
    } else if (afterCommit && m_copying == 0) {
        // A commit that starts the WAL over changes the WAL index too.
        m_seen.walIndex = now.walIndex;
    }
    return m_gone;
}

void StoreFileWatch::committed()
{
    const std::lock_guard lock(m_mutex);
    // Without taking over the WAL index here, a later copy over the file would seem to come with a
    // moved index and pass for another connection's work. The answer is kept in m_gone for the
    // next check.
    checkLocked(true);
}

std::string StoreFileWatch::check()
{
    const std::lock_guard lock(m_mutex);
    return checkLocked();
}

bool StoreFileWatch::beginCopy()
{
    const std::lock_guard lock(m_mutex);
    if (!checkLocked().empty())
        return false;
    // A count and not a flag, because stores sharing this watch may have copies under way at the
    // same time.
    ++m_copying;
    return true;
}

void StoreFileWatch::endCopy()
{
    const std::lock_guard lock(m_mutex);
    // Must follow a beginCopy that returned true; an unmatched call would take the count below
    // zero and switch off the comparisons that need it to be 0.
    --m_copying;
    rememberLocked();
}

} // namespace ht
