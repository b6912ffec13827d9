#pragma once

#include "log/event.h"
#include "state/farm_state.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace ht::test {

// The whole state as ordered JSON, so a test can state the facts it expects
// as JSON text and a failure prints both sides readably.
inline Json dumpState(const FarmState& s)
{
    const auto opt = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
    Json out = Json::object();
    const NormalDay& d = s.normalDay;
    out["normalDay"] = {d.start, d.teaStart, d.teaEnd, d.lunchStart, d.lunchEnd, d.end};
    out["defaultAreaId"] = opt(s.defaultAreaId);
    out["workers"] = Json::array();
    for (const auto& [id, w] : s.workers)
        out["workers"].push_back(
            {{"id", w.id}, {"name", w.name}, {"archived", w.archived}, {"dayHours", opt(w.dayHours)}});
    out["workerOrder"] = s.workerOrder;
    out["nodes"] = Json::array();
    for (const auto& [id, n] : s.nodes)
        out["nodes"].push_back({{"id", n.id},
                                {"kind", n.kind},
                                {"parentId", opt(n.parentId)},
                                {"name", n.name},
                                {"state", n.state},
                                {"archived", n.archived}});
    out["nodeOrder"] = s.nodeOrder;
    out["allocations"] = Json::array();
    for (const auto& [id, a] : s.allocations)
        out["allocations"].push_back({{"id", a.id},
                                      {"date", a.date},
                                      {"workerId", a.workerId},
                                      {"nodeId", a.nodeId},
                                      {"thirds", a.thirds},
                                      {"actual", opt(a.actual)},
                                      {"disposition", opt(a.disposition)}});
    out["attendance"] = Json::object();
    for (const auto& [key, m] : s.attendance) {
        Json mark = {{"kind", m.kind}};
        if (m.hours)
            mark["hours"] = *m.hours;
        if (m.note)
            mark["note"] = *m.note;
        out["attendance"][key] = mark;
    }
    out["closedRows"] = s.closedRows.keys();
    out["rowBudgets"] = Json::object();
    for (const auto& [key, b] : s.rowBudgets) {
        Json budget = Json::object();
        budget["normalDay"] = b.normalDay ? Json(*b.normalDay) : Json(nullptr);
        if (b.hasDayHours)
            budget["dayHours"] = opt(b.dayHours);
        out["rowBudgets"][key] = budget;
    }
    out["addedAt"] = Json::object();
    for (const auto& [id, w] : s.workers)
        out["addedAt"][id] = w.addedAt;
    return out;
}

// An event with only the fields the fold reads.
inline Event makeEvent(std::string type, std::string entityId, Json payload = Json::object())
{
    Json object = Json::object();
    object["device_id"] = "dev-test00";
    object["seq"] = 1;
    object["hlc"] = "";
    // A log never holds an event without a type (it is refused on reading);
    // a case that folds one stands for a type the fold does not know.
    object["type"] = type.empty() ? std::string("no.type") : std::move(type);
    object["entity_id"] = std::move(entityId);
    object["payload"] = std::move(payload);
    std::optional<Event> event = eventFromJson(object);
    if (!event)
        throw std::invalid_argument("not an event: " + writeJson(object));
    return std::move(*event);
}

} // namespace ht::test
