/*
 * Drives a live AreasView with mouse and key events over a small seeded farm and checks both what
 * it shows and what it writes. A test builds AreasFixture, which appends seed events to an
 * in-memory log, wraps the store in a provider and shows the view inside it. Clicks and typing go
 * through the fixture's helpers or straight to the widgets, and dialogs are replaced by scripted
 * answers. Effects are then read in two places: the events that fresh() finds new in the log, and
 * the texts, rows and selection of the view. Since fresh() also marks what it returns as seen, a
 * test has to call it once per step to keep the steps apart.
 */
#include "areas/ui/area_tree_browser.h"
#include "areas/ui/areas_view.h"
#include "demo/demo_seed.h"
#include "kit/components.h"
#include "kit/painted_table.h"
#include "kit/section_frame.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "state/store.h"
#include "state/ui/store_provider.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>

namespace ht {
namespace {

using namespace std::chrono;

// Orchard (Block A with Pruning; Weeding; an archived Fence with hours on
// it) and Vegetables (Sowing); two workers.
std::vector<EventDraft> farm()
{
    std::vector<EventDraft> d;
    // Without a parent the payload holds an explicit JSON null, which makes a top-level area. Both
    // branches are wrapped in Json because the conditional operator needs one common type.
    const auto node = [&](const char* type, const char* id, const char* name, const char* parent) {
        d.emplace_back(type, id, Json{{"name", name}, {"parentId", parent ? Json(parent) : Json(nullptr)}});
    };
    node("area.added", "a1", "Orchard", nullptr);
    node("area.added", "b1", "Block A", "a1");
    node("task.added", "t1", "Pruning", "b1");
    node("task.added", "t2", "Weeding", "a1");
    node("task.added", "t3", "Fence", "a1");
    // Fence is archived before hours are booked on it below, so the tests can tell hours, which
    // still count, from task counts, which leave it out by default.
    d.emplace_back("task.archived", "t3", Json{{"archived", true}});
    node("area.added", "a2", "Vegetables", nullptr);
    node("task.added", "t4", "Sowing", "a2");
    d.emplace_back("worker.added", "w1", Json{{"name", "Ann Dube"}});
    d.emplace_back("worker.added", "w2", Json{{"name", "Ben Kaya"}});
    // Each booking is two events under one id: the plan gives day, worker and node, and the actual
    // adds the hours. The sums the tests expect come from here: Orchard 3 + 2 = 5, Vegetables 4,
    // and by worker Ann 3 + 4 = 7 and Ben 2.
    const auto booked = [&](const char* id, const char* worker, const char* node, double hours) {
        d.emplace_back("alloc.planned", id,
                       Json{{"date", "2026-07-20"}, {"workerId", worker}, {"nodeId", node}, {"thirds", {0}}});
        d.emplace_back("alloc.actual", id, Json{{"hours", hours}});
    };
    booked("x1", "w1", "t1", 3);
    booked("x2", "w2", "t3", 2);
    booked("x3", "w1", "t4", 4);
    return d;
}

// A farm, its store and a shown view for one test. The members refer to one another and the dialog
// callbacks capture this, so the object must stay where it was built.
struct AreasFixture
{
    // The declaration order matters: log is built on kv, clock and random, history on log, and
    // store on both. Destruction runs backwards, so the provider with its widgets goes first,
    // while the store and the log still exist.
    MemoryStore kv;
    // Today is fixed at 28 July 2026, eight days after the seeded bookings, so their dates are
    // shown without a year.
    FixedClock clock{1785000000000, year_month_day{2026y / July / 28d}};
    SeededRandom random{7};
    EventLog log{kv, clock, random};
    UndoHistory history{log};
    Store store{log, history};
    std::unique_ptr<StoreProvider> provider;
    // A plain pointer into the provider's content. The fixture does not delete it, and it must not
    // be used once the provider is gone.
    AreasView* view = nullptr;
    // Identity keys of the events already reported or seeded; fresh() returns the events whose key
    // is not in here.
    std::set<std::string> seen;

    // What the dialogs were asked and what they answer.
    std::vector<QString> asked;
    // Filled in step with asked, by both dialogs, so the same index in the two lists belongs to
    // the same question.
    std::vector<QString> verbs;
    // Answers for the text dialogs, taken from the front. A nullopt stands for a cancelled dialog,
    // and an empty queue answers the same way, so a test that expects no text dialog need not fill
    // it.
    std::deque<std::optional<QString>> answers;
    bool confirmYes = true;

    // Takes the seed events as a parameter so that a test can extend farm() before the view is
    // built.
    explicit AreasFixture(std::vector<EventDraft> events = farm())
    {
        // The seed is in the log before the provider and the view are made, so the view starts on
        // a filled farm and can select its first area.
        log.append(events);
        provider = std::make_unique<StoreProvider>(store, clock);
        view = new AreasView(provider.get());
        view->setDialogs({[this](QWidget*, const Question& question) {
                              // The bracketed part is the text the dialog starts with: a rename
                              // reads "Rename area [Block A]", while a question for a new name
                              // ends in "[]".
                              asked.push_back(question.message + QStringLiteral(" [") +
                                              question.text.value_or(QString()) + QStringLiteral("]"));
                              verbs.push_back(question.verb);
                              std::optional<QString> answer =
                                  answers.empty() ? std::nullopt : answers.front();
                              if (!answers.empty())
                                  answers.pop_front();
                              return answer;
                          },
                          [this](QWidget*, const Question& question) {
                              asked.push_back(question.message);
                              verbs.push_back(question.verb);
                              return confirmYes;
                          }});
        provider->setContent(view);
        provider->resize(1320, 820);
        provider->show();
        // Clicks, geometry and the isVisible() checks need a window that is really on screen. This
        // is an EXPECT because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(provider.get()));
        // Puts the seed events among the seen ones, so the first fresh() of a test lists just what
        // the test itself caused.
        markSeen();
    }

    void markSeen()
    {
        for (const Event& e : log.all())
            seen.insert(e.identityKey());
    }
    // "type entity payload" of the events appended since the last call; new
    // entity ids read as "new".
    std::vector<std::string> fresh()
    {
        std::vector<std::string> lines;
        for (const Event& e : log.all())
            if (!seen.contains(e.identityKey())) {
                // Generated ids contain hyphens and differ between runs, while the seeded ones
                // such as "a1" or "x1" have none. Writing "new" for the generated ones keeps the
                // expected lines fixed; a seeded id with a hyphen would be taken for a generated
                // one.
                const bool made = e.entityId().find('-') != std::string::npos;
                lines.push_back(std::string(e.type()) + " " +
                                (made ? std::string("new") : std::string(e.entityId())) + " " +
                                e.payload().dump());
            }
        markSeen();
        return lines;
    }

    QString title() const { return view->frame()->titleLabel()->text(); }
    QString subtitle() const { return view->frame()->subtitleLabel()->text(); }
    std::string selected() const { return view->selection().nodeId.value_or("(none)"); }

    void clickTree(const std::string& nodeId)
    {
        // Looks up the row by node id at the time of the click, as rows shift when areas are
        // added, archived or filtered. A failed ASSERT here leaves this helper but not the calling
        // test, which runs on without the click.
        AreaTreeBrowser* tree = view->tree();
        const int row = tree->rowOf(nodeId);
        ASSERT_GE(row, 0) << nodeId;
        QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowGeometry(row).name.center().toPoint());
    }
    // Clicks a painted button of the area page's table: column 0 is the
    // state toggle, column 4 holds Rename (0) and Archive/Restore (1).
    void clickRowButton(int row, int column, int button)
    {
        PaintedTable* table = view->areaTable();
        QTest::mouseClick(table, Qt::LeftButton, {}, table->buttonCentre(row, column, button));
    }
    void clickRow(PaintedTable* table, int row)
    {
        // Aims just inside the left edge of column 1, away from the toggle in column 0 and the
        // buttons in column 4 of the area table, so the click opens the row instead of pressing a
        // button.
        const QRectF cell = table->rowGeometry(row).cells.at(1);
        QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(int(cell.left()) + 4, int(cell.center().y())));
    }
    QString cellText(PaintedTable* table, int row, int column) const
    {
        // The checked at() calls turn a missing row or column into an exception instead of a read
        // past the end.
        return table->rows().at(std::size_t(row)).cells.at(std::size_t(column)).text;
    }
    void typeInField(const QString& text)
    {
        // Typing goes in at the cursor and does not replace what the field already holds, so a
        // test that left text behind must clear it first.
        view->newItemField()->setFocus();
        QTest::keyClicks(view->newItemField(), text);
    }
};

TEST(AreasViewTest, OpensOnTheFirstAreaAndATaskSelectedInTheTreeShowsItsAreasPage)
{
    AreasFixture f;
    EXPECT_EQ(f.selected(), "a1");
    // The 5 hours are 3 on Pruning, inside Block A, plus 2 on the archived Fence.
    EXPECT_EQ(f.title(), QStringLiteral("Orchard"));
    // Weeding only: Fence is archived. Its hours still count in the subtree.
    EXPECT_EQ(f.subtitle(), QStringLiteral("1 task · 5 h recorded in this subtree"));
    EXPECT_EQ(f.view->stat(0)->valueLabel()->text(), QStringLiteral("5"));

    f.clickTree("t1");
    // The selection and the page's area are two things: the task t1 stays selected, while the page
    // is that of b1, the area the task lies in.
    EXPECT_EQ(f.selected(), "t1");
    EXPECT_EQ(f.view->currentArea(), "b1");
    EXPECT_EQ(f.title(), QStringLiteral("Orchard – Block A"));
    EXPECT_TRUE(f.view->areaPage()->isVisible());
    EXPECT_EQ(f.cellText(f.view->areaTable(), 0, 1), QStringLiteral("Pruning"));
}

TEST(AreasViewTest, NameWithATrailingSlashAddsASubAreaAndKeepsTheSelection)
{
    AreasFixture f;
    f.typeInField(QStringLiteral("Beds/"));
    EXPECT_EQ(f.view->newItemButton()->text(), QStringLiteral("Add sub-area"));
    QTest::keyClick(f.view->newItemField(), Qt::Key_Return);
    // The payload is compared as dumped text, so the order of its keys counts as well as their
    // values. The slash is a marker and does not become part of the name.
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(area.added new {"parentId":"a1","name":"Beds"})"}));
    EXPECT_EQ(f.selected(), "a1");
    EXPECT_TRUE(f.view->newItemField()->text().isEmpty());
    // Row 1 puts the new sub-area after Block A and ahead of the older task Weeding: sub-areas are
    // listed before tasks.
    EXPECT_EQ(f.cellText(f.view->areaTable(), 1, 1), QStringLiteral("Beds"));

    // A bare slash adds nothing and stays in the field.
    f.typeInField(QStringLiteral("/"));
    QTest::keyClick(f.view->newItemField(), Qt::Key_Return);
    EXPECT_TRUE(f.fresh().empty());
    EXPECT_EQ(f.view->newItemField()->text(), QStringLiteral("/"));

    // The rejected slash is still in the field; without this the next text would join it. The
    // spaces around Mulch are then expected to be trimmed from the stored name.
    f.view->newItemField()->clear();
    f.typeInField(QStringLiteral("  Mulch "));
    EXPECT_EQ(f.view->newItemButton()->text(), QStringLiteral("Add task"));
    QTest::mouseClick(f.view->newItemButton(), Qt::LeftButton);
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(task.added new {"parentId":"a1","name":"Mulch"})"}));
}

TEST(AreasViewTest, ArchivingTheFirstAreaSelectsTheNextAndTheOnlyOneLeavesNoArea)
{
    AreasFixture f;
    // First the refused case: the question is asked, yet no event reaches the log. The lists are
    // compared here, before the later clicks add to them.
    f.confirmYes = false;
    QTest::mouseClick(f.view->archiveButton(), Qt::LeftButton);
    EXPECT_EQ(f.asked,
              (std::vector<QString>{QStringLiteral("Archive “Orchard”? Its history stays in the report.")}));
    EXPECT_EQ(f.verbs, std::vector<QString>{QStringLiteral("Archive")});
    EXPECT_TRUE(f.fresh().empty());

    f.confirmYes = true;
    QTest::mouseClick(f.view->archiveButton(), Qt::LeftButton);
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(area.archived a1 {"archived":true})"}));
    // The archived area leaves the tree, so the selection moves on to Vegetables. Once that is
    // archived too nothing is left to select, and the page falls back to its general heading.
    EXPECT_EQ(f.selected(), "a2");
    EXPECT_EQ(f.title(), QStringLiteral("Vegetables"));

    QTest::mouseClick(f.view->archiveButton(), Qt::LeftButton);
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(area.archived a2 {"archived":true})"}));
    EXPECT_EQ(f.selected(), "(none)");
    EXPECT_EQ(f.title(), QStringLiteral("Areas"));
    EXPECT_EQ(f.subtitle(),
              QStringLiteral("Nestable groupings of work — ongoing by nature, archived when they end"));
    EXPECT_TRUE(f.view->emptyState()->isVisible());
    // With no area left, the section says what areas are for and offers the first.
    EXPECT_TRUE(f.view->emptyState()->label()->text().startsWith(QStringLiteral("No areas yet.")));
    EXPECT_TRUE(f.view->addFirstAreaButton()->isVisible());
    EXPECT_FALSE(f.view->addSubAreaButton()->isEnabled());
}

TEST(AreasViewTest, ShowArchivedCountsArchivedTasksInTheSubtitleButNotInDirectTasks)
{
    AreasFixture f;
    EXPECT_EQ(f.view->areaTable()->rowCount(), 2); // Block A, Weeding
    QTest::mouseClick(f.view->showArchivedBox(), Qt::LeftButton);
    EXPECT_TRUE(f.view->showArchived());
    // Showing archived items raises the task count from 1 to 2 but leaves the hours at 5, as
    // Fence's 2 hours were already in the sum. The direct task count below stays at 1.
    EXPECT_EQ(f.subtitle(), QStringLiteral("2 tasks · 5 h recorded in this subtree"));
    EXPECT_EQ(f.view->stat(1)->valueLabel()->text(), QStringLiteral("1"));
    ASSERT_EQ(f.view->areaTable()->rowCount(), 3);
    const PaintedTable::Row& fence = f.view->areaTable()->rows()[2];
    EXPECT_EQ(fence.cells[1].text, QStringLiteral("Fence"));
    EXPECT_TRUE(fence.dim);
    EXPECT_EQ(fence.cells[2].text, QStringLiteral("2"));
    EXPECT_EQ(fence.cells[4].buttons[1].caption, QStringLiteral("Restore"));

    f.clickRowButton(2, 4, 1);
    // Restoring uses the same event type as archiving, with the flag turned to false.
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(task.archived t3 {"archived":false})"}));
}

TEST(AreasViewTest, AllAreasCountsHoursOnArchivedTasksAndNamesWhoWorkedThere)
{
    AreasFixture f;
    QTest::mouseClick(f.view->allAreasRow(), Qt::LeftButton);
    EXPECT_TRUE(f.view->selection().all);
    EXPECT_EQ(f.title(), QStringLiteral("All areas"));
    // 9 hours is 3 + 2 + 4, with the hours on the archived Fence included.
    EXPECT_EQ(f.subtitle(), QStringLiteral("2 top-level areas · 9 h recorded everywhere"));
    EXPECT_EQ(f.view->stat(2)->valueLabel()->text(), QStringLiteral("3")); // Pruning, Weeding, Sowing
    PaintedTable* table = f.view->allTable();
    ASSERT_EQ(table->rowCount(), 2);
    // Row 0 is Orchard: 5 hours in column 1, two open tasks (Pruning and Weeding) in column 2 and
    // the last date worked in column 3.
    EXPECT_EQ(f.cellText(table, 0, 1), QStringLiteral("5"));
    EXPECT_EQ(f.cellText(table, 0, 2), QStringLiteral("2"));
    EXPECT_EQ(f.cellText(table, 0, 3), QStringLiteral("Mon 20 Jul"));

    ASSERT_TRUE(f.view->whoChips()->isVisible());
    const auto& chips = f.view->whoChips()->chips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].name + QLatin1Char(' ') + chips[0].hours, QStringLiteral("Ann Dube 7 h"));
    EXPECT_EQ(chips[1].name + QLatin1Char(' ') + chips[1].hours, QStringLiteral("Ben Kaya 2 h"));

    f.clickRow(table, 1);
    EXPECT_EQ(f.selected(), "a2");
    // The chips follow the page: Vegetables has just Ann's 4 hours on Sowing, so Ben drops out.
    ASSERT_EQ(f.view->whoChips()->chips().size(), 1u);
    EXPECT_EQ(f.view->whoChips()->chips()[0].name, QStringLiteral("Ann Dube"));
}

// Today is 28 July 2026: a last date of 2025 names its year, one of this
// year does not.
TEST(AreasViewTest, LastDatesOfAnotherYearNameIt)
{
    std::vector<EventDraft> events = farm();
    events.emplace_back("area.added", "a3", Json{{"name", "Hay"}, {"parentId", nullptr}});
    events.emplace_back("task.added", "t5", Json{{"name", "Baling"}, {"parentId", "a3"}});
    // Hay's one booking lies in November 2025, so its last date differs in year from the fixed
    // today while Orchard's does not. The same rule is checked in both tables, first per area and
    // then per task.
    events.emplace_back("alloc.planned", "x4",
                        Json{{"date", "2025-11-03"}, {"workerId", "w1"}, {"nodeId", "t5"}, {"thirds", {0}}});
    events.emplace_back("alloc.actual", "x4", Json{{"hours", 2}});
    AreasFixture f(events);
    QTest::mouseClick(f.view->allAreasRow(), Qt::LeftButton);
    PaintedTable* table = f.view->allTable();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(f.cellText(table, 0, 3), QStringLiteral("Mon 20 Jul"));
    EXPECT_EQ(f.cellText(table, 2, 3), QStringLiteral("Mon 3 Nov 2025"));

    f.clickRow(table, 2);
    EXPECT_EQ(f.selected(), "a3");
    ASSERT_EQ(f.view->areaTable()->rowCount(), 1);
    EXPECT_EQ(f.cellText(f.view->areaTable(), 0, 3), QStringLiteral("Mon 3 Nov 2025"));
}

TEST(AreasViewTest, RenameInASubAreaRowDoesNotOpenItAndBlankOrCancelledAnswersDoNothing)
{
    AreasFixture f;
    // One answer per click below: cancelled, blank, then a name with spaces around it. All three
    // clicks ask, but just the last one writes an event, with the name trimmed.
    f.answers = {std::nullopt, QStringLiteral("   "), QStringLiteral("  Block North ")};
    for (int i = 0; i < 3; ++i)
        f.clickRowButton(0, 4, 0);
    EXPECT_EQ(f.asked.size(), 3u);
    EXPECT_EQ(f.asked[0], QStringLiteral("Rename area [Block A]"));
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(area.renamed b1 {"name":"Block North"})"}));
    // The button press must not also count as a click on the row, which would have opened Block A
    // and moved the selection to b1.
    EXPECT_EQ(f.selected(), "a1");

    f.clickRowButton(0, 4, 1); // Archive, without a question
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(area.archived b1 {"archived":true})"}));
    EXPECT_EQ(f.selected(), "a1");

    // An archived sub-area's row still opens its page.
    QTest::mouseClick(f.view->showArchivedBox(), Qt::LeftButton);
    EXPECT_EQ(f.view->areaTable()->rows()[0].tooltip, QStringLiteral("Open Block North"));
    f.clickRow(f.view->areaTable(), 0);
    EXPECT_EQ(f.selected(), "b1");
    EXPECT_EQ(f.title(), QStringLiteral("Orchard – Block North"));
}

TEST(AreasViewTest, TogglingATaskChangesTheOpenCountsAboveIt)
{
    AreasFixture f;
    // Block A's row shows the open tasks beneath it: just Pruning.
    EXPECT_EQ(f.view->areaTable()->rows()[0].cells[1].aside, QStringLiteral("1 open"));
    f.clickTree("b1");
    EXPECT_EQ(f.view->areaTable()->rows()[0].cells[0].buttons[0].caption, QStringLiteral("Open"));
    f.clickRowButton(0, 0, 0);
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(task.state t1 {"state":"done"})"}));
    EXPECT_EQ(f.view->areaTable()->rows()[0].cells[0].buttons[0].caption, QStringLiteral("Done"));

    f.clickTree("a1");
    // With no open task left the note goes away entirely instead of reading "0 open".
    EXPECT_TRUE(f.view->areaTable()->rows()[0].cells[1].aside.isEmpty());
    f.view->selectAll();
    // One task done lowers the counts further up as well: Orchard from 2 to 1, and the whole farm
    // from 3 to 2.
    EXPECT_EQ(f.cellText(f.view->allTable(), 0, 2), QStringLiteral("1"));
    EXPECT_EQ(f.view->stat(2)->valueLabel()->text(), QStringLiteral("2"));
}

TEST(AreasViewTest, NewAreasAndTheDefaultAreaFromTheTopBar)
{
    AreasFixture f;
    // The heading counts areas: Orchard, Block A, Vegetables; no tasks.
    EXPECT_EQ(f.view->areaCount()->text(), QStringLiteral("3"));
    // The first click is cancelled and must leave no event; the second gives a name whose spaces
    // are trimmed.
    f.answers = {std::nullopt, QStringLiteral(" Hay ")};
    QTest::mouseClick(f.view->addAreaButton(), Qt::LeftButton);
    EXPECT_TRUE(f.fresh().empty());
    QTest::mouseClick(f.view->addAreaButton(), Qt::LeftButton);
    EXPECT_EQ(f.asked.back(), QStringLiteral("Name of the new area []"));
    EXPECT_EQ(f.fresh(), (std::vector<std::string>{R"(area.added new {"parentId":null,"name":"Hay"})"}));
    // A new area is opened at once, unlike a sub-area added through the field, which leaves the
    // selection where it was. The sub-area made below with the button is opened too, and therefore
    // becomes the one that is set as default.
    EXPECT_EQ(f.title(), QStringLiteral("Hay"));
    EXPECT_EQ(f.view->areaCount()->text(), QStringLiteral("4"));

    f.answers = {QStringLiteral("Bales")};
    QTest::mouseClick(f.view->addSubAreaButton(), Qt::LeftButton);
    EXPECT_EQ(f.asked.back(), QStringLiteral("Name of the sub-area []"));
    EXPECT_EQ(f.title(), QStringLiteral("Hay – Bales"));
    EXPECT_EQ(f.view->areaCount()->text(), QStringLiteral("5"));
    // Discards the event of the sub-area just added, so that the count after the next click covers
    // the default-area event alone.
    f.fresh();

    EXPECT_TRUE(f.view->defaultButton()->isVisible());
    EXPECT_FALSE(f.view->defaultChip()->isVisible());
    QTest::mouseClick(f.view->defaultButton(), Qt::LeftButton);
    ASSERT_EQ(f.fresh().size(), 1u);
    EXPECT_EQ(f.store.state().defaultAreaId, f.view->currentArea());
    // The button and the chip change places: an area that is already the default shows the chip
    // instead of the offer.
    EXPECT_FALSE(f.view->defaultButton()->isVisible());
    EXPECT_TRUE(f.view->defaultChip()->isVisible());
}

TEST(AreasViewTest, TheAllAreasRowHidesWhileTheFilterHoldsTextAndTheTreePlusFocusesTheField)
{
    AreasFixture f;
    EXPECT_TRUE(f.view->allAreasRow()->isVisible());
    QTest::keyClicks(f.view->filterBox()->edit(), QStringLiteral("prun"));
    EXPECT_FALSE(f.view->allAreasRow()->isVisible());
    // Filtering narrows the tree but does not touch the selection. Escape in the filter box brings
    // the row back.
    EXPECT_EQ(f.selected(), "a1");
    QTest::keyClick(f.view->filterBox()->edit(), Qt::Key_Escape);
    EXPECT_TRUE(f.view->allAreasRow()->isVisible());

    AreaTreeBrowser* tree = f.view->tree();
    // hasFocus() is true only in the active window, so the window is activated before the focus is
    // checked.
    f.provider->activateWindow();
    // Text meant for Orchard must not end up in Vegetables: pressing the plus of another area
    // selects it, empties the field and puts the keyboard there.
    f.view->newItemField()->setText(QStringLiteral("left over"));
    const int row = tree->rowOf("a2");
    QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowGeometry(row).add.center().toPoint());
    EXPECT_EQ(f.selected(), "a2");
    EXPECT_TRUE(f.view->newItemField()->text().isEmpty());
    EXPECT_TRUE(f.view->newItemField()->hasFocus());
}

// A screen reader hears the page the main pane turns to: each choice shows
// a notification that says the page's heading, whatever made the choice.
TEST(AreasViewTest, ThePageTheMainPaneTurnsToIsTold)
{
    AreasFixture f;
    // Collects the names told by show events, in order, and checks that each comes from a
    // notification. It uses EXPECT because a lambda that returns a value cannot hold an ASSERT.
    const auto told = [&](const test::AccessibleEvents& events) {
        std::vector<QString> heard;
        for (const test::AccessibleEvents::Seen& s : events.of(QAccessible::ObjectShow)) {
            EXPECT_EQ(s.role, QAccessible::Notification);
            heard.push_back(s.name);
        }
        return heard;
    };
    {
        // Each step has its own recorder, so the comparison with a one-element list also shows
        // that the page was told once and not twice.
        test::AccessibleEvents events;
        f.clickTree("t1");
        // The title and subtitle are read after the click, so the expected text is the heading of
        // the page just opened.
        EXPECT_EQ(told(events), std::vector<QString>{f.title() + QStringLiteral(", ") + f.subtitle()});
        EXPECT_EQ(f.title(), QStringLiteral("Orchard – Block A"));
    }
    {
        test::AccessibleEvents events;
        QTest::mouseClick(f.view->allAreasRow(), Qt::LeftButton);
        ASSERT_TRUE(f.view->selection().all);
        EXPECT_EQ(told(events), std::vector<QString>{QStringLiteral("All areas, ") + f.subtitle()});
    }
    {
        test::AccessibleEvents events;
        f.clickRow(f.view->allTable(), 1);
        EXPECT_EQ(told(events), std::vector<QString>{QStringLiteral("Vegetables, ") + f.subtitle()});
    }
    {
        // A change of the farm redraws the page but chooses nothing: no word.
        test::AccessibleEvents events;
        f.typeInField(QStringLiteral("Hoeing"));
        QTest::keyClick(f.view->newItemField(), Qt::Key_Return);
        // Proves that the task was really added; without it the silence checked next would also
        // hold if the key press had done nothing.
        ASSERT_EQ(f.fresh().size(), 1u);
        EXPECT_TRUE(told(events).empty());
    }
}

// The fields and tables a screen reader reaches are named, not left to a
// placeholder, and the tables are stops of the Tab chain.
TEST(AreasViewTest, FieldsAndTablesAreNamedForAScreenReader)
{
    AreasFixture f;
    EXPECT_EQ(f.view->filterBox()->edit()->accessibleName(), QStringLiteral("Filter areas and tasks"));
    EXPECT_EQ(f.view->newItemField()->accessibleName(), QStringLiteral("New task or sub-area in Orchard"));
    EXPECT_EQ(f.view->areaTable()->accessibleName(), QStringLiteral("Sub-areas and tasks of Orchard"));
    EXPECT_EQ(f.view->areaTable()->focusPolicy(), Qt::StrongFocus);
    f.clickTree("t1");
    // The names follow the page: selecting a task names the area it lies in, by its own name and
    // not by the full path that the title shows.
    EXPECT_EQ(f.view->newItemField()->accessibleName(), QStringLiteral("New task or sub-area in Block A"));
    f.view->selectAll();
    EXPECT_EQ(f.view->allTable()->accessibleName(), QStringLiteral("Top-level areas"));
    EXPECT_EQ(f.view->allTable()->focusPolicy(), Qt::StrongFocus);
}

} // namespace
} // namespace ht
