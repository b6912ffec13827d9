// What keeps a device id to one writer: where the device's data lives, and the numbers it has issued.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

// Where this device's data lives: the machine and the data folder. A store
// that finds itself somewhere else is a copy (a new laptop set up from the
// old one's folder), which must not go on under the same device id.
struct DevicePlace
{
    std::string machine; // /etc/machine-id, else /var/lib/dbus/machine-id, else the host name
    std::string folder;  // the data folder's canonical path
    bool operator==(const DevicePlace&) const = default;
};

// The highest number this device has issued under each id, kept outside the
// data folder (under $XDG_STATE_HOME), so that a data folder put back from
// an older copy, or a store that lost its last writes, is found out: its
// own head is below what was handed out. One small file per id, replaced
// whole by a rename; a failure to write is only reported, as the ledger only
// guards against such mishaps.
class IssuedLedger final
{
public:
    explicit IssuedLedger(std::filesystem::path folder);

    // The number recorded for the id, or none.
    std::optional<double> issued(std::string_view deviceId) const;
    // Records the number when it is above the one recorded.
    void record(std::string_view deviceId, double seq);

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path fileOf(std::string_view deviceId) const;

    std::filesystem::path m_folder;
    // What this run recorded last, per id, so that an append writes only a higher number.
    mutable std::map<std::string, double, std::less<>> m_known;
    bool m_reported = false;
};

// What a log checks its device id against at the start, and keeps up to
// date after: both optional (tests and second readers of a store go without).
struct IdentityGuard
{
    std::optional<DevicePlace> place;
    std::filesystem::path ledger; // empty: no ledger
};

// The machine's id, read from /etc/machine-id, /var/lib/dbus/machine-id,
// else the host name; the roots are given so that tests can fix them.
std::string machineIdentity(const std::filesystem::path& root = "/");
// This machine and the data folder (made canonical where it exists).
DevicePlace currentPlace(const std::filesystem::path& dataFolder);
// $XDG_STATE_HOME/harrowtally/issued, else ~/.local/state/harrowtally/issued;
// empty when neither can be told.
std::filesystem::path defaultLedgerFolder();

} // namespace ht
