#pragma once

#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "state/store.h"

#include <cstdint>
#include <string>

namespace ht::test {

class ConstantRandom final : public Random
{
public:
    double next() override { return 0.5; }
};

// One installation: its persistent store with a fixed device id, a clock
// that stands where the test puts it, the log, the undo history and the store.
struct Device
{
    explicit Device(const std::string& deviceId, std::int64_t startMillis = 1'780'000'000'000)
        : clock(startMillis), log(withDeviceId(memory, deviceId), clock, random), history(log),
          store(log, history)
    {
    }

    static MemoryStore& withDeviceId(MemoryStore& memory, const std::string& deviceId)
    {
        memory.set(deviceKey, deviceId);
        return memory;
    }

    MemoryStore memory;
    FixedClock clock;
    ConstantRandom random;
    EventLog log;
    UndoHistory history;
    Store store;
};

} // namespace ht::test
