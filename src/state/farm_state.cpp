#include "state/farm_state.h"

#include "log/event.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace ht {

namespace {

enum class Kind {
    Unknown,
    SettingsNormalDay,
    SettingsDefaultArea,
    WorkerAdded,
    WorkerRenamed,
    WorkerArchived,
    WorkerDayHours,
    WorkerMoved,
    AreaAdded,
    TaskAdded,
    NodeRenamed,
    NodeArchived,
    TaskState,
    AllocPlanned,
    AllocRemoved,
    AllocActual,
    AllocDisposition,
    AttendanceMarked,
    RowClosed,
    RowReopened,
};

struct KindName
{
    std::string_view name;
    Kind kind;
};

// The busiest types of a farm's log come first.
constexpr KindName kindNames[] = {
    {"alloc.planned", Kind::AllocPlanned},
    {"alloc.actual", Kind::AllocActual},
    {"alloc.disposition", Kind::AllocDisposition},
    {"day.row_closed", Kind::RowClosed},
    {"attendance.marked", Kind::AttendanceMarked},
    {"alloc.removed", Kind::AllocRemoved},
    {"day.row_reopened", Kind::RowReopened},
    {"task.state", Kind::TaskState},
    {"worker.moved", Kind::WorkerMoved},
    {"task.added", Kind::TaskAdded},
    {"area.added", Kind::AreaAdded},
    {"worker.added", Kind::WorkerAdded},
    {"worker.renamed", Kind::WorkerRenamed},
    {"worker.archived", Kind::WorkerArchived},
    {"worker.day_hours", Kind::WorkerDayHours},
    {"area.renamed", Kind::NodeRenamed},
    {"task.renamed", Kind::NodeRenamed},
    {"area.archived", Kind::NodeArchived},
    {"task.archived", Kind::NodeArchived},
    {"settings.normal_day", Kind::SettingsNormalDay},
    {"settings.default_area", Kind::SettingsDefaultArea},
};

Kind kindOf(std::string_view type)
{
    for (const auto& k : kindNames)
        if (k.name == type)
            return k.kind;
    return Kind::Unknown;
}

const Json emptyObject = Json::object();

// Payloads are tiny, so a walk over the keys beats any index.
const Json* field(const Json& payload, std::string_view key)
{
    for (const auto& entry : payload.get_ref<const Json::object_t&>())
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

const std::string* textField(const Json& payload, std::string_view key)
{
    const Json* v = field(payload, key);
    return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::string textOrEmpty(const Json& payload, std::string_view key)
{
    const std::string* t = textField(payload, key);
    return t ? *t : std::string();
}

std::optional<std::string> optionalText(const Json& payload, std::string_view key)
{
    const std::string* t = textField(payload, key);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

std::optional<double> optionalNumber(const Json& payload, std::string_view key)
{
    const Json* v = field(payload, key);
    return v && v->is_number() ? std::optional<double>(v->get<double>()) : std::nullopt;
}

bool truthyField(const Json& payload, std::string_view key)
{
    const Json* v = field(payload, key);
    return v && isTruthy(*v);
}

// Whole-number entries only; anything else in the list is dropped.
std::vector<int> thirdsFrom(const Json& list)
{
    std::vector<int> out;
    if (!list.is_array())
        return out;
    out.reserve(list.size());
    for (const Json& item : list) {
        if (item.is_number_integer()) {
            if (item.is_number_unsigned()) {
                const auto u = item.get<std::uint64_t>();
                if (u <= static_cast<std::uint64_t>(INT_MAX))
                    out.push_back(static_cast<int>(u));
            } else {
                const auto i = item.get<std::int64_t>();
                if (i >= INT_MIN && i <= INT_MAX)
                    out.push_back(static_cast<int>(i));
            }
        } else if (item.is_number_float()) {
            const double d = item.get<double>();
            if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX)
                out.push_back(static_cast<int>(d));
        }
    }
    return out;
}

void applyNormalDay(NormalDay& day, const Json& payload)
{
    struct Slot
    {
        std::string_view key;
        std::string NormalDay::*member;
    };
    static constexpr Slot slots[] = {
        {"start", &NormalDay::start},       {"teaStart", &NormalDay::teaStart},
        {"teaEnd", &NormalDay::teaEnd},     {"lunchStart", &NormalDay::lunchStart},
        {"lunchEnd", &NormalDay::lunchEnd}, {"end", &NormalDay::end},
    };
    for (const auto& entry : payload.get_ref<const Json::object_t&>()) {
        if (!entry.second.is_string())
            continue;
        for (const auto& slot : slots)
            if (slot.key == entry.first)
                day.*slot.member = entry.second.get_ref<const std::string&>();
    }
}

void addNode(FarmState& state, std::string_view id, const char* kind, const Json& payload)
{
    if (!state.nodes.contains(id))
        state.nodeOrder.emplace_back(id);
    Node& node = state.nodes.set(std::string(id), Node{});
    node.id = id;
    node.kind = kind;
    node.parentId = optionalText(payload, "parentId");
    node.name = textOrEmpty(payload, "name");
}

void planAllocation(FarmState& state, std::string_view id, const Json& payload)
{
    const std::string* date = nullptr;
    const std::string* workerId = nullptr;
    const std::string* nodeId = nullptr;
    const Json* thirds = nullptr;
    for (const auto& entry : payload.get_ref<const Json::object_t&>()) {
        const std::string& key = entry.first;
        const Json& value = entry.second;
        if (key == "thirds") {
            thirds = value.is_null() ? nullptr : &value;
        } else if (value.is_string()) {
            if (key == "date")
                date = &value.get_ref<const std::string&>();
            else if (key == "workerId")
                workerId = &value.get_ref<const std::string&>();
            else if (key == "nodeId")
                nodeId = &value.get_ref<const std::string&>();
        }
    }

    if (Allocation* existing = state.allocations.find(id)) {
        if (date)
            existing->date = *date;
        if (workerId)
            existing->workerId = *workerId;
        if (nodeId)
            existing->nodeId = *nodeId;
        if (thirds)
            existing->thirds = thirdsFrom(*thirds);
        return;
    }
    Allocation& fresh = state.allocations.set(std::string(id), Allocation{});
    fresh.id = id;
    if (date)
        fresh.date = *date;
    if (workerId)
        fresh.workerId = *workerId;
    if (nodeId)
        fresh.nodeId = *nodeId;
    if (thirds)
        fresh.thirds = thirdsFrom(*thirds);
}

void moveWorker(FarmState& state, std::string_view id, const Json& payload)
{
    auto& order = state.workerOrder;
    auto at = std::find(order.begin(), order.end(), id);
    if (at == order.end())
        return;
    std::string moved = std::move(*at);
    order.erase(at);
    auto before = order.end();
    if (const std::string* beforeId = textField(payload, "beforeId"); beforeId && !beforeId->empty())
        before = std::find(order.begin(), order.end(), *beforeId);
    order.insert(before, std::move(moved));
}

void markAttendance(FarmState& state, std::string_view rowKey, const Json& payload)
{
    const std::string* kind = textField(payload, "kind");
    if (!kind) {
        state.attendance.erase(rowKey);
        return;
    }
    AttendanceMark mark;
    mark.kind = *kind;
    mark.hours = optionalNumber(payload, "hours");
    mark.note = optionalText(payload, "note");
    if (AttendanceMark* existing = state.attendance.find(rowKey))
        *existing = std::move(mark);
    else
        state.attendance.set(std::string(rowKey), std::move(mark));
}

} // namespace

FarmState emptyFarmState()
{
    FarmState state;
    state.normalDay = defaultNormalDay;
    return state;
}

void applyEvent(FarmState& state, std::string_view type, std::string_view entityId, const Json& rawPayload)
{
    const Kind kind = kindOf(type);
    if (kind == Kind::Unknown)
        return;
    const Json& payload = rawPayload.is_object() ? rawPayload : emptyObject;

    switch (kind) {
    case Kind::Unknown:
        return;
    case Kind::SettingsNormalDay:
        applyNormalDay(state.normalDay, payload);
        return;
    case Kind::SettingsDefaultArea:
        state.defaultAreaId = optionalText(payload, "areaId");
        return;
    case Kind::WorkerAdded: {
        if (!state.workers.contains(entityId))
            state.workerOrder.emplace_back(entityId);
        Worker& worker = state.workers.set(std::string(entityId), Worker{});
        worker.id = entityId;
        worker.name = textOrEmpty(payload, "name");
        worker.dayHours = optionalNumber(payload, "dayHours");
        return;
    }
    case Kind::WorkerRenamed:
        if (Worker* w = state.workers.find(entityId))
            w->name = textOrEmpty(payload, "name");
        return;
    case Kind::WorkerArchived:
        if (Worker* w = state.workers.find(entityId))
            w->archived = truthyField(payload, "archived");
        return;
    case Kind::WorkerDayHours:
        if (Worker* w = state.workers.find(entityId))
            w->dayHours = optionalNumber(payload, "hours");
        return;
    case Kind::WorkerMoved:
        moveWorker(state, entityId, payload);
        return;
    case Kind::AreaAdded:
        addNode(state, entityId, "area", payload);
        return;
    case Kind::TaskAdded:
        addNode(state, entityId, "task", payload);
        return;
    case Kind::NodeRenamed:
        if (Node* n = state.nodes.find(entityId))
            n->name = textOrEmpty(payload, "name");
        return;
    case Kind::NodeArchived:
        if (Node* n = state.nodes.find(entityId))
            n->archived = truthyField(payload, "archived");
        return;
    case Kind::TaskState:
        // A node always has a state, so a missing or non-text one leaves it.
        if (Node* n = state.nodes.find(entityId))
            if (const std::string* s = textField(payload, "state"))
                n->state = *s;
        return;
    case Kind::AllocPlanned:
        planAllocation(state, entityId, payload);
        return;
    case Kind::AllocRemoved:
        state.allocations.erase(entityId);
        return;
    case Kind::AllocActual:
        if (Allocation* a = state.allocations.find(entityId))
            a->actual = optionalNumber(payload, "hours");
        return;
    case Kind::AllocDisposition:
        if (Allocation* a = state.allocations.find(entityId))
            a->disposition = optionalText(payload, "disposition");
        return;
    case Kind::AttendanceMarked:
        markAttendance(state, entityId, payload);
        return;
    case Kind::RowClosed:
        if (!state.closedRows.contains(entityId))
            state.closedRows.set(std::string(entityId), true);
        return;
    case Kind::RowReopened:
        state.closedRows.erase(entityId);
        return;
    }
}

FarmState foldEvents(const std::vector<Event>& events)
{
    FarmState state = emptyFarmState();
    // Allocations are most of the state. Reserving for every plan (an upper
    // bound) spares the big map its regrowth; pages never used are never
    // touched.
    std::size_t planned = 0;
    for (const Event& e : events)
        planned += e.type == "alloc.planned";
    state.allocations.reserve(planned);
    for (const Event& e : events)
        applyEvent(state, e.type, e.entityId, e.payload);
    return state;
}

} // namespace ht
