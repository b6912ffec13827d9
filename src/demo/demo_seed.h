#pragma once

#include "log/clock.h"
#include "log/event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ht {

class EventLog;

// Linear congruential generator over a 32-bit state: s = s × 1664525 +
// 1013904223 (mod 2^32), each draw returns s / 2^32. The seed itself is
// never returned.
class SeededRandom final : public Random
{
public:
    explicit SeededRandom(std::uint32_t seed) : m_state(seed) {}
    double next() override;
    double operator()() { return next(); }

private:
    std::uint32_t m_state;
};

inline SeededRandom seededRandom(std::uint32_t seed)
{
    return SeededRandom(seed);
}

inline constexpr std::uint32_t demoSeed = 20260728;
inline constexpr int demoDaysBack = 21;
inline constexpr int demoWorkersPlannedToday = 6;
inline constexpr int demoShortDayWorker = 10;
inline constexpr double demoShortDayHours = 5;

// An area of the demo tree with its own tasks and child areas, in order.
struct DemoArea
{
    std::string_view name;
    std::vector<std::string_view> tasks;
    std::vector<DemoArea> children;
};

// The five top-level areas of the demo farm.
const std::vector<DemoArea>& demoAreaTree();

inline constexpr std::array<std::string_view, 12> demoWorkerNames{
    "Bongani Sithole",  "Kagiso Molefe",     "Palesa Nkosi",     "Hendrik Pretorius",
    "Thandeka Mthembu", "Koos Daniels",      "Mandla Shabalala", "Martha Jacobs",
    "Lucas Masilela",   "Gerrit van Rooyen", "Nandi Hlongwane",  "Danie Steyn"};

// "settings.normal_day" with all six default times.
EventDraft defaultNormalDayDraft();

// Every draft of the demo farm for the clock's today, in append order.
// Entity ids are new at every call; everything else depends only on today.
std::vector<EventDraft> demoFarmDrafts(const Clock& clock);
// Appends the demo farm to the log in one append (one write, one
// notification), noted as the seed.
void seedDemoFarm(EventLog& log, const Clock& clock);
// seedDemoFarm when the log holds no events; otherwise nothing.
void seedIfEmpty(EventLog& log, const Clock& clock);

// Empties the log as reset does and writes only what a farm of one's own
// starts with, the normal day, so that no later start seeds it.
void startEmptyFarm(EventLog& log);

// The log holds the demo seed and nothing else: the farm as it was seeded,
// before any change, undo or restore. Constant time unless the log is as
// long as the seed, which it then reads once.
bool isUntouchedDemo(const EventLog& log);
// Whether a log of that many events may be the untouched demo, without
// reading it: for a farm shown before its log has been read.
bool mayBeUntouchedDemo(const EventLog& log, std::size_t eventCount);

} // namespace ht
