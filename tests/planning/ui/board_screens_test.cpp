// Renders the Planning board in its day states to PNG files for looking at
// them; runs only when HT_SCREENS_DIR names the folder to write to.

#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/section_frame.h"
#include "planning/ui/planning_view.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"
#include "support/screens.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

std::string workerNamed(const FarmState& state, std::string_view name)
{
    for (const auto& [id, worker] : state.workers)
        if (worker.name == name)
            return id;
    return {};
}

// The nearest past weekday of the status, or empty.
DateKey pastDayWith(const FarmState& state, const Clock& clock, DayStatus status)
{
    const DateKey today = todayKey(clock);
    for (int back = 1; back < 21; ++back) {
        const DateKey day = addDays(today, -back);
        if (!isWeekend(day) && dayStatus(state, day, clock) == status)
            return day;
    }
    return {};
}

TEST(Screens, BoardDays)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    auto* view = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(view, nullptr);

    const DateKey today = todayKey(farm.clock);
    const DateKey closed = pastDayWith(farm.state(), farm.clock, DayStatus::Closed);
    const DateKey awaiting = pastDayWith(farm.state(), farm.clock, DayStatus::Awaiting);
    ASSERT_FALSE(closed.empty());
    ASSERT_FALSE(awaiting.empty());
    const std::string kagiso = workerNamed(farm.state(), "Kagiso Molefe");
    const std::string palesa = workerNamed(farm.state(), "Palesa Nkosi");
    const std::string hendrik = workerNamed(farm.state(), "Hendrik Pretorius");

    // A sick row and a partial row on the awaiting day and today.
    for (const DateKey& day : {awaiting, today}) {
        farm.store.emit(
            {{"attendance.marked", rowKey(day, kagiso), Json{{"kind", "sick"}, {"note", "Phoned in"}}},
             {"attendance.marked", rowKey(day, palesa), Json{{"kind", "partial"}, {"hours", 4}}}});
    }
    // A day ahead with two tasks on one third, a split block and a finished one.
    const DateKey ahead = addDays(today, 2);
    const auto plan = [&](const std::string& id, const std::string& worker, const char* task,
                          std::vector<int> thirds) {
        return EventDraft(
            "alloc.planned", id,
            Json{{"date", ahead}, {"workerId", worker}, {"nodeId", farm.idOf(task)}, {"thirds", thirds}});
    };
    farm.store.emit({plan("alc-s1", kagiso, "Pruning", {0, 1, 2}), plan("alc-s2", kagiso, "Weeding", {1}),
                     plan("alc-s3", palesa, "Grading", {0, 2}),
                     plan("alc-s4", hendrik, "Fence repair", {1, 2}),
                     // a short day's 0.25 h third: the narrowest block
                     plan("alc-s5", workerNamed(farm.state(), "Nandi Hlongwane"), "Irrigation check", {2})});

    view->showDay(closed, true);
    testing::saveScreen(window, dir, QStringLiteral("board-closed"));
    view->showDay(awaiting, true);
    // The side panel scrolled to its end, where the carried-forward list stands.
    QScrollBar* sideScroll = view->frame()->sidebar()->scrollArea()->verticalScrollBar();
    QApplication::processEvents();
    sideScroll->setValue(sideScroll->maximum());
    testing::saveScreen(window, dir, QStringLiteral("board-awaiting"));
    sideScroll->setValue(0);
    view->showDay(today, true);
    testing::saveScreen(window, dir, QStringLiteral("board-today"));
    view->showDay(ahead, true);
    testing::saveScreen(window, dir, QStringLiteral("board-ahead"));

    // Today with cells dragged across three rows, copied: the bar offers everything.
    view->showDay(today, true);
    BoardRowWidget* first = view->rowWidget(0);
    BoardRowWidget* third = view->rowWidget(2);
    const auto centre = [](BoardRowWidget* row, int t) {
        const BoardRect c = row->geometry().track.columnsRect(t, t);
        return QPointF(c.x + c.w / 2, c.y + 4).toPoint();
    };
    QTest::mousePress(first, Qt::LeftButton, {}, centre(first, 1));
    const QPoint to = first->mapFromGlobal(third->mapToGlobal(centre(third, 1)));
    QTest::mouseMove(first, to);
    QTest::mouseRelease(first, Qt::LeftButton, {}, to);
    view->copySelection();
    testing::saveScreen(window, dir, QStringLiteral("board-selection"));

    // The smallest window, with the clipboard line and a toast in the footer.
    window.resize(window.minimumSize());
    view->undo(false);
    view->redo(false);
    testing::saveScreen(window, dir, QStringLiteral("board-small"));

    window.clearContent();
}

} // namespace
} // namespace ht
