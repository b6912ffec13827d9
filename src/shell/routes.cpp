/*
 * Turns route text into a rail item and a section view in one chain: an empty route becomes the
 * first nav item, and "areas/7" is cut to "areas" and looked up in navItems.
 */
#include "shell/routes.h"

namespace ht {

std::string currentRouteOf(std::string_view route)
{
    return route.empty() ? std::string(navItems.front().id) : std::string(route);
}

std::string routeSection(std::string_view route)
{
    const std::string current = currentRouteOf(route);
    return current.substr(0, current.find('/'));
}

std::optional<std::string_view> activeNavId(std::string_view route)
{
    const std::string section = routeSection(route);
    for (const NavItem& item : navItems)
        if (item.id == section)
            return item.id;
    // An unknown section marks no rail item, yet sectionView() still falls back to the first one.
    return std::nullopt;
}

std::string_view sectionView(std::string_view route)
{
    const std::optional<std::string_view> active = activeNavId(route);
    return active ? *active : navItems.front().id;
}

} // namespace ht
