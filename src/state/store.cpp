/*
 * Turns event drafts into log entries, keeps the farm state folded from that log, and keeps the
 * steps that undo and redo them. emit settles the fold, has the history work out inverses against
 * the state before the change, then appends; the log's subscription brings the store back through
 * refold, which replaces the state and tells listeners. Undo and redo append further events
 * instead of taking any out of the log. A store built from a saved state shows it until settle
 * swaps in the awaited fold. The count of folded events and the log's order epoch, kept side by
 * side, decide whether new events can go onto the present state or the whole log is folded again.
 */
#include "state/store.h"

#include <stdexcept>

#include "log/event_log.h"
#include "log/log_store.h"
#include "state/state_snapshot.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace ht {

namespace {

// Only the placement goes in here; the allocation's id travels as the draft's entityId.
Json placementPayload(const Allocation& a)
{
    Json payload = Json::object();
    payload["date"] = a.date;
    payload["workerId"] = a.workerId;
    payload["nodeId"] = a.nodeId;
    payload["thirds"] = a.thirds;
    return payload;
}

// An id that is already gone matches nothing, so unsubscribing twice does no harm.
template <class List> void removeListener(List& listeners, std::uint64_t id)
{
    std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
}

// Over a copy, so a listener may subscribe or unsubscribe while being told;
// one removed meanwhile is not called any more, as its owner may be gone.
template <class List> void callListeners(const List& listeners)
{
    const List snapshot = listeners;
    // A listener added during this round is not in the copy and is first told in the next one.
    for (const auto& [id, listener] : snapshot) {
        const bool subscribed = std::any_of(listeners.begin(), listeners.end(),
                                            [id = id](const auto& l) { return l.first == id; });
        if (subscribed)
            listener();
    }
}

} // namespace

// Gives the draft that puts back what the state holds for the entity, so the state must be the one
// from before the draft is applied. Nothing comes back for a type not handled here, or where there
// is nothing to put back.
std::optional<EventDraft> inverseOf(const FarmState& state, const EventDraft& draft)
{
    const std::string& type = draft.type;
    const std::string& id = draft.entityId;

    if (type == "alloc.planned") {
        // Planning over an existing allocation is undone by planning its old placement again;
        // planning a new id is undone by removing it.
        if (const Allocation* a = state.allocations.find(id))
            return EventDraft("alloc.planned", id, placementPayload(*a));
        return EventDraft("alloc.removed", id);
    }
    if (type == "alloc.removed") {
        if (const Allocation* a = state.allocations.find(id))
            return EventDraft("alloc.planned", id, placementPayload(*a));
        return std::nullopt;
    }
    if (type == "alloc.actual") {
        const Allocation* a = state.allocations.find(id);
        if (!a)
            return std::nullopt;
        // Null stands for no recorded hours: if 6 hours are entered where none were, the inverse
        // carries null; if they replace 4, it carries 4.
        return EventDraft("alloc.actual", id, Json{{"hours", a->actual ? Json(*a->actual) : Json(nullptr)}});
    }
    if (type == "alloc.disposition") {
        const Allocation* a = state.allocations.find(id);
        if (!a)
            return std::nullopt;
        return EventDraft("alloc.disposition", id,
                          Json{{"disposition", a->disposition ? Json(*a->disposition) : Json(nullptr)}});
    }
    if (type == "attendance.marked") {
        Json payload = Json::object();
        // The whole earlier mark is rebuilt, with hours and note left out when unset; a null kind
        // says there was no mark.
        if (const AttendanceMark* m = state.attendance.find(id)) {
            payload["kind"] = m->kind;
            if (m->hours)
                payload["hours"] = *m->hours;
            if (m->note)
                payload["note"] = *m->note;
        } else {
            payload["kind"] = nullptr;
        }
        return EventDraft("attendance.marked", id, std::move(payload));
    }
    if (type == "day.row_closed") {
        // Closing a row that is already closed changes nothing, and an inverse would reopen a row
        // this draft did not close. Reopening below follows the same rule.
        if (state.closedRows.contains(id))
            return std::nullopt;
        return EventDraft("day.row_reopened", id);
    }
    if (type == "day.row_reopened") {
        if (!state.closedRows.contains(id))
            return std::nullopt;
        return EventDraft("day.row_closed", id);
    }
    if (type == "task.state") {
        if (const Node* n = state.nodes.find(id))
            return EventDraft("task.state", id, Json{{"state", n->state}});
        return std::nullopt;
    }
    if (type == "worker.moved") {
        const auto& order = state.workerOrder;
        auto at = std::find(order.begin(), order.end(), id);
        if (at == order.end())
            return std::nullopt;
        // The old place is kept as the worker who came next. With the order A, B, C, a move of B
        // gets beforeId C, and a move of C, the last, gets null.
        auto next = std::next(at);
        return EventDraft("worker.moved", id,
                          Json{{"beforeId", next == order.end() ? Json(nullptr) : Json(*next)}});
    }
    return std::nullopt;
}

// Every inverse is taken against the same state, the one before the whole batch, not the state
// between two drafts. Drafts without an inverse are skipped, so the result can be shorter than the
// batch.
std::vector<EventDraft> inverseBatch(const FarmState& state, const std::vector<EventDraft>& drafts)
{
    std::vector<EventDraft> inverses;
    inverses.reserve(drafts.size());
    for (const EventDraft& d : drafts)
        if (auto inverse = inverseOf(state, d))
            inverses.push_back(std::move(*inverse));
    // The last change is undone first.
    std::reverse(inverses.begin(), inverses.end());
    return inverses;
}

// The order of the checks decides the label of a mixed batch: a row closed along with three
// planned allocations is "close-out", and one removal with two plans is "2 blocks", since "clear"
// needs a batch without plans.
std::string batchLabel(const std::vector<EventDraft>& drafts)
{
    std::unordered_set<std::string_view> types;
    std::size_t planned = 0;
    for (const EventDraft& d : drafts) {
        types.insert(d.type);
        if (d.type == "alloc.planned")
            ++planned;
    }
    // The set holds views into the drafts' own strings, which outlive this call.
    const auto has = [&](std::string_view t) { return types.contains(t); };

    if (has("day.row_closed"))
        return "close-out";
    if (has("day.row_reopened"))
        return "reopen";
    if (types.size() == 1 && has("attendance.marked"))
        return "attendance";
    if (has("worker.moved"))
        return "reorder";
    if (has("alloc.removed") && !has("alloc.planned"))
        return "clear";
    if (planned > 1)
        return std::to_string(planned) + " blocks";
    if (planned == 1)
        return "block";
    return "change";
}

UndoHistory::UndoHistory(EventLog& log) : m_log(log) {}

// Must be called before the drafts reach the log, while the state still holds the old values. A
// batch with no inverse at all leaves both the past and the redo steps as they were.
void UndoHistory::record(const FarmState& state, const std::vector<EventDraft>& drafts)
{
    if (m_replaying || drafts.empty())
        return;
    std::vector<EventDraft> inverses = inverseBatch(state, drafts);
    if (inverses.empty())
        return;
    m_past.push_back(HistoryEntry{batchLabel(drafts), std::move(inverses), drafts});
    // The oldest step goes first, from the front; undo takes from the back.
    while (m_past.size() > historyLimit)
        m_past.pop_front();
    // The redo steps followed on from a state that this new change has left behind.
    m_future.clear();
    ++m_version;
    notify();
}

// Undo and redo share this: the newest entry moves from source to target, and the member pointer
// picks which of its two draft lists is appended. Undo runs from past to future with the inverses,
// redo the other way with the original drafts.
template <class Source, class Target>
std::optional<std::string> UndoHistory::run(Source& source, std::vector<EventDraft> HistoryEntry::*drafts,
                                            Target& target)
{
    if (source.empty())
        return std::nullopt;
    HistoryEntry entry = std::move(source.back());
    source.pop_back();
    // Compared after a throw to tell whether the append wrote anything.
    const std::size_t logSize = m_log.all().size();
    // Set before the append, so that a batch recorded by a listener during the replay does not
    // become a step or clear the redo steps.
    m_replaying = true;
    try {
        m_log.append(entry.*drafts);
    } catch (...) {
        m_replaying = false;
        // An append refused before it wrote anything leaves the step where it
        // was; one that went in (a listener threw) has been done all the same.
        if (m_log.all().size() == logSize) {
            source.push_back(std::move(entry));
        } else {
            target.push_back(std::move(entry));
            ++m_version;
        }
        throw;
    }
    m_replaying = false;
    // Copied out before the entry is moved into the target.
    std::string label = entry.label;
    target.push_back(std::move(entry));
    ++m_version;
    notify();
    return label;
}

std::optional<std::string> UndoHistory::undo()
{
    return run(m_past, &HistoryEntry::undo, m_future);
}

std::optional<std::string> UndoHistory::redo()
{
    return run(m_future, &HistoryEntry::redo, m_past);
}

void UndoHistory::clear()
{
    m_past.clear();
    m_future.clear();
    ++m_version;
    notify();
}

// Drops a step whole, from the past or the future, when any of its drafts, undo or redo, names an
// entity among the events. Its stored values may no longer be the ones to return to.
void UndoHistory::forgetTouching(const std::vector<Event>& events)
{
    std::unordered_set<std::string_view> entities;
    bool order = false;
    for (const Event& event : events) {
        entities.insert(event.entityId());
        // A move is undone by the place of its neighbours: any move elsewhere
        // changes what that place means.
        order = order || event.type() == "worker.moved";
    }
    const auto touched = [&](const HistoryEntry& entry) {
        for (const auto* drafts : {&entry.undo, &entry.redo})
            for (const EventDraft& draft : *drafts)
                if (entities.contains(draft.entityId) || (order && draft.type == "worker.moved"))
                    return true;
        return false;
    };
    // Steps are only erased here, so an equal total means nothing changed and nobody needs
    // telling.
    const std::size_t before = m_past.size() + m_future.size();
    std::erase_if(m_past, touched);
    std::erase_if(m_future, touched);
    if (m_past.size() + m_future.size() == before)
        return;
    ++m_version;
    notify();
}

std::optional<std::string> UndoHistory::undoLabel() const
{
    if (m_past.empty())
        return std::nullopt;
    return m_past.back().label;
}

std::optional<std::string> UndoHistory::redoLabel() const
{
    if (m_future.empty())
        return std::nullopt;
    return m_future.back().label;
}

UndoHistory::Unsubscribe UndoHistory::subscribe(Listener listener)
{
    // Ids count up and are not reused, so an old unsubscribe cannot remove a later listener. The
    // returned function holds this object's address and must not be called once it is gone.
    const std::uint64_t id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return [this, id] { removeListener(m_listeners, id); };
}

void UndoHistory::notify()
{
    callListeners(m_listeners);
}

Store::Store(EventLog& log, UndoHistory& history)
    : Store(log, history, std::make_shared<const FarmState>(foldEvents(log.all())))
{
}

// The given state must be the fold of everything in the log right now: its count and order epoch
// are recorded as covered without a check.
Store::Store(EventLog& log, UndoHistory& history, std::shared_ptr<const FarmState> folded)
    : m_log(log), m_history(history), m_state(std::move(folded))
{
    if (!m_state)
        throw std::invalid_argument("a store needs a folded state");
    rememberFolded(m_log.all());
    listen();
}

Store::Store(EventLog& log, UndoHistory& history, std::shared_ptr<const FarmState> saved,
             std::size_t savedEventCount, AwaitFold awaitFold)
    : m_log(log), m_history(history), m_state(std::move(saved)), m_foldedCount(savedEventCount),
      m_awaitFold(std::move(awaitFold))
{
    if (!m_state || !m_awaitFold)
        throw std::invalid_argument("a store needs a saved state and a way to its fold");
    // Nothing here may wait for the log.
    listen();
}

void Store::listen()
{
    // Refolding comes before notifying, so listeners find the new state. A change in the history
    // alone leaves the state as it is and only needs the notice.
    m_unsubscribeLog = m_log.subscribe([this] {
        refold();
        notify();
    });
    m_unsubscribeHistory = m_history.subscribe([this] { notify(); });
}

void Store::settle()
{
    if (!m_awaitFold)
        return;
    // Emptied before the call, so settle returns at once when it is entered again, as happens
    // through refold when the log notifies below.
    const AwaitFold awaitFold = std::exchange(m_awaitFold, {});
    if (const std::optional<FoldedLog> folded = awaitFold()) {
        // Compares pointers, not contents: true when the fold handed back is the very state
        // already on show.
        m_keptSavedState = folded->state == m_state;
        m_state = folded->state;
        m_foldedCount = folded->eventCount;
        m_foldedEpoch = folded->orderEpoch;
    } else {
        // The read failed and the log holds nothing; the saved state stays
        // on show while the failure is reported.
        m_foldedCount = 0;
    }
    // The log's listeners include this store, which folds anything the log
    // took in after the read.
    m_log.notify();
}

std::size_t Store::eventCount() const
{
    // Before settling, the count given with the saved state answers, without asking the log.
    return settled() ? m_log.all().size() : m_foldedCount;
}

bool Store::saveState(std::string_view buildStamp)
{
    // The fold must cover exactly the events the digest is taken over, or the saved pair would not
    // match.
    if (buildStamp.empty() || !settled() || !foldsAll(m_log.all()))
        return false;
    return m_log.saveFoldedState(encodeSavedFold(*m_state, buildStamp, m_log.textDigest()));
}

std::optional<StateToSave> Store::stateToSave() const
{
    if (!settled() || !foldsAll(m_log.all()) || !m_log.foldMayBeSaved())
        return std::nullopt;
    // Shares the state instead of copying it. Later folds put a new object in m_state and leave
    // this one unchanged, so it stays in step with its count and digest.
    return StateToSave{m_state, m_foldedCount, m_log.textDigest()};
}

bool saveStateIn(LogStore& storage, const StateToSave& save, std::string_view buildStamp)
{
    if (buildStamp.empty() || !save.state)
        return false;
    const std::string bytes = encodeSavedFold(*save.state, buildStamp, save.digest);
    // Empty bytes mean the state does not fit the saved format, so nothing is stored.
    return !bytes.empty() && storage.saveState(bytes, static_cast<std::int64_t>(save.eventCount));
}

// Takes over a fold made elsewhere if its events are still the first ones of the log. With a fold
// of 100 events and a log of 103, events 100 to 102 are applied to a copy; a different order
// epoch, a count beyond the log or a null fold leads to a whole fold.
void Store::replaceFold(std::shared_ptr<const FarmState> fold, std::size_t eventCount,
                        std::uint64_t orderEpoch)
{
    // Settling first keeps a pending fold from replacing this one later.
    settle();
    const std::vector<Event>& events = m_log.all();
    if (fold && orderEpoch == m_log.orderEpoch() && eventCount <= events.size()) {
        if (eventCount < events.size()) {
            auto next = std::make_shared<FarmState>(*fold);
            for (std::size_t i = eventCount; i < events.size(); ++i)
                applyEvent(*next, events[i]);
            fold = std::move(next);
        }
        m_state = std::move(fold);
    } else {
        m_state = std::make_shared<const FarmState>(foldEvents(events));
    }
    rememberFolded(events);
    notify();
}

Store::~Store()
{
    // Both subscriptions call into this store, so they end before its members go; the log and the
    // history must still exist here.
    m_unsubscribeHistory();
    m_unsubscribeLog();
}

void Store::emit(const std::vector<EventDraft>& drafts)
{
    // The inverses need the real fold, not a saved state still waiting for it.
    settle();
    // A batch the log would refuse must not leave an undo step behind.
    for (const EventDraft& draft : drafts)
        if (draft.type.empty())
            throw std::invalid_argument("an event draft needs a type");
    // The inverses must be taken against the state before the change.
    m_history.record(*m_state, drafts);
    m_log.append(drafts);
}

std::optional<std::string> Store::undo()
{
    settle();
    return m_history.undo();
}

std::optional<std::string> Store::redo()
{
    settle();
    return m_history.redo();
}

std::size_t Store::mergeDueHeld()
{
    std::vector<Event> due;
    m_log.addDueHeld(due);
    if (due.empty())
        return 0;
    // Done before the events go in, and while the list is still whole: ingest takes it over.
    m_history.forgetTouching(due);
    return m_log.ingest(std::move(due));
}

Store::Unsubscribe Store::subscribe(Listener listener)
{
    const std::uint64_t id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return [this, id] { removeListener(m_listeners, id); };
}

void Store::refold()
{
    // If this does settle, the log's notice has already run a nested refold, and the check below
    // then finds nothing left to do.
    settle();
    const std::vector<Event>& events = m_log.all();
    // Told again with nothing new, as when the store settles.
    if (foldsAll(events))
        return;
    // The fold is a left fold: when the events folded last time are still
    // the first ones of the log, in the same order, folding the rest onto a
    // copy of the last state gives exactly what a whole fold would. The copy
    // shares every part the new events leave alone.
    if (m_foldedCount > 0 && foldedPrefixUnchanged(events)) {
        auto next = std::make_shared<FarmState>(*m_state);
        // With 40 events folded and 42 in the log, only those at 40 and 41 are applied.
        for (std::size_t i = m_foldedCount; i < events.size(); ++i)
            applyEvent(*next, events[i]);
        m_state = std::move(next);
    } else {
        // Also taken when the count is 0: after a failed read m_state still shows the saved state,
        // and new events must not be folded onto that.
        m_state = std::make_shared<const FarmState>(foldEvents(events));
    }
    rememberFolded(events);
}

// The log raises its order epoch whenever it puts an event anywhere but
// after all the others, or removes events.
bool Store::foldedPrefixUnchanged(const std::vector<Event>& events) const
{
    return m_foldedEpoch == m_log.orderEpoch() && events.size() >= m_foldedCount;
}

bool Store::foldsAll(const std::vector<Event>& events) const
{
    // The count alone is not enough: one event removed and another added leaves it equal, but
    // raises the epoch.
    return m_foldedCount == events.size() && foldedPrefixUnchanged(events);
}

// Belongs after every change of m_state to a fold of these events; a stale count would apply
// events twice or skip some.
void Store::rememberFolded(const std::vector<Event>& events)
{
    m_foldedCount = events.size();
    m_foldedEpoch = m_log.orderEpoch();
}

void Store::notify()
{
    callListeners(m_listeners);
}

} // namespace ht
