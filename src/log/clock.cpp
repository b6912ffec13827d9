/*
 * Answers the real clock from the system on each call and a fixed clock from its stored values,
 * and draws random numbers from a generator seeded at construction.
 */
#include "log/clock.h"

#include <ctime>

namespace ht {

std::int64_t SystemClock::nowMillis() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::chrono::year_month_day SystemClock::today() const
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0: 124 and 1 mean February 2024.
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

std::chrono::year_month_day FixedClock::today() const
{
    if (m_hasToday)
        return m_today;
    // Without an explicit date, "today" is the UTC date of the fixed moment.
    using namespace std::chrono;
    // Rounds down, not toward zero, so -1 ms falls on 1969-12-31 rather than 1970-01-01.
    const sys_days days = floor<std::chrono::days>(sys_time<milliseconds>(milliseconds(m_millis)));
    return year_month_day{days};
}

SystemRandom::SystemRandom() : m_engine(std::random_device{}()) {}

double SystemRandom::next() { return m_uniform(m_engine); }

} // namespace ht
