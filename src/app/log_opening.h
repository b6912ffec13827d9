#pragma once

#include "log/key_value_store.h"

#include <atomic>
#include <exception>
#include <memory>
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
    // The fold of log->all() as it stood when the opening ended.
    std::shared_ptr<const FarmState> state;

    OpenedLog();
    OpenedLog(OpenedLog&&) noexcept;
    OpenedLog& operator=(OpenedLog&&) noexcept;
    ~OpenedLog();
};

// Opens the store, reads the log (seeding an empty one with the demo farm)
// and folds it. Throws what the store throws when it cannot be opened or read.
OpenedLog openLog(const std::string& databasePath, const Clock& clock, Random& random);

// Opens the store, reads the log (seeding an empty one with the demo farm)
// and folds it on a thread of its own, so that a long log is read while the
// toolkit starts and the window goes on screen. Nothing else may touch the
// database, the clock or the random source until take() has returned.
class LogOpening final
{
public:
    LogOpening(std::string databasePath, const Clock& clock, Random& random);
    // Waits for the opening to end; what it opened is closed again unless
    // taken.
    ~LogOpening();
    LogOpening(const LogOpening&) = delete;
    LogOpening& operator=(const LogOpening&) = delete;

    // True once the opening has ended, well or not: take() will not wait.
    bool ready() const { return m_ready.load(std::memory_order_acquire); }
    // Waits for the opening to end and hands over what it opened; rethrows
    // what made it fail. Once only.
    OpenedLog take();

private:
    OpenedLog m_opened;
    std::exception_ptr m_failure;
    std::atomic<bool> m_ready{false};
    std::thread m_thread;
};

} // namespace ht
