#pragma once

#include "log/event.h"
#include "log/identity_set.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ht {

class Clock;
class EventLog;
class KeyValueStore;
class Store;

// Kept per device in its own store, never in the log: another device of the
// same farm has a folder and a name of its own.
inline constexpr std::string_view syncKey = "harrowtally.sync.v1";
// A line longer than this is no event (the log's own lines are far shorter);
// it is skipped and counted like any other bad line.
inline constexpr std::size_t syncMaxLineBytes = 1 << 20;
// At most this much of one file is taken in one look, so that one huge file
// neither fills the memory nor holds the others back; the rest comes next look.
inline constexpr std::size_t syncMaxReadBytes = 16 << 20;
// The bytes at both ends of what was read that tell the same file from a
// replaced one.
inline constexpr std::size_t syncWindowBytes = 4096;

// How far a file of the folder has been read, and what tells that it is
// still the same file: sync tools replace a file by renaming a new copy over
// it, so its inode says nothing; its bytes at both ends of what was read do.
struct FilePosition
{
    std::uint64_t offset = 0;  // up to the end of the last whole line taken
    std::uint64_t headSum = 0; // of the first min(offset, window) bytes
    std::uint64_t tailSum = 0; // of the window bytes that end at offset
    bool skipping = false;     // inside an over-long line: dropped up to its end
    std::string deviceId;      // as its header lines give them
    std::string deviceName;
    // Ids the file's device wrote under before (its header's `former_ids`):
    // their files are no devices of their own.
    std::vector<std::string> formerIds;
    bool operator==(const FilePosition&) const = default;
};

// What a device keeps of its sync: the folder, its own name there, how far
// it has read the others' files and what its own file holds.
struct SyncSettings
{
    std::string folder; // empty: no folder
    std::string deviceName;
    std::map<std::string, FilePosition> files; // other files by name
    FilePosition own;
    // The events written to the own file: how many, and the log's digest
    // when it held exactly them, so that a start can tell without reading
    // the file that it holds exactly the log (and else writes it again).
    std::uint64_t ownCount = 0;
    std::uint64_t ownDigest = 0;
    // The sum of every byte written to the own file (bytesSum, extended at
    // each append): the first write or look after a start checks the whole
    // file against it, since a crash may leave a block of zeros inside a
    // file whose size and both ends still look right.
    std::uint64_t ownSum = 0;
    // The newest change a merge brought: the name of the device that made
    // it and when (UTC milliseconds).
    std::optional<std::string> lastFrom;
    std::optional<std::int64_t> lastAt;
    bool operator==(const SyncSettings&) const = default;
};

// A file name that is not UTF-8 (a folder's names are bytes) is kept by its
// bytes in hex, so that the settings stay JSON and read back to the same name.
std::string encodeSyncSettings(const SyncSettings& settings);
// Settings that cannot be read are taken as no folder.
SyncSettings decodeSyncSettings(std::string_view text);

// "dev-k2m9qa.jsonl": the one file of the folder this device writes.
std::string ownFileName(std::string_view deviceId);

// The sum of the bytes that tells a file apart (FNV-1a). Extends a sum
// given as `from`: bytesSum(b, bytesSum(a)) == bytesSum(a + b).
inline constexpr std::uint64_t bytesSumStart = 14695981039346656037ull;
std::uint64_t bytesSum(std::string_view bytes, std::uint64_t from = bytesSumStart);
// The sum of the file's first `size` bytes; nullopt when it is shorter or
// cannot be read.
std::optional<std::uint64_t> fileSum(int fd, std::uint64_t size);

enum class FolderProblem {
    None,
    Missing,  // no such folder (also: not a folder)
    ReadOnly, // this device cannot write its file there
    Unreadable,
};

// One look at the folder: the new whole lines of the other devices' files
// read into events, apart from any log, so that it may run on any thread.
struct FolderLook
{
    FolderProblem problem = FolderProblem::None;
    std::string reason; // for Unreadable and ReadOnly
    std::vector<Event> events;
    std::size_t skipped = 0; // lines that are not events
    // The position of every file of the folder after the look; files gone
    // from the folder are not in it.
    std::map<std::string, FilePosition> files;
    bool more = false; // a file holds more than one look takes
    // The own file is no longer what this device wrote (gone, cut short,
    // replaced): it has to be written again whole.
    bool ownLost = false;
    // The whole own file was read and found to be what was written.
    bool ownChecked = false;
    // When the own file was read as another device's (it may hold what
    // another writer put there): how far, and whether more is left.
    std::optional<FilePosition> ownRead;
    bool ownReadMore = false;
};

// Reads what is new in the folder's regular *.jsonl files (no symlinks, no
// subfolders, no hidden files), the own file aside, from the positions given;
// with `own`, checks that the own file still stands as written there (its
// size and both ends), and with `ownSum` also every byte of it. With
// `readOwnFrom`, or when the own file is found lost, the own file is read
// too, as another device's file, from there (from its start when lost).
FolderLook lookAtFolder(const std::filesystem::path& folder, std::string_view ownName,
                        const std::map<std::string, FilePosition>& positions,
                        const FilePosition* own = nullptr, std::optional<std::uint64_t> ownSum = std::nullopt,
                        const FilePosition* readOwnFrom = nullptr);

// Reads one file from its position on; the new position, the events of the
// whole lines and the bad lines counted.
struct FileRead
{
    FilePosition position;
    std::vector<Event> events;
    std::size_t skipped = 0;
    bool more = false;
    std::optional<std::string> error;
};
FileRead readNewLines(const std::filesystem::path& file, const FilePosition& from);

// What the own file is to receive: lines to append behind the position, or,
// when `fresh`, a whole new file (header first) to put in its place.
struct OwnWrite
{
    std::filesystem::path folder;
    std::string fileName;
    FilePosition position; // as it stood after the last write
    bool fresh = false;
    std::string header;
    std::string lines;        // each ending with a line feed
    std::size_t count = 0;    // the events the file holds after the write
    std::uint64_t digest = 0; // the log's textDigest() when the write was prepared
    // What the write takes: this many of the events merged since the last
    // write, and the log up to this many events in that order.
    std::size_t pendingTaken = 0;
    std::size_t seenCount = 0;
    std::uint64_t seenEpoch = 0;
    // The sum of all the file's bytes before the write, and whether the
    // append reads the whole file first to check it.
    std::uint64_t sum = 0;
    bool checkWhole = false;
};

struct OwnWriteResult
{
    enum class Outcome {
        Written,
        // The file is not what was written (gone, shorter, replaced): the
        // whole log has to be written again.
        Replaced,
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    FolderProblem problem = FolderProblem::None;
    std::string reason;
    FilePosition position; // after the write
    std::uint64_t sum = 0; // of all the file's bytes after the write
};

// Appends in place (a sync tool picks the file up from its end) or writes a
// fresh file through a hidden temporary renamed over it. Never follows a
// link nor opens anything but a regular file there, so that nothing put in
// the folder blocks it. Any thread.
OwnWriteResult writeOwnFile(const OwnWrite& write);

// What a merge from the folder brought.
struct SyncMerge
{
    std::size_t added = 0;
    std::size_t skipped = 0;
    std::size_t held = 0; // new events stamped too far ahead: they wait
    // The newest event taken in: whose it is, by the name its device gave
    // itself, and when it was made (UTC milliseconds).
    std::optional<std::string> lastFrom;
    std::optional<std::int64_t> lastAt;
    bool ownLost = false; // the own file is to be written again whole
};

// The sync of one device with its folder, without threads: the window runs
// the reading and writing halves on another thread, tests run syncNow().
class SyncFolder final
{
public:
    SyncFolder(KeyValueStore& settingsStore, const Clock& clock);

    const SyncSettings& settings() const { return m_settings; }
    bool active() const { return !m_settings.folder.empty(); }
    // Starts with a folder; reading positions start afresh and the own file
    // will be written whole.
    bool setFolder(const std::string& folder, const std::string& deviceName);
    // A new header line with the name follows in the own file.
    bool setDeviceName(const std::string& deviceName);
    // Stops syncing; the files stay in the folder.
    bool leave();
    // The last failure to keep the settings, or empty.
    const std::string& saveError() const { return m_saveError; }

    // The own file's next write: every event of the log it lacks; nothing
    // when it lacks none.
    std::optional<OwnWrite> prepareWrite(const EventLog& log);
    void finishWrite(const OwnWrite& write, const OwnWriteResult& result);

    // The sum the whole own file is to be checked against, while that check
    // is still due since the start; nullopt once it has been done.
    std::optional<std::uint64_t> ownSumToCheck() const;

    std::map<std::string, FilePosition> positions() const { return m_settings.files; }
    // Where to read the own file from before it is written again whole: it
    // is not known to be what this device wrote (a folder chosen anew, a
    // file replaced, a start whose log is not what the file holds), and it
    // may hold another writer's events. None when it need not be read.
    const std::optional<FilePosition>& ownToRead() const { return m_ownToRead; }
    // The last write was held back: the log has changes its store has not
    // saved, which must not leave the device before they are.
    bool heldBack() const { return m_heldBack; }
    // Merges what the look read into the store's log in one step and keeps
    // the positions. Undo entries whose entities the merged events touch
    // are dropped; the others stay.
    SyncMerge finishLook(Store& store, FolderLook look);

    // Writes, looks and merges, and writes what the merge brought, on the
    // calling thread.
    SyncMerge syncNow(Store& store);
    void writeNow(const EventLog& log);

    // Devices whose files in the folder name them, by id, with their names
    // (the id when they gave none).
    std::map<std::string, std::string> devices() const;
    // The ids that devices of the folder say they wrote under before.
    std::set<std::string> formerIdsOfOthers() const;
    // What the last look found wrong with the folder.
    FolderProblem problem() const { return m_problem; }
    const std::string& problemReason() const { return m_reason; }
    // Why the last write of the own file failed, or empty when it went
    // through; kept apart from the look's problem, which a look that finds
    // the folder readable would otherwise clear.
    const std::string& writeProblem() const { return m_writeProblem; }

private:
    void save();
    void forgetOwnFile();

    KeyValueStore& m_store;
    const Clock& m_clock;
    SyncSettings m_settings;
    std::string m_saveError;
    // The own file holds the first m_seenCount events of the log, as the
    // log ordered them at m_seenEpoch, but for m_pending (events merged from
    // the folder since the last write). Known from the first write after the
    // start on, when the kept count and digest show the file to be the log;
    // a log re-ordered otherwise than by a merge is written again whole.
    std::vector<Event> m_pending;
    std::size_t m_seenCount = 0;
    std::uint64_t m_seenEpoch = 0;
    bool m_seenKnown = false;
    bool m_nameChanged = false;
    // The whole own file was checked against the kept sum since the start
    // (or written whole, which needs no check).
    bool m_ownChecked = false;
    std::string m_writeProblem;
    std::optional<FilePosition> m_ownToRead;
    bool m_heldBack = false;
    FolderProblem m_problem = FolderProblem::None;
    std::string m_reason;
};

} // namespace ht
