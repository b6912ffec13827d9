#include "kit/focus_ring.h"
#include "planning/ui/board_footer.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/planning_view.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

using test::AccessibleEvents;
using test::Board;

QAccessibleInterface* iface(QObject* object)
{
    // Qt caches the interface per object and keeps ownership, so repeated calls can be compared by
    // pointer and the result must not be deleted.
    return QAccessible::queryAccessibleInterface(object);
}

QString name(QAccessibleInterface* i)
{
    // A null interface yields a marker text, so a comparison fails with a readable message instead
    // of crashing.
    return i ? i->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString description(QAccessibleInterface* i)
{
    return i ? i->text(QAccessible::Description) : QStringLiteral("<none>");
}

// The small farm as a screen reader walks it: rows 0 Ann (Pruning on
// thirds 0–1), 1 Ben (Weeding on 0), 2 Cy (closed out), 3 Di (nothing).
class BoardAccessibleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs its focus checks in an
        // inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(b.provider.get()));
        QApplication::processEvents();
    }
    QAccessibleInterface* board() const { return iface(b.view->boardFocus()); }
    QAccessibleInterface* row(int i) const { return iface(b.row(i)); }
    // Children 0 to 2 of a row are its thirds; child 3 is the total column's button, so a third of
    // 3 would not give a cell.
    QAccessibleInterface* cell(int r, int third) const { return row(r)->child(third); }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to whichever widget holds the focus, as they would for a user, with the view as
        // fallback when none does. Events are then processed so that posted updates land before
        // the caller checks.
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : b.view, Qt::Key(key), mods);
        QApplication::processEvents();
    }

    // Members are built in declaration order, so the ring is installed and told of keyboard use
    // before the board is shown. This member must stay above b.
    struct RingFirst
    {
        RingFirst()
        {
            FocusRing::install();
            FocusRing::keyboardUsed();
        }
    } ring;
    Board b;
};

TEST_F(BoardAccessibleTest, TheBoardReadsAsATableOfRowsThirdsAndBlocks)
{
    QAccessibleInterface* table = board();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(name(table), QStringLiteral("Planning board"));
    // The rows stay the board's children after its grid, each holding its thirds.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(row(r)->parent(), table) << r;
        EXPECT_GE(table->indexOfChild(row(r)), 4 + 4 * 4) << r;
        EXPECT_EQ(table->child(table->indexOfChild(row(r))), row(r)) << r;
    }

    struct Case
    {
        int row;
        const char* rowName;
        const char* rowDescription;
        const char* button;
    };
    const Case rows[] = {
        {0, "Ann Dube, 8 h day, 4.75 h", "", "Close out Ann Dube"},
        {1, "Ben Kaya, 8 h day, 2.5 h", "", "Close out Ben Kaya"},
        {2, "Cy Moyo, 8 h day, 0 h", "closed out", "Closed out Cy Moyo"},
        {3, "Di Zulu, 8 h day, 0 h", "", "Close out Di Zulu"},
    };
    for (const Case& c : rows) {
        QAccessibleInterface* r = row(c.row);
        EXPECT_EQ(r->role(), QAccessible::Row);
        EXPECT_EQ(name(r), QString::fromUtf8(c.rowName));
        EXPECT_EQ(description(r), QString::fromUtf8(c.rowDescription));
        // Three thirds, then the total column's button, named for its worker.
        ASSERT_EQ(r->childCount(), 4) << c.row;
        EXPECT_EQ(r->child(3)->role(), QAccessible::Button);
        EXPECT_EQ(name(r->child(3)), QString::fromUtf8(c.button));
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(r->child(t)->role(), QAccessible::Cell);
            EXPECT_EQ(r->indexOfChild(r->child(t)), t);
        }
    }

    // A third says what is planned there; its time is its column's heading.
    EXPECT_EQ(name(cell(0, 0)), QStringLiteral("Pruning 4.75 h"));
    EXPECT_EQ(name(cell(0, 1)), QStringLiteral("Pruning 4.75 h"));
    EXPECT_EQ(name(cell(0, 2)), QStringLiteral("nothing planned"));
    EXPECT_EQ(name(cell(1, 0)), QStringLiteral("Weeding 2.5 h"));

    // Ann's block starts in her first third and reads as the cell does;
    // its path, hours and status follow.
    ASSERT_EQ(cell(0, 0)->childCount(), 1);
    QAccessibleInterface* block = cell(0, 0)->child(0);
    EXPECT_EQ(block->role(), QAccessible::ListItem);
    EXPECT_EQ(name(block), QStringLiteral("Pruning 4.75 h"));
    EXPECT_EQ(description(block), QStringLiteral("Orchard – Pruning, 4.75 h, planned"));
    EXPECT_EQ(block->parent(), cell(0, 0));
    EXPECT_EQ(cell(0, 0)->indexOfChild(block), 0);
    EXPECT_TRUE(block->rect().intersects(cell(0, 0)->rect()));
    EXPECT_EQ(cell(0, 1)->childCount(), 0) << "a block is read once, in the third it starts";

    // An empty third has no child to read instead of it: pressing it is
    // pressing its "+ h" button, which opens the picker there.
    EXPECT_EQ(cell(0, 2)->childCount(), 0);
    QAccessibleActionInterface* press = cell(0, 2)->actionInterface();
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(cell(0, 0)->actionInterface()->actionNames().isEmpty()) << "a planned third has no + h";
    press->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    ASSERT_NE(b.view->picker(), nullptr);
    EXPECT_EQ(b.view->composerCell()->third, 2);

    // The same part always answers with the same interface.
    EXPECT_EQ(cell(0, 0)->child(0), block);
}

TEST_F(BoardAccessibleTest, TheCursorCellIsReportedFocusedAsTheKeysMoveIt)
{
    AccessibleEvents events;
    press(Qt::Key_Down);
    ASSERT_EQ(b.view->cursor(), (BoardCell{1, 0}));
    std::vector<AccessibleEvents::Seen> focus = events.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].role, QAccessible::Cell);
    EXPECT_EQ(focus[0].name, QStringLiteral("Weeding 2.5 h"));
    EXPECT_EQ(focus[0].parentName, QStringLiteral("Planning board"));
    EXPECT_EQ(focus[0].iface, cell(1, 0));
    EXPECT_TRUE(cell(1, 0)->state().focused);
    EXPECT_FALSE(cell(0, 0)->state().focused);
    EXPECT_EQ(board()->focusChild(), cell(1, 0));

    events.clear();
    press(Qt::Key_Right);
    focus = events.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].iface, cell(1, 1));

    // A shifted arrow selects: the selection change is told, the cells say so.
    events.clear();
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(events.of(QAccessible::SelectionWithin).empty());
    EXPECT_TRUE(cell(1, 1)->state().selected);
    EXPECT_TRUE(cell(1, 2)->state().selected);
    EXPECT_FALSE(cell(1, 0)->state().selected);

    // Enter on a block selects it; the block says so.
    press(Qt::Key_Up);
    press(Qt::Key_Home);
    ASSERT_EQ(b.view->cursor(), (BoardCell{0, 0}));
    press(Qt::Key_Return);
    ASSERT_TRUE(b.view->selection().selectedBlock.has_value());
    EXPECT_TRUE(cell(0, 0)->child(0)->state().selected);
}

// A reader finds the focused cell's row and column from its index among
// the table's children, and says the row's and the column's headers when
// they change: the index, the cell and its row and column agree both ways.
TEST_F(BoardAccessibleTest, TheTableInterfaceAddressesEveryCellBothWays)
{
    QAccessibleTableInterface* table = board()->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), b.view->rowCount());
    EXPECT_EQ(table->columnCount(), 4);
    const QString headers[] = {QStringLiteral("Worker"), QStringLiteral("Start → tea 07:00–09:30"),
                               QStringLiteral("Tea → lunch 09:45–12:00"),
                               QStringLiteral("Lunch → end 12:45–16:00")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(table->columnDescription(c), headers[c]);
    EXPECT_EQ(table->rowDescription(1), QStringLiteral("Ben Kaya, 8 h day, 2.5 h"));

    const char* workers[] = {"Ann Dube, 8 h day, 4.75 h", "Ben Kaya, 8 h day, 2.5 h",
                             "Cy Moyo, 8 h day, 0 h, closed out", "Di Zulu, 8 h day, 0 h"};
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface* at = table->cellAt(r, c);
            ASSERT_NE(at, nullptr) << r << "," << c;
            EXPECT_EQ(at, c == 0 ? at : cell(r, c - 1)) << "the table and the row name the same cell";
            EXPECT_EQ(at->parent(), board());
            const int index = board()->indexOfChild(at);
            EXPECT_EQ(board()->child(index), at) << r << "," << c;
            QAccessibleTableCellInterface* tc = at->tableCellInterface();
            ASSERT_NE(tc, nullptr);
            EXPECT_EQ(tc->rowIndex(), r);
            EXPECT_EQ(tc->columnIndex(), c);
            EXPECT_EQ(tc->rowExtent(), 1);
            EXPECT_EQ(tc->columnExtent(), 1);
            EXPECT_EQ(tc->table(), board());
            ASSERT_EQ(tc->rowHeaderCells().size(), 1);
            EXPECT_EQ(name(tc->rowHeaderCells()[0]), QString::fromUtf8(workers[r]));
            ASSERT_EQ(tc->columnHeaderCells().size(), 1);
            EXPECT_EQ(name(tc->columnHeaderCells()[0]), headers[c]);
        }
    // The worker's cell is its row's header, and a header of its own row.
    QAccessibleInterface* worker = table->cellAt(2, 0);
    EXPECT_EQ(worker->role(), QAccessible::RowHeader);
    EXPECT_EQ(name(worker), QStringLiteral("Cy Moyo, 8 h day, 0 h, closed out"));
    EXPECT_EQ(worker->tableCellInterface()->rowHeaderCells()[0], worker);
    // The headers come first among the board's children.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(board()->child(c)->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(board()->indexOfChild(board()->child(c)), c);
    }
    EXPECT_EQ(table->cellAt(b.view->rowCount(), 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 4), nullptr);
    EXPECT_EQ(table->cellAt(-1, 0), nullptr);

    // The cursor cell is the focused one; a shifted arrow's cells are the selected ones.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_TRUE(table->cellAt(1, 2)->state().focused);
    EXPECT_EQ(board()->focusChild(), table->cellAt(1, 2));
    // The cursor's cell alone is the selection until a shifted arrow widens it.
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*>{table->cellAt(1, 2)});
    press(Qt::Key_Right, Qt::ShiftModifier);
    const QList<QAccessibleInterface*> selected = table->selectedCells();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0], table->cellAt(1, 2));
    EXPECT_EQ(selected[1], table->cellAt(1, 3));
    EXPECT_TRUE(table->cellAt(1, 3)->tableCellInterface()->isSelected());
    EXPECT_FALSE(table->cellAt(1, 1)->tableCellInterface()->isSelected());
}

TEST_F(BoardAccessibleTest, AnUndoToastIsAnnouncedAsANotification)
{
    QAccessibleInterface* footer = iface(b.view->footer());
    EXPECT_EQ(footer->role(), QAccessible::StatusBar);
    EXPECT_TRUE(name(footer).startsWith(QStringLiteral("2/4 rows planned"))) << name(footer).toStdString();
    EXPECT_EQ(footer->childCount(), 0);

    // Clear Ann's block, then undo it: the toast appears and is told.
    press(Qt::Key_Return);
    press(Qt::Key_Delete);
    AccessibleEvents events;
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_FALSE(b.view->toast().isEmpty());
    ASSERT_EQ(footer->childCount(), 1);
    QAccessibleInterface* toast = footer->child(0);
    EXPECT_EQ(toast->role(), QAccessible::Notification);
    EXPECT_EQ(name(toast), b.view->toast());
    // The day's figures the undo changed, then the toast: both notifications.
    const std::vector<AccessibleEvents::Seen> shown = events.of(QAccessible::ObjectShow);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].role, QAccessible::Notification);
    EXPECT_EQ(shown[0].name, name(footer));
    EXPECT_TRUE(shown[0].name.startsWith(QStringLiteral("2/4 rows planned"))) << shown[0].name.toStdString();
    EXPECT_EQ(shown[1].iface, toast);
    EXPECT_EQ(shown[1].name, b.view->toast());
}

// A change of the shown day moves no focus: the day is announced, whole and
// with its status; the new day's figures are not, nor is an unchanged figure.
TEST_F(BoardAccessibleTest, ADayChangeIsAnnouncedWithItsStatus)
{
    AccessibleEvents events;
    press(Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(b.view->shownDate(), "2025-08-07");
    std::vector<AccessibleEvents::Seen> shown = events.of(QAccessible::ObjectShow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].role, QAccessible::Notification);
    EXPECT_EQ(shown[0].name, QStringLiteral("Thursday 7 August 2025, planning ahead"));

    // Back to today; the same text twice is told twice, as each is a change.
    events.clear();
    press(Qt::Key_Left, Qt::AltModifier);
    press(Qt::Key_Left, Qt::AltModifier);
    shown = events.of(QAccessible::ObjectShow);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, QStringLiteral("Wednesday 6 August 2025, today"));
    EXPECT_EQ(shown[1].name, QStringLiteral("Tuesday 5 August 2025, awaiting close-out"));

    // Moving the cursor changes no figure: nothing is announced.
    events.clear();
    press(Qt::Key_Down);
    EXPECT_TRUE(events.of(QAccessible::ObjectShow).empty());
    // The board taking the focus tells the day before the cell.
    EXPECT_TRUE(
        description(board()).startsWith(QStringLiteral("Tuesday 5 August 2025, awaiting close-out. ")))
        << description(board()).toStdString();
}

// Planning from the picker: the focus comes back to the board once the
// block is in, so the cell read then says what it now holds.
TEST_F(BoardAccessibleTest, ACellPlannedFromThePickerIsReadWithItsBlock)
{
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(b.view->cursor(), (BoardCell{3, 0}));
    press(Qt::Key_Return);
    ASSERT_NE(b.view->picker(), nullptr);
    AccessibleEvents events;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Weeding"));
    press(Qt::Key_Return);
    ASSERT_EQ(b.view->picker(), nullptr);
    ASSERT_TRUE(b.view->boardFocus()->hasFocus());
    const std::vector<AccessibleEvents::Seen> focus = events.of(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().iface, cell(3, 0));
    EXPECT_EQ(focus.back().name, QStringLiteral("Weeding 2.5 h"));
    EXPECT_TRUE(
        description(board()).endsWith(QStringLiteral("Di Zulu, Start → tea 07:00–09:30: Weeding 2.5 h")))
        << description(board()).toStdString();
}

// A worker on a short day has thirds of their own: a cell whose span is not
// its column heading's (the normal day's) says its own.
TEST(BoardAccessibleShortDay, AThirdOffTheNormalDaySaysItsOwnSpan)
{
    std::vector<EventDraft> farm = test::smallFarm();
    farm.emplace_back("worker.added", "w5", Json{{"name", "Eli Short"}, {"dayHours", 5.0}});
    Board b(farm);
    const int row = b.view->day().rowOf("w5");
    ASSERT_GE(row, 0);
    QAccessibleTableInterface* table = iface(b.view->boardFocus())->tableInterface();
    EXPECT_EQ(name(table->cellAt(row, 1)), QStringLiteral("nothing planned"));
    EXPECT_EQ(name(table->cellAt(row, 3)), QStringLiteral("12:45–13:00: nothing planned"));
    EXPECT_EQ(table->columnDescription(3), QStringLiteral("Lunch → end 12:45–16:00"));
}

// The demo farm, every row: each row is named after its worker, each
// third is a cell and each block tells its path and hours.
TEST(BoardAccessibleDemo, EveryRowAndBlockOfTheDemoFarmIsNamed)
{
    Board b(true);
    // Together with the block count at the end, this keeps the loops from passing on an empty
    // farm.
    ASSERT_GT(b.view->rowCount(), 3);
    int blocks = 0;
    for (int r = 0; r < b.view->rowCount(); ++r) {
        const BoardRow& data = b.row(r)->row();
        QAccessibleInterface* row = iface(b.row(r));
        EXPECT_TRUE(name(row).startsWith(QString::fromStdString(data.name) + QStringLiteral(", ")));
        EXPECT_TRUE(name(row).endsWith(QString::fromStdString(data.totalText)));
        int seen = 0;
        for (int t = 0; t < 3; ++t)
            for (int c = 0; c < row->child(t)->childCount(); ++c) {
                QAccessibleInterface* part = row->child(t)->child(c);
                // Thirds also hold buttons such as "+ h"; blocks are the list items, and the rest
                // must not enter the count.
                if (part->role() != QAccessible::ListItem)
                    continue;
                ++seen;
                EXPECT_FALSE(name(part).isEmpty());
                EXPECT_TRUE(description(part).contains(QStringLiteral(" h")))
                    << description(part).toStdString();
            }
        // A block is a child of its starting third alone, so the count matches the row's data; one
        // listed in each third it covers would be counted twice or more.
        EXPECT_EQ(seen, int(data.blocks.size())) << data.name;
        blocks += seen;
    }
    EXPECT_GT(blocks, 0);
}

} // namespace
} // namespace ht
