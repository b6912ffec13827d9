// Figures for the Report and Areas sections on the state of a generated
// farm log of 100,000 events: the month's report of a top-level area (its
// rollup with child-area and task lines and its worker lines), and the
// figures of the Areas section's "All areas" page.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-rel report_bench && build-rel/bench/report_bench

#include "farm_log_generator.h"

#include "areas/area_summary.h"
#include "areas/area_tree.h"
#include "log/memory_store.h"
#include "report/area_report.h"
#include "state/farm_state.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ht;
using namespace ht::bench;

struct Farm
{
    FarmState state;
    GeneratedFarm farm;
};

// Generating the log takes a while; it is made once.
const Farm& farmOf100k()
{
    static const std::unique_ptr<Farm> made = [] {
        MemoryStore store;
        FixedClock clock(1577836800000);
        ScriptedRandom random(1);
        EventLog log(store, clock, random);
        auto farm = std::make_unique<Farm>();
        farm->farm = generateFarmLog(log, clock, 100000);
        farm->state = foldEvents(log.all());
        return farm;
    }();
    return *made;
}

// The month before the last generated day: a full month of bookings.
std::string anchorMonth(const Farm& farm)
{
    return shiftMonth(farm.farm.lastDate, -1);
}

void BM_MonthReportOfTopLevelArea(benchmark::State& state)
{
    const Farm& farm = farmOf100k();
    const std::optional<std::string> area = farm.farm.areas.front();
    const std::string anchor = anchorMonth(farm);
    std::size_t lines = 0;
    for (auto _ : state) {
        const AreaReport report = areaReport(farm.state, area, ReportPeriod::Month, anchor, anchor);
        lines = report.rollup.childAreas.size() + report.rollup.taskLines.size() + report.workers.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["allocations"] = double(farm.state.allocations.size());
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_MonthReportOfTopLevelArea)->Unit(benchmark::kMillisecond);

void BM_WeekReportOfSubArea(benchmark::State& state)
{
    const Farm& farm = farmOf100k();
    const std::optional<std::string> area = farm.farm.areas.at(1);
    const std::string anchor = farm.farm.lastDate;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            areaReport(farm.state, area, ReportPeriod::Week, anchor, anchor).rollup.hours);
}
BENCHMARK(BM_WeekReportOfSubArea)->Unit(benchmark::kMillisecond);

// Everything the "All areas" page and the tree's badges need.
void BM_AllAreasPage(benchmark::State& state)
{
    const Farm& farm = farmOf100k();
    for (auto _ : state) {
        const NodeTotals totals = nodeTotals(farm.state);
        double hours = grandTotal(totals);
        for (const Node* area : childrenOf(farm.state, std::nullopt, "area"))
            hours += subtreeSummary(farm.state, totals, area->id).hours;
        benchmark::DoNotOptimize(hours);
        benchmark::DoNotOptimize(whoWorkedHere(farm.state, std::nullopt).size());
    }
}
BENCHMARK(BM_AllAreasPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
