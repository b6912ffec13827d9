// The Planning board on a busy farm: 50 active workers and a 100,000-event
// log, shown on the log's last working day. The main figure is one gesture
// as the user feels it: one emit, then the board rebuilt and painted. The
// pieces (emit alone, rebuild alone, paint alone) show where the time goes.
// Two more measure one pointer move during a resize drag and during a move
// drag: the gesture's handling and the paint it causes, with no emit.
//
//   cmake --build build --target board_ui_bench && build/bench/board_ui_bench

#include "board_pointer.h"
#include "farm_log_generator.h"

#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/style.h"
#include "log/memory_store.h"
#include "planning/ui/board_row_widget.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/day_timeline.h"
#include "planning/ui/planning_view.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

using namespace ht;
using namespace ht::bench;

constexpr std::int64_t startMillis = 1577836800000; // 2020-01-01
constexpr std::size_t eventCount = 100000;
constexpr int workerCount = 50;

// The farm, its store and the board in a window, made once for all runs.
struct BoardRig
{
    MemoryStore kv;
    FixedClock clock{startMillis};
    ScriptedRandom random{3};
    EventLog log{kv, clock, random};
    GeneratedFarm farm = generateFarmLog(log, clock, eventCount, workerCount);
    UndoHistory history{log};
    std::unique_ptr<Store> store;
    std::unique_ptr<StoreProvider> provider;
    PlanningView* view = nullptr;
    int drafts = 0;

    BoardRig()
    {
        clock.setToday(*parseDateKey(farm.lastDate));
        store = std::make_unique<Store>(log, history);
        provider = std::make_unique<StoreProvider>(*store, clock);
        view = new PlanningView(provider.get());
        provider->setContent(view);
        provider->resize(1440, 900);
        provider->show();
        settle();
    }

    // Widgets must go before the QApplication: main drops the rig first.
    static std::unique_ptr<BoardRig>& slot()
    {
        static std::unique_ptr<BoardRig> rig;
        return rig;
    }
    static BoardRig& instance()
    {
        if (!slot())
            slot() = std::make_unique<BoardRig>();
        return *slot();
    }

    // Runs the deferred layouts and updates, as the event loop would.
    static void settle() { QCoreApplication::processEvents(); }

    void emitOne()
    {
        clock.advance(1);
        const std::size_t n = std::size_t(++drafts);
        store->emit({EventDraft{"alloc.planned", "alc-bench-" + std::to_string(n),
                                Json{{"date", farm.lastDate},
                                     {"workerId", farm.workers[n % farm.workers.size()]},
                                     {"nodeId", farm.tasks[n % farm.tasks.size()]},
                                     {"thirds", {0, 1}}}}});
    }

    // Puts the board back as it was so every run sees the same day.
    void undoOne()
    {
        store->undo();
        settle();
    }
};

// One emit, then the board brought up to date and the whole window painted.
void BM_EmitAndRepaint(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    BoardRig& rig = BoardRig::instance();
    double emitMs = 0, settleMs = 0, paintMs = 0;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rig.emitOne();
        const auto t1 = Clock::now();
        BoardRig::settle();
        const auto t2 = Clock::now();
        rig.provider->repaint();
        const auto t3 = Clock::now();
        emitMs += ms(t1 - t0);
        settleMs += ms(t2 - t1);
        paintMs += ms(t3 - t2);
        state.PauseTiming();
        rig.undoOne();
        state.ResumeTiming();
    }
    // Where the time goes: emit with the board's synchronous rebuild, the
    // deferred layouts and updates, the forced paint of the whole window.
    const double n = double(state.iterations());
    state.counters["emit_ms"] = emitMs / n;
    state.counters["events_ms"] = settleMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["rows"] = rig.view->rowCount();
}

// The store alone: record for undo, append, persist, fold, notify the board.
void BM_EmitOnly(benchmark::State& state)
{
    BoardRig& rig = BoardRig::instance();
    for (auto _ : state) {
        rig.emitOne();
        state.PauseTiming();
        BoardRig::settle();
        rig.undoOne();
        state.ResumeTiming();
    }
}

// Rebuilding the shown day from the state, with no paint.
void BM_RebuildDay(benchmark::State& state)
{
    BoardRig& rig = BoardRig::instance();
    for (auto _ : state) {
        rig.view->showDay(rig.view->shownDate(), false);
        BoardRig::settle();
    }
}

// Painting the whole window with nothing changed.
void BM_RepaintOnly(benchmark::State& state)
{
    BoardRig& rig = BoardRig::instance();
    for (auto _ : state)
        rig.provider->repaint();
}

// The first row that shows a block, and that block's first piece.
std::pair<BoardRowWidget*, BlockPiece> firstBlock(PlanningView& view)
{
    for (int i = 0; i < view.rowCount(); ++i)
        if (!view.rowWidget(i)->row().layout.pieces.empty())
            return {view.rowWidget(i), view.rowWidget(i)->row().layout.pieces.front()};
    throw std::runtime_error("no block on the board");
}

// Splits the time of a pointer move into the gesture's handling and the
// paint that the event loop then runs.
struct MoveTimer
{
    using Clock = std::chrono::steady_clock;
    double handleMs = 0, paintMs = 0;
    void run(BoardRowWidget* row, QPointF at)
    {
        const auto t0 = Clock::now();
        sendMouse(QEvent::MouseMove, row, at);
        const auto t1 = Clock::now();
        BoardRig::settle();
        const auto t2 = Clock::now();
        handleMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        paintMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    void report(benchmark::State& state) const
    {
        const double n = double(state.iterations());
        state.counters["handle_ms"] = handleMs / n;
        state.counters["paint_ms"] = paintMs / n;
    }
};

// One pointer move of a resize drag that crosses into another third: the
// row rebuilt from the preview and repainted.
void BM_ResizeDragPointerMove(benchmark::State& state)
{
    BoardRig& rig = BoardRig::instance();
    auto [row, piece] = firstBlock(*rig.view);
    const BoardRect r = row->geometry().track.pieceRect(piece);
    sendMouse(QEvent::MouseButtonPress, row, {r.right() - 3, r.y + r.h / 2});
    BoardRig::settle();
    MoveTimer timer;
    int i = 0;
    for (auto _ : state)
        timer.run(row, thirdCentre(row, (i++ % 2) * 2)); // between thirds 0 and 2: every move changes the row
    timer.report(state);
    sendMouse(QEvent::MouseButtonRelease, row, thirdCentre(row, 0));
    BoardRig::settle();
    rig.undoOne();
}

// One pointer move of a move drag that changes the target between two rows:
// the lifted block moved, the two target rows redrawn.
void BM_MoveDragPointerMove(benchmark::State& state)
{
    BoardRig& rig = BoardRig::instance();
    auto [row, piece] = firstBlock(*rig.view);
    const BoardRect r = row->geometry().track.pieceRect(piece);
    const QPointF grip(r.x + 15, r.y + r.h / 2);
    sendMouse(QEvent::MouseButtonPress, row, grip);
    sendMouse(QEvent::MouseMove, row, grip + QPointF(20, 0)); // past the drag threshold: lifted
    BoardRig::settle();
    BoardRowWidget* a = rig.view->rowWidget(2);
    BoardRowWidget* b = rig.view->rowWidget(4);
    const QPointF toA = row->mapFromGlobal(a->mapToGlobal(thirdCentre(a, 1)));
    const QPointF toB = row->mapFromGlobal(b->mapToGlobal(thirdCentre(b, 2)));
    MoveTimer timer;
    int i = 0;
    for (auto _ : state)
        timer.run(row, (i++ % 2) ? toB : toA);
    timer.report(state);
    // Released over the label column: no target, no event.
    sendMouse(QEvent::MouseMove, row, {20, 10});
    sendMouse(QEvent::MouseButtonRelease, row, {20, 10});
    BoardRig::settle();
}

} // namespace

BENCHMARK(BM_ResizeDragPointerMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveDragPointerMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitAndRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

// ---- Close-out editor ------------------------------------------------------

namespace {

// A row of the shown day that offers "Close out": the generated days are all
// closed, so the first row without a mark is reopened (one undo puts it back).
struct OpenRow
{
    BoardRig& rig;
    int row = -1;
    bool reopened = false;

    explicit OpenRow(BoardRig& r) : rig(r)
    {
        for (int i = 0; i < rig.view->rowCount() && row < 0; ++i)
            if (rig.view->rowWidget(i)->row().button == RowButton::CloseOut)
                row = i;
        for (int i = 0; i < rig.view->rowCount() && row < 0; ++i) {
            const BoardRow& r = rig.view->rowWidget(i)->row();
            if (r.closed && !r.mark) {
                rig.store->emit({reopenRowDraft(rig.farm.lastDate, r.workerId)});
                BoardRig::settle();
                reopened = true;
                row = i;
            }
        }
    }
    ~OpenRow()
    {
        if (reopened)
            rig.undoOne();
    }
    Button* button() const { return rig.view->rowWidget(row)->button(); }
};

// Pressing "Close out" on a row of the 50-worker board until the editor
// stands laid out and painted below it.
void BM_CloseOutEditorOpen(benchmark::State& state)
{
    BoardRig& rig = BoardRig::instance();
    const OpenRow open(rig);
    if (open.row < 0) {
        state.SkipWithError("no row to close out");
        return;
    }
    Button* button = open.button();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double openMs = 0, settleMs = 0, paintMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        button->click();
        const auto t1 = Clock::now();
        BoardRig::settle();
        const auto t2 = Clock::now();
        rig.provider->repaint();
        const auto t3 = Clock::now();
        openMs += ms(t1 - t0);
        settleMs += ms(t2 - t1);
        paintMs += ms(t3 - t2);
        state.PauseTiming();
        button->click(); // closed again
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BoardRig::settle();
        state.ResumeTiming();
    }
    // The editor built and placed; the deferred layouts and paints; the
    // forced paint of the whole window.
    const double n = double(state.iterations());
    state.counters["open_ms"] = openMs / n;
    state.counters["events_ms"] = settleMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["rows"] = rig.view->rowCount();
}

// One pointer move while the edge between two lines is dragged: the draft,
// the editor's figures and the actual bar's geometry, with no fold, then
//   arg 0: the bar painted (into an image, as the window would paint it);
//   arg 1: the bar repainted through the window, with the headless
//          platform's flush of the whole window image;
//   arg 2: the same, then every other part of the editor that followed
//          (hours field, progress, note) laid out and painted as well.
void BM_TimelineEdgeMove(benchmark::State& state)
{
    BoardRig& rig = BoardRig::instance();
    const OpenRow open(rig);
    if (open.row < 0) {
        state.SkipWithError("no row to close out");
        return;
    }
    open.button()->click();
    BoardRig::settle();
    CloseOutEditor* editor = rig.view->closeOutEditor();
    // Two lines at least, so an edge lies between them.
    for (std::size_t i = 0; editor->draft().lines.size() < 2 && i < rig.farm.tasks.size(); ++i)
        editor->addLine(rig.farm.tasks[i]);
    BoardRig::settle();
    ActualBar* bar = editor->timeline()->actualBar();
    const QPointF press(bar->geometry().handles.front().x, ActualBar::barTop + 5);
    if (!bar->pressAt(press)) {
        state.SkipWithError("no edge to drag");
        return;
    }
    const auto folded = rig.store->sharedState();
    const double step = bar->geometry().pixelsPerHour() * 0.25;
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (auto _ : state) {
        ++n;
        // Back and forth by a quarter to three quarters of an hour: every move changes the hours.
        const QPointF local = press + QPointF((n % 2 ? 1 : -1) * step * (1 + n % 3), 0);
        QMouseEvent move(QEvent::MouseMove, local, bar->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        if (state.range(0) == 0) {
            bar->render(&image);
        } else {
            bar->repaint();
            if (state.range(0) == 2)
                BoardRig::settle();
        }
    }
    bar->activeGesture()->release();
    state.counters["refolds"] = rig.store->sharedState() == folded ? 0 : 1;
    state.counters["lines"] = double(editor->draft().lines.size());
    open.button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BoardRig::settle();
}

} // namespace

BENCHMARK(BM_CloseOutEditorOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineEdgeMove)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Headless: the board paints into an offscreen backing store.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's fonts and style sheet, as at start: they set the cost of painting.
    style::install(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BoardRig::slot().reset();
    return 0;
}
