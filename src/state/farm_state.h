#pragma once

#include "log/json.h"
#include "state/allocation_map.h"
#include "state/ordered_map.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Event;
struct EventDraft;

struct NormalDay
{
    std::string start = "07:00";
    std::string teaStart = "09:30";
    std::string teaEnd = "09:45";
    std::string lunchStart = "12:00";
    std::string lunchEnd = "12:45";
    std::string end = "16:00";
    bool operator==(const NormalDay&) const = default;
};

inline const NormalDay defaultNormalDay{};

// A value of the day's budget and when the change that set it was made:
// the wall-clock part of its stamp, in milliseconds since the epoch (UTC).
// Past days keep the budget in force on them, so the fold keeps every value.
struct DayHoursChange
{
    std::int64_t madeAt = 0;
    std::optional<double> hours;
    bool operator==(const DayHoursChange&) const = default;
};

struct NormalDayChange
{
    std::int64_t madeAt = 0;
    NormalDay day;
    bool operator==(const NormalDayChange&) const = default;
};

struct Worker
{
    std::string id;
    std::string name;
    bool archived = false;
    std::optional<double> dayHours;                // none: the normal day; the latest value
    std::vector<DayHoursChange> dayHoursChanges{}; // every value of dayHours, in log order
    // When the worker was first added: the wall-clock part of the earliest
    // "worker.added" stamp, in milliseconds since the epoch (UTC). The worker
    // has rows from its local date on.
    std::int64_t addedAt = 0;
    bool operator==(const Worker&) const = default;
};

struct Node
{
    std::string id;
    std::string kind; // "area" or "task"
    std::optional<std::string> parentId;
    std::string name;
    std::string state = "open"; // "open" or "done"
    bool archived = false;
    bool operator==(const Node&) const = default;
};

struct AttendanceMark
{
    std::string kind; // "partial", "vacation", "sick" or "no_show"
    std::optional<double> hours;
    std::optional<std::string> note;
    bool operator==(const AttendanceMark&) const = default;
};

// What a row's close-out was counted against, as its "day.row_closed"
// recorded it, so that a closed day keeps its figures whatever changes after.
// A part the event did not record (older events) or recorded malformed is
// absent, and follows the rule of the date.
struct RowBudget
{
    // The normal day's six times (start, tea start, tea end, lunch start,
    // lunch end, end) in minutes after midnight: clock texts only, so they
    // come back as the same texts.
    std::optional<std::array<std::int16_t, 6>> normalDay;
    bool hasDayHours = false;       // the worker's day length was recorded …
    std::optional<double> dayHours; // … as this; none: the normal day
    bool operator==(const RowBudget&) const = default;
};

// The fold of the whole log. Made by one fold and never changed afterwards.
struct FarmState
{
    NormalDay normalDay;                             // the latest value
    std::vector<NormalDayChange> normalDayChanges{}; // in log order; before the first, the default
    std::optional<std::string> defaultAreaId;
    OrderedMap<Worker> workers;
    std::vector<std::string> workerOrder;
    OrderedMap<Node> nodes;
    std::vector<std::string> nodeOrder;
    AllocationMap allocations;
    OrderedMap<AttendanceMark> attendance; // by RowKey
    OrderedMap<bool> closedRows;           // RowKeys; the value is always true
    // By RowKey: the budget each row's close-out recorded, a part recorded
    // later replacing the earlier. A reopened row keeps it, so closing it
    // again (a correction, a redo) counts against the same budget.
    OrderedMap<RowBudget> rowBudgets;
    // Equal when every field holds the same entries in the same order.
    bool operator==(const FarmState&) const = default;
};

FarmState emptyFarmState();

// Folds events, in the order given, into a fresh state. Pure: reads only
// type, entity id and payload, and never throws on a malformed payload
// (missing fields read as absent).
FarmState foldEvents(const std::vector<Event>& events);

// Applies one event's effect; foldEvents is this over every event.
void applyEvent(FarmState& state, const Event& event);
// The same with its payload's members located already, as the log's reader
// hands them over: in a text without a backslash, so that a text value is
// the bytes between its quotes (none: read from the payload's text).
void applyEvent(FarmState& state, const Event& event, std::span<const JsonMemberView> payloadMembers);
// The same for an effect given by its parts; the payload is an object's JSON
// text. The stamp dates changes of the day's budget (none: made at time 0).
void applyEventText(FarmState& state, std::string_view type, std::string_view entityId,
                    std::string_view payloadText, std::string_view stamp = {});
void applyEvent(FarmState& state, std::string_view type, std::string_view entityId, const Json& payload);

} // namespace ht
