#include "shell/log_opening.h"

#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "shell/build_stamp.h"
#include "state/farm_state.h"
#include "state/state_snapshot.h"

#include <iostream>
#include <stdexcept>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace ht {

OpenedLog::OpenedLog() = default;
OpenedLog::OpenedLog(OpenedLog&&) noexcept = default;
// What this held is closed as the destructor closes it: member by member,
// the store would go before the log that is still being read from it.
OpenedLog& OpenedLog::operator=(OpenedLog&& other) noexcept
{
    if (this == &other)
        return *this;
    const OpenedLog closing(std::move(*this));
    storage = std::move(other.storage);
    log = std::move(other.log);
    state = std::move(other.state);
    savedEventCount = other.savedEventCount;
    awaitFold = std::move(other.awaitFold);
    reading = std::move(other.reading);
    readNow = std::move(other.readNow);
    return *this;
}
// The log refers to its store, so it goes first.
OpenedLog::~OpenedLog()
{
    if (readNow)
        readNow();
    if (reading.valid())
        reading.wait();
    log.reset();
    storage.reset();
}

std::unique_ptr<Store> storeOver(OpenedLog& opened, UndoHistory& history)
{
    if (opened.awaitFold)
        return std::make_unique<Store>(*opened.log, history, opened.state, opened.savedEventCount,
                                       std::move(opened.awaitFold));
    return std::make_unique<Store>(*opened.log, history, opened.state);
}

OpenedLog openLog(const std::string& databasePath, const Clock& clock, Random& random, IdentityGuard guard)
{
    OpenedLog opened;
    opened.storage = std::make_unique<SqliteStore>(databasePath);
    opened.log = std::make_unique<EventLog>(*opened.storage, clock, random, std::move(guard));
    seedIfEmpty(*opened.log, clock);
    opened.state = std::make_shared<const FarmState>(foldEvents(opened.log->all()));
    return opened;
}

namespace {

bool isDamage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StoreDamaged&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string reasonOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

LogOpening::LogOpening(std::string databasePath, const Clock& clock, Random& random, IdentityGuard guard,
                       Seed seed)
    : m_thread([this, path = std::move(databasePath), &clock, &random, guard = std::move(guard), seed] {
          run(path, clock, random, guard, seed);
      })
{
}

LogOpening::~LogOpening()
{
    m_gate->open();
    if (m_thread.joinable())
        m_thread.join();
}

void LogOpening::handOver(OpenedLog opened)
{
    {
        const std::lock_guard lock(m_mutex);
        m_opened = std::move(opened);
        m_showable.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

void LogOpening::run(const std::string& path, const Clock& clock, Random& random, IdentityGuard guard,
                     Seed seed)
{
    bool handedOver = false;
    try {
        auto storage = std::make_unique<SqliteStore>(path);
        const std::function<void()> readNow = [gate = m_gate] { gate->open(); };
        auto log = std::make_unique<EventLog>(*storage, clock, random, EventLog::LoadLater{readNow},
                                              std::move(guard));
        EventLog& events = *log;
        std::shared_ptr<const FarmState> saved;
        std::size_t savedCount = 0;
        std::uint64_t savedDigest = 0;
        if (std::optional<SavedState> stored = storage->savedState();
            stored && !programBuildStamp().empty()) {
            std::optional<SavedFold> decoded = decodeSavedFold(stored->bytes);
            if (decoded && decoded->buildStamp == programBuildStamp()) {
                saved = std::make_shared<const FarmState>(std::move(decoded->state));
                savedCount = static_cast<std::size_t>(stored->eventCount);
                savedDigest = decoded->digest;
            }
        }
        if (saved) {
            OpenedLog early;
            early.storage = std::move(storage);
            early.log = std::move(log);
            early.state = saved;
            early.savedEventCount = savedCount;
            early.reading = m_fold.get_future().share();
            early.readNow = readNow;
            early.awaitFold = [fold = early.reading, readNow] {
                readNow();
                return fold.get();
            };
            handOver(std::move(early));
            handedOver = true;
        }
        lookedAtSavedState();
        if (handedOver)
            m_gate->wait();
        // Seeding and folding happen before the log lets another thread in.
        // A saved state folded by this build from the very same events is
        // their fold, and the log need not be folded again. A log with a
        // saved state is no first start, and is not seeded: the seed would
        // tell the log's listeners, on this thread, of a log they are shown.
        // Without a saved state the log is folded as it is read, each event
        // while its text is at hand; the fold holds when the log ends up in
        // the order it was read (as one device's log does).
        FoldedLog folded;
        std::optional<FarmState> readFold;
        EventLog::ReadVisitor foldRead;
        if (!saved) {
            readFold = emptyFarmState();
            foldRead = [&readFold](const Event& event, std::span<const JsonMemberView> payloadMembers) {
                applyEvent(*readFold, event, payloadMembers);
            };
        }
        events.load(
            [&] {
                if (!handedOver && events.all().empty()) {
                    if (seed == Seed::Demo)
                        seedDemoFarm(events, clock);
                    else if (seed == Seed::EmptyFarm)
                        events.append({defaultNormalDayDraft()});
                }
                folded.eventCount = events.all().size();
                folded.orderEpoch = events.orderEpoch();
                if (saved && events.textDigest() == savedDigest)
                    folded.state = saved;
                else if (readFold && events.holdsReadOrder())
                    folded.state = std::make_shared<const FarmState>(std::move(*readFold));
                else
                    folded.state = std::make_shared<const FarmState>(foldEvents(events.all()));
            },
            foldRead);
        if (handedOver) {
            m_fold.set_value(std::move(folded));
        } else {
            OpenedLog opened;
            opened.storage = std::move(storage);
            opened.log = std::move(log);
            opened.state = std::move(folded.state);
            handOver(std::move(opened));
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
        m_failureReason = reasonOf(m_failure);
        m_failedOnDamage = isDamage(m_failure);
        if (handedOver)
            m_fold.set_value(std::nullopt);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_showable.store(true, std::memory_order_release);
        m_ended.store(true, std::memory_order_release);
        m_savedStateLookedAt = true;
    }
    m_changed.notify_all();
}

void LogOpening::lookedAtSavedState()
{
    {
        const std::lock_guard lock(m_mutex);
        m_savedStateLookedAt = true;
    }
    m_changed.notify_all();
}

bool LogOpening::waitForSavedState()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_savedStateLookedAt; });
    return showable();
}

OpenedLog LogOpening::take()
{
    std::unique_lock lock(m_mutex);
    if (m_taken)
        throw std::logic_error("the opened log was taken already");
    m_changed.wait(lock, [this] { return m_showable.load(std::memory_order_acquire); });
    m_taken = true;
    if (!m_opened.log && m_failure)
        std::rethrow_exception(m_failure);
    return std::move(m_opened);
}

void LogOpening::readLog()
{
    m_gate->open();
}

void LogOpening::Gate::open()
{
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

void LogOpening::Gate::wait()
{
    std::unique_lock lock(m_mutex);
    m_opened.wait(lock, [this] { return m_open; });
}

std::optional<std::string> LogOpening::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failureReason;
}

bool LogOpening::failedOnDamage() const
{
    const std::lock_guard lock(m_mutex);
    return m_failedOnDamage;
}

namespace {

// The stored log as it is, for a second reader that must change nothing:
// writes are refused, so a log read through it never mends or sets aside.
class ReadOnlyLog final : public LogStore
{
public:
    explicit ReadOnlyLog(LogStore& store) : m_store(store) {}
    std::optional<std::string> get(std::string_view key) override
    {
        // The landed single-value log moves into rows at the first read, a
        // write; a log that still has one is not checked.
        if (key == eventsKey)
            return std::nullopt;
        return m_store.get(key);
    }
    bool set(std::string_view, std::string_view) override { return false; }
    std::string lastError() const override { return "read only"; }
    using LogStore::readEvents;
    StoredEvents readEvents(const RowVisitor& visit, const MetaVisitor& first) override
    {
        return m_store.readEvents(visit, first);
    }
    bool writeEvents(const EventWrite&) override { return false; }
    bool setAside(const std::vector<std::int64_t>&) override { return false; }
    bool recordCount(std::int64_t) override { return false; }
    bool saveState(std::string_view, std::int64_t) override { return false; }
    std::optional<SavedState> savedState() override { return std::nullopt; }

private:
    LogStore& m_store;
};

// Used only for an id this device lacks, which a read never asks for.
class NoRandom final : public Random
{
public:
    double next() override { return 0.5; }
};

FoldCheck checkFoldIn(LogStore& storage, const StateToSave& held, const Clock& clock)
{
    FoldCheck check;
    if (!held.state)
        return check;
    try {
        ReadOnlyLog readOnly(storage);
        NoRandom random;
        const EventLog log(readOnly, clock, random);
        if (log.storeDamage() || log.all().size() != held.eventCount || log.textDigest() != held.digest)
            return check;
        auto fold = std::make_shared<const FarmState>(foldEvents(log.all()));
        if (*fold == *held.state) {
            check.outcome = FoldCheck::Outcome::Same;
        } else {
            check.outcome = FoldCheck::Outcome::Different;
            check.fold = std::move(fold);
        }
    } catch (const std::exception&) {
        // Unknown: the start's own read reports a store that cannot be read.
    }
    return check;
}

} // namespace

FoldCheck checkFold(const std::string& databasePath, const StateToSave& held, const Clock& clock)
{
    try {
        SqliteStore storage(databasePath);
        return checkFoldIn(storage, held, clock);
    } catch (const std::exception&) {
        return {};
    }
}

StateKeeper::StateKeeper(std::string databasePath, std::string buildStamp, const Clock& clock,
                         Different different)
    : m_path(std::move(databasePath)), m_buildStamp(std::move(buildStamp)), m_clock(clock),
      m_different(std::move(different)), m_thread([this] { run(); })
{
}

StateKeeper::~StateKeeper()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void StateKeeper::keep(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(job);
    }
    m_changed.notify_all();
}

void StateKeeper::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending && !m_busy; });
}

std::shared_ptr<const FarmState> StateKeeper::lastSaved() const
{
    const std::lock_guard lock(m_mutex);
    return m_saved;
}

void StateKeeper::setSaved(std::shared_ptr<const FarmState> state)
{
    const std::lock_guard lock(m_mutex);
    m_saved = std::move(state);
}

void StateKeeper::run()
{
    // Behind the window and anything else the user runs. Not idle-only: the
    // save holds the store's write lock for a moment, and a thread starved
    // while holding it would make the window's next change wait.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending || m_stopping; });
        if (!m_pending)
            break;
        const Job job = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        lock.unlock();
        doJob(job);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
    lock.unlock();
    m_storage.reset();
}

void StateKeeper::doJob(const Job& job)
{
    try {
        if (!m_storage)
            m_storage = std::make_unique<SqliteStore>(m_path);
    } catch (const std::exception&) {
        return;
    }
    StateToSave save = job.save;
    if (job.check) {
        FoldCheck check = checkFoldIn(*m_storage, job.save, m_clock);
        if (check.outcome == FoldCheck::Outcome::Different) {
            std::cerr << "harrowtally: the farm shown was not the fold of the stored log; it now is\n";
            if (m_different)
                m_different(check.fold, job.save.eventCount, job.orderEpoch);
            // The fold replaces the saved state that differed from it.
            save.state = std::move(check.fold);
        }
    }
    // A state checked and found saved already is not written again.
    if (save.state == lastSaved())
        return;
    if (saveStateIn(*m_storage, save, m_buildStamp))
        setSaved(save.state);
}

} // namespace ht
