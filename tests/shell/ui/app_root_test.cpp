#include "areas/area_tree.h"
#include "areas/ui/areas_view.h"
#include "demo/demo_seed.h"
#include "kit/components.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "planning/ui/board_first_steps.h"
#include "planning/ui/planning_view.h"
#include "report/ui/report_view.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/accessible_events.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"
#include "support/question_answers.h"
#include "workers/roster.h"
#include "workers/settings_data.h"
#include "workers/ui/data_transfer.h"
#include "workers/ui/roster_page.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/workers_view.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace ht {
namespace {

class AppRootTest : public ::testing::Test, protected testing::DemoWindow
{
protected:
    // Reads the name off the section widget on display, not off the route. The two can differ:
    // after navigate("nowhere") the route stays "nowhere" while this gives "planning".
    QString shownSection() const { return root->section()->property("section").toString(); }
    // Gathers every lit button in place of looking for one, so comparing with a one-entry list
    // also proves that the item lit before has gone out.
    QStringList activeItems() const
    {
        QStringList active;
        for (RailButton* button : root->rail()->buttons())
            if (button->isActive())
                active << button->id();
        return active;
    }
};

TEST_F(AppRootTest, WindowOpensOnPlanning)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("harrowtally"));
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.minimumSize(), QSize(1100, 640));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(root->currentRoute(), QStringLiteral("planning"));
    EXPECT_EQ(shownSection(), QStringLiteral("planning"));
    EXPECT_EQ(activeItems(), QStringList{QStringLiteral("planning")});
    EXPECT_FALSE(root->banner()->isVisible());
}

TEST_F(AppRootTest, RailSwitchesSectionsAndIgnoresTheActiveItem)
{
    // The spy is attached before the first click, so the count of 1 at the end covers both clicks:
    // one change for the first, none for the second.
    QSignalSpy changes(root, &AppRoot::routeChanged);
    RailButton* workers = root->rail()->button(QStringLiteral("workers"));
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(workers->toolTip(), QStringLiteral("Workers"));
    QTest::mouseClick(workers, Qt::LeftButton);
    EXPECT_EQ(root->currentRoute(), QStringLiteral("workers"));
    EXPECT_EQ(shownSection(), QStringLiteral("workers"));
    EXPECT_EQ(activeItems(), QStringList{QStringLiteral("workers")});

    // Comparing the widget's address shows that the second click did not rebuild the section,
    // which would have thrown away what the user had typed or selected there.
    QWidget* shown = root->section();
    QTest::mouseClick(workers, Qt::LeftButton);
    EXPECT_EQ(root->section(), shown);
    EXPECT_EQ(changes.count(), 1);
}

// The rail reads as a choice of sections with the current one chosen, and
// a switch by the keyboard tells both items that changed.
TEST_F(AppRootTest, TheRailTellsWhichSectionIsCurrent)
{
    const auto checked = [this](const char* id) {
        QAccessibleInterface* item =
            QAccessible::queryAccessibleInterface(root->rail()->button(QString::fromLatin1(id)));
        EXPECT_EQ(item->role(), QAccessible::RadioButton);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_TRUE(item->text(QAccessible::Description).isEmpty()) << "the tooltip only repeats the name";
        return item->state().checked;
    };
    EXPECT_TRUE(checked("planning"));
    EXPECT_FALSE(checked("report"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(root->rail())->text(QAccessible::Name),
              QStringLiteral("Sections"));

    RailButton* report = root->rail()->button(QStringLiteral("report"));
    report->setFocus(Qt::TabFocusReason);
    test::AccessibleEvents events;
    QTest::keyClick(report, Qt::Key_Space);
    EXPECT_EQ(shownSection(), QStringLiteral("report"));
    EXPECT_TRUE(checked("report"));
    EXPECT_FALSE(checked("planning"));
    QStringList told;
    for (const test::AccessibleEvents::Seen& seen : events.of(QAccessible::StateChanged))
        if (seen.changed.checked)
            told << seen.name;
    told.sort();
    EXPECT_EQ(told, (QStringList{QStringLiteral("Planning"), QStringLiteral("Report")}));
    // What the section now shows is told as a notification: the report's area, week and hours.
    const std::vector<test::AccessibleEvents::Seen> shown = events.of(QAccessible::ObjectShow);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().role, QAccessible::Notification);
    EXPECT_TRUE(shown.back().name.startsWith(QStringLiteral("Time by area. ")))
        << shown.back().name.toStdString();
    EXPECT_TRUE(shown.back().name.endsWith(QStringLiteral(" h"))) << shown.back().name.toStdString();
}

// Read out of their rows and cards, the Workers controls say what they are
// for: the worker a field or button acts on, the label beside a time, a
// card's title, an ampersand kept.
TEST_F(AppRootTest, WorkersControlsSayWhatTheyAreFor)
{
    root->navigate(QStringLiteral("workers"));
    auto* workers = qobject_cast<WorkersView*>(root->section());
    ASSERT_NE(workers, nullptr);
    workers->select(WorkersSelection::all());
    RosterPage* roster = workers->rosterPage();
    EXPECT_EQ(roster->nameField()->accessibleName(), QStringLiteral("New worker's name"));
    const std::string first = roster->shownWorkers().front();
    const RosterPage::RowWidgets* row = roster->rowOf(first);
    ASSERT_NE(row, nullptr);
    const QString name = row->name->text();
    EXPECT_EQ(row->dayLength->accessibleName(), QStringLiteral("Day length of ") + name);
    EXPECT_EQ(row->toggle->accessibleName(), QStringLiteral("Deactivate ") + name);

    workers->select(WorkersSelection::settings());
    SettingsPane* settings = workers->settingsPane();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->timeField("teaStart")->accessibleName(), QStringLiteral("Tea from"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(settings->resetButton())->text(QAccessible::Name),
              QStringLiteral("Reset & re-seed"));
    EXPECT_TRUE(settings->resetButton()->shortcut().isEmpty()) << "the ampersand is no mnemonic";
    // The card around the fields is a named group, not a window of its own.
    QAccessibleInterface* card =
        QAccessible::queryAccessibleInterface(settings->timeField("start"))->parent();
    while (card && card->role() != QAccessible::Grouping)
        card = card->parent();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Normal day"));
    // No scroll area of the section is a Tab stop or says "pane" of itself.
    for (QScrollArea* scroll : workers->findChildren<QScrollArea*>()) {
        EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(scroll)->role(), QAccessible::Grouping);
    }
}

TEST_F(AppRootTest, RoutesBeyondTheRail)
{
    const struct
    {
        const char* route;
        const char* section;
        QStringList active;
    } cases[] = {
        {"areas/area-x/anything", "areas", {QStringLiteral("areas")}},
        {"nowhere", "planning", {}},
        {"report", "report", {QStringLiteral("report")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // All cases run on the same window, each starting where the last one ended. "report" after
        // "nowhere" thus also shows that the rail lights up again after a route that lit nothing.
        root->navigate(QString::fromLatin1(c.route));
        EXPECT_EQ(root->currentRoute(), QString::fromLatin1(c.route));
        EXPECT_EQ(shownSection(), QString::fromLatin1(c.section));
        EXPECT_EQ(activeItems(), c.active);
    }
}

TEST_F(AppRootTest, ASectionStartsAfreshOnEveryVisit)
{
    root->navigate(QStringLiteral("areas"));
    auto* filter = root->section()->findChild<FilterBox*>();
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter->edit(), QStringLiteral("orchard"));
    root->navigate(QStringLiteral("planning"));
    root->navigate(QStringLiteral("areas"));
    // The earlier pointer belongs to the section that was left, so the box has to be looked up
    // again in the new one before its text says anything about this visit.
    filter = root->section()->findChild<FilterBox*>();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->text().isEmpty());
}

TEST_F(AppRootTest, FailedWritesShowUntilAWriteSucceeds)
{
    // The same draft serves for both emits. It names an existing worker, and the second emit
    // matters only as a write that succeeds.
    const EventDraft rename{"worker.renamed", farm.state().workerOrder.front(), Json{{"name", "Bongani S."}}};
    farm.storage.setFailing(true);
    farm.store.emit({rename});
    ASSERT_TRUE(farm.log.persistError().has_value());
    EXPECT_TRUE(root->banner()->isVisible());
    const QString text = root->banner()->note()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Changes are not being saved: "))) << text.toStdString();
    // The reason is compared with what the log holds and not with a fixed text, so the wording of
    // the store's error can change freely.
    EXPECT_TRUE(text.contains(QString::fromStdString(*farm.log.persistError())));

    farm.storage.setFailing(false);
    farm.store.emit({rename});
    EXPECT_FALSE(root->banner()->isVisible());
}

// The untouched demo says so, and its button asks before it wipes: backing
// out keeps the demo; going ahead leaves the normal day alone, and the
// banner goes with the demo. All by keyboard once the button is pressed.
TEST_F(AppRootTest, TheDemoBannerLeadsToAnEmptyFarm)
{
    DemoBanner* banner = root->demoBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->note()->text(), QStringLiteral("This is a demo farm."));
    EXPECT_EQ(banner->startButton()->text(), QStringLiteral("Start my own farm\u2026"));
    // The policy is a set of bits, and Qt::StrongFocus contains Qt::TabFocus, so the test masks
    // the one bit it needs in place of comparing whole values.
    EXPECT_NE(banner->startButton()->focusPolicy() & Qt::TabFocus, 0);
    const std::size_t demoEvents = farm.log.all().size();

    // One handler for each dialog, in the order in which they open: the first backs out, the
    // second goes ahead. They are set up before any key is pressed because an answer must be ready
    // when the dialog appears.
    testing::QuestionAnswers answers({
        [](QuestionDialog& dialog) {
            EXPECT_TRUE(style::hasVariant(dialog.verbButton(), QStringLiteral("danger")));
            testing::QuestionAnswers::press(dialog, Qt::Key_Return); // Enter stays on Cancel
        },
        [](QuestionDialog& dialog) {
            // Focus starts on Cancel, so Tab moves it to the verb button and Return then confirms.
            testing::QuestionAnswers::press(dialog, Qt::Key_Tab);
            testing::QuestionAnswers::press(dialog, Qt::Key_Return);
        },
    });
    banner->startButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(banner->startButton(), Qt::Key_Space);
    EXPECT_EQ(farm.log.all().size(), demoEvents);
    EXPECT_TRUE(banner->isVisible());

    QTest::keyClick(banner->startButton(), Qt::Key_Space);
    const QString question = QString::fromUtf8(emptyFarmQuestion.data(), qsizetype(emptyFarmQuestion.size()));
    EXPECT_EQ(answers.messages(), (QStringList{question, question}));
    // Starting empty replaces the log and does not add to it: of all the demo events one new event
    // remains. That is why no worker is left and there is nothing to undo.
    ASSERT_EQ(farm.log.all().size(), 1u);
    EXPECT_EQ(farm.log.all().front().type(), "settings.normal_day");
    EXPECT_TRUE(farm.state().workerOrder.empty());
    EXPECT_EQ(farm.store.undoLabel(), std::nullopt);
    EXPECT_FALSE(banner->isVisible());
}

// The first change to the demo is made in the section below the banner,
// which must not jump up under the pointer: the banner keeps its place,
// and goes when the next section is shown. Undone, the farm looks as seeded
// but has been changed: no banner either.
TEST_F(AppRootTest, TheDemoBannerGoesWithTheFirstChangeWithoutAJump)
{
    ASSERT_TRUE(root->demoBanner()->isVisible());
    QApplication::processEvents();
    const int top = root->section()->mapTo(&window, QPoint()).y();
    farm.store.emit({{"task.state", farm.idOf("Pruning"), Json{{"state", "done"}}}});
    QApplication::processEvents();
    EXPECT_TRUE(root->demoBanner()->isVisible());
    EXPECT_EQ(root->section()->mapTo(&window, QPoint()).y(), top);

    root->navigate(QStringLiteral("areas"));
    EXPECT_FALSE(root->demoBanner()->isVisible());
    ASSERT_TRUE(farm.store.undo().has_value());
    root->navigate(QStringLiteral("planning"));
    EXPECT_FALSE(root->demoBanner()->isVisible());
}

// A farm of one's own as it starts: nothing but the normal day.
class FirstSteps : public AppRootTest
{
protected:
    void SetUp() override
    {
        startEmptyFarm(farm.store);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void addWorker() { farm.store.emit({*addWorkerDraft("Ann Dube", farm.clock)}); }
    void addArea() { farm.store.emit({{"area.added", "area-orchard", Json{{"name", "Orchard"}}}}); }
    // The section shown, built anew over the farm as it is now.
    template <typename View> View* show(const char* route)
    {
        root->navigate(QStringLiteral("nowhere"));
        root->navigate(QString::fromLatin1(route));
        return qobject_cast<View*>(root->section());
    }
    static void press(QWidget* widget, int key)
    {
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, Qt::Key(key));
        QApplication::processEvents();
    }
    // Tab from where the focus is until it reaches the target; false when it never does.
    static bool tabTo(const QWidget* target)
    {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target->window(),
                            Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
    static QString accessibleName(QWidget* widget)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    }
    // Answers the new area's prompt with a name, by keyboard.
    static testing::QuestionAnswers::Answer nameTheArea(const char* name)
    {
        return [name](QuestionDialog& dialog) {
            EXPECT_EQ(dialog.focusWidget(), dialog.input());
            QTest::keyClicks(dialog.input(), QString::fromLatin1(name));
            testing::QuestionAnswers::press(dialog, Qt::Key_Return);
        };
    }
};

// The board says what is missing and offers each missing step; with
// workers and areas both, it shows only its rows.
TEST_F(FirstSteps, TheBoardOffersWhatIsMissing)
{
    const struct
    {
        bool worker, area;
        bool offersWorker, offersArea, rows;
    } cases[] = {
        {false, false, true, true, false},
        {false, true, true, false, false},
        {true, false, false, true, true},
        {true, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "worker " << c.worker << ", area " << c.area);
        startEmptyFarm(farm.store);
        if (c.worker)
            addWorker();
        if (c.area)
            addArea();
        auto* board = show<PlanningView>("planning");
        ASSERT_NE(board, nullptr);
        BoardFirstSteps* steps = board->firstSteps();
        EXPECT_EQ(steps->isVisible(), c.offersWorker || c.offersArea);
        EXPECT_EQ(steps->addWorkerButton()->isVisible(), c.offersWorker);
        EXPECT_EQ(steps->addAreaButton()->isVisible(), c.offersArea);
        EXPECT_EQ(board->rowScroll()->isVisible(), c.rows);
        if (steps->isVisible()) {
            EXPECT_FALSE(accessibleName(steps->line()).isEmpty());
        }
    }
}

// "Add your first worker" on the board, by keyboard: the roster with the
// keyboard in its name field, where a name and Enter add the worker; back
// on the board, only the areas are left to add.
TEST_F(FirstSteps, TheBoardLeadsToTheRosterNameField)
{
    Button* add = show<PlanningView>("planning")->firstSteps()->addWorkerButton();
    EXPECT_EQ(add->text(), QStringLiteral("Add your first worker"));
    EXPECT_EQ(accessibleName(add), add->text());
    ASSERT_TRUE(tabTo(add));
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(shownSection(), QStringLiteral("workers"));
    auto* workers = qobject_cast<WorkersView*>(root->section());
    ASSERT_NE(workers, nullptr);
    QLineEdit* name = workers->rosterPage()->nameField();
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, QStringLiteral("Ann Dube"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(farm.state().workerOrder.size(), 1u);

    BoardFirstSteps* steps = show<PlanningView>("planning")->firstSteps();
    EXPECT_FALSE(steps->addWorkerButton()->isVisible());
    EXPECT_TRUE(steps->addAreaButton()->isVisible());
}

// "Add an area" from the board, the report and the Areas section itself:
// the Areas section asks the new area's name, and shows the area added. A
// prompt cancelled adds nothing and leaves the offer in place.
TEST_F(FirstSteps, EverySectionLeadsToTheFirstArea)
{
    const auto fromBoard = [this] { return show<PlanningView>("planning")->firstSteps()->addAreaButton(); };
    const auto fromReport = [this] { return show<ReportView>("report")->addAreaButton(); };
    const auto fromAreas = [this] { return show<AreasView>("areas")->addFirstAreaButton(); };
    const std::pair<const char*, std::function<Button*()>> origins[] = {
        {"board", fromBoard}, {"report", fromReport}, {"areas", fromAreas}};
    for (const auto& [origin, button] : origins) {
        SCOPED_TRACE(origin);
        startEmptyFarm(farm.store);
        Button* add = button();
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isVisible());
        EXPECT_EQ(accessibleName(add), QStringLiteral("Add an area"));
        testing::QuestionAnswers answers(
            {[](QuestionDialog& dialog) { testing::QuestionAnswers::press(dialog, Qt::Key_Escape); },
             nameTheArea("Orchard")});
        press(add, Qt::Key_Space);
        EXPECT_EQ(shownSection(), QStringLiteral("areas"));
        EXPECT_EQ(answers.messages().size(), 1);
        auto* areas = qobject_cast<AreasView*>(root->section());
        ASSERT_NE(areas, nullptr);
        EXPECT_TRUE(areas->addFirstAreaButton()->isVisible());
        EXPECT_TRUE(childrenOf(farm.state(), std::nullopt, "area").empty());

        press(areas->addFirstAreaButton(), Qt::Key_Space);
        ASSERT_EQ(answers.messages().size(), 2);
        const auto top = childrenOf(farm.state(), std::nullopt, "area");
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top.front()->name, "Orchard");
        EXPECT_EQ(areas->currentArea(), top.front()->id);
        EXPECT_FALSE(areas->emptyState()->isVisible());
    }
}

// Once there are areas, the report's empty state asks for a pick again.
TEST_F(FirstSteps, TheReportSaysWhatComesFirst)
{
    auto* report = show<ReportView>("report");
    EXPECT_TRUE(report->emptyState()->isVisible());
    EXPECT_NE(report->emptyState()->label()->text(), QStringLiteral("Pick an area on the left."));
    EXPECT_TRUE(report->addAreaButton()->isVisible());
    addArea();
    report->select(std::nullopt);
    EXPECT_EQ(report->emptyState()->label()->text(), QStringLiteral("Pick an area on the left."));
    EXPECT_FALSE(report->addAreaButton()->isVisible());
}

// A landed log that cannot be read is kept aside and a demo farm seeded in
// its place; the window says so, not only the diagnostic output.
TEST(PersistBannerTest, AnUnreadableLandedLogIsToldInTheWindow)
{
    using namespace std::chrono;
    MemoryStore storage;
    // The JSON array breaks off after its first fields, so it cannot be parsed. It must be in the
    // store before the EventLog is constructed, because the constructor is what reads it.
    storage.set(eventsKey, "[{\"device_id\": \"dev-1\", \"seq\": 1,");
    const FixedClock clock(1'749'000'000'000, 2025y / June / 4d);
    SeededRandom random(7);
    ::testing::internal::CaptureStderr();
    EventLog log(storage, clock, random);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("event log unreadable"), std::string::npos);
    // The unreadable text counts as no events, so seeding goes ahead. The backup key has to
    // survive the seeding, since the banner takes it from the log.
    seedIfEmpty(log, clock);
    ASSERT_TRUE(log.unreadableBackupKey().has_value());

    PersistBanner banner(log);
    // A new widget stays hidden until something shows it, and the test never calls show(), so the
    // banner has decided by itself from the state of the log.
    EXPECT_FALSE(banner.isHidden());
    const QString text = banner.note()->text();
    EXPECT_EQ(text,
              QStringLiteral("The stored event log could not be read. It is kept unchanged in the store "
                             "file under \u201c%1\u201d, and a demo farm was seeded in its place.")
                  .arg(QString::fromStdString(*log.unreadableBackupKey())));
    EXPECT_EQ(banner.accessibleName(), text);
    // Where the program knows its file, the banner names it.
    banner.setStoreFile(QStringLiteral("/home/ann/.local/share/harrowtally/harrowtally.sqlite3"));
    // Only the start is compared, up to the backup key: that is where the path takes the place of
    // "the store file".
    EXPECT_TRUE(banner.note()->text().startsWith(
        QStringLiteral("The stored event log could not be read. It is kept unchanged in "
                       "/home/ann/.local/share/harrowtally/harrowtally.sqlite3 under \u201c%1\u201d")
            .arg(QString::fromStdString(*log.unreadableBackupKey()))))
        << banner.note()->text().toStdString();
}

TEST(StoreProviderTest, ViewsOutsideAProviderAreRefused)
{
    QWidget orphan;
    try {
        useStore(&orphan);
        // Reached only if the call above did not throw; FAIL then returns from the test, so a
        // missing error cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "useStore outside StoreProvider");
    }
    // AppRoot needs the store while it is being constructed, so creating one under the same bare
    // widget is refused too.
    EXPECT_THROW(AppRoot{&orphan}, std::logic_error);
}

} // namespace
} // namespace ht
