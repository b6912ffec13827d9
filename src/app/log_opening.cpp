/*
 * Opens the stored event log and folds it into the farm state, either on the calling thread or on
 * one owned by LogOpening. That thread can deliver in two steps: a decoded saved state goes out at
 * once, and the full fold follows through a future after a gate has been opened. Without a usable
 * saved state it reads straight away and hands over once, at the end. The mutex and condition
 * variable guard what the two threads exchange, and every wait on the fold must be preceded by
 * opening the gate.
 */
#include "app/log_opening.h"

#include "app/build_stamp.h"
#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "state/farm_state.h"
#include "state/state_snapshot.h"

#include <stdexcept>
#include <utility>

namespace ht {

OpenedLog::OpenedLog() = default;
OpenedLog::OpenedLog(OpenedLog&&) noexcept = default;
// What this held is closed as the destructor closes it: member by member,
// the store would go before the log that is still being read from it.
OpenedLog& OpenedLog::operator=(OpenedLog&& other) noexcept
{
    if (this == &other)
        return *this;
    // Takes over the old contents, so the assignments below overwrite empty pointers. Its
    // destructor runs on return and may block there until the old read has ended.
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
    // The reading thread may be parked at the gate; waiting for it without opening the gate would
    // hang.
    if (readNow)
        readNow();
    // The thread uses the log until the future is answered. A default-made or moved-from future is
    // not valid and must not be waited on.
    if (reading.valid())
        reading.wait();
    log.reset();
    storage.reset();
}

// A log handed over early also gives the store its saved event count and the call that fetches the
// full fold. That call is moved out, so a second store made from the same `opened` would not get
// it.
std::unique_ptr<Store> storeOver(OpenedLog& opened, UndoHistory& history)
{
    if (opened.awaitFold)
        return std::make_unique<Store>(*opened.log, history, opened.state, opened.savedEventCount,
                                       std::move(opened.awaitFold));
    return std::make_unique<Store>(*opened.log, history, opened.state);
}

OpenedLog openLog(const std::string& databasePath, const Clock& clock, Random& random)
{
    OpenedLog opened;
    opened.storage = std::make_unique<SqliteStore>(databasePath);
    opened.log = std::make_unique<EventLog>(*opened.storage, clock, random);
    // Seeding comes before the fold, so the first state already contains the seeded events.
    seedIfEmpty(*opened.log, clock);
    opened.state = std::make_shared<const FarmState>(foldEvents(opened.log->all()));
    return opened;
}

namespace {

// An exception_ptr does not reveal its type, so it is thrown again here and caught by type.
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

// The thread starts inside the initializer list and uses the other members at once, so m_thread
// must stay the last member declared. The path moves into the thread; the clock and random source
// are only referenced and must outlive it.
LogOpening::LogOpening(std::string databasePath, const Clock& clock, Random& random)
    : m_thread([this, path = std::move(databasePath), &clock, &random] { run(path, clock, random); })
{
}

LogOpening::~LogOpening()
{
    // Without this a thread waiting at the gate would never end, and the join would block for
    // good.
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

void LogOpening::run(const std::string& path, const Clock& clock, Random& random)
{
    bool handedOver = false;
    try {
        auto storage = std::make_unique<SqliteStore>(path);
        const std::function<void()> readNow = [gate = m_gate] { gate->open(); };
        auto log = std::make_unique<EventLog>(*storage, clock, random, EventLog::LoadLater{readNow});
        // Stays valid when `log` is moved into the handed-over result, since only the pointer
        // moves, not the object.
        EventLog& events = *log;
        std::shared_ptr<const FarmState> saved;
        std::size_t savedCount = 0;
        std::uint64_t savedDigest = 0;
        // With an empty build stamp the saved state is ignored, as two unstamped builds could not
        // be told apart.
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
            // Copied, not moved: the digest comparison after the read may hand out this same state
            // again.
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
        // Also called when there was no usable saved state, so that waitForSavedState() can return
        // false while the log is still being read.
        lookedAtSavedState();
        if (handedOver)
            m_gate->wait();
        // Seeding and folding happen before the log lets another thread in.
        // A saved state folded by this build from the very same events is
        // their fold, and the log need not be folded again. A log with a
        // saved state is no first start, and is not seeded: the seed would
        // tell the log's listeners, on this thread, of a log they are shown.
        FoldedLog folded;
        events.load([&] {
            if (!handedOver)
                seedIfEmpty(events, clock);
            folded.eventCount = events.all().size();
            folded.orderEpoch = events.orderEpoch();
            // With an equal digest both results share one FarmState object; with a different one,
            // every event is folded again.
            folded.state = saved && events.textDigest() == savedDigest
                               ? saved
                               : std::make_shared<const FarmState>(foldEvents(events.all()));
        });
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
        // The reason is stored before the promise is answered, under the same lock, so whoever
        // wakes on an empty fold finds failure() filled in.
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
        m_failureReason = reasonOf(m_failure);
        m_failedOnDamage = isDamage(m_failure);
        if (handedOver)
            m_fold.set_value(std::nullopt);
    }
    {
        // Reached after success and failure alike. A failure before the saved state was looked at
        // must still wake both waitForSavedState() and take().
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

// True means take() will not block: a state was handed over early, or the opening has ended,
// perhaps in failure.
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
    // Rethrows only if nothing was handed over. A failure after an early hand-over is reported
    // through failure() instead.
    if (!m_opened.log && m_failure)
        std::rethrow_exception(m_failure);
    return std::move(m_opened);
}

void LogOpening::readLog()
{
    m_gate->open();
}

// Once open the gate stays open, so repeated calls do no harm and a later wait() returns at once.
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

} // namespace ht
