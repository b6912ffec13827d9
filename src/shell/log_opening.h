#pragma once

#include "log/device_identity.h"
#include "log/sqlite_store.h"
#include "state/store.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ht {

class Clock;
class EventLog;
class Random;
struct FarmState;

// The stored log, open and folded: what the views need before they can show
// the farm.
struct OpenedLog
{
    std::unique_ptr<SqliteStore> storage;
    std::unique_ptr<EventLog> log;
    // The fold of log->all() as it stood when the opening ended; or, while
    // awaitFold is set, the state saved beside the log by the last run.
    std::shared_ptr<const FarmState> state;
    // Set when the log is still being read: how many events the saved state
    // folds, and the way to the fold of the log as read.
    std::size_t savedEventCount = 0;
    Store::AwaitFold awaitFold;
    // Ready once the opening has done with the log; the log is not closed
    // before.
    std::shared_future<std::optional<FoldedLog>> reading;
    // Starts the read of a log handed over with its saved state, which waits
    // to be asked (see LogOpening::readLog); empty otherwise.
    std::function<void()> readNow;

    OpenedLog();
    OpenedLog(OpenedLog&&) noexcept;
    OpenedLog& operator=(OpenedLog&&) noexcept;
    ~OpenedLog();
};

// The store of the views over what was opened: over the saved state while
// the log is still read (taking awaitFold), or else over the log's fold.
std::unique_ptr<Store> storeOver(OpenedLog& opened, UndoHistory& history);

// Opens the store, reads the log (seeding an empty one with the demo farm)
// and folds it. Throws what the store throws when it cannot be opened or read.
// With a guard, the device id is checked against the place and the numbers
// it was made for first (see EventLog).
OpenedLog openLog(const std::string& databasePath, const Clock& clock, Random& random,
                  IdentityGuard guard = {});

// Opens the store, reads the log (seeding an empty one with the demo farm)
// and folds it on a thread of its own, so that a long log is read while the
// toolkit starts and the window goes on screen. When the last run saved its
// state beside the log, that state can be taken before the log is read: the
// farm is shown at once and the store settles on the fold when it is ready.
// The read then waits until readLog() is called, so that on a small machine
// the first paint has the processor to itself; anything that needs the read
// (a call of the log, the store settling, the end of the opening) starts it.
// Nothing else may touch the database, the clock or the random source until
// take() has returned, nor the log but through its own calls, which wait for
// the read.
class LogOpening final
{
public:
    // What an empty log is given: the demo farm of a first start, the
    // normal day alone of a farm of one's own, or nothing (for a restore
    // that brings the farm).
    enum class Seed { Demo, EmptyFarm, Nothing };

    LogOpening(std::string databasePath, const Clock& clock, Random& random, IdentityGuard guard = {},
               Seed seed = Seed::Demo);
    // Waits for the opening to end; what it opened is closed again unless
    // taken.
    ~LogOpening();
    LogOpening(const LogOpening&) = delete;
    LogOpening& operator=(const LogOpening&) = delete;

    // True once take() will not wait.
    bool showable() const { return m_showable.load(std::memory_order_acquire); }
    // Waits until the opening has taken the state the last run saved, or
    // knows there is none it can use (which takes a moment, not a read of
    // the log); then says whether take() will not wait.
    bool waitForSavedState();
    // True once the opening has ended, well or not.
    bool ended() const { return m_ended.load(std::memory_order_acquire); }
    // Waits until the farm can be shown and hands over what was opened;
    // rethrows what made the opening fail before then. Once only.
    OpenedLog take();
    // Why the opening failed, once it has ended; nullopt when it did not.
    std::optional<std::string> failure() const;
    // Whether it failed on a damaged store file (StoreDamaged), once ended.
    bool failedOnDamage() const;
    // Reads the log now, if it waits after the saved state was handed over.
    void readLog();

private:
    // Holds a read back until it is asked for; opened once, for good.
    class Gate
    {
    public:
        void open();
        void wait();

    private:
        std::mutex m_mutex;
        std::condition_variable m_opened;
        bool m_open = false;
    };

    void run(const std::string& path, const Clock& clock, Random& random, IdentityGuard guard, Seed seed);
    void handOver(OpenedLog opened);
    void lookedAtSavedState();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    OpenedLog m_opened;
    bool m_taken = false;
    std::exception_ptr m_failure;
    std::optional<std::string> m_failureReason;
    bool m_failedOnDamage = false;
    std::promise<std::optional<FoldedLog>> m_fold;
    std::atomic<bool> m_showable{false};
    bool m_savedStateLookedAt = false;
    std::atomic<bool> m_ended{false};
    // Shared with the log and what is handed over, which may outlive this.
    const std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    std::thread m_thread;
};

// Whether the state a store holds is the fold of the stored log, found by
// reading the log again on a connection of its own: Same or Different (with
// the fold) when the store file still holds exactly the events `held` folds,
// Unknown when it has moved on or cannot be read.
struct FoldCheck
{
    enum class Outcome { Same, Different, Unknown };
    Outcome outcome = Outcome::Unknown;
    std::shared_ptr<const FarmState> fold; // set when Different
};
FoldCheck checkFold(const std::string& databasePath, const StateToSave& held, const Clock& clock);

// Keeps the state saved beside the stored log on a thread of its own at the
// lowest priority, with a connection of its own, so that a start after a
// kill or a power cut shows the farm at once too; and checks once, when
// asked, that a state taken from the last run's save is the log's fold.
// The store's own transaction refuses a state that does not fold exactly
// the events it then holds, so a save that races with a change is dropped.
class StateKeeper final
{
public:
    // Called on the keeper's thread when the state checked is not the fold:
    // the fold of the job's first eventCount events, and the job's order epoch.
    using Different = std::function<void(std::shared_ptr<const FarmState> fold, std::size_t eventCount,
                                         std::uint64_t orderEpoch)>;
    struct Job
    {
        StateToSave save;
        std::uint64_t orderEpoch = 0; // the log's, when the state was taken
        bool check = false;           // compare with the log's fold before saving
    };

    StateKeeper(std::string databasePath, std::string buildStamp, const Clock& clock, Different different);
    // Does the job that waits, then stops.
    ~StateKeeper();
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

    // Replaces a job not yet begun.
    void keep(Job job);
    // Waits until no job waits or runs.
    void finish();
    // The state last saved (or known to be saved), for the caller to skip a
    // save of the same state.
    std::shared_ptr<const FarmState> lastSaved() const;
    void setSaved(std::shared_ptr<const FarmState> state);

private:
    void run();
    void doJob(const Job& job);

    const std::string m_path;
    const std::string m_buildStamp;
    const Clock& m_clock;
    const Different m_different;
    std::unique_ptr<SqliteStore> m_storage; // opened on the keeper's thread
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_pending;
    bool m_busy = false;
    bool m_stopping = false;
    std::shared_ptr<const FarmState> m_saved;
    std::thread m_thread;
};

} // namespace ht
