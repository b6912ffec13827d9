// Every section of the real window on farms of 10,000, 100,000 and 1,000,000
// events (50 workers), driven offscreen as a user drives it: each action is
// timed until the window stands brought up to date, its deferred layouts run
// and the whole window painted. Prints the CPU and wall time per action,
// median over the repetitions, with the wall's lowest and highest.
//
//   ninja -C build-rel views_ui_bench
//   build-rel/bench/views_ui_bench [--reps N] [sizes...]   (default: 10000 100000 1000000)
//
// Generated logs are kept under $TMPDIR/ht-views/ and reused by later runs.

#include "board_pointer.h"
#include "farm_log_generator.h"

#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/style.h"
#include "log/sqlite_store.h"
#include "planning/board_layout.h"
#include "planning/ui/board_row_widget.h"
#include "planning/ui/planning_view.h"
#include "report/ui/report_view.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "state/store.h"
#include "state/ui/store_provider.h"
#include "workers/ui/workers_view.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ht;
using namespace ht::bench;
namespace fs = std::filesystem;

constexpr std::int64_t startMillis = 1577836800000; // 2020-01-01
constexpr int workerCount = 50;

// CPU time of this process, in ms: on a shared machine the wall time is
// partly waiting for a core, the CPU time is what an action costs.
double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Sample
{
    double cpu = 0;
    double wall = 0;
};

// The samples of every action, in the order the actions were first met.
struct Samples
{
    std::vector<std::string> order;
    std::map<std::string, std::vector<Sample>> byAction;
    void add(const std::string& action, Sample sample)
    {
        if (!byAction.contains(action))
            order.push_back(action);
        byAction[action].push_back(sample);
    }
};

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A generated farm log of about `events` events in a database file of its
// own, kept under $TMPDIR/ht-views/ for later runs (with the farm's last
// date beside it); each run works on a fresh copy. Returns the copy and the
// last date.
std::pair<fs::path, std::string> farmFile(std::size_t events)
{
    const fs::path dir = fs::temp_directory_path() / "ht-views" / std::to_string(events);
    const fs::path kept = dir / "harrowtally.sqlite3";
    const fs::path lastDate = dir / "last-date";
    if (!fs::exists(kept) || !fs::exists(lastDate)) {
        std::fprintf(stderr, "generating %zu events...\n", events);
        fs::create_directories(dir);
        const fs::path partial = dir / "partial.sqlite3";
        fs::remove(partial);
        std::string last;
        {
            SqliteStore store(partial.string());
            FixedClock clock(startMillis);
            ScriptedRandom random(1);
            EventLog log(store, clock, random);
            last = generateFarmLog(log, clock, events, workerCount).lastDate;
        }
        std::ofstream(lastDate) << last;
        fs::rename(partial, kept);
    }
    const fs::path copy = dir / "run.sqlite3";
    fs::copy_file(kept, copy, fs::copy_options::overwrite_existing);
    std::string last;
    std::ifstream(lastDate) >> last;
    return {copy, last};
}

// The farm, its store and the program's window, made once per size.
struct Rig
{
    std::pair<fs::path, std::string> file;
    SqliteStore kv;
    FixedClock clock{startMillis};
    ScriptedRandom random{3};
    EventLog log{kv, clock, random};
    UndoHistory history{log};
    std::unique_ptr<Store> store;
    std::unique_ptr<MainWindow> window;
    AppRoot* root = nullptr;

    explicit Rig(std::size_t events) : file(farmFile(events)), kv(file.first.string())
    {
        clock.setToday(*parseDateKey(file.second));
        store = std::make_unique<Store>(log, history);
        window = std::make_unique<MainWindow>();
        root = window->buildContent(*store, clock);
        window->resize(1440, 900);
        window->show();
        settle();
    }
    ~Rig() { window.reset(); }

    template <class View> View* section() const
    {
        auto* view = dynamic_cast<View*>(root->section());
        if (!view)
            throw std::runtime_error("the section shown is not the one expected");
        return view;
    }

    // Runs the action, then what the event loop runs after it, then paints
    // the whole window.
    template <class Action> Sample time(Action&& action)
    {
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = cpuMs();
        action();
        settle();
        window->repaint();
        return {cpuMs() - cpu0,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count()};
    }

    Sample openSection(const char* id)
    {
        RailButton* button = root->rail()->button(QString::fromLatin1(id));
        return time([button] { button->click(); });
    }
};

// A click as the platform delivers it: press and release at the widget's centre.
void click(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// Opens the close-out editor of a row of the shown day and closes it again.
// The generated days are all closed, so a row is reopened first (and the
// reopening undone afterwards), outside the timing.
void closeOutEditor(Rig& rig, Samples& samples)
{
    auto* view = rig.section<PlanningView>();
    int row = -1;
    for (int i = 0; i < view->rowCount() && row < 0; ++i) {
        const BoardRow& r = view->rowWidget(i)->row();
        if (r.closed && !r.mark)
            row = i;
    }
    if (row < 0)
        return;
    rig.store->emit({reopenRowDraft(view->shownDate(), view->rowWidget(row)->row().workerId)});
    settle();
    Button* button = view->rowWidget(row)->button();
    samples.add("open the close-out editor", rig.time([button] { button->click(); }));
    button = view->rowWidget(row)->button();
    button->click();
    settle();
    rig.store->undo();
    settle();
}

// Pointer moves of a block move drag, back and forth between two rows.
void moveDrag(Rig& rig, Samples& samples)
{
    auto* view = rig.section<PlanningView>();
    BoardRowWidget* row = nullptr;
    BlockPiece piece;
    for (int i = 0; i < view->rowCount() && !row; ++i)
        if (!view->rowWidget(i)->row().layout.pieces.empty()) {
            row = view->rowWidget(i);
            piece = row->row().layout.pieces.front();
        }
    if (!row || view->rowCount() < 5)
        return;
    // A closed day takes no drag: reopen a row for it (undone afterwards).
    const bool reopen = !view->day().editable;
    if (reopen) {
        rig.store->emit({reopenRowDraft(view->shownDate(), row->row().workerId)});
        settle();
        row = view->rowWidget(row->row().index);
    }
    const BoardRect r = row->geometry().track.pieceRect(piece);
    const QPointF grip(r.x + 15, r.y + r.h / 2);
    sendMouse(QEvent::MouseButtonPress, row, grip);
    sendMouse(QEvent::MouseMove, row, grip + QPointF(20, 0)); // past the drag threshold: lifted
    settle();
    BoardRowWidget* a = view->rowWidget(2);
    BoardRowWidget* b = view->rowWidget(4);
    const QPointF toA = row->mapFromGlobal(a->mapToGlobal(thirdCentre(a, 1)));
    const QPointF toB = row->mapFromGlobal(b->mapToGlobal(thirdCentre(b, 2)));
    for (int i = 0; i < 10; ++i) {
        const QPointF to = i % 2 ? toB : toA;
        // A pointer move needs no forced paint of the whole window: what it
        // changed is painted by the event loop.
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = cpuMs();
        sendMouse(QEvent::MouseMove, row, to);
        QCoreApplication::processEvents();
        samples.add(
            "a pointer move of a block move drag",
            {cpuMs() - cpu0,
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count()});
    }
    // Released over the label column: no target, no event.
    sendMouse(QEvent::MouseMove, row, {20, 10});
    sendMouse(QEvent::MouseButtonRelease, row, {20, 10});
    settle();
    if (reopen) {
        rig.store->undo();
        settle();
    }
}

void oneRound(Rig& rig, Samples& samples, int round)
{
    samples.add("open Areas", rig.openSection("areas"));
    samples.add("open Report", rig.openSection("report"));
    auto* report = rig.section<ReportView>();
    samples.add("a report step", rig.time([report] { report->step(-1); }));
    samples.add("a report step", rig.time([report] { report->step(1); }));
    samples.add("open Workers", rig.openSection("workers"));
    auto* workers = rig.section<WorkersView>();
    for (int i = 0; i < 2; ++i) {
        RosterSideRow* row = workers->sideRow(QStringLiteral("Worker %1").arg((round * 2 + i) % workerCount));
        if (row)
            samples.add("select a worker", rig.time([row] { click(row); }));
    }
    samples.add("open Planning", rig.openSection("planning"));
    auto* planning = rig.section<PlanningView>();
    for (const int step : {-1, 1})
        samples.add("a day step", rig.time([planning, step] {
            planning->showDay(addDays(planning->shownDate(), step), false);
        }));
    closeOutEditor(rig, samples);
    moveDrag(rig, samples);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(std::size_t events, const Samples& samples)
{
    std::printf("\n%zu events, %d workers\n", events, workerCount);
    std::printf("%-38s %10s %10s %10s %10s %4s\n", "action", "cpu ms", "wall ms", "wall min", "wall max",
                "n");
    for (const std::string& action : samples.order) {
        const std::vector<Sample>& list = samples.byAction.at(action);
        std::vector<double> cpu, wall;
        for (const Sample& s : list) {
            cpu.push_back(s.cpu);
            wall.push_back(s.wall);
        }
        std::printf("%-38s %10.2f %10.2f %10.2f %10.2f %4zu\n", action.c_str(), median(cpu), median(wall),
                    *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                    list.size());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's fonts and style sheet, as at start: they set the cost of painting.
    style::install(app);
    int reps = 5;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::size_t(std::strtoull(arg.c_str(), nullptr, 10)));
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    for (const std::size_t events : sizes) {
        Rig rig(events);
        Samples samples;
        oneRound(rig, samples, 0); // warm-up: fonts, caches, first layouts
        Samples measured;
        for (int round = 1; round <= reps; ++round)
            oneRound(rig, measured, round);
        report(events, measured);
    }
    return 0;
}
