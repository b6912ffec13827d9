// The words for events held for their stamps.
#include "sync/held_notice.h"

#include "calendar/number_style.h"

namespace ht {

namespace {

// Adds a plain "s", which suits the units passed here; only the minute branch can reach a count of
// 1, as the larger units start at two.
std::string counted(std::int64_t count, const std::string& unit)
{
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

} // namespace

// Division drops the remainder, so 119 minutes stays "119 minutes" and 150 minutes becomes "2
// hours". A negative span falls into the first branch.
std::string spanText(std::int64_t millis)
{
    constexpr std::int64_t minute = 60'000;
    constexpr std::int64_t hour = 60 * minute;
    constexpr std::int64_t day = 24 * hour;
    if (millis < minute)
        return "less than a minute";
    if (millis < 2 * hour)
        return counted(millis / minute, "minute");
    if (millis < 2 * day)
        return counted(millis / hour, "hour");
    if (millis < 60 * day)
        return counted(millis / day, "day");
    // Months count as 30 days and years as 365, so 729 days gives "24 months" and 730 gives "2
    // years".
    if (millis < 730 * day)
        return counted(millis / (30 * day), "month");
    return counted(millis / (365 * day), "year");
}

std::optional<HeldNotice> heldNotice(const std::vector<HeldDevice>& held,
                                     const std::map<std::string, std::string>& names, std::int64_t nowMillis)
{
    if (held.empty())
        return std::nullopt;
    HeldNotice notice;
    for (const HeldDevice& device : held) {
        const auto named = names.find(device.deviceId);
        const std::string name = named != names.end() ? named->second : device.deviceId;
        if (!notice.text.empty())
            notice.text += " ";
        // The span runs to the device's newest held stamp; one already passed reads "less than a
        // minute".
        notice.text += "The clock of " + name + " is " + spanText(device.newestMillis - nowMillis) +
                       " ahead: " + readableCount(device.count) +
                       (device.count == 1 ? " of its changes waits" : " of its changes wait") +
                       " until then.";
        // A single device is named in the mark; several are only counted, after the loop.
        if (held.size() == 1)
            notice.mark = name + "'s clock is ahead";
    }
    if (held.size() > 1)
        notice.mark = std::to_string(held.size()) + " devices' clocks are ahead";
    return notice;
}

} // namespace ht
