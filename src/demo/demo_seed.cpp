/*
 * Builds a made-up farm as a list of event drafts, writes it to a log, and tells whether a log
 * still holds just that. The drafts run from the normal day through areas, tasks and workers to
 * about three weeks of plans, actual hours, absences and close-outs, so an id is introduced before
 * a later draft refers to it. One seeded generator makes the choices, so the order and number of
 * its draws are part of the result: a draw added, dropped or moved changes what follows it.
 */
#include "demo/demo_seed.h"

#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "log/event_log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

namespace ht {

namespace {

// One draw is cut at both thresholds: below 0.45 the day is one block, from there to below 0.8 it
// splits at lunch (35%), and from 0.8 it splits at tea (20%).
constexpr double wholeDayThreshold = 0.45;
constexpr double splitThreshold = 0.8;
constexpr double absenceChance = 0.06;
constexpr double vacationChance = 0.5;
constexpr double jitterChance = 0.25;
constexpr double jitterSign = 0.5;
constexpr double completeChance = 0.5;

struct Builder
{
    const Clock& clock;
    std::vector<EventDraft> drafts;
    std::vector<std::string> taskIds;
    std::string farmGeneralId;

    // Adds the area, then its own tasks, then each child area with this area's id as parent.
    // taskIds ends up flat across the whole tree in that order, 19 ids for the demo tree.
    void addArea(const DemoArea& area, const std::optional<std::string>& parentId)
    {
        const std::string id = newEntityId("area", clock);
        drafts.emplace_back(
            "area.added", id,
            Json{{"parentId", parentId ? Json(*parentId) : Json(nullptr)}, {"name", std::string(area.name)}});
        // Found by its name: if the entry in the tree is renamed without this text, farmGeneralId
        // stays empty and the default area draft points at no area.
        if (area.name == "Farm general")
            farmGeneralId = id;
        for (std::string_view task : area.tasks) {
            const std::string taskId = newEntityId("task", clock);
            drafts.emplace_back("task.added", taskId, Json{{"parentId", id}, {"name", std::string(task)}});
            taskIds.push_back(taskId);
        }
        for (const DemoArea& child : area.children)
            addArea(child, id);
    }
};

} // namespace

EventDraft defaultNormalDayDraft()
{
    return {"settings.normal_day", "settings", normalDayJson(defaultNormalDay)};
}

double SeededRandom::next()
{
    // Unsigned arithmetic wraps modulo 2^32, so the division gives 0 or more and always less than
    // 1.
    m_state = m_state * 1664525u + 1013904223u;
    return m_state / 4294967296.0;
}

const std::vector<DemoArea>& demoAreaTree()
{
    static const std::vector<DemoArea> tree{
        {"Greenhouses",
         {"Weekly humidity check"},
         {{"Greenhouse 1", {"Transplant seedlings", "Prune tomatoes", "Irrigation check"}, {}},
          {"Greenhouse 2", {"Build tables", "Repair netting"}, {}}}},
        {"Orchard",
         {},
         {{"Block A", {"Pruning", "Weeding", "Spray programme"}, {}},
          {"Block B", {"Thinning", "Irrigation repair"}, {}}}},
        {"Packhouse", {"Grading", "Packing", "Cleaning down"}, {}},
        {"Infrastructure", {"Fence repair", "Pump maintenance", "Road grading"}, {}},
        {"Farm general", {"General duties", "Yard tidy"}, {}},
    };
    return tree;
}

std::vector<EventDraft> demoFarmDrafts(const Clock& clock)
{
    using namespace std::chrono;
    Builder b{clock, {}, {}, {}};

    b.drafts.push_back(defaultNormalDayDraft());

    for (const DemoArea& area : demoAreaTree())
        b.addArea(area, std::nullopt);
    b.drafts.emplace_back("settings.default_area", "settings", Json{{"areaId", b.farmGeneralId}});

    std::vector<std::string> workerIds;
    for (std::string_view name : demoWorkerNames) {
        workerIds.push_back(newEntityId("wrk", clock));
        b.drafts.emplace_back("worker.added", workerIds.back(), Json{{"name", std::string(name)}});
    }
    b.drafts.emplace_back("worker.day_hours", workerIds[demoShortDayWorker],
                          Json{{"hours", demoShortDayHours}});

    const sys_days today{clock.today()};
    const DateKey todayText = toDateKey(year_month_day{today});
    std::vector<DateKey> dates;
    for (int k = demoDaysBack; k >= 0; --k) {
        const DateKey key = toDateKey(year_month_day{today - days{k}});
        if (!isWeekend(key))
            dates.push_back(key);
    }
    // On a working day the last date is today, so this is the working day before it: its rows get
    // actual hours but are left open.
    const DateKey secondToLast = dates.size() >= 2 ? dates[dates.size() - 2] : DateKey();

    const double taskCount = static_cast<double>(b.taskIds.size());
    SeededRandom r(demoSeed);
    for (const DateKey& date : dates) {
        const bool isToday = date == todayText;
        const bool closeRows = !isToday && date != secondToLast;
        for (std::size_t i = 0; i < workerIds.size(); ++i) {
            if (isToday && i >= static_cast<std::size_t>(demoWorkersPlannedToday))
                continue;
            const std::string& workerId = workerIds[i];
            // Booked as a close-out proposes it: the hours of the worker's own thirds.
            const std::optional<double> dayHours = i == static_cast<std::size_t>(demoShortDayWorker)
                                                       ? std::optional(demoShortDayHours)
                                                       : std::nullopt;
            const Thirds thirds = workerThirds(defaultNormalDay, dayHours);

            // With demoSeed the first draw is about 0.33, so the first worker's first day is one
            // block.
            const double pattern = r();
            std::vector<std::vector<int>> blockThirds;
            if (pattern < wholeDayThreshold)
                blockThirds = {{0, 1, 2}};
            else if (pattern < splitThreshold)
                blockThirds = {{0, 1}, {2}};
            else
                blockThirds = {{0}, {1, 2}};
            std::vector<std::string> nodes;
            // Scales a draw to an index: with 19 tasks, 0.33 gives floor(6.27) = 6, and no draw
            // gets past 18. Both blocks of a day may get the same task.
            for (std::size_t k = 0; k < blockThirds.size(); ++k)
                nodes.push_back(b.taskIds[static_cast<std::size_t>(std::floor(r() * taskCount))]);

            // No absence draw is made for today, while the draw for the kind below is made for
            // each planned row, present or not.
            const bool absent = !isToday && r() < absenceChance;
            const std::string kind = r() < vacationChance ? "vacation" : "sick";

            std::vector<std::string> allocationIds;
            for (std::size_t k = 0; k < blockThirds.size(); ++k) {
                allocationIds.push_back(newEntityId("alc", clock));
                b.drafts.emplace_back("alloc.planned", allocationIds.back(),
                                      Json{{"date", date},
                                           {"workerId", workerId},
                                           {"nodeId", nodes[k]},
                                           {"thirds", blockThirds[k]}});
            }
            if (isToday)
                continue;

            const RowKey row = rowKey(date, workerId);
            double booked = 0;
            if (absent) {
                b.drafts.emplace_back(
                    "attendance.marked", row,
                    Json{{"kind", kind}, {"note", kind == "sick" ? "Phoned in" : "Agreed leave"}});
                for (const std::string& id : allocationIds) {
                    b.drafts.emplace_back("alloc.actual", id, Json{{"hours", 0.0}});
                    b.drafts.emplace_back("alloc.disposition", id, Json{{"disposition", "carry"}});
                }
            } else {
                for (std::size_t k = 0; k < blockThirds.size(); ++k) {
                    double planned = 0;
                    for (int third : blockThirds[k])
                        planned += thirds[std::size_t(third)].hours;
                    double jitter = 0;
                    if (r() < jitterChance)
                        jitter = r() < jitterSign ? -0.5 : 0.5;
                    // If a short day leaves a block 0 planned hours, a jitter of -0.5 would
                    // otherwise book negative time.
                    const double actual = std::max(0.0, planned + jitter);
                    booked += actual;
                    b.drafts.emplace_back("alloc.actual", allocationIds[k], Json{{"hours", actual}});
                    const char* disposition = r() < completeChance ? "complete" : "carry";
                    b.drafts.emplace_back("alloc.disposition", allocationIds[k],
                                          Json{{"disposition", disposition}});
                }
            }
            if (closeRows) {
                // As a close-out records it: its overtime and what the day stood on.
                Json closed = Json::object();
                const AttendanceMark mark{kind, std::nullopt, std::nullopt};
                // Blocks are summed before the comparison: two that each gain half an hour book 1
                // hour over their plan, while one up and one down cancel out.
                const double overtime =
                    overtimeHours(booked, dayFigures(defaultNormalDay, dayHours, absent ? &mark : nullptr));
                if (overtime > 0.01)
                    closed["overtime"] = overtime;
                // budgetOn counts a closed day against what its close-out recorded, so both parts
                // are written, with null for a worker without a day length of their own.
                closed["dayHours"] = dayHours ? Json(*dayHours) : Json(nullptr);
                closed["normalDay"] = normalDayJson(defaultNormalDay);
                b.drafts.emplace_back("day.row_closed", row, std::move(closed));
            }
        }
    }
    // A member of a local is not moved on return by itself; without std::move the whole list would
    // be copied.
    return std::move(b.drafts);
}

void seedDemoFarm(EventLog& log, const Clock& clock)
{
    log.appendSeed(demoFarmDrafts(clock));
}

void seedIfEmpty(EventLog& log, const Clock& clock)
{
    if (log.all().empty())
        seedDemoFarm(log, clock);
}

void startEmptyFarm(EventLog& log)
{
    // Reset comes first, or it would take the new event with it.
    log.reset();
    log.append({defaultNormalDayDraft()});
}

bool mayBeUntouchedDemo(const EventLog& log, std::size_t eventCount)
{
    // The marked range includes both ends: a mark from 5 to 9 needs exactly 5 events. Without a
    // mark, or with a last number below the first, the answer is no.
    const std::optional<SeedMark>& mark = log.seedMark();
    return mark && mark->lastSeq >= mark->firstSeq &&
           double(eventCount) == mark->lastSeq - mark->firstSeq + 1;
}

bool isUntouchedDemo(const EventLog& log)
{
    const std::vector<Event>& events = log.all();
    // Passing this check also means the mark exists, which the dereference below depends on.
    if (!mayBeUntouchedDemo(log, events.size()))
        return false;
    // As many events as the seed made, no two alike: they are the seed's
    // exactly when each is one of its numbers.
    const SeedMark& mark = *log.seedMark();
    // Catches what the count misses: with a mark from 5 to 9, five events of which one is numbered
    // 10 are not the seed.
    return std::all_of(events.begin(), events.end(), [&mark](const Event& event) {
        return event.deviceId() == mark.deviceId && event.seq() >= mark.firstSeq &&
               event.seq() <= mark.lastSeq;
    });
}

} // namespace ht
