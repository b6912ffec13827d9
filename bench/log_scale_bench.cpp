// The log at 10,000, 100,000 and 1,000,000 events, on the real SQLite store:
// start (open the store -> a state to show: the one the last run saved),
// the same start without a saved state (as after a run that was killed),
// the time until the log has been read and the store settled on its fold,
// one emit of three "alloc.planned" drafts, its undo, exportJsonl,
// importJsonl into an empty store, the resident memory of a process that has
// just started and settled, and the time a quit takes to save the state.
//
//   ninja -C build-rel log_scale_bench && build-rel/bench/log_scale_bench [sizes...]
//
// One start on a database, printed as: ms until shown, ms until settled
// (wall), resident MiB, allocations, 1 when from a saved state, CPU ms until
// settled, CPU ms until shown:
//
//   build-rel/bench/log_scale_bench --start db   (--save db, --drop-saved db: make one warm or cold)
//
// Generated logs are kept under $TMPDIR/ht-scale/ and reused by later runs.
// Start is measured in a fresh process (this program run with --start), so
// its resident memory holds nothing but the started log and state.

#include "farm_log_generator.h"

#include "log/event_log.h"
#include "log/sqlite_store.h"
#include "shell/build_stamp.h"
#include "shell/huge_pages.h"
#include "shell/log_opening.h"
#include "state/farm_state.h"
#include "state/state_snapshot.h"
#include "state/store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ht;
using namespace ht::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t startMillis = 1577836800000; // 2020-01-01

// CPU time of this process, in ms. On a shared machine under load the wall
// time of a step is mostly waiting for a core; its CPU time is what it costs.
double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Timer
{
    Clock::time_point wall = Clock::now();
    double cpu = cpuMs();
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU and wall ms since the timer started.
std::pair<double, double> since(const Timer& timer)
{
    return {cpuMs() - timer.cpu, msSince(timer.wall)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// VmRSS of this process in MiB.
double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

fs::path cacheDir(std::size_t events)
{
    return fs::temp_directory_path() / "ht-scale" / std::to_string(events);
}

fs::path databaseOf(std::size_t events)
{
    return cacheDir(events) / "harrowtally.sqlite3";
}

void generate(std::size_t events)
{
    if (fs::exists(databaseOf(events)))
        return;
    std::fprintf(stderr, "generating %zu events...\n", events);
    fs::create_directories(cacheDir(events));
    const fs::path partial = cacheDir(events) / "partial.sqlite3";
    fs::remove(partial);
    {
        SqliteStore store(partial.string());
        FixedClock clock(startMillis);
        ScriptedRandom random(1);
        EventLog log(store, clock, random);
        generateFarmLog(log, clock, events);
    }
    fs::rename(partial, databaseOf(events));
}

// As the program does when it quits.
void saveState(const fs::path& database)
{
    SqliteStore store(database.string());
    if (const std::optional<SavedState> saved = store.savedState()) {
        const std::optional<SavedFold> fold = decodeSavedFold(saved->bytes);
        if (fold && fold->buildStamp == programBuildStamp())
            return;
    }
    FixedClock clock(startMillis);
    ScriptedRandom random(1);
    EventLog log(store, clock, random);
    UndoHistory history(log);
    Store farm(log, history);
    if (!farm.saveState(programBuildStamp())) {
        std::fprintf(stderr, "cannot save the state: %s\n", store.lastError().c_str());
        std::exit(1);
    }
}

void dropSavedState(const fs::path& database)
{
    SqliteStore store(database.string());
    // A write of no events drops it, as any write does.
    FixedClock clock(startMillis);
    ScriptedRandom random(1);
    EventLog log(store, clock, random);
    if (!log.persist() || store.savedState()) {
        std::fprintf(stderr, "cannot drop the saved state\n");
        std::exit(1);
    }
}

// In the child: open as the program does, with the log read on a thread of
// its own; print the times until there is a state to show and until the
// store has settled on the log's fold, and the resident memory then.
int runStart(const std::string& path)
{
    const Timer started;
    SystemClock clock;
    ScriptedRandom random(2);
    LogOpening opening(path, clock, random);
    OpenedLog opened = opening.take();
    UndoHistory history(*opened.log);
    const bool saved = static_cast<bool>(opened.awaitFold);
    const std::unique_ptr<Store> farm = storeOver(opened, history);
    const auto [shownCpu, shown] = since(started);
    farm->settle();
    const auto [settledCpu, settled] = since(started);
    std::printf("%.3f %.3f %.1f %zu %d %.3f %.3f\n", shown, settled, residentMiB(),
                farm->state().allocations.size(), saved ? 1 : 0, settledCpu, shownCpu);
    return 0;
}

struct StartFigures
{
    double shownMs = 0;
    double settledMs = 0;
    double residentMiB = 0;
    double settledCpuMs = 0;
};

StartFigures measureStart(const std::string& self, const fs::path& database, bool expectSaved, int runs)
{
    std::vector<double> shown;
    std::vector<double> settled;
    std::vector<double> settledCpu;
    double resident = 0;
    for (int i = 0; i < runs; ++i) {
        const std::string command = "'" + self + "' --start '" + database.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        double shownMs = 0;
        double settledMs = 0;
        double mib = 0;
        double cpu = 0;
        std::size_t allocations = 0;
        int saved = 0;
        if (pipe == nullptr ||
            std::fscanf(pipe, "%lf %lf %lf %zu %d %lf", &shownMs, &settledMs, &mib, &allocations, &saved,
                        &cpu) != 6 ||
            (saved == 1) != expectSaved) {
            std::fprintf(stderr, "start run failed\n");
            std::exit(1);
        }
        ::pclose(pipe);
        shown.push_back(shownMs);
        settled.push_back(settledMs);
        settledCpu.push_back(cpu);
        resident = std::max(resident, mib);
    }
    return {median(shown), median(settled), resident, median(settledCpu)};
}

struct Figures
{
    std::size_t events = 0;
    StartFigures start;
    StartFigures coldStart;
    double emit = 0;
    double emitWall = 0;
    double emitMax = 0;
    double undo = 0;
    double undoWall = 0;
    double undoMax = 0;
    double exportMs = 0;
    double importMs = 0;
    double importWall = 0;
    double saveMs = 0;
};

Figures measure(const std::string& self, std::size_t events)
{
    generate(events);
    Figures f;
    f.events = events;
    const bool large = events >= 1'000'000;
    saveState(databaseOf(events));
    f.start = measureStart(self, databaseOf(events), true, large ? 3 : 5);

    // The rest on a copy, so the cached log stays as generated.
    const fs::path work = fs::temp_directory_path() / ("ht-scale-work-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy_file(databaseOf(events), work / "cold.sqlite3");
    dropSavedState(work / "cold.sqlite3");
    f.coldStart = measureStart(self, work / "cold.sqlite3", false, large ? 3 : 5);
    fs::remove(work / "cold.sqlite3");
    // With the saved state still there, so that the first emit pays for making it stale.
    fs::copy_file(databaseOf(events), work / "harrowtally.sqlite3");
    {
        SqliteStore store((work / "harrowtally.sqlite3").string());
        FixedClock clock(startMillis + 20LL * 365 * 24 * 3600 * 1000);
        ScriptedRandom random(2);
        EventLog log(store, clock, random);
        UndoHistory history(log);
        Store farm(log, history);
        const FarmState& state = farm.state();
        std::vector<std::string> workers = state.workerOrder;
        std::vector<std::string> tasks;
        for (const auto& [id, node] : state.nodes)
            if (node.kind == "task")
                tasks.push_back(id);
        std::vector<double> emits;
        std::vector<double> emitWalls;
        std::vector<double> undos;
        std::vector<double> undoWalls;
        const int rounds = 40;
        for (int n = 0; n < rounds; ++n) {
            clock.advance(1);
            std::vector<EventDraft> drafts;
            for (int k = 0; k < 3; ++k) {
                const std::string id = "alc-scale-" + std::to_string(n) + "-" + std::to_string(k);
                drafts.push_back(EventDraft{"alloc.planned", id,
                                            Json{{"date", "2040-01-0" + std::to_string(1 + n % 9)},
                                                 {"workerId", workers[std::size_t(n + k) % workers.size()]},
                                                 {"nodeId", tasks[std::size_t(n * 3 + k) % tasks.size()]},
                                                 {"thirds", {0, 1}}}});
            }
            const Timer t;
            farm.emit(drafts);
            const auto [cpu, wall] = since(t);
            emits.push_back(cpu);
            emitWalls.push_back(wall);
            if (n % 2 == 1) {
                clock.advance(1);
                const Timer u;
                farm.undo();
                const auto [undoCpu, undoWall] = since(u);
                undos.push_back(undoCpu);
                undoWalls.push_back(undoWall);
            }
        }
        if (log.persistError()) {
            std::fprintf(stderr, "write failed: %s\n", log.persistError()->c_str());
            std::exit(1);
        }
        f.emit = median(emits);
        f.emitWall = median(emitWalls);
        f.emitMax = *std::max_element(emits.begin(), emits.end());
        f.undo = median(undos);
        f.undoWall = median(undoWalls);
        f.undoMax = *std::max_element(undos.begin(), undos.end());

        // What a quit adds: the state saved beside the log.
        const Timer saving;
        if (!farm.saveState(programBuildStamp())) {
            std::fprintf(stderr, "cannot save the state: %s\n", store.lastError().c_str());
            std::exit(1);
        }
        f.saveMs = since(saving).second;

        std::vector<double> exports;
        std::string file;
        for (int i = 0; i < (large ? 2 : 5); ++i) {
            const Timer t;
            file = log.exportJsonl();
            exports.push_back(since(t).first);
        }
        f.exportMs = median(exports);

        std::vector<double> imports;
        std::vector<double> importWalls;
        for (int i = 0; i < (large ? 1 : 3); ++i) {
            const fs::path target = work / ("import-" + std::to_string(i) + ".sqlite3");
            SqliteStore empty(target.string());
            ScriptedRandom otherDevice(3);
            EventLog fresh(empty, clock, otherDevice);
            const Timer t;
            const ImportResult result = fresh.importJsonl(file);
            const auto [cpu, wall] = since(t);
            imports.push_back(cpu);
            importWalls.push_back(wall);
            if (result.added != log.all().size() || fresh.persistError()) {
                std::fprintf(stderr, "import added %zu of %zu\n", result.added, log.all().size());
                std::exit(1);
            }
        }
        f.importMs = median(imports);
        f.importWall = median(importWalls);
    }
    fs::remove_all(work);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program itself starts.
    preferHugePages(argv);
    shareOneHeap();
    if (argc == 3 && std::string(argv[1]) == "--start")
        return runStart(argv[2]);
    // For scripts/time-start: a database as a killed run leaves it.
    if (argc == 3 && std::string(argv[1]) == "--drop-saved") {
        dropSavedState(argv[2]);
        return 0;
    }
    // A database as a quit leaves it, to time a start from its saved state alone.
    if (argc == 3 && std::string(argv[1]) == "--save") {
        saveState(argv[2]);
        return 0;
    }

    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10'000, 100'000, 1'000'000};
    const std::string self = fs::canonical("/proc/self/exe").string();

    // Start: wall ms (median) until a state is shown, from the saved state and, "cold", without one;
    // "cold CPU": CPU ms of that start without a saved state (read and fold), all threads;
    // "settled": wall ms until the log has been read and the store settled on its fold (saved start).
    // Emit, undo, export, import: CPU ms (median); in brackets the slowest emit and undo, the import's wall
    // ms.
    std::printf("%9s %8s %8s %8s %8s %8s %16s %16s %10s %18s %8s\n", "events", "start", "cold", "cold CPU",
                "settled", "RSS MiB", "emit ms [max]", "undo ms [max]", "export ms", "import ms [wall]",
                "save");
    for (const std::size_t events : sizes) {
        const Figures f = measure(self, events);
        std::printf(
            "%9zu %8.1f %8.1f %8.1f %8.1f %8.1f %7.2f [%6.2f] %7.2f [%6.2f] %10.1f %8.1f [%7.1f] %8.1f\n",
            f.events, f.start.shownMs, f.coldStart.shownMs, f.coldStart.settledCpuMs, f.start.settledMs,
            f.start.residentMiB, f.emit, f.emitMax, f.undo, f.undoMax, f.exportMs, f.importMs, f.importWall,
            f.saveMs);
        std::fflush(stdout);
    }
    return 0;
}
