// The "Restore from file…" path of the Workers section over a large
// exchange file: reading and checking the file, then merging it into a
// fresh log whose store re-folds and whose Workers view redraws; and the
// same from the settings pane's button, with the longest wait the window
// has while it runs.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-rel workers_restore_ui_bench
//   QT_QPA_PLATFORM=offscreen build-rel/bench/workers_restore_ui_bench

#include "farm_log_generator.h"

#include "kit/components.h"
#include "kit/style.h"
#include "log/memory_store.h"
#include "log/sqlite_store.h"
#include "state/store.h"
#include "state/ui/store_provider.h"
#include "workers/roster.h"
#include "workers/ui/data_transfer.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/workers_dialogs.h"
#include "workers/ui/workers_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace ht;

// One exported farm log of about `events` events, written once per size.
// The restoring device's clock: past the last day of the largest farm
// generated (a day per 240 events), so that nothing waits for it.
constexpr std::int64_t restoredAt = 1'780'000'000'000 + 20LL * 365 * 24 * 3600 * 1000;

QString exportedFile(std::size_t events)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("farm-%1.jsonl").arg(events));
    if (!QFile::exists(path)) {
        MemoryStore storage;
        FixedClock clock(1'780'000'000'000);
        bench::ScriptedRandom random(3);
        EventLog log(storage, clock, random);
        bench::generateFarmLog(log, clock, events);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const std::string text = log.exportJsonl();
        file.write(text.data(), qint64(text.size()));
    }
    return path;
}

void BM_ReadLogFile(benchmark::State& state)
{
    const QString path = exportedFile(std::size_t(state.range(0)));
    for (auto _ : state) {
        const FileText file = readLogFile(path);
        benchmark::DoNotOptimize(file.text->size());
    }
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}

// Merge into an empty log with a Workers view on screen: import, the
// store's fold, the view's redraw, and emptying the undo history.
void BM_RestoreIntoWorkersView(benchmark::State& state)
{
    const FileText file = readLogFile(exportedFile(std::size_t(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        MemoryStore storage;
        FixedClock clock(restoredAt);
        bench::ScriptedRandom random(5);
        auto log = std::make_unique<EventLog>(storage, clock, random);
        UndoHistory history(*log);
        Store store(*log, history);
        StoreProvider provider(store, clock);
        auto* view = new WorkersView(&provider);
        provider.setContent(view);
        provider.resize(1440, 900);
        provider.show();
        QApplication::processEvents();
        state.ResumeTiming();

        const DataMessage message = restoreText(store, *file.text, QStringLiteral("exported.jsonl"));
        QApplication::processEvents();
        benchmark::DoNotOptimize(message.text.size());

        state.PauseTiming();
        provider.hide();
        state.ResumeTiming();
    }
}

// Answers the file pick with one path and asks nothing else.
class PickOneFile final : public WorkersDialogs
{
public:
    explicit PickOneFile(QString path) : m_path(std::move(path)) {}
    QString saveFileName(QWidget*, const QString&) override { return {}; }
    QString openFileName(QWidget*) override { return m_path; }
    bool confirm(QWidget*, const Question&) override { return false; }
    std::optional<QString> prompt(QWidget*, const Question&) override { return std::nullopt; }

private:
    QString m_path;
};

// "Restore from file…" as the user meets it: the pick, the read and check,
// the merge, the fold and the redraw, timed from the click to the merged
// farm on screen. "stall_ms" is the longest the window's thread went
// without turning its event loop (so without answering the user).
void BM_RestoreThroughSettingsPane(benchmark::State& state)
{
    const QString path = exportedFile(std::size_t(state.range(0)));
    PickOneFile dialogs(path);
    double longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Into memory (the second argument 0) or, as the program does, into
        // the store file on disk (1).
        QTemporaryDir folder;
        std::unique_ptr<LogStore> storage;
        if (state.range(1) == 0)
            storage = std::make_unique<MemoryStore>();
        else
            storage =
                std::make_unique<SqliteStore>(folder.filePath(QStringLiteral("farm.sqlite3")).toStdString());
        FixedClock clock(restoredAt);
        bench::ScriptedRandom random(5);
        auto log = std::make_unique<EventLog>(*storage, clock, random);
        UndoHistory history(*log);
        Store store(*log, history);
        StoreProvider provider(store, clock);
        auto* view = new WorkersView(&provider);
        view->setDialogs(&dialogs);
        view->select(WorkersSelection::settings());
        provider.setContent(view);
        provider.resize(1440, 900);
        provider.show();
        QApplication::processEvents();
        QElapsedTimer sinceTurn;
        double stall = 0;
        QTimer ticks;
        ticks.setInterval(0);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            stall = std::max(stall, double(sinceTurn.nsecsElapsed()) / 1e6);
            sinceTurn.restart();
        });
        state.ResumeTiming();

        sinceTurn.start();
        ticks.start();
        view->settingsPane()->restoreFromFile();
        while (view->settingsPane()->restoring())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        stall = std::max(stall, double(sinceTurn.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(view->settingsPane()->messageLabel()->text().size());

        state.PauseTiming();
        ticks.stop();
        longestStall = std::max(longestStall, stall);
        provider.hide();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = longestStall;
}

} // namespace

BENCHMARK(BM_ReadLogFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreIntoWorkersView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreThroughSettingsPane)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    style::install(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
