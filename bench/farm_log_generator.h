/*
 * Fills an event log with a synthetic farm in two stages: one setup batch for settings, the area
 * tree, tasks and workers, then one batch per weekday. The ids made during setup are collected in
 * the returned struct, and the daily plans draw on them, so the setup has to run first. All
 * choices come from one generator with a fixed seed, so equal arguments into an empty log give the
 * same drafts on each run of a build.
 */
#pragma once

// Builds realistic large farm logs for the benchmarks: a tree of areas and
// tasks, a roster of workers, and working days of plans, bookings and
// close-outs in the mix of the demo farm, going back as far as needed.

#include "log/clock.h"
#include "log/event.h"
#include "log/event_log.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ht::bench {

// A seeded source of randomness: equal seeds give equal sequences, which keeps runs comparable.
class ScriptedRandom final : public Random
{
public:
    explicit ScriptedRandom(std::uint32_t seed) : m_engine(seed) {}
    double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }

private:
    std::mt19937 m_engine;
};

struct GeneratedFarm
{
    std::vector<std::string> workers;
    std::vector<std::string> tasks;
    std::vector<std::string> areas;
    std::string firstDate;
    // Stays empty when no day is generated, while firstDate is set regardless.
    std::string lastDate;
};

// Zero padding keeps the keys in date order when they are compared as text.
inline std::string dateKeyOf(std::chrono::sys_days day)
{
    const std::chrono::year_month_day ymd{day};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

// Appends about `eventCount` events to the log, in batches of one working
// day, with the clock moving on a day between batches.
inline GeneratedFarm generateFarmLog(EventLog& log, FixedClock& clock, std::size_t eventCount, int workerCount = 40)
{
    using namespace std::chrono;
    GeneratedFarm farm;
    std::mt19937 rng(20260728);
    // Every draw advances the same engine, so adding, removing or reordering one changes all
    // choices after it.
    auto draw = [&rng] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    int idCounter = 0;
    // One counter serves all prefixes: the first ids are area-gen1, area-gen2, task-gen3.
    auto newId = [&idCounter](const char* prefix) { return std::string(prefix) + "-gen" + std::to_string(++idCounter); };

    std::vector<EventDraft> setup;
    setup.push_back({"settings.normal_day", "settings",
                     Json{{"start", "07:00"}, {"teaStart", "09:30"}, {"teaEnd", "09:45"}, {"lunchStart", "12:00"},
                          {"lunchEnd", "12:45"}, {"end", "16:00"}}});
    for (int a = 0; a < 8; ++a) {
        const std::string area = newId("area");
        farm.areas.push_back(area);
        setup.push_back({"area.added", area, Json{{"parentId", nullptr}, {"name", "Area " + std::to_string(a)}}});
        for (int s = 0; s < 3; ++s) {
            const std::string sub = newId("area");
            farm.areas.push_back(sub);
            setup.push_back({"area.added", sub, Json{{"parentId", area}, {"name", "Block " + std::to_string(s)}}});
            for (int t = 0; t < 4; ++t) {
                const std::string task = newId("task");
                farm.tasks.push_back(task);
                setup.push_back({"task.added", task, Json{{"parentId", sub}, {"name", "Task " + std::to_string(t)}}});
            }
        }
    }
    // The last entry is a sub-area, since each top area is pushed before its three children.
    setup.push_back({"settings.default_area", "settings", Json{{"areaId", farm.areas.back()}}});
    for (int w = 0; w < workerCount; ++w) {
        const std::string id = newId("wrk");
        farm.workers.push_back(id);
        setup.push_back({"worker.added", id, Json{{"name", "Worker " + std::to_string(w)}}});
    }
    log.append(setup);

    // Roughly six events per worker and working day.
    const std::size_t perDay = std::size_t(workerCount) * 6;
    // An upper bound on the days. With 50 workers, setup appends 180 events, so 100,000 gives
    // 99,820 / 300 + 1 = 333. The comparison keeps the unsigned subtraction from wrapping when the
    // log is already long enough.
    const std::size_t days = eventCount > log.all().size() ? (eventCount - log.all().size()) / perDay + 1 : 0;
    sys_days day = sys_days{2020y / January / 6};
    farm.firstDate = dateKeyOf(day);
    std::vector<EventDraft> batch;
    for (std::size_t d = 0; d < days && log.all().size() < eventCount; ++d) {
        // Skips Sunday (0) and Saturday (6).
        while (weekday{day}.c_encoding() == 0 || weekday{day}.c_encoding() == 6)
            day += std::chrono::days{1};
        const std::string date = dateKeyOf(day);
        farm.lastDate = date;
        batch.clear();
        for (const std::string& w : farm.workers) {
            // 45% get one whole-day block, 35% split two thirds and one, 20% one and two. Each
            // pattern covers every third exactly once.
            const double pattern = draw();
            std::vector<std::vector<int>> blocks =
                pattern < 0.45 ? std::vector<std::vector<int>>{{0, 1, 2}}
                               : (pattern < 0.8 ? std::vector<std::vector<int>>{{0, 1}, {2}}
                                                : std::vector<std::vector<int>>{{0}, {1, 2}});
            for (const auto& thirds : blocks) {
                const std::string alc = newId("alc");
                // The draw stays below 1, so with 96 tasks the index runs from 0 to 95.
                const std::string& task = farm.tasks[std::size_t(draw() * double(farm.tasks.size()))];
                batch.push_back({"alloc.planned", alc,
                                 Json{{"date", date}, {"workerId", w}, {"nodeId", task}, {"thirds", thirds}}});
                // Two thirds give 5 hours and one gives 2.5, so every pattern adds up to 7.5.
                batch.push_back({"alloc.actual", alc, Json{{"hours", thirds.size() * 2.5}}});
                batch.push_back({"alloc.disposition", alc, Json{{"disposition", draw() < 0.5 ? "complete" : "carry"}}});
            }
            if (draw() < 0.06)
                batch.push_back({"attendance.marked", date + "/" + w, Json{{"kind", "sick"}, {"note", "Phoned in"}}});
            // As a close-out records it: what the day stood on.
            batch.push_back({"day.row_closed", date + "/" + w,
                             Json{{"dayHours", nullptr},
                                  {"normalDay",
                                   {{"start", "07:00"}, {"teaStart", "09:30"}, {"teaEnd", "09:45"},
                                    {"lunchStart", "12:00"}, {"lunchEnd", "12:45"}, {"end", "16:00"}}}}});
            // Checked only after a worker's row is closed, so no row is cut off halfway, though
            // the last day may leave out later workers. A worker adds at most 8 events, so the
            // target is passed by 7 at most.
            if (log.all().size() + batch.size() >= eventCount)
                break;
        }
        // Moves one day per batch, weekends not counted, so the clock falls behind the dates in
        // the events.
        clock.advance(24 * 3600 * 1000);
        log.append(batch);
        day += std::chrono::days{1};
    }
    return farm;
}

} // namespace ht::bench
