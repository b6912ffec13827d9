#pragma once

#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "planning/board_fixture.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/planning_view.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The real Planning board over a real store, shown offscreen, for the
// board's widget tests.
namespace ht::test {

// Wed 6 Aug 2025: a weekday in the middle of its week.
inline constexpr const char* today = "2025-08-06";

// A hand-made farm of four workers and two tasks, appended straight to the
// log so the undo history starts empty:
//   row 0 w1 Pruning on thirds 0–1, row 1 w2 Weeding on third 0,
//   row 2 w3 closed out, row 3 w4 nothing.
inline std::vector<EventDraft> smallFarm()
{
    std::vector<EventDraft> d;
    d.emplace_back("area.added", "a1", Json{{"name", "Orchard"}});
    d.emplace_back("task.added", "t1", Json{{"name", "Pruning"}, {"parentId", "a1"}});
    d.emplace_back("task.added", "t2", Json{{"name", "Weeding"}, {"parentId", "a1"}});
    for (const auto& [id, name] :
         {std::pair{"w1", "Ann Dube"}, {"w2", "Ben Kaya"}, {"w3", "Cy Moyo"}, {"w4", "Di Zulu"}})
        d.emplace_back("worker.added", id, Json{{"name", name}});
    const auto plan = [&](const char* id, const char* worker, const char* node, std::vector<int> thirds) {
        d.emplace_back("alloc.planned", id,
                       Json{{"date", today}, {"workerId", worker}, {"nodeId", node}, {"thirds", thirds}});
    };
    plan("x1", "w1", "t1", {0, 1});
    plan("x2", "w2", "t2", {0});
    d.emplace_back("day.row_closed", rowKey(today, "w3"));
    return d;
}

// The real PlanningView over a real store, shown offscreen.
struct Board
{
    MemoryStore kv;
    FixedClock clock = test::clockOn(2025, 8, 6);
    SeededRandom random{7};
    EventLog log{kv, clock, random};
    UndoHistory history{log};
    Store store{log, history};
    std::unique_ptr<StoreProvider> provider;
    PlanningView* view = nullptr;
    int appends = 0;
    std::function<void()> unsubscribe;
    std::set<std::string> seen;

    using Seed = std::function<void(EventLog&, const Clock&)>;

    // The small farm above, or the demo farm.
    explicit Board(bool demo = false)
        : Board(demo ? Seed([](EventLog& log, const Clock& clock) { seedDemoFarm(log, clock); })
                     : Seed([](EventLog& log, const Clock&) { log.append(smallFarm()); }))
    {
    }
    // The board over the given farm, at the given window size.
    explicit Board(const std::vector<EventDraft>& farm, QSize size = {1320, 820})
        : Board(Seed([&farm](EventLog& log, const Clock&) { log.append(farm); }), size)
    {
    }
    explicit Board(const Seed& seed, QSize size = {1320, 820})
    {
        seed(log, clock);
        provider = std::make_unique<StoreProvider>(store, clock);
        view = new PlanningView(provider.get());
        provider->setContent(view);
        provider->resize(size);
        provider->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(provider.get()));
        provider->activateWindow();
        markSeen();
        unsubscribe = log.subscribe([this] { ++appends; });
    }
    ~Board()
    {
        unsubscribe();
        provider.reset();
    }

    void markSeen()
    {
        for (const Event& e : log.all())
            seen.insert(e.identityKey());
    }
    // The events appended since the last call, as one-line descriptions.
    std::vector<std::string> fresh()
    {
        std::vector<EventDraft> drafts;
        for (const Event& e : log.all())
            if (!seen.contains(e.identityKey()))
                drafts.emplace_back(std::string(e.type()), std::string(e.entityId()), e.payload());
        markSeen();
        appends = 0;
        return test::describe(drafts, view->shownDate());
    }

    // The same, unparsed: "entity type payload".
    std::vector<std::string> freshRaw()
    {
        std::vector<std::string> lines;
        for (const Event& e : log.all())
            if (!seen.contains(e.identityKey()))
                lines.push_back(std::string(e.entityId()) + " " + std::string(e.type()) + " " +
                                e.payload().dump());
        markSeen();
        appends = 0;
        return lines;
    }

    BoardRowWidget* row(int i) const { return view->rowWidget(i); }
    // The middle of a third of a row's track, in the row's coordinates.
    QPoint cell(int r, int third) const
    {
        const BoardRect c = row(r)->geometry().track.columnsRect(third, third);
        return QPointF(c.x + c.w / 2, c.y + 3).toPoint();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(view, Qt::Key(k), mods); }
};

// A drop delivered to a row as the platform would deliver it.
inline void dropOn(BoardRowWidget* row, QMimeData* mime, QPointF at, bool move = true)
{
    const Qt::DropAction action = move ? Qt::MoveAction : Qt::CopyAction;
    QDragEnterEvent enter(at.toPoint(), action, mime, Qt::LeftButton, Qt::NoModifier);
    row->dragEnterEvent(&enter);
    QDropEvent drop(at, action, mime, Qt::LeftButton, Qt::NoModifier);
    row->dropEvent(&drop);
    delete mime;
}

// The pointer's path through global points, in steps of a few pixels, as a
// hand moves it: everything on the way is entered and left.
inline std::vector<QPoint> pointerPath(const std::vector<QPoint>& waypoints, int step = 6)
{
    std::vector<QPoint> path;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        if (i == 0) {
            path.push_back(waypoints[0]);
            continue;
        }
        const QPoint from = waypoints[i - 1];
        const QPoint to = waypoints[i];
        const int steps = std::max(1, (to - from).manhattanLength() / step);
        for (int k = 1; k <= steps; ++k)
            path.push_back(from + (to - from) * k / steps);
    }
    return path;
}

// The shown window under a global point. The test windows are larger than
// the offscreen screen, beyond which the toolkit finds no window.
inline QWindow* windowAt(const QPoint& global)
{
    if (QWindow* window = QGuiApplication::topLevelAt(global))
        return window;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() == Qt::Window && window->geometry().contains(global))
            return window;
    return nullptr;
}

// Plays the window system's part in a drag the program started (the
// offscreen platform runs no drag loop of its own): the pointer crosses the
// path and the button is released at its end. Each step goes to the window
// under the pointer as the platform hands it to the toolkit (an enter when
// the window changes, then a move, pre-accepted with the action last
// accepted), and the toolkit finds the widgets. As on a desktop, the release
// drops only where the last move was accepted; elsewhere the drag is called
// off. Returns the action of the drop, or IgnoreAction.
inline Qt::DropAction playDrag(const QDrag* drag, Qt::DropActions actions, const std::vector<QPoint>& path)
{
    const QMimeData* mime = drag->mimeData();
    QWindow* current = nullptr;
    Qt::DropAction lastAccepted = Qt::IgnoreAction;
    bool canDrop = false;
    QPoint local;
    for (const QPoint& global : path) {
        QWindow* window = windowAt(global);
        if (window != current) {
            if (current) {
                QDragLeaveEvent leave;
                QCoreApplication::sendEvent(current, &leave);
            }
            current = window;
            lastAccepted = Qt::IgnoreAction;
            canDrop = false;
            if (!window)
                continue;
            QDragEnterEvent enter(window->mapFromGlobal(global), actions, mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(window, &enter);
            if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction)
                lastAccepted = enter.dropAction();
        }
        if (!window)
            continue;
        local = window->mapFromGlobal(global);
        QDragMoveEvent move(local, actions, mime, Qt::LeftButton, Qt::NoModifier);
        if (lastAccepted != Qt::IgnoreAction && (actions & lastAccepted)) {
            move.setDropAction(lastAccepted);
            move.accept();
        }
        QCoreApplication::sendEvent(window, &move);
        lastAccepted = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        canDrop = move.isAccepted();
    }
    if (!current)
        return Qt::IgnoreAction;
    if (!canDrop) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(current, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(local), actions, mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(current, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

inline QMimeData* workerMime(const char* id)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(board::workerMimeType), QByteArray(id));
    return mime;
}

} // namespace ht::test
