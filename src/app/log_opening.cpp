#include "app/log_opening.h"

#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "state/farm_state.h"

#include <stdexcept>
#include <utility>

namespace ht {

OpenedLog::OpenedLog() = default;
OpenedLog::OpenedLog(OpenedLog&&) noexcept = default;
OpenedLog& OpenedLog::operator=(OpenedLog&&) noexcept = default;
// The log refers to its store, so it goes first.
OpenedLog::~OpenedLog()
{
    log.reset();
    storage.reset();
}

OpenedLog openLog(const std::string& databasePath, const Clock& clock, Random& random)
{
    OpenedLog opened;
    opened.storage = std::make_unique<SqliteStore>(databasePath);
    opened.log = std::make_unique<EventLog>(*opened.storage, clock, random);
    seedIfEmpty(*opened.log, clock);
    opened.state = std::make_shared<const FarmState>(foldEvents(opened.log->all()));
    return opened;
}

LogOpening::LogOpening(std::string databasePath, const Clock& clock, Random& random)
    : m_thread([this, path = std::move(databasePath), &clock, &random] {
          try {
              m_opened = openLog(path, clock, random);
          } catch (...) {
              m_failure = std::current_exception();
          }
          m_ready.store(true, std::memory_order_release);
      })
{
}

LogOpening::~LogOpening()
{
    if (m_thread.joinable())
        m_thread.join();
}

OpenedLog LogOpening::take()
{
    if (!m_thread.joinable())
        throw std::logic_error("the opened log was taken already");
    m_thread.join();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return std::move(m_opened);
}

} // namespace ht
