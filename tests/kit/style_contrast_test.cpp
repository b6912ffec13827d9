/*
 * Measures the contrast between text and ground for the style's chips, day marks, tag and notes.
 * Colours come from the style by name, so a changed colour is tested without touching this table.
 */
#include "kit/style.h"

#include <gtest/gtest.h>

#include <string>

namespace ht {
namespace {

// Every text the style draws on a tinted ground, over each of the grounds
// it sits on, is readable: 4.5 : 1 at least.
TEST(StyleContrastTest, TextsOnTintedGroundsReachFourAndAHalfToOne)
{
    struct Pair
    {
        const char* what;
        QColor text;
        QColor ground; // may be translucent
    };
    const auto chip = [](const char* variant) {
        const style::Look l = style::look("chip", variant);
        return Pair{variant, l.colour, l.background};
    };
    // Unlike a chip, whose look holds both colours, the ground here is a named colour: "disp-" and
    // the variant, as in "disp-carry".
    const auto disp = [](const char* variant) {
        return Pair{variant, style::look("disp", variant).colour,
                    style::colour(std::string("disp-") + variant)};
    };
    const Pair pairs[] = {
        chip("ahead"),
        chip("today"),
        chip("awaiting"),
        chip("closed"),
        disp("complete"),
        disp("carry"),
        {"tag", style::look("tag").colour, style::look("tag").background},
        {"amber note", style::look("note", "amber").colour, style::colour("note-amber")},
        {"green note", style::look("note", "green").colour, style::colour("note-green")},
        {"red note", style::look("note", "red").colour, style::colour("note-red")},
    };
    for (const char* below : {"paper", "panel"})
        for (const Pair& pair : pairs) {
            // A translucent ground has no contrast of its own. It is first laid over paper or
            // panel, and the text is measured against the mixed colour, so each pair is checked
            // twice.
            const QColor ground = style::over(pair.ground, style::colour(below));
            EXPECT_GE(style::contrastRatio(pair.text, ground), 4.5)
                << pair.what << " on " << below << ": " << style::contrastRatio(pair.text, ground);
        }
}

} // namespace
} // namespace ht
