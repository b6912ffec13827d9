/*
 * Checks how a planning block is painted without opening a window: blockColours must give readable
 * text on the palette's fills, and blockContent must choose which of grip, name and hours fit a
 * width. The colour test walks the area palette through solid or tint, complete or not; the
 * content test runs a table of widths through one set of checks.
 */
#include "areas/area_tree.h"
#include "kit/style.h"
#include "planning/board_layout.h"
#include "planning/ui/board_paint.h"

#include <gtest/gtest.h>

#include <string>

namespace ht {
namespace {

TEST(BlockColours, EveryBlockReadsAtFourAndAHalfToOne)
{
    for (std::string_view area : areaPalette) {
        for (const bool solid : {true, false}) {
            const QColor colour = style::hexColour(solid ? std::string(area) : tint(area));
            for (const bool complete : {false, true}) {
                const board::BlockColours c = board::blockColours(colour, solid, complete);
                // The ratio below is taken from these two colours alone, so it holds on screen
                // when nothing beneath the block shines through.
                EXPECT_EQ(c.fill.alpha(), 255);
                EXPECT_EQ(c.text.alpha(), 255) << "the text never fades";
                EXPECT_GE(style::contrastRatio(c.text, c.fill), 4.5)
                    << area << (solid ? " solid" : " tint") << (complete ? " complete" : "");
            }
            // A complete block is the paler one, so it still reads as done.
            const auto lightness = [&](bool complete) {
                return board::blockColours(colour, solid, complete).fill.lightnessF();
            };
            // Strictly greater: a complete fill merely as light as the open one fails.
            EXPECT_GT(lightness(true), lightness(false)) << area;
        }
    }
    // Closed-out blocks keep white names on colours dark enough for them.
    const board::BlockColours green = board::blockColours(style::hexColour("#2b7540"), true, false);
    EXPECT_EQ(green.text, style::colour("white"));
    EXPECT_EQ(green.fill, style::hexColour("#2b7540"));
}

// As the width falls the hours go first, then the name, then the grip. A read-only block gives the
// grip's room to the name, so it shows one at 44 px where an editable block of 45 px does not.
TEST(BlockContent, NameFirstThenHoursThenTheGripAlone)
{
    constexpr qreal grip = blockGripWidth;
    struct Case
    {
        const char* what;
        qreal width;
        bool editable;
        bool showsGrip, showsName, showsHours;
    };
    // A name 90 px wide, hours 40 px wide.
    const Case cases[] = {
        {"wide", 300, true, true, true, true},
        {"name cut a little, hours kept", 150, true, true, true, true},
        {"the hours would squeeze the name", 110, true, true, true, false},
        {"a few letters of the name", 60, true, true, true, false},
        {"grip alone", 45, true, true, false, false},
        {"too narrow for anything", 12, true, false, false, false},
        {"read-only: no grip, more name", 44, false, false, true, false},
        {"read-only and tiny", 20, false, false, false, false},
    };
    for (const Case& c : cases) {
        const board::BlockContent content = board::blockContent(c.width, 90, 40, c.editable, grip);
        EXPECT_EQ(content.grip, c.showsGrip) << c.what;
        EXPECT_EQ(content.name, c.showsName) << c.what;
        EXPECT_EQ(content.hours, c.showsHours) << c.what;
        if (content.hours) { // never a cut number
            EXPECT_EQ(content.hoursWidth, 40) << c.what;
        }
        if (content.name) {
            EXPECT_GE(content.nameWidth, board::minNameWidth) << c.what;
            // The 6 is the gap between name and hours. At width 150 with hours shown, nameLeft,
            // nameWidth and blockPad together must fit in 150 − 6 − 40 = 104.
            const qreal used = content.nameLeft + content.nameWidth +
                               (content.hours ? 6 + content.hoursWidth : 0) + board::blockPad;
            EXPECT_LE(used, c.width + 1e-9) << c.what;
        }
    }
    // A short name needs no minimum: "—" of a missing node shows in a narrow block.
    EXPECT_TRUE(board::blockContent(grip + 8 + 12, 12, 40, true, grip).name);
}

} // namespace
} // namespace ht
