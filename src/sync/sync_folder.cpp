#include "sync/sync_folder.h"

#include "log/clock.h"
#include "log/event_log.h"
#include "log/json.h"
#include "log/log_store.h"
#include "log/posix_file.h"
#include "state/store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht {

namespace {

constexpr int lineMaxDepth = 256;

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A file descriptor closed when it goes out of scope.
class FileHandle
{
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Reads exactly `size` bytes at `offset`, or fewer at the file's end; nullopt on a failure.
std::optional<std::string> readAt(int fd, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The sums that tell the file apart at `offset`; nullopt when the file is
// shorter than that or cannot be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> sumsAt(int fd, std::uint64_t offset)
{
    const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(offset, syncWindowBytes));
    const std::optional<std::string> head = readAt(fd, 0, headSize);
    const std::uint64_t tailStart = offset - headSize;
    const std::optional<std::string> tail = readAt(fd, tailStart, headSize);
    if (!head || !tail || head->size() != headSize || tail->size() != headSize)
        return std::nullopt;
    return std::pair{bytesSum(*head), bytesSum(*tail)};
}

bool sameFileAt(int fd, const FilePosition& position)
{
    if (position.offset == 0)
        return true;
    const auto sums = sumsAt(fd, position.offset);
    return sums && sums->first == position.headSum && sums->second == position.tailSum;
}

FolderProblem problemOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FolderProblem::Missing;
    case EACCES:
    case EPERM:
    case EROFS:
        return FolderProblem::ReadOnly;
    default:
        return FolderProblem::Unreadable;
    }
}

// Takes the header's device id and name; other values of it mean nothing here.
void readHeader(std::string_view line, FilePosition& position)
{
    const std::optional<Json> value = parseJson(line, lineMaxDepth);
    if (!value || !value->is_object())
        return;
    if (const auto it = value->find("device_id"); it != value->end() && it->is_string())
        position.deviceId = it->get<std::string>();
    if (const auto it = value->find("device_name"); it != value->end() && it->is_string())
        position.deviceName = it->get<std::string>();
    if (const auto it = value->find("former_ids"); it != value->end() && it->is_array()) {
        position.formerIds.clear();
        for (const Json& id : *it)
            if (id.is_string() && isDeviceId(id.get<std::string>()))
                position.formerIds.push_back(id.get<std::string>());
    }
}

void takeLine(std::string_view line, FileRead& read)
{
    line = trimmed(line);
    if (line.empty())
        return;
    if (line.size() > syncMaxLineBytes) {
        ++read.skipped;
        return;
    }
    bool header = false;
    std::optional<Event> event = eventFromLine(line, lineMaxDepth, &header);
    if (header)
        readHeader(line, read.position);
    else if (event)
        read.events.push_back(std::move(*event));
    else
        ++read.skipped;
}

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string headerLine(const std::string& deviceId, const std::string& deviceName, const Json& heads,
                       std::int64_t nowMillis, const std::vector<std::string>& formerIds)
{
    Json header = Json::object();
    header["_meta"] = true;
    header["format"] = "harrowtally.eventlog";
    header["version"] = formatVersion;
    header["exported_at"] = utcTimestamp(nowMillis);
    header["heads"] = heads;
    header["device_id"] = deviceId;
    header["device_name"] = deviceName;
    // Readers that know no such member pass it over.
    if (!formerIds.empty())
        header["former_ids"] = formerIds;
    return writeJson(header) + "\n";
}

OwnWriteResult failed(int error, const std::string& what)
{
    OwnWriteResult result;
    result.outcome = OwnWriteResult::Outcome::Failed;
    result.problem = problemOf(error);
    result.reason = what + ": " + std::strerror(error);
    return result;
}

} // namespace

std::uint64_t bytesSum(std::string_view bytes, std::uint64_t from)
{
    std::uint64_t sum = from;
    for (const char c : bytes) {
        sum ^= static_cast<unsigned char>(c);
        sum *= 1099511628211ull;
    }
    return sum;
}

std::optional<std::uint64_t> fileSum(int fd, std::uint64_t size)
{
    constexpr std::size_t chunk = 1 << 20;
    std::uint64_t sum = bytesSumStart;
    for (std::uint64_t at = 0; at < size; at += chunk) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - at));
        const std::optional<std::string> bytes = readAt(fd, at, want);
        if (!bytes || bytes->size() != want)
            return std::nullopt;
        sum = bytesSum(*bytes, sum);
    }
    return sum;
}

std::string ownFileName(std::string_view deviceId)
{
    return std::string(deviceId) + ".jsonl";
}

namespace {

Json positionJson(const FilePosition& p)
{
    Json json = Json::object();
    json["offset"] = p.offset;
    json["head"] = p.headSum;
    json["tail"] = p.tailSum;
    json["skipping"] = p.skipping;
    json["device_id"] = p.deviceId;
    json["device_name"] = p.deviceName;
    if (!p.formerIds.empty())
        json["former_ids"] = p.formerIds;
    return json;
}

FilePosition positionFrom(const Json& json)
{
    FilePosition p;
    if (!json.is_object())
        return p;
    p.offset = json.value("offset", std::uint64_t{0});
    p.headSum = json.value("head", std::uint64_t{0});
    p.tailSum = json.value("tail", std::uint64_t{0});
    p.skipping = json.value("skipping", false);
    p.deviceId = json.value("device_id", std::string());
    p.deviceName = json.value("device_name", std::string());
    if (const auto it = json.find("former_ids"); it != json.end() && it->is_array())
        for (const Json& id : *it)
            if (id.is_string())
                p.formerIds.push_back(id.get<std::string>());
    return p;
}

constexpr char hexDigits[] = "0123456789abcdef";

std::string hexOf(std::string_view bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(hexDigits[byte >> 4]);
        hex.push_back(hexDigits[byte & 15]);
    }
    return hex;
}

std::optional<std::string> bytesOfHex(std::string_view hex)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

} // namespace

std::string encodeSyncSettings(const SyncSettings& s)
{
    Json json = Json::object();
    json["folder"] = s.folder;
    json["name"] = s.deviceName;
    Json files = Json::object();
    Json byBytes = Json::object();
    for (const auto& [name, position] : s.files) {
        if (isValidUtf8(name))
            files[name] = positionJson(position);
        else
            byBytes[hexOf(name)] = positionJson(position);
    }
    json["files"] = files;
    if (!byBytes.empty())
        json["files_by_bytes"] = byBytes;
    json["own"] = positionJson(s.own);
    json["own_count"] = s.ownCount;
    json["own_digest"] = s.ownDigest;
    json["own_sum"] = s.ownSum;
    if (s.lastFrom)
        json["last_from"] = *s.lastFrom;
    if (s.lastAt)
        json["last_at"] = *s.lastAt;
    // Not writeJson: the sums are full 64-bit numbers, which it writes as
    // doubles. Names are UTF-8 by now (what is read from the folder has
    // been checked); should one not be, it is kept mended rather than throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

SyncSettings decodeSyncSettings(std::string_view text)
{
    SyncSettings s;
    try {
        const Json json = Json::parse(text);
        if (!json.is_object())
            return {};
        s.folder = json.value("folder", std::string());
        s.deviceName = json.value("name", std::string());
        if (const auto it = json.find("files"); it != json.end() && it->is_object())
            for (const auto& [name, position] : it->items())
                s.files[name] = positionFrom(position);
        if (const auto it = json.find("files_by_bytes"); it != json.end() && it->is_object())
            for (const auto& [hex, position] : it->items())
                if (const std::optional<std::string> name = bytesOfHex(hex))
                    s.files[*name] = positionFrom(position);
        if (const auto it = json.find("own"); it != json.end())
            s.own = positionFrom(*it);
        s.ownCount = json.value("own_count", std::uint64_t{0});
        s.ownDigest = json.value("own_digest", std::uint64_t{0});
        s.ownSum = json.value("own_sum", std::uint64_t{0});
        if (const auto it = json.find("last_from"); it != json.end() && it->is_string())
            s.lastFrom = it->get<std::string>();
        if (const auto it = json.find("last_at"); it != json.end() && it->is_number_integer())
            s.lastAt = it->get<std::int64_t>();
    } catch (const Json::exception&) {
        return {};
    }
    return s;
}

FileRead readNewLines(const std::filesystem::path& file, const FilePosition& from)
{
    FileRead read;
    read.position = from;
    // O_NOFOLLOW and the check after opening: a file swapped for a link or
    // a pipe between the listing and the open is still refused.
    const FileHandle fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        read.error = std::strerror(errno);
        return read;
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        read.error = "not a regular file";
        return read;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A shorter file, or other bytes where the read ones stood: a new file
    // under the old name, read from its start (what the log holds is
    // left out by the merge).
    if (size < from.offset || !sameFileAt(fd.get(), from))
        read.position = FilePosition{};
    FilePosition& at = read.position;
    if (size == at.offset)
        return read;

    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - at.offset, syncMaxReadBytes));
    const std::optional<std::string> bytes = readAt(fd.get(), at.offset, want);
    if (!bytes) {
        read.error = std::strerror(errno);
        return read;
    }
    read.more = at.offset + bytes->size() < size;
    const std::string_view text(*bytes);
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        if (at.skipping)
            at.skipping = false; // the end of a line already counted
        else
            takeLine(text.substr(start, end - start), read);
        start = end + 1;
    }
    std::uint64_t taken = start;
    const std::size_t rest = text.size() - start;
    if (at.skipping) {
        taken = text.size();
    } else if (rest > syncMaxLineBytes) {
        // No line end within the longest line an event may have: counted
        // once now and dropped up to its end, never held whole.
        ++read.skipped;
        at.skipping = true;
        taken = text.size();
    }
    // A last line without its end stays for the next look: it may still be
    // being written.
    at.offset += taken;
    if (const auto sums = sumsAt(fd.get(), at.offset)) {
        at.headSum = sums->first;
        at.tailSum = sums->second;
    }
    return read;
}

FolderLook lookAtFolder(const std::filesystem::path& folder, std::string_view ownName,
                        const std::map<std::string, FilePosition>& positions, const FilePosition* own,
                        std::optional<std::uint64_t> ownSum, const FilePosition* readOwnFrom)
{
    FolderLook look;
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        look.problem = FolderProblem::Missing;
        return look;
    }
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        look.problem = problemOf(error.value()) == FolderProblem::ReadOnly ? FolderProblem::Unreadable
                                                                           : problemOf(error.value());
        look.reason = error.message();
        return look;
    }
    std::vector<std::string> names;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || !endsWith(name, ".jsonl") || name == ownName)
            continue;
        std::error_code statError;
        if (!std::filesystem::is_regular_file(it->symlink_status(statError)) || statError)
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const auto known = positions.find(name);
        FileRead read =
            readNewLines(folder / name, known != positions.end() ? known->second : FilePosition{});
        if (read.error) {
            // One file that cannot be read holds none of the others back.
            if (known != positions.end())
                look.files[name] = known->second;
            continue;
        }
        look.files[name] = read.position;
        look.skipped += read.skipped;
        look.more = look.more || read.more;
        std::move(read.events.begin(), read.events.end(), std::back_inserter(look.events));
    }
    if (own && own->offset > 0) {
        const FileHandle fd(
            ::open((folder / ownName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat ownInfo
        {
        };
        look.ownLost = !fd.valid() || ::fstat(fd.get(), &ownInfo) != 0 || !S_ISREG(ownInfo.st_mode) ||
                       static_cast<std::uint64_t>(ownInfo.st_size) != own->offset ||
                       !sameFileAt(fd.get(), *own);
        if (!look.ownLost && ownSum) {
            look.ownLost = fileSum(fd.get(), own->offset) != ownSum;
            look.ownChecked = !look.ownLost;
        }
    }
    // Read before it is written again whole: what another writer put there
    // comes in as from any other file.
    if (readOwnFrom || look.ownLost) {
        std::error_code error;
        const std::filesystem::path path = folder / ownName;
        const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
        // Nothing there that a device wrote (no file, a link, a folder): nothing to read.
        if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::none) {
            look.ownRead = FilePosition{};
        } else if (FileRead read =
                       readNewLines(path, look.ownLost || !readOwnFrom ? FilePosition{} : *readOwnFrom);
                   type == std::filesystem::file_type::regular && !read.error) {
            look.ownRead = read.position;
            look.ownReadMore = read.more;
            look.skipped += read.skipped;
            look.more = look.more || read.more;
            std::move(read.events.begin(), read.events.end(), std::back_inserter(look.events));
        }
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        look.problem = FolderProblem::ReadOnly;
        look.reason = std::strerror(errno);
    }
    return look;
}

namespace {

// ".dev-k2m9qa.jsonl.": the start of the hidden temporaries a fresh write
// goes through; hidden, so that no device reads one.
std::string temporaryPrefix(const std::string& fileName)
{
    return "." + fileName + ".";
}

// Temporaries a write that never ended left behind (a crash, a kill): only
// regular files of this device's own naming go, nothing else put there.
void removeStaleTemporaries(const std::filesystem::path& folder, const std::string& fileName)
{
    const std::string prefix = temporaryPrefix(fileName);
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !endsWith(name, ".tmp"))
            continue;
        struct stat info
        {
        };
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(it->path().c_str());
    }
}

// A fresh temporary of its own: created here and now, never one that was
// there already (a pipe left there would block the write for good).
std::optional<std::pair<std::filesystem::path, int>> createTemporary(const std::filesystem::path& folder,
                                                                     const std::string& fileName, int& error)
{
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = folder / (temporaryPrefix(fileName) + std::to_string(::getpid()) +
                                                     "-" + std::to_string(counter.fetch_add(1)) + ".tmp");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            return std::pair{path, fd};
        error = errno;
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

OwnWriteResult writeOwnFile(const OwnWrite& write)
{
    const std::filesystem::path path = write.folder / write.fileName;
    struct stat folderInfo
    {
    };
    if (::stat(write.folder.c_str(), &folderInfo) != 0)
        return failed(errno, write.folder.string());
    if (!S_ISDIR(folderInfo.st_mode))
        return failed(ENOTDIR, write.folder.string());

    OwnWriteResult result;
    if (write.fresh) {
        removeStaleTemporaries(write.folder, write.fileName);
        // Written whole beside it and renamed over it: a reader never sees
        // half a fresh file under the name.
        const std::string bytes = write.header + write.lines;
        int error = 0;
        const auto temporary = createTemporary(write.folder, write.fileName, error);
        if (!temporary)
            return failed(error, (write.folder / temporaryPrefix(write.fileName)).string() + "*.tmp");
        {
            const FileHandle fd(temporary->second);
            // No sync to disk: after a crash the kept sum no longer matches
            // the file, which is then written again whole.
            if (!writeAll(fd.get(), bytes)) {
                error = errno;
                ::unlink(temporary->first.c_str());
                return failed(error, temporary->first.string());
            }
        }
        if (::rename(temporary->first.c_str(), path.c_str()) != 0) {
            error = errno;
            ::unlink(temporary->first.c_str());
            return failed(error, path.string());
        }
        result.position.offset = bytes.size();
        const std::size_t window = std::min(bytes.size(), syncWindowBytes);
        result.position.headSum = bytesSum(std::string_view(bytes).substr(0, window));
        result.position.tailSum = bytesSum(std::string_view(bytes).substr(bytes.size() - window));
        result.sum = bytesSum(bytes);
        result.outcome = OwnWriteResult::Outcome::Written;
        return result;
    }

    // Non-blocking: a pipe put in its place must not hold the write; it is
    // refused below as anything but a regular file is.
    const FileHandle fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // Gone, a link, or a file this device may not write (in a folder it
        // may): a fresh file renamed over it takes its place.
        if (errno == ENOENT || errno == ELOOP || errno == EACCES || errno == EPERM || errno == ENXIO) {
            result.outcome = OwnWriteResult::Outcome::Replaced;
            return result;
        }
        return failed(errno, path.string());
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        return failed(errno, path.string());
    // Anything but exactly what this device wrote is written again whole.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != write.position.offset ||
        !sameFileAt(fd.get(), write.position) ||
        (write.checkWhole && fileSum(fd.get(), write.position.offset) != write.sum)) {
        result.outcome = OwnWriteResult::Outcome::Replaced;
        return result;
    }
    if (::lseek(fd.get(), static_cast<off_t>(write.position.offset), SEEK_SET) < 0 ||
        !writeAll(fd.get(), write.lines)) {
        const int error = errno;
        // Whatever part of the lines landed is cut off again, so that the
        // file stays what the position says.
        if (::ftruncate(fd.get(), static_cast<off_t>(write.position.offset)) != 0) {
            result.outcome = OwnWriteResult::Outcome::Replaced;
            return result;
        }
        return failed(error, path.string());
    }
    result.position.offset = write.position.offset + write.lines.size();
    if (const auto sums = sumsAt(fd.get(), result.position.offset)) {
        result.position.headSum = sums->first;
        result.position.tailSum = sums->second;
    }
    result.sum = bytesSum(write.lines, write.sum);
    result.outcome = OwnWriteResult::Outcome::Written;
    return result;
}

SyncFolder::SyncFolder(KeyValueStore& settingsStore, const Clock& clock)
    : m_store(settingsStore), m_clock(clock)
{
    try {
        if (const std::optional<std::string> text = m_store.get(syncKey))
            m_settings = decodeSyncSettings(*text);
    } catch (const std::exception& error) {
        m_saveError = error.what();
    }
}

bool SyncFolder::setFolder(const std::string& folder, const std::string& deviceName)
{
    const std::string name = deviceName;
    m_settings = SyncSettings{};
    m_settings.folder = folder;
    m_settings.deviceName = name;
    forgetOwnFile();
    // A file of this device's id may be there already (written by a copy of
    // this data folder, say): read before it is written over.
    m_ownToRead = FilePosition{};
    m_nameChanged = false;
    m_problem = FolderProblem::None;
    m_reason.clear();
    m_writeProblem.clear();
    save();
    return m_saveError.empty();
}

bool SyncFolder::setDeviceName(const std::string& deviceName)
{
    if (deviceName == m_settings.deviceName)
        return true;
    m_settings.deviceName = deviceName;
    m_nameChanged = true;
    save();
    return m_saveError.empty();
}

bool SyncFolder::leave()
{
    const std::string name = m_settings.deviceName;
    m_settings = SyncSettings{};
    m_settings.deviceName = name;
    m_pending.clear();
    m_seenKnown = false;
    m_ownChecked = false;
    m_ownToRead.reset();
    m_problem = FolderProblem::None;
    m_reason.clear();
    m_writeProblem.clear();
    save();
    return m_saveError.empty();
}

void SyncFolder::save()
{
    if (m_store.set(syncKey, encodeSyncSettings(m_settings)))
        m_saveError.clear();
    else
        m_saveError = m_store.lastError();
}

void SyncFolder::forgetOwnFile()
{
    m_settings.own = FilePosition{};
    m_settings.ownCount = 0;
    m_settings.ownDigest = 0;
    m_settings.ownSum = 0;
    m_pending.clear();
    m_seenCount = 0;
    m_seenKnown = true;
    m_ownChecked = true; // written whole next: nothing to check
}

std::optional<std::uint64_t> SyncFolder::ownSumToCheck() const
{
    if (m_ownChecked || m_settings.own.offset == 0)
        return std::nullopt;
    return m_settings.ownSum;
}

std::optional<OwnWrite> SyncFolder::prepareWrite(const EventLog& log)
{
    if (!active())
        return std::nullopt;
    const std::vector<Event>& events = log.all();
    // Events whose write to the store failed may yet be lost, and their
    // numbers given again: none leaves the device before it is saved.
    m_heldBack = !log.allSaved();
    if (m_heldBack)
        return std::nullopt;
    if (!m_settings.own.deviceId.empty() && m_settings.own.deviceId != log.deviceId()) {
        // The device took a new id: the file under the old one stays, and
        // is read from now on as another device's; the new one is written whole.
        forgetOwnFile();
        save();
    }
    // The log's digest is kept up to date as it grows (the saved state asks
    // for it after every change), so this is no pass over the log.
    if (!m_seenKnown) {
        // The kept count and digest say whether the own file holds the log
        // as it is now; anything else (a reset, another data directory) is
        // written again whole rather than read back to find out.
        if (m_settings.own.offset > 0 && m_settings.ownCount == events.size() &&
            m_settings.ownDigest == log.textDigest()) {
            m_pending.clear();
            m_seenCount = events.size();
            m_seenEpoch = log.orderEpoch();
            m_seenKnown = true;
        } else {
            forgetOwnFile();
            // Not what the log holds (a store that lost its last writes, a
            // copy): what it holds is taken in first.
            if (!m_ownToRead)
                m_ownToRead = FilePosition{};
        }
    } else if (m_seenCount > 0 && (log.orderEpoch() != m_seenEpoch || m_seenCount > events.size())) {
        // The log took events in among the others other than from the folder
        // (a restore) or lost some (a reset): written again whole rather than
        // worked out event by event.
        forgetOwnFile();
        save();
    }

    if (m_ownToRead && m_settings.own.offset == 0)
        return std::nullopt;
    OwnWrite write;
    write.folder = m_settings.folder;
    write.fileName = ownFileName(log.deviceId());
    write.position = m_settings.own;
    write.fresh = m_settings.own.offset == 0;
    if (write.fresh)
        write.header = headerLine(log.deviceId(), m_settings.deviceName, log.headsMap(), m_clock.nowMillis(),
                                  log.formerDeviceIds());
    // What the file lacks: the events merged from the folder since the last
    // write, and every event behind the part of the log already looked at.
    for (const Event& event : m_pending) {
        event.appendText(write.lines);
        write.lines.push_back('\n');
    }
    for (std::size_t i = m_seenCount; i < events.size(); ++i) {
        events[i].appendText(write.lines);
        write.lines.push_back('\n');
    }
    const std::size_t added = m_pending.size() + (events.size() - m_seenCount);
    if (!write.fresh && added == 0 && !m_nameChanged)
        return std::nullopt;
    // Behind what an append adds, a short header line with the heads of all
    // the file then holds (the log's): the latest header line's heads cover
    // the file up to it, as a fresh file's first line does. Header lines
    // count wherever they stand; the latest name is the one.
    if (!write.fresh) {
        Json header = Json::object();
        header["_meta"] = true;
        header["heads"] = log.headsMap();
        if (m_nameChanged) {
            header["device_id"] = log.deviceId();
            header["device_name"] = m_settings.deviceName;
        }
        write.lines += writeJson(header) + "\n";
    }
    write.count = (write.fresh ? 0 : m_settings.ownCount) + added;
    write.pendingTaken = m_pending.size();
    write.seenCount = events.size();
    write.seenEpoch = log.orderEpoch();
    write.digest = log.textDigest();
    write.sum = m_settings.ownSum;
    write.checkWhole = !write.fresh && !m_ownChecked;
    return write;
}

void SyncFolder::finishWrite(const OwnWrite& write, const OwnWriteResult& result)
{
    switch (result.outcome) {
    case OwnWriteResult::Outcome::Written:
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(write.pendingTaken));
        m_seenCount = write.seenCount;
        m_seenEpoch = write.seenEpoch;
        m_seenKnown = true;
        m_settings.own = result.position;
        m_settings.own.deviceId = write.fileName.substr(0, write.fileName.size() - ownFileName("").size());
        m_settings.ownCount = write.count;
        m_settings.ownDigest = write.digest;
        m_settings.ownSum = result.sum;
        m_ownChecked = true;
        m_nameChanged = false;
        m_writeProblem.clear();
        save();
        break;
    case OwnWriteResult::Outcome::Replaced:
        forgetOwnFile();
        m_ownToRead = FilePosition{};
        save();
        break;
    case OwnWriteResult::Outcome::Failed:
        m_writeProblem = result.reason.empty() ? std::string("the write failed") : result.reason;
        break;
    }
}

SyncMerge SyncFolder::finishLook(Store& store, FolderLook look)
{
    SyncMerge merge;
    if (look.problem == FolderProblem::Missing || look.problem == FolderProblem::Unreadable) {
        // The positions stay: a folder that comes back as it was is read on
        // from where it stood.
        m_problem = look.problem;
        m_reason = look.reason;
        return merge;
    }
    m_problem = look.problem;
    m_reason = look.reason;
    merge.skipped = look.skipped;
    if (look.ownLost && m_settings.own.offset > 0) {
        forgetOwnFile();
        merge.ownLost = true;
        save();
    } else if (look.ownChecked) {
        m_ownChecked = true;
    }
    if (look.ownRead) {
        if (look.ownReadMore) {
            m_ownToRead = look.ownRead;
        } else if (m_ownToRead || look.ownLost) {
            m_ownToRead.reset();
            merge.ownLost = true; // to be written now
        }
    }

    EventLog& log = store.log();
    // Held events that are due now are merged as if this look had read them.
    log.addDueHeld(look.events);
    const std::string ownId = log.deviceId();
    std::vector<Event> fresh;
    // Held already, or twice in the look: checked for a clash, an identity
    // that stands for two events.
    std::vector<Event> again;
    IdentitySet seen;
    for (Event& event : look.events) {
        if (log.holds(event.deviceId(), event.seq()) || !seen.insert(event.deviceId(), event.seq()))
            again.push_back(std::move(event));
        else
            fresh.push_back(std::move(event));
    }
    // Those stamped too far ahead wait outside the log, stored with the merge.
    merge.held = log.hold(fresh);
    std::vector<Event> reissued;
    if (!fresh.empty()) {
        // The merge sorts the events in among the others: what the own file
        // lacks is noted first, the log's new tail and the merged events, so
        // that the next write need not look through the log.
        if (m_seenKnown && m_seenCount > 0) {
            const std::vector<Event>& events = log.all();
            if (log.orderEpoch() == m_seenEpoch && m_seenCount <= events.size()) {
                m_pending.insert(m_pending.end(), events.begin() + std::ptrdiff_t(m_seenCount), events.end());
                m_pending.insert(m_pending.end(), fresh.begin(), fresh.end());
                m_seenCount = events.size() + fresh.size();
            }
        }
        const auto newest = std::max_element(fresh.begin(), fresh.end(), [](const Event& a, const Event& b) {
            return compareEvents(a, b) < 0;
        });
        const std::string author(newest->deviceId());
        merge.lastFrom = author;
        for (const auto& [name, position] : look.files)
            if (position.deviceId == author && !position.deviceName.empty())
                merge.lastFrom = position.deviceName;
        merge.lastAt = stampMillis(newest->hlc());
        // The history first: its entries on these entities would undo or
        // redo over the other device's changes.
        store.history().forgetTouching(fresh);
        const std::size_t before = log.all().size();
        std::move(again.begin(), again.end(), std::back_inserter(fresh));
        merge.added = log.ingest(std::move(fresh), IngestOptions{.reissued = &reissued});
        // Only when the log took exactly these in does the tail noted above
        // stand for it.
        if (m_seenKnown && m_seenCount == before + merge.added)
            m_seenEpoch = log.orderEpoch();
        m_settings.lastFrom = merge.lastFrom;
        m_settings.lastAt = merge.lastAt;
    } else if (!again.empty()) {
        log.ingest(std::move(again), IngestOptions{.quiet = true, .reissued = &reissued});
    }
    if (!reissued.empty() || log.deviceId() != ownId) {
        // Rare: the own file is written again whole, under the id the device
        // has now, with the events it re-issued.
        store.history().forgetTouching(reissued);
        forgetOwnFile();
        merge.ownLost = true;
        save();
    }
    const bool moved = m_settings.files != look.files;
    m_settings.files = std::move(look.files);
    if (moved || merge.added > 0)
        save();
    return merge;
}

void SyncFolder::writeNow(const EventLog& log)
{
    // On the calling thread, the folder may be looked at: an own file that
    // is not there holds nothing to read first.
    struct stat info
    {
    };
    if (m_ownToRead && active() &&
        ::lstat((std::filesystem::path(m_settings.folder) / ownFileName(log.deviceId())).c_str(), &info) !=
            0 &&
        errno == ENOENT)
        m_ownToRead.reset();
    // A file found replaced is written again whole at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<OwnWrite> write = prepareWrite(log);
        if (!write)
            return;
        const OwnWriteResult result = writeOwnFile(*write);
        finishWrite(*write, result);
        if (result.outcome != OwnWriteResult::Outcome::Replaced)
            return;
    }
}

SyncMerge SyncFolder::syncNow(Store& store)
{
    if (!active())
        return {};
    writeNow(store.log());
    SyncMerge total;
    for (bool more = true; more;) {
        const FilePosition own = m_settings.own;
        const std::optional<FilePosition> readOwn = m_ownToRead;
        FolderLook look =
            lookAtFolder(m_settings.folder, ownFileName(store.log().deviceId()), m_settings.files, &own,
                         ownSumToCheck(), readOwn ? &*readOwn : nullptr);
        more = look.more;
        const SyncMerge merge = finishLook(store, std::move(look));
        total.ownLost = total.ownLost || merge.ownLost;
        total.added += merge.added;
        total.skipped += merge.skipped;
        total.held += merge.held;
        if (merge.lastFrom) {
            total.lastFrom = merge.lastFrom;
            total.lastAt = merge.lastAt;
        }
    }
    if (total.added > 0 || total.ownLost)
        writeNow(store.log());
    return total;
}

std::map<std::string, std::string> SyncFolder::devices() const
{
    std::map<std::string, std::string> devices;
    for (const auto& [name, position] : m_settings.files) {
        if (position.deviceId.empty())
            continue; // no header: not a device's file, or one not yet read
        std::string& shown = devices[position.deviceId];
        if (!position.deviceName.empty())
            shown = position.deviceName;
        else if (shown.empty())
            shown = position.deviceId;
    }
    return devices;
}

std::set<std::string> SyncFolder::formerIdsOfOthers() const
{
    std::set<std::string> ids;
    for (const auto& [name, position] : m_settings.files)
        ids.insert(position.formerIds.begin(), position.formerIds.end());
    return ids;
}

} // namespace ht
