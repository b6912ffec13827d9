#pragma once

#include "log/event.h"
#include "state/farm_state.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ht {

class EventLog;
class LogStore;

inline constexpr std::size_t historyLimit = 100;

// The inverse of one draft against the state before its batch, or none
// when the draft cannot be undone.
std::optional<EventDraft> inverseOf(const FarmState& state, const EventDraft& draft);
// Inverses of every draft against the same state, nones dropped, reversed.
std::vector<EventDraft> inverseBatch(const FarmState& state, const std::vector<EventDraft>& drafts);
// The short label of a batch: "close-out", "reopen", "attendance", "reorder", "clear", "block", "{n} blocks",
// "change".
std::string batchLabel(const std::vector<EventDraft>& drafts);

struct HistoryEntry
{
    std::string label;
    std::vector<EventDraft> undo;
    std::vector<EventDraft> redo;
};

// Undoable batches, held in memory only. Undo and redo append further
// events; nothing is ever removed from the log.
class UndoHistory final
{
public:
    using Listener = std::function<void()>;
    using Unsubscribe = std::function<void()>;

    explicit UndoHistory(EventLog& log);

    void record(const FarmState& state, const std::vector<EventDraft>& drafts);
    std::optional<std::string> undo();
    std::optional<std::string> redo();
    void clear();
    // Drops the entries that name an entity these events (taken in from
    // elsewhere) change: their fixed drafts would undo or redo over the
    // other device's change. Entries on other entities stay.
    void forgetTouching(const std::vector<Event>& events);

    std::optional<std::string> undoLabel() const;
    std::optional<std::string> redoLabel() const;
    const std::deque<HistoryEntry>& past() const { return m_past; }
    const std::vector<HistoryEntry>& future() const { return m_future; }
    std::uint64_t version() const { return m_version; }
    bool replaying() const { return m_replaying; }

    Unsubscribe subscribe(Listener listener);
    void notify();

private:
    // Takes the newest entry off source, appends its drafts with recording
    // suspended and moves it onto target; returns its label.
    template <class Source, class Target>
    std::optional<std::string> run(Source& source, std::vector<EventDraft> HistoryEntry::*drafts,
                                   Target& target);

    EventLog& m_log;
    std::deque<HistoryEntry> m_past;
    std::vector<HistoryEntry> m_future;
    bool m_replaying = false;
    std::uint64_t m_version = 0;
    std::vector<std::pair<std::uint64_t, Listener>> m_listeners;
    std::uint64_t m_nextListenerId = 1;
};

// The fold of a log as read on another thread; its state is the saved one
// the store was made over when that proved to be the fold.
struct FoldedLog
{
    std::shared_ptr<const FarmState> state;
    std::size_t eventCount = 0;   // the log's events it folds
    std::uint64_t orderEpoch = 0; // the log's order epoch then
};

// A fold to save beside the stored log, taken where the store lives and
// saved on another thread: the state is never changed, and the store
// refuses it unless it still holds exactly eventCount events.
struct StateToSave
{
    std::shared_ptr<const FarmState> state;
    std::size_t eventCount = 0;
    std::uint64_t digest = 0; // EventLog::textDigest of those events
};

// Encodes the fold and saves it in `storage`; false when the format cannot
// carry it or the store refuses it.
bool saveStateIn(LogStore& storage, const StateToSave& save, std::string_view buildStamp);

// The one object through which views read the farm and change it.
class Store final
{
public:
    using Listener = std::function<void()>;
    using Unsubscribe = std::function<void()>;
    // Waits for the log's read to end and gives its fold, or nullopt when it failed.
    using AwaitFold = std::function<std::optional<FoldedLog>()>;

    Store(EventLog& log, UndoHistory& history);
    // Over a state already folded from exactly the log's events, as the
    // start folds it while the window comes up.
    Store(EventLog& log, UndoHistory& history, std::shared_ptr<const FarmState> folded);
    // Over a state saved beside the log, folding `savedEventCount` events,
    // shown while the log is still read on another thread. It settles on
    // the fold of the log as read before anything changes the farm.
    Store(EventLog& log, UndoHistory& history, std::shared_ptr<const FarmState> saved,
          std::size_t savedEventCount, AwaitFold awaitFold);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    EventLog& log() const { return m_log; }
    UndoHistory& history() const { return m_history; }
    const FarmState& state() const { return *m_state; }
    // The current state, to keep alive across later folds.
    std::shared_ptr<const FarmState> sharedState() const { return m_state; }

    // Waits for the log's read and takes its fold in place of the saved
    // state, then tells the listeners of the log (its damage and errors can
    // be read now) and of the store. Nothing once settled.
    void settle();
    bool settled() const { return !m_awaitFold; }
    // Whether settling kept the saved state, its events' digest being that
    // of the log as read: only a check of its own bytes against the fold can
    // tell it from the fold then.
    bool keptSavedState() const { return m_keptSavedState; }
    // How many events the state folds.
    std::size_t eventCount() const;
    // Saves the current state beside the log, when it folds exactly the
    // stored events, so that the next start of the same build (buildStamp)
    // can show it at once. Nothing is saved without a stamp.
    bool saveState(std::string_view buildStamp);
    // The same, to be saved elsewhere (saveStateIn): none unless the store
    // has settled, folds every event of the log and the log may be saved.
    std::optional<StateToSave> stateToSave() const;
    // Takes `fold`, the fold of the log's first `eventCount` events as they
    // stand now (the order epoch is unchanged since `orderEpoch`), in place
    // of the state held, and folds the later ones onto it; a full fold when
    // the log has changed its order since. Tells the listeners.
    void replaceFold(std::shared_ptr<const FarmState> fold, std::size_t eventCount, std::uint64_t orderEpoch);

    // Records the batch for undo against the current state, then appends it.
    void emit(const std::vector<EventDraft>& drafts);
    std::optional<std::string> undo();
    std::optional<std::string> redo();
    // Merges the held events the wall clock has caught up with, as a merge
    // from another device does (the undo entries on what they change go);
    // returns how many the log took in.
    std::size_t mergeDueHeld();
    std::optional<std::string> undoLabel() const { return m_history.undoLabel(); }
    std::optional<std::string> redoLabel() const { return m_history.redoLabel(); }

    // Called after every re-fold and every change of the undo labels.
    Unsubscribe subscribe(Listener listener);

private:
    void listen();
    void refold();
    bool foldedPrefixUnchanged(const std::vector<Event>& events) const;
    // The state folds every one of the events, in their order.
    bool foldsAll(const std::vector<Event>& events) const;
    void rememberFolded(const std::vector<Event>& events);
    void notify();

    EventLog& m_log;
    UndoHistory& m_history;
    std::shared_ptr<const FarmState> m_state;
    // How many events of the log m_state holds, and the log's order epoch
    // then: while the epoch stays, they are still the log's first events and
    // only the ones after them need applying.
    std::size_t m_foldedCount = 0;
    std::uint64_t m_foldedEpoch = 0;
    // Set until the store has settled on the fold of the log as read.
    AwaitFold m_awaitFold;
    bool m_keptSavedState = false;
    std::function<void()> m_unsubscribeLog;
    std::function<void()> m_unsubscribeHistory;
    std::vector<std::pair<std::uint64_t, Listener>> m_listeners;
    std::uint64_t m_nextListenerId = 1;
};

} // namespace ht
