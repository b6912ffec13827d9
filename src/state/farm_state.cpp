/*
 * Turns the farm's log into its present state: an event's type name becomes a Kind, its payload is
 * read as a list of members, and one switch changes the FarmState it is handed. The public
 * overloads differ only in how the payload arrives, and they meet in applyKind. State is built by
 * replaying events from an empty start, so their order matters: a rename or an actual for an id
 * not yet added does nothing. Payloads read from text keep their member list in per-thread
 * storage, so two of them must not be in use on one thread at once. What the state keeps is copied
 * out as strings and numbers, so the event's text may go once the call returns.
 */
#include "state/farm_state.h"

#include "log/event.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace ht {

namespace {

// The effects an event can have. Several type names may share one: areas and tasks live in the
// same node map, so renaming either is NodeRenamed, and archiving either is NodeArchived.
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

// One row of the table that pairs a type name as the log writes it with its effect.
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

// A change kept in a history of values, unless it repeats the last one (the
// same value from the same moment): an event applied twice in a row, as an
// event re-issued under another identity next to its original is, leaves
// the same state as applied once.
template <class Change> void keepChange(std::vector<Change>& changes, Change change)
{
    // Only the last entry is compared, so a value that comes back later is kept: 8, 9 and 8 hours
    // give three entries. The moment takes part too, so the same 8 hours set again at another time
    // is a second entry.
    if (changes.empty() || !(changes.back() == change))
        changes.push_back(std::move(change));
}

// Walks the table from the top and needs an exact match. A type the table lacks gives Unknown,
// which the callers skip, so such an event leaves the state as it was.
Kind kindOf(std::string_view type)
{
    for (const auto& k : kindNames)
        if (k.name == type)
            return k.kind;
    return Kind::Unknown;
}

// A payload object's members, read from the event's text. The fold reads
// every event of a long log, so the members are views into the text (names
// too, unless they hold escapes) and the lists are kept between events.
class Payload final
{
public:
    // The members view both the given text and the list that read keeps for this thread. The text
    // must outlive the payload, and a second payload made from text on the same thread overwrites
    // the members of the first.
    explicit Payload(std::string_view objectText) : m_members(read(objectText)) {}
    // Members the log's reader found already, in a text without a
    // backslash: a text value is then the bytes between its quotes.
    explicit Payload(std::span<const JsonMemberView> members) : m_members(members), m_unescaped(true) {}
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;

    std::span<const JsonMemberView> members() const { return m_members; }

    // Payloads are tiny, so a walk over the keys beats any index.
    std::optional<std::string_view> field(std::string_view key) const
    {
        // Should the list hold a name twice, the first one wins here, while the loops that walk
        // members() themselves end with the last one.
        for (const JsonMemberView& member : m_members)
            if (member.name == key)
                return member.value;
        return std::nullopt;
    }

    // Gives none both for a missing member and for one that is not a text, so a null or a number
    // under the key reads as absent. The result is a copy and may outlive the payload.
    std::optional<std::string> text(std::string_view key) const
    {
        const auto raw = field(key);
        return raw && jsonKind(*raw) == JsonKind::Text ? std::optional<std::string>(textOf(*raw))
                                                       : std::nullopt;
    }

    // A member's value that is a JSON text, as the text it stands for.
    std::string textOf(std::string_view raw) const
    {
        // Without escapes the value is the raw bytes less the two quotes: the five bytes of "abc"
        // with its quotes give three bytes from position 1. The size test keeps size() - 2 from
        // wrapping round to a huge length.
        if (!m_unescaped || raw.size() < 2)
            return jsonText(raw);
        return std::string(raw.data() + 1, raw.size() - 2);
    }

    std::string textOrEmpty(std::string_view key) const { return text(key).value_or(std::string()); }

    std::optional<double> number(std::string_view key) const
    {
        const auto raw = field(key);
        return raw && jsonKind(*raw) == JsonKind::Number ? std::optional<double>(jsonNumber(*raw))
                                                         : std::nullopt;
    }

    bool truthy(std::string_view key) const
    {
        // A missing member counts as false, so an archive event that carries no "archived" member
        // takes the worker or node out of the archive.
        const auto raw = field(key);
        return raw && jsonTruthy(*raw);
    }

private:
    // Tries the cheap way first, where names and values are views into the text, and decodes the
    // members only when plainMembers refuses it. Either way the result is a view of the per-thread
    // list, valid until the next call on this thread.
    static std::span<const JsonMemberView> read(std::string_view objectText)
    {
        thread_local std::vector<JsonMemberView> views;
        if (plainMembers(objectText, views))
            return views;
        // Kept beyond the call because the views pushed below point into these decoded members; a
        // plain local would leave them dangling on return.
        thread_local std::vector<JsonMember> decoded;
        jsonMembers(objectText, decoded);
        views.clear();
        for (const JsonMember& member : decoded)
            views.push_back({member.name, member.value});
        return views;
    }

    std::span<const JsonMemberView> m_members;
    bool m_unescaped = false;
};

// Whole-number entries only; anything else in the list is dropped.
std::vector<int> thirdsFrom(std::string_view list)
{
    std::vector<int> out;
    // As this system writes them: one digit each, "[0,2]".
    if (list.size() >= 2 && list.size() <= 16 && list.front() == '[' && list.back() == ']') {
        out.reserve(list.size() / 2);
        bool digits = true;
        // Steps over digit and separator together. For "[0,2]", position 1 is '0' followed by ',',
        // then position 3 is '2' followed by the closing ']', since 3 + 2 is the length 5. For
        // "[]" the loop does not run and the empty list is returned.
        for (std::size_t at = 1; digits && at + 1 < list.size(); at += 2) {
            const char digit = list[at];
            const char after = list[at + 1];
            digits = digit >= '0' && digit <= '9' && after == (at + 2 == list.size() ? ']' : ',');
            out.push_back(digit - '0');
        }
        if (digits)
            return out;
        // A text such as "[12]" fails at its first pair, after a digit was already pushed, so the
        // list is emptied before the general reading starts over.
        out.clear();
    }
    if (jsonKind(list) != JsonKind::Array)
        return out;
    thread_local std::vector<std::string_view> elements;
    jsonElements(list, elements);
    out.reserve(elements.size());
    for (const std::string_view item : elements) {
        if (jsonKind(item) != JsonKind::Number)
            continue;
        const double d = jsonNumber(item);
        // The range is tested before the cast, because converting a double outside the range of
        // int is undefined. 2 and 2.0 are kept as 2, while 1.5 is dropped.
        if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX)
            out.push_back(static_cast<int>(d));
    }
    return out;
}

// Changes only the times the payload names as texts and leaves the others: a payload with just
// "start" as "06:30" keeps the present end. The texts are stored as they come, with no check that
// they are clock times.
void applyNormalDay(NormalDay& day, const Payload& payload)
{
    struct Slot
    {
        std::string_view key;
        // A pointer to member, so that one loop can write whichever of the six fields the key
        // selects.
        std::string NormalDay::*member;
    };
    static constexpr Slot slots[] = {
        {"start", &NormalDay::start},       {"teaStart", &NormalDay::teaStart},
        {"teaEnd", &NormalDay::teaEnd},     {"lunchStart", &NormalDay::lunchStart},
        {"lunchEnd", &NormalDay::lunchEnd}, {"end", &NormalDay::end},
    };
    for (const JsonMemberView& entry : payload.members()) {
        if (jsonKind(entry.value) != JsonKind::Text)
            continue;
        for (const auto& slot : slots)
            if (slot.key == entry.name)
                day.*slot.member = payload.textOf(entry.value);
    }
}

void addNode(FarmState& state, std::string_view id, const char* kind, const Payload& payload)
{
    // Asked before the set below, which would make the id present. A node added again thus keeps
    // its one place in nodeOrder, though its fields start over: state is "open" again and archived
    // is false.
    if (!state.nodes.contains(id))
        state.nodeOrder.emplace_back(id);
    Node& node = state.nodes.set(std::string(id), Node{});
    node.id = id;
    node.kind = kind;
    node.parentId = payload.text("parentId");
    node.name = payload.textOrEmpty("name");
}

// Gathers the fields first and then changes the allocation in one update. Fields the payload lacks
// keep their values, and so do actual and disposition, so planning an existing id again can move
// it to another day without losing its hours.
void planAllocation(FarmState& state, std::string_view id, const Payload& payload)
{
    std::optional<std::string> date;
    std::optional<std::string> workerId;
    std::optional<std::string> nodeId;
    std::optional<std::string_view> thirds;
    for (const JsonMemberView& entry : payload.members()) {
        const std::string_view key = entry.name;
        const JsonKind kind = jsonKind(entry.value);
        if (key == "thirds") {
            // Null counts as absent and leaves the thirds alone. Another value that is not a list
            // still counts as given, and thirdsFrom turns it into an empty list.
            thirds = kind == JsonKind::Null ? std::nullopt : std::optional<std::string_view>(entry.value);
        } else if (kind == JsonKind::Text) {
            if (key == "date")
                date = payload.textOf(entry.value);
            else if (key == "workerId")
                workerId = payload.textOf(entry.value);
            else if (key == "nodeId")
                nodeId = payload.textOf(entry.value);
        }
    }

    // The date must change inside this callback: update compares the date before and after it and
    // moves the id between the day lists. Moving out of the captured strings is fine because
    // update calls the callback once.
    state.allocations.update(id, [&](Allocation& next) {
        if (date)
            next.date = std::move(*date);
        if (workerId)
            next.workerId = std::move(*workerId);
        if (nodeId)
            next.nodeId = std::move(*nodeId);
        if (thirds)
            next.thirds = thirdsFrom(*thirds);
    });
}

// Takes the worker out of the order and puts them back before "beforeId". With A, B, C, moving C
// before A gives C, A, B. An id that is not in the order changes nothing.
void moveWorker(FarmState& state, std::string_view id, const Payload& payload)
{
    auto& order = state.workerOrder;
    auto at = std::find(order.begin(), order.end(), id);
    if (at == order.end())
        return;
    std::string moved = std::move(*at);
    order.erase(at);
    auto before = order.end();
    // Searched after the erase, which invalidates iterators from that place on. With no
    // "beforeId", or one that is not found, the worker goes last; naming the moved worker itself
    // does the same, as they are out of the list by now.
    if (const std::optional<std::string> beforeId = payload.text("beforeId"); beforeId && !beforeId->empty())
        before = std::find(order.begin(), order.end(), *beforeId);
    order.insert(before, std::move(moved));
}

// Replaces the row's mark as a whole, so hours or a note the new event lacks are gone. An event
// without a text "kind" takes the mark away.
void markAttendance(FarmState& state, std::string_view rowKey, const Payload& payload)
{
    std::optional<std::string> kind = payload.text("kind");
    if (!kind) {
        state.attendance.erase(rowKey);
        return;
    }
    AttendanceMark mark;
    mark.kind = std::move(*kind);
    mark.hours = payload.number("hours");
    mark.note = payload.text("note");
    if (AttendanceMark* existing = state.attendance.find(rowKey))
        *existing = std::move(mark);
    else
        state.attendance.set(std::string(rowKey), std::move(mark));
}

// A stamp whose time cannot be read counts as moment 0, the epoch, so the change is still
// recorded.
std::int64_t madeAt(std::string_view stamp)
{
    return stampMillis(stamp).value_or(0);
}

// "HH:MM" as minutes after midnight, or none for any other value.
std::optional<std::int16_t> clockMinutes(std::string_view text)
{
    // Gives -1 for a character that is not a digit. It indexes without a bounds check, so it may
    // be called only after the length test below has passed.
    const auto digit = [&](std::size_t at) {
        return text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1;
    };
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    const int h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4);
    // Hours end at 23 and the tens of minutes at 5, so "24:00" and "12:60" are refused and the
    // largest result is 23 * 60 + 59 = 1439, well within int16_t.
    if (h1 < 0 || h2 < 0 || m1 < 0 || m2 < 0 || h1 * 10 + h2 > 23 || m1 > 5)
        return std::nullopt;
    // "09:45" gives (0 * 10 + 9) * 60 + 4 * 10 + 5 = 585.
    return static_cast<std::int16_t>((h1 * 10 + h2) * 60 + m1 * 10 + m2);
}

std::optional<std::int16_t> clockMinutesOf(std::string_view raw)
{
    if (jsonKind(raw) != JsonKind::Text)
        return std::nullopt;
    // A clock text needs no escape: read between the quotes unless it has one.
    if (raw.find('\\') == std::string_view::npos)
        return clockMinutes(raw.substr(1, raw.size() - 2));
    return clockMinutes(jsonText(raw));
}

// The recorded normal day, taken whole or not at all: six clock texts.
std::optional<std::array<std::int16_t, 6>> recordedNormalDay(std::string_view raw)
{
    // A null or other value that is not an object reads as not recorded, which leaves the row's
    // earlier budget in place.
    if (jsonKind(raw) != JsonKind::Object)
        return std::nullopt;
    static constexpr std::string_view keys[] = {"start",      "teaStart", "teaEnd",
                                                "lunchStart", "lunchEnd", "end"};
    // Lists of their own: the payload's members are views into another one.
    thread_local std::vector<JsonMemberView> views;
    thread_local std::vector<JsonMember> decoded;
    if (!plainMembers(raw, views)) {
        jsonMembers(raw, decoded);
        views.clear();
        for (const JsonMember& member : decoded)
            views.push_back({member.name, member.value});
    }
    std::array<std::int16_t, 6> minutes{};
    // Kept apart from the minutes because 0 is a real time, "00:00", and cannot stand for a
    // missing one.
    std::array<bool, 6> found{};
    for (const JsonMemberView& member : views)
        for (std::size_t i = 0; i < 6; ++i)
            if (member.name == keys[i]) {
                const std::optional<std::int16_t> read = clockMinutesOf(member.value);
                // One unreadable time gives up the whole day, so a budget never mixes recorded
                // times with zeros left from the start.
                if (!read)
                    return std::nullopt;
                minutes[i] = *read;
                found[i] = true;
            }
    for (const bool each : found)
        if (!each)
            return std::nullopt;
    return minutes;
}

// What a close-out stood on, where its event says; an event without it
// (older ones, an undo's redo) leaves what the row holds.
void recordRowBudget(FarmState& state, std::string_view rowKey, const Payload& payload)
{
    std::optional<std::array<std::int16_t, 6>> normalDay;
    // Tells a recorded null, which means the worker followed the normal day, from no record at
    // all; dayHours is empty in both cases.
    bool hasDayHours = false;
    std::optional<double> dayHours;
    for (const JsonMemberView& entry : payload.members()) {
        if (entry.name == "normalDay") {
            normalDay = recordedNormalDay(entry.value);
        } else if (entry.name == "dayHours") {
            const JsonKind kind = jsonKind(entry.value);
            // A value of another kind, such as a text, counts as not recorded.
            hasDayHours = kind == JsonKind::Null || kind == JsonKind::Number;
            dayHours =
                kind == JsonKind::Number ? std::optional<double>(jsonNumber(entry.value)) : std::nullopt;
        }
    }
    // Leaves before findOrAdd, which would otherwise make an empty budget for a row whose event
    // recorded nothing.
    if (!normalDay && !hasDayHours)
        return;
    bool added = false;
    RowBudget& budget = state.rowBudgets.findOrAdd(rowKey, added);
    // Each part is written only when it was recorded, so an event with just "dayHours" keeps the
    // normal day that an earlier close-out stored.
    if (normalDay)
        budget.normalDay = normalDay;
    if (hasDayHours) {
        budget.hasDayHours = true;
        budget.dayHours = dayHours;
    }
}

} // namespace

FarmState emptyFarmState()
{
    FarmState state;
    state.normalDay = defaultNormalDay;
    return state;
}

namespace {

// Changes the state by one event. Renames, archiving, day hours, actuals and the like look their
// id up and do nothing when it is missing; the added and planned kinds create it. The stamp is
// used only to date workers and changes of the day's budget. The switch has no default, so a
// compiler that checks enum switches can point out a Kind without a case.
void applyKind(FarmState& state, Kind kind, std::string_view entityId, const Payload& payload,
               std::string_view stamp)
{
    switch (kind) {
    case Kind::Unknown:
        return;
    case Kind::SettingsNormalDay:
        applyNormalDay(state.normalDay, payload);
        // Recorded after the change is applied, so the history holds the full day in force from
        // then on, even when the payload named a single time.
        keepChange(state.normalDayChanges, NormalDayChange{madeAt(stamp), state.normalDay});
        return;
    case Kind::SettingsDefaultArea:
        // A payload without a text "areaId" clears the default area.
        state.defaultAreaId = payload.text("areaId");
        return;
    case Kind::WorkerAdded: {
        // A worker added again keeps the budgets of their past days and the
        // day their rows begin.
        std::vector<DayHoursChange> changes;
        std::int64_t addedAt = madeAt(stamp);
        if (Worker* existing = state.workers.find(entityId)) {
            // Must be taken out before the set below, which overwrites this worker with a fresh
            // one. The earlier moment wins: added at 1000 and again at 5000, addedAt stays 1000
            // and the history gains an entry for 5000. The archived flag is not carried over, so
            // adding a worker again brings them back from the archive.
            changes = std::move(existing->dayHoursChanges);
            addedAt = std::min(addedAt, existing->addedAt);
        } else {
            state.workerOrder.emplace_back(entityId);
        }
        Worker& worker = state.workers.set(std::string(entityId), Worker{});
        worker.id = entityId;
        worker.name = payload.textOrEmpty("name");
        worker.dayHours = payload.number("dayHours");
        worker.dayHoursChanges = std::move(changes);
        worker.addedAt = addedAt;
        keepChange(worker.dayHoursChanges, DayHoursChange{madeAt(stamp), worker.dayHours});
        return;
    }
    case Kind::WorkerRenamed:
        if (Worker* w = state.workers.find(entityId))
            w->name = payload.textOrEmpty("name");
        return;
    case Kind::WorkerArchived:
        if (Worker* w = state.workers.find(entityId))
            w->archived = payload.truthy("archived");
        return;
    case Kind::WorkerDayHours:
        if (Worker* w = state.workers.find(entityId)) {
            // Without a number under "hours" the worker goes back to the normal day, and that is
            // recorded in the history like another value.
            w->dayHours = payload.number("hours");
            keepChange(w->dayHoursChanges, DayHoursChange{madeAt(stamp), w->dayHours});
        }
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
            n->name = payload.textOrEmpty("name");
        return;
    case Kind::NodeArchived:
        if (Node* n = state.nodes.find(entityId))
            n->archived = payload.truthy("archived");
        return;
    case Kind::TaskState:
        // A node always has a state, so a missing or non-text one leaves it.
        if (Node* n = state.nodes.find(entityId))
            if (std::optional<std::string> s = payload.text("state"))
                n->state = std::move(*s);
        return;
    case Kind::AllocPlanned:
        planAllocation(state, entityId, payload);
        return;
    case Kind::AllocRemoved:
        state.allocations.erase(entityId);
        return;
    case Kind::AllocActual:
        // The date is not touched here, so the day lists stay right without going through update.
        // A payload without a number clears the actual.
        if (Allocation* a = state.allocations.findToChange(entityId))
            a->actual = payload.number("hours");
        return;
    case Kind::AllocDisposition:
        if (Allocation* a = state.allocations.findToChange(entityId))
            a->disposition = payload.text("disposition");
        return;
    case Kind::AttendanceMarked:
        markAttendance(state, entityId, payload);
        return;
    case Kind::RowClosed:
        // Closing a row that is closed already keeps its place in closedRows, but the budget is
        // still read, as the later event may record parts the first one lacked.
        state.closedRows.add(entityId, true);
        recordRowBudget(state, entityId, payload);
        return;
    case Kind::RowReopened:
        // Only the closed mark goes; the row's entry in rowBudgets is left for the next closing.
        state.closedRows.erase(entityId);
        return;
    }
}

} // namespace

void applyEventText(FarmState& state, std::string_view type, std::string_view entityId,
                    std::string_view payloadText, std::string_view stamp)
{
    // Settled before the payload is read, so an event of an unknown type costs no reading of
    // members. The payload built below is a temporary that lives until applyKind returns.
    const Kind kind = kindOf(type);
    if (kind == Kind::Unknown)
        return;
    // Anything but an object reads as an empty one.
    applyKind(state, kind, entityId,
              Payload(jsonKind(payloadText) == JsonKind::Object ? payloadText : std::string_view("{}")),
              stamp);
}

void applyEvent(FarmState& state, const Event& event, std::span<const JsonMemberView> payloadMembers)
{
    // None found in an empty payload is no payload to read.
    if (payloadMembers.empty() && event.payloadText() != "{}") {
        // Falls back to reading the payload's own text, so a caller that located no members still
        // gets the full effect.
        applyEvent(state, event);
        return;
    }
    // The members must come from a text without a backslash: this Payload cuts values out between
    // their quotes and would store an escape undecoded.
    if (const Kind kind = kindOf(event.type()); kind != Kind::Unknown)
        applyKind(state, kind, event.entityId(), Payload(payloadMembers), event.hlc());
}

void applyEvent(FarmState& state, std::string_view type, std::string_view entityId, const Json& payload)
{
    // The written text is a temporary that lives until the call returns, which is long enough
    // because the state keeps copies. No stamp is passed on.
    applyEventText(state, type, entityId, payload.is_object() ? writeJson(payload) : std::string("{}"));
}

void applyEvent(FarmState& state, const Event& event)
{
    applyEventText(state, event.type(), event.entityId(), event.payloadText(), event.hlc());
}

// Replays the events from first to last over the empty state. The list is walked twice, once to
// count the plans and once to apply them.
FarmState foldEvents(const std::vector<Event>& events)
{
    FarmState state = emptyFarmState();
    // Allocations are most of the state. Reserving for every plan (an upper
    // bound) spares the big map its regrowth; pages never used are never
    // touched.
    std::size_t planned = 0;
    // The comparison adds 1 or 0. Only a plan creates an allocation, so the count cannot fall
    // short; three plans for two ids give 3.
    for (const Event& e : events)
        planned += e.type() == "alloc.planned";
    // Sets aside room for the chunk pointers: 1000 plans ask for (1000 + 127) / 128 = 8 of them.
    // The chunks themselves are made as entries arrive.
    state.allocations.reserve(planned);
    for (const Event& e : events)
        applyEvent(state, e);
    return state;
}

} // namespace ht
