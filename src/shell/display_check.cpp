/*
 * Judges from environment variables alone whether a window could open; no display server is
 * contacted. A non-empty QT_QPA_PLATFORM decides which platforms are considered, otherwise one set
 * display variable is enough.
 */
#include "shell/display_check.h"

#include <string_view>
#include <vector>

namespace ht {

namespace {

// An empty value counts as not set.
bool isSet(const EnvLookup& env, const char* name)
{
    const std::optional<std::string> value = env(name);
    return value && !value->empty();
}

std::vector<std::string> platformNames(std::string_view list)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    // For "wayland;xcb" the first item ends at 7 and the second starts at 8; no further semicolon
    // is found, so its end is the size, 11, and 12 ends the loop.
    while (at <= list.size()) {
        const std::size_t end = std::min(list.find(';', at), list.size());
        std::string_view item = list.substr(at, end - at);
        item = item.substr(0, item.find(':')); // "name:options"
        if (!item.empty())
            names.emplace_back(item);
        at = end + 1;
    }
    return names;
}

// Whether the platform can open a window with this environment; platforms
// that need no display server always can.
bool reachable(const std::string& platform, const EnvLookup& env)
{
    if (platform == "xcb")
        return isSet(env, "DISPLAY");
    // The prefix also covers names such as "wayland-egl".
    if (platform.starts_with("wayland"))
        return isSet(env, "WAYLAND_DISPLAY") || isSet(env, "WAYLAND_SOCKET");
    return true;
}

} // namespace

std::optional<std::string> displayUnavailableReason(const EnvLookup& env)
{
    const std::optional<std::string> chosen = env("QT_QPA_PLATFORM");
    if (!chosen || chosen->empty()) {
        if (isSet(env, "DISPLAY") || isSet(env, "WAYLAND_DISPLAY") || isSet(env, "WAYLAND_SOCKET"))
            return std::nullopt;
        return "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)";
    }
    const std::vector<std::string> names = platformNames(*chosen);
    for (const std::string& name : names)
        if (reachable(name, env))
            return std::nullopt;
    // Reached by a value like ";". It must come before names.front(), which needs at least one
    // name.
    if (names.empty())
        return "no display to open the window on (QT_QPA_PLATFORM names no platform)";
    // Only xcb and wayland names can fail above, so the first name is one of these and picks the
    // variable to report: "xcb;wayland" mentions DISPLAY.
    return "no display to open the window on (QT_QPA_PLATFORM is \"" + *chosen + "\", and " +
           (names.front() == "xcb" ? "DISPLAY" : "WAYLAND_DISPLAY") + " is not set)";
}

} // namespace ht
