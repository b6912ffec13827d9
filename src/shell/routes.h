#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

// One item of the navigation rail: its route id, label and icon name.
struct NavItem
{
    std::string_view id;
    std::string_view label;
    std::string_view icon;
};

inline constexpr std::array<NavItem, 4> navItems{{
    {"planning", "Planning", "planning"},
    {"areas", "Areas", "areas"},
    {"report", "Report", "report"},
    {"workers", "Workers", "workers"},
}};

// The route in force: the route text, or "planning" while it is empty.
std::string currentRouteOf(std::string_view route);
// The part of a route before the first "/" (the whole text without one).
std::string routeSection(std::string_view route);
// The rail item that is active for the route: the one whose id equals its
// section, or none for a section that names no item.
std::optional<std::string_view> activeNavId(std::string_view route);
// The section view shown for a route: "areas", "report" or "workers", and
// "planning" for any other section text.
std::string_view sectionView(std::string_view route);

} // namespace ht
