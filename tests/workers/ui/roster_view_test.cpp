/*
 * Drives the Workers section through its real widgets and checks both what it shows and which
 * events it writes. A test starts a WorkersRig from a list of events, acts by mouse, keyboard or
 * accessibility action, then reads the new events, the farm's state and the labels. The rig's
 * newEvents hands out what was added since the last call, so the order of those calls matters.
 * Most expected figures come from smallRoster, whose workers have 8, 0 and 3 hours. Tests that
 * follow the keyboard focus first wait for the window to be active.
 */
#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/section_frame.h"
#include "workers/ui/roster_page.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/worker_detail_pane.h"
#include "workers/ui/workers_ui_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>

namespace ht {
namespace {

using test::click;
using test::WorkersRig;

// Ann has 8 h on one day; Ben a plan and a 0-hour close-out only; Cy 3 h
// and is deactivated.
std::vector<EventDraft> smallRoster()
{
    // The task and the workers come before the allocations that refer to them by id.
    std::vector<EventDraft> d;
    d.emplace_back("task.added", "t1", Json{{"name", "Dig"}});
    for (const auto& [id, name] : {std::pair{"w1", "Ann Dube"}, {"w2", "Ben Kaya"}, {"w3", "Cy Moyo"}})
        d.emplace_back("worker.added", id, Json{{"name", name}});
    d.emplace_back("worker.archived", "w3", Json{{"archived", true}});
    // Without an actual the allocation stays a plan, while an actual of 0 adds a close-out event
    // of zero hours. Ben gets one of each, so both kinds can be shown to count as no work.
    const auto booked = [&d](const char* id, const char* date, const char* worker,
                             std::optional<double> actual) {
        d.emplace_back("alloc.planned", id,
                       Json{{"date", date}, {"workerId", worker}, {"nodeId", "t1"}, {"thirds", {0}}});
        if (actual)
            d.emplace_back("alloc.actual", id, Json{{"hours", *actual}});
    };
    booked("a1", "2026-07-20", "w1", 5);
    booked("a2", "2026-07-20", "w1", 3);
    booked("b1", "2026-07-21", "w2", std::nullopt);
    booked("b2", "2026-07-22", "w2", 0);
    booked("c1", "2026-07-01", "w3", 3);
    return d;
}

QStringList names(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

QString title(const WorkersRig& rig)
{
    return rig.view->frame()->titleLabel()->text();
}

QString subtitle(const WorkersRig& rig)
{
    return rig.view->frame()->subtitleLabel()->text();
}

// Gives the sidebar's rows from top to bottom, each as its name and, if it has one, its figure.
// One comparison therefore covers order, membership and hours.
QStringList sideNames(const WorkersRig& rig)
{
    QStringList names;
    for (const RosterSideRow* row : rig.view->sideRows())
        names << row->name() + (row->figure().isEmpty() ? QString() : QLatin1Char(' ') + row->figure());
    return names;
}

TEST(WorkersView, FrameSidebarAndTableShowTheRoster)
{
    WorkersRig rig(smallRoster());
    EXPECT_EQ(title(rig), QStringLiteral("Workers"));
    // The two halves count differently: the roster leaves out deactivated Cy, but the hours keep
    // his 3 beside Ann's 8.
    EXPECT_EQ(subtitle(rig), QStringLiteral("2 on the roster · 11 h recorded"));
    EXPECT_EQ(rig.view->chip()->text(), QStringLiteral("%1 events · device %2")
                                            .arg(rig.log.all().size())
                                            .arg(QString::fromStdString(rig.log.deviceId())));
    // A device id is drawn in its own case: in capitals it names no device.
    EXPECT_FALSE(rig.view->chip()->look().text.caps);
    EXPECT_EQ(rig.view->rosterCount()->text(), QStringLiteral("2"));
    // Active workers come first, then the deactivated ones, with the settings row last. Ben has no
    // figure at all rather than 0h.
    EXPECT_EQ(sideNames(rig),
              names({"All workers 11h", "Ann Dube 8h", "Ben Kaya", "Cy Moyo 3h", "Settings & data"}));
    EXPECT_TRUE(rig.view->deactivatedGroupShown());
    EXPECT_TRUE(rig.view->sideRow(QStringLiteral("All workers"))->isSelected());

    RosterPage* page = rig.view->rosterPage();
    EXPECT_EQ(page->statCard(0)->valueLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(page->statCard(1)->valueLabel()->text(), QStringLiteral("11"));
    EXPECT_EQ(page->statCard(2)->valueLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(page->shownWorkers(), (std::vector<std::string>{"w1", "w2"}));
    const auto* ann = page->rowOf("w1");
    EXPECT_EQ(ann->hours->text(), QStringLiteral("8"));
    // Ann's 5 h and 3 h are two allocations on one date, so they make 8 hours but a single day.
    EXPECT_EQ(ann->days->text(), QStringLiteral("1"));
    EXPECT_EQ(ann->last->text(), QString::fromStdString(shortDateLabel("2026-07-20")));
    EXPECT_EQ(ann->row->toolTip(), QStringLiteral("Open Ann Dube"));
    // Planned and 0-hour allocations only: dashes, and no hours in the sidebar.
    const auto* ben = page->rowOf("w2");
    EXPECT_EQ(ben->hours->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(ben->days->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(ben->last->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(ben->dayLength->text(), QStringLiteral("8"));
    // Ben's 8 is the normal day's length and not one set for him, so his row carries no tag.
    EXPECT_TRUE(ben->tag->isHidden());
}

TEST(WorkersView, AddingTrimsTheNameAppendsTheWorkerAndStaysOnTheRoster)
{
    WorkersRig rig(smallRoster());
    QLineEdit* field = rig.view->rosterPage()->nameField();
    // Spaces alone count as no name, so Enter must write no event.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(rig.newEvents().empty());
    EXPECT_EQ(field->text(), QStringLiteral("   ")); // a blank name leaves the field as it was

    // The blanks left by the first attempt are cleared, so that the trimming below is tested on
    // the typed spaces alone.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("  Dora Zulu  "));
    QTest::keyClick(field, Qt::Key_Return);
    const std::vector<Event> added = rig.newEvents();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].type(), "worker.added");
    EXPECT_EQ(added[0].payload(), (Json{{"name", "Dora Zulu"}}));
    // The new id is made by the app, so the test takes it from the event and expects it at the end
    // of the farm's order and of the table.
    EXPECT_EQ(rig.store.state().workerOrder.back(), added[0].entityId());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(rig.view->selection(), WorkersSelection::all());
    EXPECT_EQ(rig.view->currentPane(), static_cast<QWidget*>(rig.view->rosterPage()));
    EXPECT_EQ(title(rig), QStringLiteral("Workers"));
    EXPECT_EQ(rig.view->rosterPage()->shownWorkers().back(), added[0].entityId());

    // The button adds as Enter does.
    QTest::keyClicks(field, QStringLiteral("Eli"));
    // Enter has already emptied the field, so the button adds exactly the three letters just
    // typed.
    click(rig.view->rosterPage()->addButton());
    const std::vector<Event> byButton = rig.newEvents();
    ASSERT_EQ(byButton.size(), 1u);
    EXPECT_EQ(byButton[0].payload(), (Json{{"name", "Eli"}}));
    EXPECT_EQ(rig.view->currentPane(), static_cast<QWidget*>(rig.view->rosterPage()));
}

// A farm started from empty: names typed one after another, each with
// Enter, from the keyboard alone.
TEST(WorkersView, NamesTypedOneAfterAnotherAreAllAddedInOrder)
{
    WorkersRig rig({EventDraft("task.added", "t1", Json{{"name", "Dig"}})});
    // Key presses below go to the widget that has the focus, and there is one only while the
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.provider.get()));
    RosterPage* page = rig.view->rosterPage();
    QLineEdit* field = page->nameField();
    ASSERT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_FALSE(page->table()->isVisible());

    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QStringList typed{QStringLiteral("Ann Dube"), QStringLiteral("Ben Kaya"),
                            QStringLiteral("Cy Moyo")};
    for (const QString& name : typed) {
        // Typed to whatever has the keyboard, as a person does.
        QTest::keyClicks(QApplication::focusWidget(), name);
        // The focus is looked up again for each key. If adding a worker moved it off the field,
        // the next name would be typed elsewhere and the order check below would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    const FarmState& state = rig.store.state();
    QStringList inOrder;
    for (const std::string& id : state.workerOrder)
        if (const Worker* worker = state.workers.find(id))
            inOrder << QString::fromStdString(worker->name);
    EXPECT_EQ(inOrder, typed);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(field));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(rig.view->currentPane(), static_cast<QWidget*>(page));
    EXPECT_EQ(rig.view->selection(), WorkersSelection::all());
    EXPECT_EQ(page->shownWorkers().size(), 3u);
    EXPECT_FALSE(page->emptyLabel()->isVisible());
    EXPECT_TRUE(page->table()->isVisible());
}

TEST(WorkersView, AnEmptyRosterSaysToAddTheFirstWorkerAndTabReachesTheField)
{
    WorkersRig rig({EventDraft("task.added", "t1", Json{{"name", "Dig"}})});
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.provider.get()));
    RosterPage* page = rig.view->rosterPage();
    Label* empty = page->emptyLabel();
    ASSERT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->text().startsWith(QStringLiteral("Add your first worker")));
    // The hint must reach a screen reader too: as static text, with the same words as on screen
    // and not marked invisible.
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(empty);
    EXPECT_EQ(told->role(), QAccessible::StaticText);
    EXPECT_EQ(told->text(QAccessible::Name), empty->text());
    EXPECT_FALSE(told->state().invisible);

    // From the filter box, with Tab alone.
    rig.view->filterBox()->edit()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // The limit of 40 presses ends the loop if Tab never gets to the field, and the assertion
    // after it then reports the failure.
    for (int i = 0; i < 40 && QApplication::focusWidget() != page->nameField(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(page->nameField()));

    // A roster of only deactivated workers is not empty: the line stays away.
    QTest::keyClicks(page->nameField(), QStringLiteral("Ann Dube"));
    QTest::keyClick(page->nameField(), Qt::Key_Return);
    EXPECT_FALSE(empty->isVisible());
    // Deactivates the only worker. The table has no rows left, but the farm still has a worker, so
    // the hint for a first one would be wrong.
    click(page->rowOf(rig.store.state().workerOrder.back())->toggle);
    EXPECT_TRUE(page->shownWorkers().empty());
    EXPECT_FALSE(empty->isVisible());
}

TEST(WorkersView, DeactivatingMovesTheWorkerAndKeepsTheHours)
{
    WorkersRig rig(smallRoster());
    RosterPage* page = rig.view->rosterPage();
    click(page->rowOf("w1")->toggle);
    const std::vector<Event> events = rig.newEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type(), "worker.archived");
    EXPECT_EQ(events[0].payload(), (Json{{"archived", true}}));
    // The button does not open the row.
    EXPECT_EQ(rig.view->selection(), WorkersSelection::all());
    // Ann leaves the table while the total stays at 11, since hours already worked remain on
    // record whatever her status.
    EXPECT_EQ(page->shownWorkers(), (std::vector<std::string>{"w2"}));
    EXPECT_EQ(page->statCard(0)->valueLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(page->statCard(1)->valueLabel()->text(), QStringLiteral("11"));
    EXPECT_EQ(page->statCard(2)->valueLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(sideNames(rig),
              names({"All workers 11h", "Ben Kaya", "Ann Dube 8h", "Cy Moyo 3h", "Settings & data"}));

    page->showDeactivatedBox()->setChecked(true);
    // With the box ticked the table follows the farm's own order, w1, w2, w3. Unlike the sidebar
    // it does not move the deactivated workers to the end.
    EXPECT_EQ(page->shownWorkers(), (std::vector<std::string>{"w1", "w2", "w3"}));
    EXPECT_EQ(page->rowOf("w1")->toggle->text(), QStringLiteral("Reactivate"));
    click(page->rowOf("w3")->toggle);
    // The earlier call to newEvents took Ann's event, so the first one here is Cy's. With him back
    // and Ann away the roster again counts 2.
    EXPECT_EQ(rig.newEvents()[0].payload(), (Json{{"archived", false}}));
    EXPECT_EQ(rig.view->rosterCount()->text(), QStringLiteral("2"));
}

TEST(WorkersView, FilterHidesAllWorkersKeepsSettingsAndShowsMatchingDeactivated)
{
    WorkersRig rig(smallRoster());
    // The leading space and the capitals show that the filter trims its text and ignores case.
    QTest::keyClicks(rig.view->filterBox()->edit(), QStringLiteral(" MOY"));
    EXPECT_EQ(sideNames(rig), names({"Cy Moyo 3h", "Settings & data"}));
    EXPECT_TRUE(rig.view->deactivatedGroupShown());
    // A match among the deactivated appears in the sidebar without ticking the table's box, so the
    // two settings stay independent.
    EXPECT_FALSE(rig.view->rosterPage()->showDeactivatedBox()->isChecked());

    rig.view->setFilterText(QStringLiteral(" zz "));
    EXPECT_EQ(sideNames(rig), names({"Settings & data"}));
    // The message quotes the trimmed text, not the spaces around it.
    EXPECT_EQ(rig.view->nothingMatchesText(), QStringLiteral("Nothing matches \"zz\"."));
    // The table ignores the sidebar's filter.
    EXPECT_EQ(rig.view->rosterPage()->shownWorkers(), (std::vector<std::string>{"w1", "w2"}));

    click(rig.view->sideRow(QStringLiteral("Settings & data")));
    EXPECT_EQ(title(rig), QStringLiteral("Settings & data"));
    EXPECT_EQ(rig.view->currentPane(), static_cast<QWidget*>(rig.view->settingsPane()));
}

TEST(WorkersView, TabReachesEverySidebarRowAndSpaceOrEnterOpensIt)
{
    WorkersRig rig(smallRoster());
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.provider.get()));
    rig.view->filterBox()->edit()->setFocus(Qt::TabFocusReason);
    // Tab from the filter box, as a person without a pointer goes.
    const auto tabTo = [](const QWidget* target) {
        // Pending events are handled first so that rows built a moment ago are in place before Tab
        // looks for them. The result says whether the target was reached within 40 presses.
        QApplication::processEvents();
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    RosterSideRow* settings = rig.view->sideRow(QStringLiteral("Settings & data"));
    ASSERT_TRUE(tabTo(settings));
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(settings);
    EXPECT_EQ(told->text(QAccessible::Name), QStringLiteral("Settings & data"));
    EXPECT_EQ(told->role(), QAccessible::Button);
    EXPECT_TRUE(told->state().focused);
    // Reaching a row with Tab only focuses it; the selection changes on Space or Enter.
    EXPECT_FALSE(told->state().selected);
    QTest::keyClick(settings, Qt::Key_Space);
    EXPECT_EQ(title(rig), QStringLiteral("Settings & data"));
    EXPECT_EQ(rig.view->currentPane(), static_cast<QWidget*>(rig.view->settingsPane()));

    // The sidebar is built anew on a change of selection; its rows still
    // follow the filter box, not the pane's many controls.
    rig.view->filterBox()->edit()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // A single Tab must lead from the filter box to the first row. Rows rebuilt without restoring
    // the tab order would come after the pane's controls instead.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rig.view->sideRow(QStringLiteral("All workers")));
    // Looked up only now, because the change of selection above replaced the rows. For the same
    // reason the checks after the next selection fetch the row again and do not use this pointer.
    RosterSideRow* ann = rig.view->sideRow(QStringLiteral("Ann Dube"));
    ASSERT_TRUE(tabTo(ann));
    QTest::keyClick(ann, Qt::Key_Return);
    EXPECT_EQ(rig.view->selection(), WorkersSelection::worker("w1"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rig.view->sideRow(QStringLiteral("Ann Dube")))
                    ->state()
                    .selected);

    // A screen reader's press does what a click does.
    QAccessibleInterface* row =
        QAccessible::queryAccessibleInterface(rig.view->sideRow(QStringLiteral("Ben Kaya")));
    // A row without an action interface would give a null pointer, and the next line calls through
    // it.
    ASSERT_NE(row->actionInterface(), nullptr);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rig.view->selection(), WorkersSelection::worker("w2"));
}

TEST(WorkersView, ClickingARowOpensTheWorkerButItsFieldDoesNot)
{
    WorkersRig rig(smallRoster());
    RosterPage* page = rig.view->rosterPage();
    // The field lies inside the clickable row, so its click must stop there; otherwise editing a
    // day length would open the worker.
    click(page->rowOf("w1")->dayLength);
    EXPECT_EQ(rig.view->selection(), WorkersSelection::all());
    // The point 20 px from the left edge at half height is meant for the row itself, not for one
    // of its controls.
    click(page->rowOf("w1")->row, {20, page->rowOf("w1")->row->height() / 2});
    EXPECT_EQ(rig.view->selection(), WorkersSelection::worker("w1"));
    EXPECT_EQ(subtitle(rig), QStringLiteral("8 h over 1 day · last worked %1")
                                 .arg(QString::fromStdString(shortDateLabel("2026-07-20"))));
    EXPECT_TRUE(rig.view->sideRow(QStringLiteral("Ann Dube"))->isSelected());
}

TEST(WorkersView, DayLengthStepsByAQuarterWithOneEventPerStep)
{
    WorkersRig rig(smallRoster());
    DayLengthBox* box = rig.view->rosterPage()->rowOf("w2")->dayLength;
    // The box is kept through the whole test, so a changed day length must update the row's field
    // in place and not replace it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Up);
    std::vector<double> hours;
    for (const Event& e : rig.newEvents()) {
        EXPECT_EQ(e.type(), "worker.day_hours");
        EXPECT_EQ(e.entityId(), "w2");
        hours.push_back(e.payload().at("hours").get<double>());
    }
    // From the normal 8 h, two steps down and one up give 7.75, 7.5 and 7.75. Each step is stored
    // at once instead of being gathered into one change.
    EXPECT_EQ(hours, (std::vector<double>{7.75, 7.5, 7.75}));
    EXPECT_EQ(rig.history.undoLabel(), std::nullopt); // day lengths are final
    EXPECT_FALSE(rig.view->rosterPage()->rowOf("w2")->tag->isHidden());

    // Back to the normal day's length: still a day length of its own.
    QTest::keyClick(box, Qt::Key_Up);
    // 7.75 plus a quarter is 8 again, but the worker now has a stored value, so the tag stays even
    // though the number equals the normal day's.
    EXPECT_EQ(rig.store.state().workers.find("w2")->dayHours, 8.0);
    EXPECT_FALSE(rig.view->rosterPage()->rowOf("w2")->tag->isHidden());

    // Emptying the field reads as 0; typing a number reports it.
    box->edit()->selectAll();
    QTest::keyClick(box->edit(), Qt::Key_Backspace);
    QTest::keyClicks(box->edit(), QStringLiteral("6.5"));
    hours.clear();
    for (const Event& e : rig.newEvents())
        hours.push_back(e.payload().at("hours").get<double>());
    // The leading 8 is the step up above, not yet fetched. Then the emptied field gives 0 and the
    // keys give 6 and 6.5; the point typed between them changes no value and adds no event.
    EXPECT_EQ(hours, (std::vector<double>{8, 0, 6, 6.5}));
}

TEST(WorkersView, ADayLengthBeyondTheFieldsLimitIsShownAsStored)
{
    // 30 hours cannot be typed, but a merge can bring it: the field shows
    // it rather than 24, and its bounds take it in.
    WorkersRig rig(smallRoster());
    // Appending to the log directly goes past the field's own limits, as events from another
    // device would.
    rig.log.append({{"worker.day_hours", "w2", Json{{"hours", 30}}}});
    DayLengthBox* box = rig.view->rosterPage()->rowOf("w2")->dayLength;
    EXPECT_EQ(box->text(), QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(box->value(), 30);
    // The upper bound rises just to the stored 30, so 31 is still refused.
    EXPECT_DOUBLE_EQ(box->maximum(), 30);
    QString text = QStringLiteral("31");
    int at = 0;
    EXPECT_EQ(box->validate(text, at), QValidator::Invalid);

    // Back within the limit, the field accepts up to 24 again.
    rig.log.append({{"worker.day_hours", "w2", Json{{"hours", 7}}}});
    EXPECT_EQ(box->text(), QStringLiteral("7"));
    // The wider bound lasts only as long as the stored value needs it; at 7 h the usual limit
    // holds again.
    EXPECT_DOUBLE_EQ(box->maximum(), DayLengthBox::dayLengthLimit);
}

} // namespace
} // namespace ht
