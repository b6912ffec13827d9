// What the sync card and the footer's mark say of events that wait for a device's clock.
#pragma once

#include "log/held_events.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ht {

// "2 days", "5 hours", "40 minutes": a span in the largest unit that counts
// at least two of it (one minute at the least, "less than a minute" below).
std::string spanText(std::int64_t millis);

struct HeldNotice
{
    // "The clock of Packshed is 2 days ahead: 14 of its changes wait until then."
    std::string text;
    // "Packshed's clock is ahead", or "2 devices' clocks are ahead".
    std::string mark;
};

// None when nothing waits. Devices are named as their files in the folder
// name them (`names`, by id), else by their ids.
std::optional<HeldNotice> heldNotice(const std::vector<HeldDevice>& held,
                                     const std::map<std::string, std::string>& names, std::int64_t nowMillis);

} // namespace ht
