/*
 * Turns UTF-8 bytes into code points and back. Decoding reads a lead byte, gathers its
 * continuation bytes and checks the result, putting U+FFFD where that fails; encoding appends one
 * code point to the caller's string. Malformed text therefore does not round-trip to the same
 * bytes.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

// UTF-8 decoding and encoding shared by the core. Header-only so every core
// folder can use it without a link dependency.

namespace ht {

// The code points of UTF-8 text; a malformed byte reads as U+FFFD.
inline std::vector<char32_t> decodeUtf8(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t cp = lead;
        char32_t minimum = 0;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) {
                extra = 1;
                cp = lead & 0x1F;
                minimum = 0x80;
            } else if ((lead & 0xF0) == 0xE0) {
                extra = 2;
                cp = lead & 0x0F;
                minimum = 0x800;
            } else if ((lead & 0xF8) == 0xF0) {
                extra = 3;
                cp = lead & 0x07;
                minimum = 0x10000;
            }
        }
        // A stray continuation byte (0x80 to 0xBF) or a lead from 0xF8 up matched no length above.
        bool valid = lead < 0x80 || extra > 0;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below
        // the minimum of 0x80.
        if (valid && extra > 0 && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(0xFFFD);
            // Skips one byte only, so a good character after a broken sequence survives: E2 82 41
            // gives U+FFFD twice, then A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// cp is not checked here; what decodeUtf8 returns fits. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
inline void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace ht
