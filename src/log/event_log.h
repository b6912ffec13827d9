#pragma once

#include "log/device_identity.h"
#include "log/event.h"
#include "log/held_events.h"
#include "log/identity_set.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ht {

class Clock;
class LogStore;
class Random;

struct ImportResult
{
    std::size_t added = 0;   // events new to the log
    std::size_t skipped = 0; // lines not taken as events (the header aside)
    std::size_t events = 0;  // lines taken as events, new or not
    std::size_t held = 0;    // events new to the log stamped too far ahead: they wait
};

// The lines of an exchange file read into events, apart from any log.
struct ParsedLines
{
    std::vector<Event> events; // in file order, duplicates kept
    std::size_t skipped = 0;   // lines not taken as events (the header aside)
};

struct IngestOptions
{
    bool persist = true;
    // Nothing is written nor told when nothing changed (the folder's
    // events the log holds already, handed over for the clash check).
    bool quiet = false;
    // Given the events this ingest re-issued under this device's id.
    std::vector<Event>* reissued = nullptr;
};

// The key of what a device keeps about its id beside it: the place it is
// bound to, the ids it had before, and a notice of a new id not yet shown.
inline constexpr std::string_view identityEntryKey = "harrowtally.identity.v1";
// The envelope member of an event re-issued under another identity: the
// identity it stands for ("dev-k2m9qa/17").
inline constexpr std::string_view reissueMember = "reissue_of";

// Why this device took a new id, for the notice that tells the user.
enum class RenewalReason {
    Copied,   // the data folder is not where the id was made (a copy)
    PutBack,  // the store holds fewer of this device's events than it issued
    SharedId, // another program writes under this device's id
    Exhausted,
};
struct IdentityNotice
{
    RenewalReason reason = RenewalReason::Copied;
    std::string deviceId; // the new one
    std::string formerId;
    bool operator==(const IdentityNotice&) const = default;
};

// The numbers one device gave the events of the demo seed, one append.
struct SeedMark
{
    std::string deviceId;
    double firstSeq = 0;
    double lastSeq = 0;
    bool operator==(const SeedMark&) const = default;
};

// "2026-07-28T06:00:00.000Z": a moment in UTC as the exchange file writes it.
std::string utcTimestamp(std::int64_t utcMillis);

// The append-only local log: the single source of truth. Keeps its events
// sorted by compareEvents, writes each change's new events to the store
// and tells its subscribers.
class EventLog final
{
public:
    using Listener = std::function<void()>;
    using Unsubscribe = std::function<void()>;

    // Establishes the device id (made and stored on first start), creates
    // the clock and loads the stored log, moving one kept in the landed
    // single-value layout into rows of its own. The store, clock and random
    // source must outlive the log.
    // With a guard, the id is checked first against the place it was made
    // for and the numbers it issued, and renewed before anything is written
    // when the store is a copy or was put back.
    EventLog(LogStore& store, const Clock& clock, Random& random, IdentityGuard guard = {});
    // Establishes the device id and the clock only, so that the log can be
    // read on another thread by load() while the window comes up.
    struct LoadLater
    {
        // Called on a thread about to wait for load(): a loader that holds
        // the read back must start it now.
        std::function<void()> awaited;
    };
    EventLog(LogStore& store, const Clock& clock, Random& random, LoadLater, IdentityGuard guard = {});
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // After the LoadLater constructor: reads the stored log as the other one
    // does, then runs `then` on the same thread (on the read log), and only
    // then lets the calls of other threads go ahead; until then, every call
    // but deviceId(), loaded(), subscribe() and notify() waits. Once only.
    // Rethrows what the read or `then` threw; the log then stays empty and
    // refuses to write, so nothing is written over a log it could not read.
    // `eachRead` is told of each stored event as the log takes it in, in
    // the order read, with its payload's members when the reader found them
    // on the way (else none), so that a fold can be made during the read.
    // It finds them only in a text without a backslash.
    using ReadVisitor =
        std::function<void(const Event& event, std::span<const JsonMemberView> payloadMembers)>;
    void load(const std::function<void()>& then = {}, const ReadVisitor& eachRead = {});
    // Whether all() holds exactly the events load() told eachRead of, in
    // that order: nothing was sorted in among them or added since.
    bool holdsReadOrder() const
    {
        awaitLoad();
        return m_readInOrder && m_events.size() == m_readCount;
    }
    // True once load() has ended, well or not: nothing will wait.
    bool loaded() const { return m_loaded.load(std::memory_order_acquire); }

    // Changes only at a renewal, on the thread that owns the log, never
    // while load() runs.
    const std::string& deviceId() const { return m_deviceId; }
    // The ids this device wrote under before, oldest first.
    const std::vector<std::string>& formerDeviceIds() const { return m_formerIds; }
    // Whether the id is this device's, now or before.
    bool isOwnId(std::string_view deviceId) const;
    // Whether another program goes on writing under an id this device had
    // before (the device a data folder was copied from): the log holds
    // numbers of it above the last one this device issued under it. An id
    // left by an earlier version, whose last number is not known, counts.
    bool othersWriteUnder(std::string_view formerId) const;
    // The new id not yet told to the user, kept in the store until dismissed.
    const std::optional<IdentityNotice>& identityNotice() const { return m_notice; }
    void dismissIdentityNotice();
    // Whether every event of the log is in the store: only those may leave
    // this device (an event whose write failed may yet be lost, and its
    // number given again).
    bool allSaved() const
    {
        awaitLoad();
        return !m_loadFailure && !m_rewriteAll && m_unsaved.empty();
    }
    const std::vector<Event>& all() const
    {
        awaitLoad();
        return m_events;
    }
    // Device id to highest seq, in the order the devices were first seen.
    Json headsMap() const;
    // Whether the log holds the event of this identity.
    bool holds(std::string_view deviceId, double seq) const
    {
        awaitLoad();
        return m_identities.contains(deviceId, seq);
    }
    const HybridClock& clock() const
    {
        awaitLoad();
        return m_hlc;
    }

    // Throws std::invalid_argument, changing nothing, for a draft without a type.
    std::vector<Event> append(const std::vector<EventDraft>& drafts);
    // Takes events made by eventFromJson; throws std::invalid_argument,
    // changing nothing, for one without its JSON text. Events of other
    // devices stamped too far ahead are held aside (see hold()), not taken.
    std::size_t ingest(std::vector<Event> events, IngestOptions options = {});

    // The events of other devices that wait for this device's clock to
    // reach their stamps: merged, they would pull its clock ahead and win
    // over every other change until then. Neither in all() nor seen by the clock.
    const HeldEvents& held() const
    {
        awaitLoad();
        return m_held;
    }
    // Moves the events of other devices stamped more than maxAheadMillis
    // past the wall clock out of `events` and holds those new to the log and
    // to the held ones; returns how many. They are stored with the next
    // write of the log, in its transaction (so the caller ingests what is
    // left); when `events` is left empty, at once.
    std::size_t hold(std::vector<Event>& events);
    // Appends to `events` copies of the held events the wall clock has
    // caught up with; they stay held until a merge takes them in.
    void addDueHeld(std::vector<Event>& events) const;
    // Empties the log and forgets the seed mark; this device's numbering
    // goes on after it.
    void reset();

    // Appends the demo seed as append does, noting beside the log, in the
    // same write, which numbers it took.
    std::vector<Event> appendSeed(const std::vector<EventDraft>& drafts);
    // The seed's numbers while the log may hold them; read with the device
    // id, so it needs no wait for the log's read.
    const std::optional<SeedMark>& seedMark() const { return m_seedMark; }

    std::string exportJsonl() const;
    ImportResult importJsonl(std::string_view text);
    // importJsonl in two halves: the reading, which touches no log and so
    // may run on any thread (`progress` is told the bytes read so far and
    // the text's size every few thousand lines), and the merge of what it
    // read, in one step as importJsonl.
    static ParsedLines parseJsonl(std::string_view text,
                                  const std::function<void(std::size_t, std::size_t)>& progress = {});
    ImportResult importParsed(ParsedLines parsed);
    // "harrowtally-YYYY-MM-DD.jsonl" for the UTC date of the given moment.
    static std::string exportFileName(std::int64_t utcMillis);
    std::string exportFileName() const;

    Unsubscribe subscribe(Listener listener);
    // Calls the listeners in subscription order; one removed by an earlier
    // listener during the same notify is not called.
    void notify();

    // Writes what the store lacks (the new events, or everything after a
    // reset) in one transaction. A failed write keeps the log in memory, is
    // reported on the diagnostic output and in persistError(), and is tried
    // again at the next persist.
    bool persist();
    // A digest of every event's text in the log's order: logs with equal
    // digests hold the same events in the same order.
    std::uint64_t textDigest() const;
    // Saves `state`, the encoded fold of all(), beside the stored log, for
    // the next start to show before the log is read. Refused unless every
    // event is stored and nothing is wrong with the store.
    bool saveFoldedState(std::string_view state);
    // Whether a fold of all() may be saved beside the stored log now: every
    // event is stored and nothing is wrong with the store.
    bool foldMayBeSaved() const;
    // Raised whenever events were put anywhere but after all the others, or
    // removed: while it stays, the log's first N events stay the same.
    std::uint64_t orderEpoch() const
    {
        awaitLoad();
        return m_orderEpoch;
    }
    // What was found wrong with the stored log at start (missing events,
    // events that could not be read), or nullopt.
    const std::optional<std::string>& storeDamage() const
    {
        awaitLoad();
        return m_storeDamage;
    }
    // The reason the last write failed, or nullopt when it succeeded.
    const std::optional<std::string>& persistError() const
    {
        awaitLoad();
        return m_persistError;
    }
    // Whether the store will refuse every write until the program starts
    // again, so that a later change cannot save what failed.
    bool persistRefusedUntilRestart() const;
    // Set when the stored log was unreadable at start: the key under which
    // its text was saved aside.
    const std::optional<std::string>& unreadableBackupKey() const
    {
        awaitLoad();
        return m_unreadableBackupKey;
    }

private:
    // Takes a new id between operations: the old one's head stays, and its
    // events stay its own; numbering goes on under the new one from 1.
    // `lastIssued`: the highest number issued under the id it leaves, when
    // the log's heads do not know it yet (a start before the read).
    void renewDeviceId(RenewalReason reason, std::optional<double> lastIssued = std::nullopt);
    void guardAtStart(const IdentityGuard& guard, bool madeNow);
    void readIdentity();
    std::string identityEntry() const;
    // Appends, under this device's id, a copy of every event of `clashing`
    // whose meaning (stamp, type, entity, payload) the log does not hold yet.
    std::vector<Event> reissue(const std::vector<Event>& clashing, std::span<const Event> batch);
    // Of the events keepNew dropped, those that clash: their identity is
    // held by an event that differs from them.
    std::vector<Event> clashesAmong(std::vector<Event>& dropped, std::span<const Event> batch) const;
    double ownHead() const;
    void awaitLoad() const
    {
        if (!m_loaded.load(std::memory_order_acquire))
            waitForLoad();
    }
    void waitForLoad() const;
    void readStore(const ReadVisitor& eachRead = {});
    // Writes what the store lacks and, after it, `fresh`: events about to
    // join the log.
    bool persist(std::span<const Event> fresh);
    void loadLegacy(const std::string& text);
    // Adds the events the log lacks, noting them as unsaved unless they
    // come from the store.
    std::size_t take(std::vector<Event>& events, bool fromStore);
    // Counts an event's identity, stamp and head in, unless the log has it.
    bool admit(const Event& event);
    // Keeps only the events admit takes; the others go to `dropped`, when given.
    void keepNew(std::vector<Event>& events, std::vector<Event>* dropped = nullptr);
    // Appends admitted events and sorts them in.
    void join(std::vector<Event>& events);
    // Holds what is too far ahead and forgets held events that `events` bring.
    void setAside(std::vector<Event>& events);
    void readHeld();
    // Stores the held events alone, when no write of the log follows.
    void persistHeld();
    // False when it had to change the order of the events from firstNew on.
    bool sortEvents(std::size_t firstNew);
    void raiseHead(std::string_view deviceId, double seq);

    LogStore& m_store;
    const Clock& m_clock;
    Random& m_random;
    std::string m_deviceId;
    std::vector<std::string> m_formerIds;
    // The highest number this device issued under each former id.
    std::map<std::string, double, std::less<>> m_formerLast;
    std::optional<DevicePlace> m_place;
    std::optional<IdentityNotice> m_notice;
    // The identity entry and the device key still to write with the next write.
    bool m_identityUnsaved = false;
    std::unique_ptr<IssuedLedger> m_ledger;
    std::optional<SeedMark> m_seedMark;
    // The seed mark's stored text still to write (empty: forget it).
    std::optional<std::string> m_seedEntry;
    HybridClock m_hlc;
    // The texts of the events read from the store; only m_events refers to
    // it, so it goes after them (and with them, when they are dropped).
    TextArena m_texts;
    std::vector<Event> m_events;
    std::vector<std::pair<std::string, double>> m_heads;
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> m_headIndex;
    std::size_t m_lastHead = 0; // where in m_heads raiseHead found a head last
    IdentitySet m_identities;
    HeldEvents m_held;
    bool m_heldUnsaved = false; // changed since it was stored
    // What the store lacks: the events made or taken in since the last
    // successful write, or (m_rewriteAll) every event.
    std::vector<Event> m_unsaved;
    bool m_rewriteAll = false;
    bool m_dropLegacy = false;
    std::optional<std::pair<std::string, std::string>> m_legacyBackup;
    std::uint64_t m_orderEpoch = 0;
    // The events the last read told of, and whether they stand in all() as read.
    std::size_t m_readCount = 0;
    bool m_readInOrder = false;
    // The digest of the first m_digestCount events, as they stood at
    // m_digestEpoch: a start reads it, a quit extends it by what came since.
    mutable std::uint64_t m_digest = 0;
    mutable std::size_t m_digestCount = 0;
    mutable std::uint64_t m_digestEpoch = 0;
    std::optional<std::string> m_storeDamage;
    // Every damage found was recorded in the store (rows set aside, missing
    // events counted out): it is reported once, and keeps nothing from
    // being saved.
    bool m_damageRecorded = false;
    std::vector<std::pair<std::uint64_t, Listener>> m_listeners;
    std::uint64_t m_nextListenerId = 1;
    std::optional<std::string> m_persistError;
    std::optional<std::string> m_unreadableBackupKey;
    std::atomic<bool> m_loaded{true};
    std::function<void()> m_loadAwaited;
    mutable std::mutex m_loadMutex;
    mutable std::condition_variable m_loadEnded;
    // Why load() failed: every write is refused with it.
    std::optional<std::string> m_loadFailure;
};

} // namespace ht
