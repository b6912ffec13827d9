// The Report and Areas sections on the state of a 100,000-event farm log:
// switching the area or the period as the user feels it, that is the view
// brought up to date, the deferred layouts run and the whole window painted.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-rel report_ui_bench && build-rel/bench/report_ui_bench

#include "farm_log_generator.h"

#include "areas/ui/areas_view.h"
#include "calendar/calendar.h"
#include "kit/style.h"
#include "log/memory_store.h"
#include "report/ui/report_view.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace ht;
using namespace ht::bench;

constexpr std::int64_t startMillis = 1577836800000; // 2020-01-01

// The farm and its store, with both sections in windows, made once.
struct Rig
{
    MemoryStore kv;
    FixedClock clock{startMillis};
    ScriptedRandom random{3};
    EventLog log{kv, clock, random};
    GeneratedFarm farm = generateFarmLog(log, clock, 100000);
    UndoHistory history{log};
    std::unique_ptr<Store> store;
    std::unique_ptr<StoreProvider> reportProvider;
    std::unique_ptr<StoreProvider> areasProvider;
    ReportView* report = nullptr;
    AreasView* areas = nullptr;

    Rig()
    {
        clock.setToday(*parseDateKey(farm.lastDate));
        store = std::make_unique<Store>(log, history);
        reportProvider = std::make_unique<StoreProvider>(*store, clock);
        report = new ReportView(reportProvider.get());
        reportProvider->setContent(report);
        reportProvider->resize(1440, 900);
        reportProvider->show();
        report->setPeriod(ReportPeriod::Month);
        report->step(-1); // the last full month
        areasProvider = std::make_unique<StoreProvider>(*store, clock);
        areas = new AreasView(areasProvider.get());
        areasProvider->setContent(areas);
        areasProvider->resize(1440, 900);
        areasProvider->show();
        settle();
    }

    // Widgets must go before the QApplication: main drops the rig first.
    static std::unique_ptr<Rig>& slot()
    {
        static std::unique_ptr<Rig> rig;
        return rig;
    }
    static Rig& instance()
    {
        if (!slot())
            slot() = std::make_unique<Rig>();
        return *slot();
    }
    static void settle() { QCoreApplication::processEvents(); }

    // The top-level areas of the generated farm (each with sub-areas).
    std::string topArea(std::size_t i) const { return farm.areas[(i % 8) * 4]; }
};

// Runs one switch and splits its time: the view brought up to date, the
// deferred layouts and updates, the forced paint of the whole window.
template <class Switch> void timeSwitches(benchmark::State& state, QWidget* window, Switch&& doSwitch)
{
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double viewMs = 0, eventsMs = 0, paintMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        doSwitch();
        const auto t1 = Clock::now();
        Rig::settle();
        const auto t2 = Clock::now();
        window->repaint();
        const auto t3 = Clock::now();
        viewMs += ms(t1 - t0);
        eventsMs += ms(t2 - t1);
        paintMs += ms(t3 - t2);
    }
    const double n = double(state.iterations());
    state.counters["view_ms"] = viewMs / n;
    state.counters["events_ms"] = eventsMs / n;
    state.counters["paint_ms"] = paintMs / n;
}

void BM_ReportSwitchAreaAndRepaint(benchmark::State& state)
{
    Rig& rig = Rig::instance();
    std::size_t i = 0;
    timeSwitches(state, rig.reportProvider.get(), [&] { rig.report->select(rig.topArea(++i)); });
}
BENCHMARK(BM_ReportSwitchAreaAndRepaint)->Unit(benchmark::kMillisecond);

void BM_ReportStepPeriodAndRepaint(benchmark::State& state)
{
    Rig& rig = Rig::instance();
    int direction = 1;
    timeSwitches(state, rig.reportProvider.get(), [&] {
        direction = -direction;
        rig.report->step(direction);
    });
}
BENCHMARK(BM_ReportStepPeriodAndRepaint)->Unit(benchmark::kMillisecond);

void BM_AreasSwitchAreaAndRepaint(benchmark::State& state)
{
    Rig& rig = Rig::instance();
    std::size_t i = 0;
    timeSwitches(state, rig.areasProvider.get(), [&] { rig.areas->select(rig.topArea(++i)); });
}
BENCHMARK(BM_AreasSwitchAreaAndRepaint)->Unit(benchmark::kMillisecond);

void BM_AreasAllPageAndRepaint(benchmark::State& state)
{
    Rig& rig = Rig::instance();
    timeSwitches(state, rig.areasProvider.get(), [&] { rig.areas->selectAll(); });
}
BENCHMARK(BM_AreasAllPageAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    style::install(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Rig::slot().reset();
    return 0;
}
