#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace ht {

// The wall clock and the local calendar reach the core only through this
// interface, so tests can fix "now" and "today".
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch, UTC.
    virtual std::int64_t nowMillis() const = 0;
    // The device's local calendar date at this moment.
    virtual std::chrono::year_month_day today() const = 0;
};

// The real clock: system time, local date from the process's time zone (TZ).
class SystemClock final : public Clock
{
public:
    std::int64_t nowMillis() const override;
    std::chrono::year_month_day today() const override;
};

// A clock that stands where a test puts it.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(std::int64_t millis = 0) : m_millis(millis) {}
    FixedClock(std::int64_t millis, std::chrono::year_month_day today) : m_millis(millis), m_today(today), m_hasToday(true) {}

    std::int64_t nowMillis() const override { return m_millis; }
    std::chrono::year_month_day today() const override;

    void setMillis(std::int64_t millis) { m_millis = millis; }
    void advance(std::int64_t millis) { m_millis += millis; }
    void setToday(std::chrono::year_month_day today)
    {
        m_today = today;
        m_hasToday = true;
    }

private:
    std::int64_t m_millis;
    std::chrono::year_month_day m_today{};
    bool m_hasToday = false;
};

// Uniform random numbers in [0, 1).
class Random
{
public:
    virtual ~Random() = default;
    virtual double next() = 0;
};

class SystemRandom final : public Random
{
public:
    SystemRandom();
    double next() override;

private:
    std::mt19937_64 m_engine;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
};

} // namespace ht
