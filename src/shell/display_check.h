#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ht {

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Why no window can be opened with this environment, or nullopt when a
// platform that can show one is reachable. Checked before the toolkit
// starts, because the toolkit ends the process on a missing display
// without a way to catch it.
std::optional<std::string> displayUnavailableReason(const EnvLookup& env);

} // namespace ht
