/*
 * Runs two tables of cases, one for how a route string resolves to a section view and a rail item,
 * one for when an environment offers no usable display. Both are plain function calls, so no
 * window or Qt application is needed.
 */
#include "shell/display_check.h"
#include "shell/routes.h"

#include <gtest/gtest.h>

#include <map>

namespace ht {
namespace {

TEST(Routes, SectionAndActiveItemOfARoute)
{
    const struct
    {
        const char* route;
        const char* current;
        const char* view;
        // nullopt stands for a rail with nothing lit: "harvest" falls back to the planning view,
        // as "" does, but only "" also marks the planning item.
        std::optional<std::string_view> active;
    } cases[] = {
        {"", "planning", "planning", "planning"}, // every start
        {"workers", "workers", "workers", "workers"},
        {"areas/area-1/task-2", "areas/area-1/task-2", "areas", "areas"},
        {"report/", "report/", "report", "report"},
        {"harvest", "harvest", "planning", std::nullopt}, // names no section
        {"/areas", "/areas", "planning", std::nullopt},
        {"Areas", "Areas", "planning", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(currentRouteOf(c.route), c.current);
        EXPECT_EQ(sectionView(c.route), c.view);
        EXPECT_EQ(activeNavId(c.route), c.active);
    }
}

TEST(Routes, RailItemsInOrder)
{
    // This has to be fatal: the loop runs to navItems.size() but indexes arrays of four, so a
    // fifth item would read past their end.
    ASSERT_EQ(navItems.size(), 4u);
    const char* ids[] = {"planning", "areas", "report", "workers"};
    const char* labels[] = {"Planning", "Areas", "Report", "Workers"};
    for (std::size_t i = 0; i < navItems.size(); ++i) {
        EXPECT_EQ(navItems[i].id, ids[i]);
        EXPECT_EQ(navItems[i].label, labels[i]);
    }
}

TEST(DisplayCheck, NeedsADisplayForTheChosenPlatform)
{
    using Env = std::map<std::string, std::string>;
    const struct
    {
        Env env;
        bool available;
    } cases[] = {
        {{}, false},
        {{{"DISPLAY", ""}}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}}, false},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
        {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, true},
    };
    for (const auto& c : cases) {
        // The check asks for its variables through a callable, so a map can stand in for the
        // process environment. An absent name gives nullopt while DISPLAY set to "" gives an empty
        // string, and both must count as no display.
        const auto lookup = [&c](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            if (it == c.env.end())
                return std::nullopt;
            return it->second;
        };
        const std::optional<std::string> reason = displayUnavailableReason(lookup);
        // A reason comes back only on refusal, so its absence means available: "xcb" alone gives
        // one, "xcb" with DISPLAY ":1" gives none.
        EXPECT_EQ(!reason.has_value(), c.available) << (reason ? *reason : std::string("available"));
        if (reason) {
            EXPECT_NE(reason->find("no display"), std::string::npos);
        }
    }
}

} // namespace
} // namespace ht
