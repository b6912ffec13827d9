// What a sync folder adds to the start: a folder of three devices with
// 100,000 events each, all of them already read and merged (the positions
// and the own file's count and sum kept in the device's store), the device
// holding the 300,000 events. The window runs, on its own thread:
//
//   settings   reading the device's sync settings (the positions) from its store
//   first      the first write's preparation: the own file checked against
//              the log by count and sum, then nothing to write
//   finish     landing the first look, which found nothing new
//   held       landing a look that read the others' files again from their starts
//
// and, on the sync thread, `look`: the first look at the folder, which must
// read none of the files again. `change` is the window's share of the write
// that follows one change, once started, and `digest` the log's digest that
// the first write compares, from a log just read (which the window computes
// for the saved state at its first quiet moment anyway).
//
//   ninja -C build-rel sync_start_bench && build-rel/bench/sync_start_bench
//
// Times are the CPU time of the calling thread (the window's, in the
// program); the folder is made under $TMPDIR once per run.

#include "farm_log_generator.h"

#include "log/event_log.h"
#include "log/memory_store.h"
#include "state/store.h"
#include "sync/sync_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace ht;
using namespace ht::bench;
namespace fs = std::filesystem;

constexpr std::size_t perDevice = 100'000;
constexpr std::int64_t startMillis = 1577836800000; // 2020-01-01

// One device: its store, clock and log.
struct Device
{
    explicit Device(std::uint32_t seed) : random(seed), log(memory, clock, random) {}
    MemoryStore memory;
    FixedClock clock{startMillis};
    ScriptedRandom random;
    EventLog log;
};

// The folder after the three devices have written their files and the first
// one has read the others' and written all it holds.
struct Folder
{
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        path = fs::path(tmp ? tmp : "/tmp") / ("ht-sync-bench-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        for (int i = 0; i < 3; ++i) {
            devices[i] = std::make_unique<Device>(101 + std::uint32_t(i));
            generateFarmLog(devices[i]->log, devices[i]->clock, perDevice);
        }
        for (int i = 1; i < 3; ++i) {
            SyncFolder other(devices[i]->memory, devices[i]->clock);
            other.setFolder(path.string(), "Device " + std::to_string(i));
            other.writeNow(devices[i]->log);
        }
        history = std::make_unique<UndoHistory>(own().log);
        store = std::make_unique<Store>(own().log, *history);
        SyncFolder sync(own().memory, own().clock);
        sync.setFolder(path.string(), "Office PC");
        sync.syncNow(*store);
        sync.syncNow(*store);
    }
    ~Folder() { fs::remove_all(path); }

    Device& own() { return *devices[0]; }

    fs::path path;
    std::unique_ptr<Device> devices[3];
    std::unique_ptr<UndoHistory> history;
    std::unique_ptr<Store> store;
};

Folder& folder()
{
    static Folder made;
    return made;
}

void BM_Settings(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        SyncFolder sync(f.own().memory, f.own().clock);
        benchmark::DoNotOptimize(sync.positions());
    }
    state.counters["events"] = double(f.own().log.all().size());
}

void BM_FirstWrite(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        auto sync = std::make_unique<SyncFolder>(f.own().memory, f.own().clock);
        state.ResumeTiming();
        const std::optional<OwnWrite> write = sync->prepareWrite(f.own().log);
        if (write)
            state.SkipWithError("the own file was not found whole: it would be written again");
        state.PauseTiming();
        sync.reset();
        state.ResumeTiming();
    }
}

// The log's digest, which the first write compares with the kept one, from
// a log just read: the window computes it at the first quiet moment after the
// start in any case (for the saved state), and keeps it up to date after.
void BM_LogDigestCold(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        ScriptedRandom random(7);
        auto log = std::make_unique<EventLog>(f.own().memory, f.own().clock, random);
        state.ResumeTiming();
        benchmark::DoNotOptimize(log->textDigest());
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
}

void BM_FirstLook(benchmark::State& state)
{
    Folder& f = folder();
    SyncFolder sync(f.own().memory, f.own().clock);
    const FilePosition own = sync.settings().own;
    const std::string ownName = ownFileName(f.own().log.deviceId());
    for (auto _ : state) {
        FolderLook look = lookAtFolder(f.path, ownName, sync.positions(), &own);
        if (!look.events.empty() || look.ownLost)
            state.SkipWithError("the look read files again");
        benchmark::DoNotOptimize(look);
    }
}

void BM_FinishLook(benchmark::State& state)
{
    Folder& f = folder();
    SyncFolder sync(f.own().memory, f.own().clock);
    const FilePosition own = sync.settings().own;
    const FolderLook look = lookAtFolder(f.path, ownFileName(f.own().log.deviceId()), sync.positions(), &own);
    for (auto _ : state) {
        const SyncMerge merge = sync.finishLook(*f.store, look);
        benchmark::DoNotOptimize(merge);
    }
}

// Landing a look that read the others' files from their starts again (a
// file written again whole, after a restore on its device, say): 200,000
// events the log holds, each checked for a clash.
void BM_FinishLookOfHeldEvents(benchmark::State& state)
{
    Folder& f = folder();
    SyncFolder sync(f.own().memory, f.own().clock);
    const FilePosition own = sync.settings().own;
    const FolderLook look = lookAtFolder(f.path, ownFileName(f.own().log.deviceId()), {}, &own);
    const std::size_t size = f.own().log.all().size();
    for (auto _ : state) {
        state.PauseTiming();
        FolderLook again = look;
        state.ResumeTiming();
        const SyncMerge merge = sync.finishLook(*f.store, std::move(again));
        benchmark::DoNotOptimize(merge);
    }
    if (f.own().log.all().size() != size)
        state.SkipWithError("the look added events");
    state.counters["events"] = double(look.events.size());
}

// The window's share of the write after one change: what the own file lacks.
void BM_WriteAfterChange(benchmark::State& state)
{
    Folder& f = folder();
    SyncFolder sync(f.own().memory, f.own().clock);
    sync.writeNow(f.own().log); // started: the own file is known whole
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.own().log.append({{"task.state", "task-bench", Json{{"state", ++n % 2 ? "done" : "open"}}}});
        state.ResumeTiming();
        std::optional<OwnWrite> write = sync.prepareWrite(f.own().log);
        state.PauseTiming();
        if (!write || std::count(write->lines.begin(), write->lines.end(), '\n') != 1)
            state.SkipWithError("not one event to write");
        else
            sync.finishWrite(*write, writeOwnFile(*write));
        state.ResumeTiming();
    }
}

BENCHMARK(BM_Settings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstWrite)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_LogDigestCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstLook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishLook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishLookOfHeldEvents)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteAfterChange)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

BENCHMARK_MAIN();
