// The place a device's data lives in, and the ledger of the numbers it issued.
#include "log/device_identity.h"

#include "log/posix_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace ht {

namespace {

std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.pop_back();
    return line;
}

} // namespace

IssuedLedger::IssuedLedger(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path IssuedLedger::fileOf(std::string_view deviceId) const
{
    // A device id is "dev-" and base-36 digits; anything else is spelt out
    // in hex, so that no id names a path of its own.
    std::string name;
    bool plain = !deviceId.empty();
    for (const char c : deviceId)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    if (plain) {
        name = deviceId;
    } else {
        static constexpr char digits[] = "0123456789abcdef";
        name = "x-";
        for (const char c : deviceId) {
            name.push_back(digits[static_cast<unsigned char>(c) >> 4]);
            name.push_back(digits[static_cast<unsigned char>(c) & 15]);
        }
    }
    return m_folder / name;
}

std::optional<double> IssuedLedger::issued(std::string_view deviceId) const
{
    if (m_folder.empty())
        return std::nullopt;
    const std::string line = firstLine(fileOf(deviceId));
    if (line.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(line.c_str(), &end);
    if (end == line.c_str() || *end != '\0' || !std::isfinite(value) || value < 0)
        return std::nullopt;
    auto& known = m_known[std::string(deviceId)];
    known = std::max(known, value);
    return value;
}

void IssuedLedger::record(std::string_view deviceId, double seq)
{
    if (m_folder.empty())
        return;
    const auto it = m_known.find(deviceId);
    if (it != m_known.end() && it->second >= seq)
        return;
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    const std::filesystem::path file = fileOf(deviceId);
    const std::filesystem::path temporary =
        m_folder / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()));
    char text[40];
    std::snprintf(text, sizeof text, "%.0f\n", seq);
    bool written = false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    int failure = errno;
    if (fd >= 0) {
        // Renamed into place whole, but not synced: the ledger guards against
        // an older copy of the store put back later, not against a power cut
        // (the store syncs each write itself), and a sync here would double
        // the cost of every change. A ledger a cut left empty reads as none.
        written = writeAll(fd, text);
        failure = errno;
        ::close(fd);
        if (written && ::rename(temporary.c_str(), file.c_str()) != 0) {
            failure = errno;
            written = false;
        }
        if (!written)
            ::unlink(temporary.c_str());
    }
    if (!written) {
        // Said once a run: the ledger is a safeguard, and a change is not held up by it.
        if (std::exchange(m_reported, true))
            return;
        std::cerr << "harrowtally: cannot record the numbers this device issued in " << m_folder.string()
                  << ": " << std::strerror(failure) << '\n';
        return;
    }
    m_known[std::string(deviceId)] = seq;
}

std::string machineIdentity(const std::filesystem::path& root)
{
    for (const char* file : {"etc/machine-id", "var/lib/dbus/machine-id"})
        if (std::string id = firstLine(root / file); !id.empty())
            return id;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0')
        return std::string("host:") + host;
    return {};
}

DevicePlace currentPlace(const std::filesystem::path& dataFolder)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(dataFolder, error);
    if (error)
        folder = std::filesystem::weakly_canonical(dataFolder, error);
    if (error)
        folder = dataFolder;
    return DevicePlace{machineIdentity(), folder.string()};
}

std::filesystem::path defaultLedgerFolder()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::filesystem::path(state) / "harrowtally" / "issued";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "state" / "harrowtally" / "issued";
    return {};
}

} // namespace ht
