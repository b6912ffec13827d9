#pragma once

#include "calendar/calendar.h"
#include "state/farm_state.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// What the crew's printed plan of one day says, as plain texts: the printer
// only lays these out. Built from the same row figures as the board, so the
// sheet and the screen never disagree.

struct DayPlanTask
{
    std::string nodeId;
    std::string name; // "—" for a missing node
    std::string path; // the areas above it, "Orchard – Block A"; empty at the top level
    bool operator==(const DayPlanTask&) const = default;
};

struct DayPlanThird
{
    double hours = 0;               // the worker's own hours of the third
    std::string note;               // "off" for 0 hours, "until 13:00" for one cut short, else empty
    std::vector<DayPlanTask> tasks; // in the board's lane order; empty for an absent worker
    bool operator==(const DayPlanThird&) const = default;
};

struct DayPlanLine
{
    std::string workerId;
    std::string name;
    // The attendance label ("Sick", "Partial day — 4 h on site"), or the
    // worker's day ("8 h day", "5 h day · short day") when unmarked.
    std::string attendance;
    bool absent = false;    // a full-day absence: no tasks, `absentText` across the thirds
    std::string absentText; // "Sick — Phoned in"
    std::array<DayPlanThird, 3> thirds{};
    double plannedHours = 0; // the board's planned total: covered thirds counted once
    std::string plannedText; // "{hours} h"
    bool operator==(const DayPlanLine&) const = default;
};

struct DayPlan
{
    DateKey date;
    std::string title;         // "Day plan · Mon 4 Aug 2025"
    std::string normalDayText; // "Normal day 07:00–16:00 · tea 09:30–09:45 · lunch 12:00–12:45 · 8 h"
    std::array<std::string, 3> thirdHeads{}; // "07:00–09:30 · Start → tea"
    std::vector<DayPlanLine> lines;          // one per active worker, in roster order
    std::string totalText;                   // "4 workers · 27.5 h planned"
    bool operator==(const DayPlan&) const = default;
};

DayPlan buildDayPlan(const FarmState& state, std::string_view date);

// The proposed name of the exported file: "harrowtally-plan-2025-08-04.pdf".
std::string dayPlanFileName(std::string_view date);

} // namespace ht
