#pragma once

#include "calendar/calendar.h"
#include "log/clock.h"
#include "log/event.h"
#include "planning/board_layout.h"
#include "state/farm_state.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ht::test {

// Mon 4 Aug 2025 is the board's usual day; "today" is set per test.
inline constexpr const char* monday = "2025-08-04";

inline FixedClock clockOn(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    return FixedClock(1754300000000, year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                                    std::chrono::day{day}});
}

// A farm built directly, without events, so each test states only what it needs.
struct Farm
{
    FarmState s = emptyFarmState();

    Farm& worker(const std::string& id, const std::string& name,
                 std::optional<double> dayHours = std::nullopt, bool archived = false)
    {
        s.workers.set(id, Worker{id, name, archived, dayHours});
        s.workerOrder.push_back(id);
        return *this;
    }
    Farm& node(const std::string& id, const std::string& name, const std::string& kind = "task",
               std::optional<std::string> parent = std::nullopt)
    {
        s.nodes.set(id, Node{id, kind, parent, name, "open", false});
        s.nodeOrder.push_back(id);
        return *this;
    }
    Farm& alloc(const std::string& id, const std::string& date, const std::string& worker,
                const std::string& node, std::vector<int> thirds, std::optional<double> actual = std::nullopt,
                std::optional<std::string> disposition = std::nullopt)
    {
        s.allocations.set(id, Allocation{id, date, worker, node, std::move(thirds), actual, disposition});
        return *this;
    }
    Farm& mark(const std::string& date, const std::string& worker, const std::string& kind,
               std::optional<double> hours = std::nullopt, std::optional<std::string> note = std::nullopt)
    {
        s.attendance.set(rowKey(date, worker), AttendanceMark{kind, hours, note});
        return *this;
    }
    Farm& close(const std::string& date, const std::string& worker)
    {
        s.closedRows.set(rowKey(date, worker), true);
        return *this;
    }
};

// The close-out's farm on the default day: worker w1, area a1 (the default area when
// asked) with tasks t1 and t2, and a second area a2.
inline Farm farmOf(bool defaultArea = true)
{
    Farm farm;
    farm.worker("w1", "Ann Dube")
        .node("a1", "Yard", "area")
        .node("t1", "Pruning", "task", "a1")
        .node("t2", "Weeding", "task", "a1")
        .node("a2", "Orchard", "area");
    if (defaultArea)
        farm.s.defaultAreaId = "a1";
    return farm;
}

// A draft as one line: "a1 planned w1 T [0,1]" or "a1 removed". Ids the
// board made itself ("alc-…") read as new1, new2, … in order of appearance,
// so a test can tell a merge into an existing allocation from a new one.
inline std::vector<std::string> describe(const std::vector<EventDraft>& drafts, const std::string& date)
{
    std::map<std::string, std::string> fresh;
    std::vector<std::string> lines;
    for (const auto& d : drafts) {
        std::string id = d.entityId;
        if (id.rfind("alc-", 0) == 0) {
            auto [it, inserted] = fresh.try_emplace(id, "new" + std::to_string(fresh.size() + 1));
            id = it->second;
        }
        if (d.type == "alloc.removed") {
            lines.push_back(id + (d.payload.empty() ? " removed" : " removed+payload"));
            continue;
        }
        std::string line = id + " " + (d.type == "alloc.planned" ? "planned" : d.type);
        if (d.payload.value("date", "") != date)
            line += " WRONG-DATE";
        line += ' ';
        line += d.payload.value("workerId", "?");
        line += ' ';
        line += d.payload.value("nodeId", "?");
        line += " [";
        bool first = true;
        for (const auto& t : d.payload.value("thirds", Json::array())) {
            if (!first)
                line += ',';
            line += std::to_string(t.get<int>());
            first = false;
        }
        lines.push_back(line + "]");
    }
    return lines;
}

} // namespace ht::test
