#pragma once

#include "demo/demo_seed.h"
#include "kit/style.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QApplication>

#include <chrono>
#include <stdexcept>
#include <string>

namespace ht::testing {

// The demo farm seeded for a fixed weekday (Tuesday 28 July 2026) over a
// store in memory, with the log, history and store the views read.
struct DemoFarm
{
    static constexpr std::chrono::year_month_day today{std::chrono::year{2026}, std::chrono::July,
                                                       std::chrono::day{28}};

    static std::int64_t morningMillis()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>((sys_days{today} + hours{8}).time_since_epoch()).count();
    }

    MemoryStore storage;
    FixedClock clock{morningMillis(), today};
    SeededRandom random{97};
    EventLog log{storage, clock, random};
    UndoHistory history{log};
    Store store{log, history};

    DemoFarm() { seedIfEmpty(log, clock); }

    const FarmState& state() const { return store.state(); }

    std::string idOf(std::string_view name) const
    {
        for (const auto& [id, node] : state().nodes)
            if (node.name == name)
                return id;
        throw std::runtime_error("no node named " + std::string(name));
    }
};

// The application style, installed once for the test program.
inline void installStyle()
{
    static const bool installed = [] {
        style::install(*qApp);
        return true;
    }();
    (void)installed;
}

} // namespace ht::testing
