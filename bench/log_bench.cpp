// Figures for the log and the state at 1,000, 10,000 and 100,000 events:
// one emit (record + append + persist + fold), the fold, load at start,
// export and import, and memory per event.
//
//   cmake --build build --target log_bench && build/bench/log_bench

#include "farm_log_generator.h"

#include "areas/area_tree.h"
#include "log/device_identity.h"
#include "log/memory_store.h"
#include "log/sqlite_store.h"
#include "state/farm_state.h"
#include "state/store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

using namespace ht;
using namespace ht::bench;

constexpr std::int64_t startMillis = 1577836800000; // 2020-01-01

// One generated log kept in parsed form, so that each benchmark can write it into a fresh store
// without generating it again.
struct StoredLog
{
    std::string deviceId;
    std::vector<Event> events; // in the order they were written
    GeneratedFarm farm;
};

// Generating a large log takes a while; each size is made once.
const StoredLog& storedLog(std::size_t events)
{
    // Lives until the program ends, and a std::map never moves its entries. The references handed
    // out therefore stay valid when logs of other sizes are added later.
    static std::map<std::size_t, StoredLog> cache;
    auto it = cache.find(events);
    if (it != cache.end())
        return it->second;
    MemoryStore store;
    FixedClock clock(startMillis);
    ScriptedRandom random(1);
    EventLog log(store, clock, random);
    StoredLog stored;
    stored.farm = generateFarmLog(log, clock, events);
    stored.deviceId = log.deviceId();
    // The store holds texts, so each is parsed back into an Event; it may be moved from because
    // this store isn't read again.
    for (std::string& text : store.eventTexts())
        stored.events.push_back(*eventFromStoredText(std::move(text)));
    return cache.emplace(events, std::move(stored)).first->second;
}

void fillStore(LogStore& store, const StoredLog& stored)
{
    store.set(deviceKey, stored.deviceId);
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    keys.reserve(stored.events.size());
    texts.reserve(stored.events.size());
    EventWrite write;
    for (const Event& event : stored.events) {
        keys.push_back(event.identityKey());
        texts.push_back(event.text());
        write.events.push_back(
            StoredEvent{keys.back(), event.deviceId(), event.seq(), event.hlc(), texts.back()});
    }
    write.heads = "{}";
    store.writeEvents(write);
}

// A stored log loaded into memory, as at start.
struct LoadedLog
{
    // The comma operator fills the store before EventLog's constructor sees it. This relies on log
    // being declared last: members are built in declaration order, so store, clock and random
    // already exist by then.
    explicit LoadedLog(const StoredLog& stored) : log((fillStore(store, stored), store), clock, random) {}
    MemoryStore store;
    FixedClock clock{startMillis};
    ScriptedRandom random{2};
    EventLog log;
};

void BM_LoadAtStart(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    FixedClock clock(startMillis);
    ScriptedRandom random(2);
    for (auto _ : state) {
        // A fresh filled store for each iteration, made with the timer stopped, so that copying
        // the events in isn't counted as loading.
        state.PauseTiming();
        MemoryStore store;
        fillStore(store, stored);
        state.ResumeTiming();
        EventLog log(store, clock, random);
        benchmark::DoNotOptimize(log.all().size());
    }
}

void BM_Fold(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    LoadedLog loaded(stored);
    EventLog& log = loaded.log;
    for (auto _ : state) {
        FarmState folded = foldEvents(log.all());
        benchmark::DoNotOptimize(folded.allocations.size());
    }
}

// One user gesture on a busy farm: record for undo, append, write the whole
// log to the real SQLite store, fold. With a second argument of 1, the log
// also keeps the ledger of issued numbers beside it, as the program does.
void BM_EmitOneDraft(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    const auto dir = std::filesystem::temp_directory_path() / ("ht-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        SqliteStore store((dir / "harrowtally.sqlite3").string());
        fillStore(store, stored);
        FixedClock clock(startMillis + 10LL * 365 * 24 * 3600 * 1000);
        ScriptedRandom random(2);
        IdentityGuard guard;
        if (state.range(1) == 1) {
            guard.place = DevicePlace{"bench-machine", dir.string()};
            guard.ledger = dir / "issued";
        }
        EventLog log(store, clock, random, guard);
        UndoHistory history(log);
        Store farm(log, history);
        int n = 0;
        for (auto _ : state) {
            clock.advance(1);
            const std::string id = "alc-bench-" + std::to_string(++n);
            farm.emit({EventDraft{"alloc.planned", id,
                                  Json{{"date", stored.farm.lastDate},
                                       {"workerId", stored.farm.workers[n % stored.farm.workers.size()]},
                                       {"nodeId", stored.farm.tasks[n % stored.farm.tasks.size()]},
                                       {"thirds", {0, 1}}}}});
            benchmark::DoNotOptimize(farm.state().allocations.size());
        }
    }
    std::filesystem::remove_all(dir);
}

void BM_ExportJsonl(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    LoadedLog loaded(stored);
    EventLog& log = loaded.log;
    for (auto _ : state) {
        std::string text = log.exportJsonl();
        benchmark::DoNotOptimize(text.size());
    }
}

// Restoring a whole farm's file into another device's empty log.
void BM_ImportJsonl(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    MemoryStore source;
    fillStore(source, stored);
    FixedClock clock(startMillis);
    ScriptedRandom random(2);
    EventLog sourceLog(source, clock, random);
    const std::string file = sourceLog.exportJsonl();
    // The other device's clock is past the farm's last day: nothing waits for it.
    FixedClock later(startMillis + 10LL * 365 * 24 * 3600 * 1000);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<MemoryStore>();
        auto log = std::make_unique<EventLog>(*store, later, random);
        state.ResumeTiming();
        const ImportResult result = log->importJsonl(file);
        benchmark::DoNotOptimize(result.added);
        state.PauseTiming();
        log.reset();
        store.reset();
        state.ResumeTiming();
    }
}

std::size_t heapInUse()
{
    // Bytes in allocated blocks by glibc's count. Only differences between two readings are used.
    return mallinfo2().uordblks;
}

// Heap held by the loaded log and the folded state, per event. The stored
// text itself (the store's copy) is not counted.
void BM_MemoryPerEvent(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    FixedClock clock(startMillis);
    ScriptedRandom random(2);
    double perEvent = 0;
    double logPerEvent = 0;
    for (auto _ : state) {
        MemoryStore store;
        fillStore(store, stored);
        malloc_trim(0);
        // Taken after the store is filled, which keeps its copy out of the differences. The log
        // and the fold both stay alive until the last reading: with 5,000,000, 7,000,000 and
        // 8,000,000 bytes over 10,000 events, the log takes 200 per event and both together 300.
        const std::size_t before = heapInUse();
        auto log = std::make_unique<EventLog>(store, clock, random);
        const std::size_t afterLog = heapInUse();
        auto folded = std::make_unique<FarmState>(foldEvents(log->all()));
        const std::size_t afterFold = heapInUse();
        const double n = double(log->all().size());
        logPerEvent = double(afterLog - before) / n;
        perEvent = double(afterFold - before) / n;
    }
    state.counters["log_bytes_per_event"] = logPerEvent;
    state.counters["bytes_per_event"] = perEvent;
}

// The month before the last generated day.
std::pair<std::string, std::string> lastMonth(const GeneratedFarm& farm)
{
    std::string from = farm.lastDate;
    // Overwrites the day of a YYYY-MM-DD date: "2024-03-17" gives 2024-03-01 to 2024-03-17. On the
    // first of a month both ends are the same day.
    from.replace(8, 2, "01");
    return {from, farm.lastDate};
}

void BM_AllocationsInRangeMonth(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    LoadedLog loaded(stored);
    EventLog& log = loaded.log;
    // Folded once before the loop, so only the query is timed.
    const FarmState folded = foldEvents(log.all());
    const auto [from, to] = lastMonth(stored.farm);
    for (auto _ : state)
        benchmark::DoNotOptimize(allocationsInRange(folded, from, to).size());
}

// The report of one top-level area over a month: subtree, totals, task and
// child-area lines.
void BM_AreaRollupMonth(benchmark::State& state)
{
    const StoredLog& stored = storedLog(std::size_t(state.range(0)));
    LoadedLog loaded(stored);
    EventLog& log = loaded.log;
    const FarmState folded = foldEvents(log.all());
    // The call below takes areas.front(), so the generated farm must have at least one area.
    const auto [from, to] = lastMonth(stored.farm);
    for (auto _ : state)
        benchmark::DoNotOptimize(areaRollup(folded, stored.farm.areas.front(), from, to).hours);
}

} // namespace

BENCHMARK(BM_AllocationsInRangeMonth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaRollupMonth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAtStart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitOneDraft)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportJsonl)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJsonl)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerEvent)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
