#pragma once

#include "log/utf8.h"

#include <string>
#include <string_view>
#include <vector>

// Case mapping and white space of UTF-8 text for names typed by people:
// Latin (ASCII, Latin-1, Latin Extended-A), Greek and Cyrillic letters are
// mapped, everything else is kept as it is. Header-only so every core
// folder can use it without a link dependency.

namespace ht {

// White space as a regular expression's \s knows it.
inline bool isSpaceCodePoint(char32_t c)
{
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

inline char32_t lowerCodePoint(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c < 0xC0)
        return c;
    if (c <= 0xDE)
        return c == 0xD7 ? c : c + 0x20;
    if (c >= 0x100 && c <= 0x137)
        return c == 0x130 ? U'i' : (c | 1);
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177)
        return c | 1;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c;
}

inline char32_t upperCodePoint(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c < 0xE0)
        return c;
    if (c <= 0xFE)
        return c == 0xF7 ? c : c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x137)
        return c == 0x131 ? U'I' : (c & ~char32_t{1});
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177)
        return c & ~char32_t{1};
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c : c - 1;
    if (c >= 0x3B1 && c <= 0x3CB)
        return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

inline std::string lowerText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : decodeUtf8(text))
        appendUtf8(out, lowerCodePoint(c));
    return out;
}

inline std::string upperText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : decodeUtf8(text))
        appendUtf8(out, upperCodePoint(c));
    return out;
}

// The text without leading and trailing white space (\s).
inline std::string trimText(std::string_view text)
{
    const std::vector<char32_t> cps = decodeUtf8(text);
    std::size_t first = 0;
    std::size_t last = cps.size();
    while (first < last && isSpaceCodePoint(cps[first]))
        ++first;
    while (last > first && isSpaceCodePoint(cps[last - 1]))
        --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i)
        appendUtf8(out, cps[i]);
    return out;
}

} // namespace ht
