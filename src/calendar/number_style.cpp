/*
 * Writes figures with the reader's own group separator and decimal point. One style, shared by the
 * whole program, is replaced through setNumberStyle and read by readableHours and readableCount,
 * which make the plain text first and then hand it to styledFigure. That function works from the
 * style it is passed, not the shared one.
 */
#include "calendar/number_style.h"

#include "calendar/working_day.h"

#include <cctype>
#include <utility>

namespace ht {

namespace {

NumberStyle& current()
{
    static NumberStyle style;
    return style;
}

bool isDigit(char c)
{
    // std::isdigit is undefined for negative values, which a plain char may hold for the bytes of
    // "—".
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

void setNumberStyle(NumberStyle style)
{
    current() = std::move(style);
}

const NumberStyle& numberStyle()
{
    return current();
}

std::string styledFigure(std::string_view plain, const NumberStyle& style)
{
    const std::size_t sign = !plain.empty() && plain.front() == '-' ? 1 : 0;
    std::size_t digits = sign;
    while (digits < plain.size() && isDigit(plain[digits]))
        ++digits;
    const std::string_view whole = plain.substr(sign, digits - sign);
    std::string_view fraction = plain.substr(digits);
    // Only "digits", optionally followed by ".digits", is a figure.
    bool figure = !whole.empty();
    if (figure && !fraction.empty()) {
        figure = fraction.front() == '.' && fraction.size() > 1;
        for (std::size_t i = 1; figure && i < fraction.size(); ++i)
            figure = isDigit(fraction[i]);
    }
    if (!figure)
        return std::string(plain);

    std::string text(plain.substr(0, sign));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Counted from the right: "1234567" gets a separator before indexes 1 and 4, and i > 0
        // keeps "123" from starting with one.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += style.group;
        text += whole[i];
    }
    if (!fraction.empty()) {
        text += style.point;
        text += fraction.substr(1);
    }
    return text;
}

std::string readableHours(double hours)
{
    return styledFigure(formatHours(hours), numberStyle());
}

std::string readableCount(std::size_t count)
{
    return styledFigure(std::to_string(count), numberStyle());
}

} // namespace ht
