// How the figures a person reads are written: the user's group separator and decimal point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ht {

// The marks of readable figures. The default is the plain form files and
// fields use ("." and no grouping), so nothing changes until the program
// sets the user's style.
struct NumberStyle
{
    std::string group;       // between groups of three digits; empty: no grouping
    std::string point = "."; // before the fraction
    bool operator==(const NumberStyle&) const = default;
};

// The style readable figures take. Set once at the start, before another
// thread reads it; tests set their own and put the old one back.
void setNumberStyle(NumberStyle style);
const NumberStyle& numberStyle();

// A plain figure ("-1234.5", as formatHours and std::to_string write it)
// in the style: "-1,234.5" in English, "-1.234,5" in German. Any other
// text ("NaN", "—") comes back as it is.
std::string styledFigure(std::string_view plain, const NumberStyle& style);

// formatHours in the number style ("112,271.5"), and a count ("1,079"):
// for texts a person reads only, never for exported files, the sync files
// or a field's text that is read back.
std::string readableHours(double hours);
std::string readableCount(std::size_t count);

} // namespace ht
