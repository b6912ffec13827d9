/*
 * Checks how a plain figure, written with a point and no grouping, becomes the text a reader sees.
 * The first test hands styledFigure its style directly; the second sets the style that
 * numberStyle() reports and reads it through readableHours and readableCount. That style is shared
 * state, so the second test sets it only within a scope and checks the plain form before and
 * after.
 */
#include "calendar/number_style.h"
#include "calendar/working_day.h"
#include "support/number_style_scope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ht {
namespace {

using testing::englishFigures;
using testing::germanFigures;

TEST(NumberStyle, GroupsTheWholePartAndSwapsThePointOfPlainFiguresOnly)
{
    // A French-style group: a narrow no-break space, several bytes long.
    const NumberStyle french{"\u202f", ","};
    const struct
    {
        // Both the input and the result expected under a default NumberStyle, which changes
        // nothing.
        const char* plain;
        const char* english;
        const char* german;
        const char* french;
    } cases[] = {
        {"0", "0", "0", "0"},
        {"999", "999", "999", "999"},
        {"1000", "1,000", "1.000", "1\u202f000"},
        {"112271.5", "112,271.5", "112.271,5", "112\u202f271,5"},
        {"1234567.25", "1,234,567.25", "1.234.567,25", "1\u202f234\u202f567,25"},
        {"-1234.5", "-1,234.5", "-1.234,5", "-1\u202f234,5"},
        {"-0.5", "-0.5", "-0,5", "-0,5"},
        // Not figures: left as they are.
        {"NaN", "NaN", "NaN", "NaN"},
        {"-Infinity", "-Infinity", "-Infinity", "-Infinity"},
        {"\u2014", "\u2014", "\u2014", "\u2014"},
        {"", "", "", ""},
        {"-", "-", "-", "-"},
        {"12.", "12.", "12.", "12."},
        {"1e5", "1e5", "1e5", "1e5"},
        {"2026-07-01", "2026-07-01", "2026-07-01", "2026-07-01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(styledFigure(c.plain, englishFigures), c.english) << c.plain;
        EXPECT_EQ(styledFigure(c.plain, germanFigures), c.german) << c.plain;
        EXPECT_EQ(styledFigure(c.plain, french), c.french) << c.plain;
        EXPECT_EQ(styledFigure(c.plain, NumberStyle{}), c.plain);
    }
}

TEST(NumberStyle, ReadableFiguresFollowTheSetStyleAndThePlainFormNever)
{
    // A style left set by an earlier test in the same process would fail here.
    EXPECT_EQ(numberStyle(), NumberStyle{});
    EXPECT_EQ(readableHours(112271.5), "112271.5");
    EXPECT_EQ(readableCount(1079), "1079");
    {
        // Needs a name: an unnamed temporary would be destroyed at once, before the checks below
        // ran.
        testing::NumberStyleScope german(germanFigures);
        // The third decimal is rounded away and no trailing zero stays, so 112271.504 ends in ",5"
        // and 3.999 becomes "4".
        EXPECT_EQ(readableHours(112271.504), "112.271,5");
        EXPECT_EQ(readableHours(7.25), "7,25");
        EXPECT_EQ(readableHours(3.999), "4");
        EXPECT_EQ(readableHours(std::numeric_limits<double>::quiet_NaN()), "NaN");
        EXPECT_EQ(readableCount(1079), "1.079");
        EXPECT_EQ(readableCount(0), "0");
        // Files and fields keep the plain form.
        EXPECT_EQ(formatHours(112271.5), "112271.5");
    }
    EXPECT_EQ(readableHours(1234.5), "1234.5");
}

} // namespace
} // namespace ht
