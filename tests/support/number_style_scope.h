#pragma once

#include "calendar/number_style.h"

#include <utility>

namespace ht::testing {

// Figures in English and in German style.
inline const NumberStyle englishFigures{",", "."};
inline const NumberStyle germanFigures{".", ","};

// Sets the number style readable figures take while it lives, then puts
// the one before back, so no other test meets it.
class NumberStyleScope
{
public:
    explicit NumberStyleScope(NumberStyle style) : m_before(numberStyle())
    {
        setNumberStyle(std::move(style));
    }
    ~NumberStyleScope() { setNumberStyle(m_before); }
    NumberStyleScope(const NumberStyleScope&) = delete;
    NumberStyleScope& operator=(const NumberStyleScope&) = delete;

private:
    NumberStyle m_before;
};

} // namespace ht::testing
