/*
 * Walks the accessibility tree of a live Planning board as an assistive tool would: table, rows,
 * thirds, then the blocks and buttons inside them. The tests drive the board with real key presses
 * or accessible actions, then compare roles, names, states and recorded events with what the view
 * itself reports. Interfaces are compared by pointer, so the row path and the table path must lead
 * to the same object. The fixture waits for an active window before each of its tests, since the
 * focus checks depend on it, and the last test builds its own board over the demo farm.
 */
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
    // The rows come first among the table's children; the lower bound leaves room for more after
    // them and guards the indexing below.
    ASSERT_GE(table->childCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(table->child(r), row(r)) << r;
        EXPECT_EQ(row(r)->parent(), table) << r;
    }

    struct Case
    {
        int row;
        const char* rowName;
        const char* rowDescription;
    };
    // The hours follow from the thirds: 07:00–09:30 is 2.5 h and 12:45–16:00 is 3.25 h, which
    // leaves 2.25 h of the 8 h day for the middle one. Ann's two thirds make 2.5 + 2.25 = 4.75 h.
    const Case rows[] = {
        {0, "Ann Dube, 8 h day, 4.75 h", ""},
        {1, "Ben Kaya, 8 h day, 2.5 h", ""},
        {2, "Cy Moyo, 8 h day, 0 h", "closed out"},
        {3, "Di Zulu, 8 h day, 0 h", ""},
    };
    for (const Case& c : rows) {
        QAccessibleInterface* r = row(c.row);
        EXPECT_EQ(r->role(), QAccessible::Row);
        EXPECT_EQ(name(r), QString::fromUtf8(c.rowName));
        EXPECT_EQ(description(r), QString::fromUtf8(c.rowDescription));
        // Three thirds, then the total column's button.
        ASSERT_EQ(r->childCount(), 4) << c.row;
        EXPECT_EQ(r->child(3)->role(), QAccessible::Button);
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(r->child(t)->role(), QAccessible::Cell);
            EXPECT_EQ(r->child(t)->parent(), r);
            EXPECT_EQ(r->indexOfChild(r->child(t)), t);
        }
    }
    EXPECT_EQ(name(row(0)->child(3)), QStringLiteral("Close out"));
    EXPECT_EQ(name(row(2)->child(3)), QStringLiteral("Closed ✓"));

    // The thirds carry their time span; what is planned there is their description.
    EXPECT_EQ(name(cell(0, 0)), QStringLiteral("Start → tea 07:00–09:30"));
    EXPECT_EQ(name(cell(0, 2)), QStringLiteral("Lunch → end 12:45–16:00"));
    // The description gives the whole block's 4.75 h although this third holds 2.25 h of it.
    EXPECT_EQ(description(cell(0, 1)), QStringLiteral("Pruning 4.75 h"));
    EXPECT_EQ(description(cell(3, 0)), QStringLiteral("nothing planned"));

    // Ann's block starts in her first third: path, hours and status.
    ASSERT_EQ(cell(0, 0)->childCount(), 1);
    QAccessibleInterface* block = cell(0, 0)->child(0);
    EXPECT_EQ(name(block), QStringLiteral("Orchard – Pruning"));
    EXPECT_EQ(description(block), QStringLiteral("4.75 h, planned"));
    EXPECT_EQ(block->parent(), cell(0, 0));
    EXPECT_EQ(cell(0, 0)->indexOfChild(block), 0);
    // Intersects rather than contains: the block is a child of the first third but stretches on
    // into the second.
    EXPECT_TRUE(block->rect().intersects(cell(0, 0)->rect()));
    EXPECT_EQ(cell(0, 1)->childCount(), 0) << "a block is read once, in the third it starts";

    // An empty third offers its "+ h" button, which opens the picker there.
    ASSERT_EQ(cell(0, 2)->childCount(), 1);
    QAccessibleInterface* plus = cell(0, 2)->child(0);
    EXPECT_EQ(plus->role(), QAccessible::Button);
    // The offer is the full length of the free third, 12:45 to 16:00.
    EXPECT_EQ(name(plus), QStringLiteral("+ 3.25 h"));
    ASSERT_NE(plus->actionInterface(), nullptr);
    // Pressing through the action interface takes the path a screen reader uses, with no mouse or
    // key event. The picker must exist before composerCell is read below.
    plus->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    ASSERT_NE(b.view->picker(), nullptr);
    EXPECT_EQ(b.view->composerCell()->third, 2);

    // The same part always answers with the same interface.
    EXPECT_EQ(cell(0, 0)->child(0), block);
}

TEST_F(BoardAccessibleTest, TheCursorCellIsReportedFocusedAsTheKeysMoveIt)
{
    // Recording starts once the fixture has settled, so the single focus event expected below
    // belongs to this key press. The cursor starts at row 0, third 0, and Down takes it to row 1.
    AccessibleEvents events;
    press(Qt::Key_Down);
    ASSERT_EQ(b.view->cursor(), (BoardCell{1, 0}));
    std::vector<AccessibleEvents::Seen> focus = events.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].role, QAccessible::Cell);
    EXPECT_EQ(focus[0].name, QStringLiteral("Start → tea 07:00–09:30"));
    EXPECT_EQ(focus[0].parentName, QStringLiteral("Ben Kaya, 8 h day, 2.5 h"));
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
    // The selection grows from the cursor's cell, third 1, to third 2; third 0, where the cursor
    // was earlier, must stay out of it.
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(events.of(QAccessible::SelectionWithin).empty());
    EXPECT_TRUE(cell(1, 1)->state().selected);
    EXPECT_TRUE(cell(1, 2)->state().selected);
    EXPECT_FALSE(cell(1, 0)->state().selected);

    // Enter on a block selects it; the block says so.
    press(Qt::Key_Up);
    // Home brings the cursor back to the first third, where Ann's block is exposed as a child.
    press(Qt::Key_Home);
    ASSERT_EQ(b.view->cursor(), (BoardCell{0, 0}));
    press(Qt::Key_Return);
    ASSERT_TRUE(b.view->selection().selectedBlock.has_value());
    EXPECT_TRUE(cell(0, 0)->child(0)->state().selected);
}

// A reader's table commands (next row, cell at, selected cells) go
// through the table interface: the same cells the rows hold.
TEST_F(BoardAccessibleTest, TheTableInterfaceAddressesRowsAndThirds)
{
    QAccessibleTableInterface* table = board()->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), b.view->rowCount());
    // The total column's button is a child of the row but does not count as a table column, so
    // cellAt(0, 3) is null further down.
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->columnDescription(0), QStringLiteral("Start → tea"));
    EXPECT_EQ(table->rowDescription(1), QStringLiteral("Ben Kaya, 8 h day, 2.5 h"));

    struct Case
    {
        int row, column;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {0, 0, "Start → tea 07:00–09:30", "Pruning 4.75 h"},
        {0, 2, "Lunch → end 12:45–16:00", "nothing planned"},
        {1, 0, "Start → tea 07:00–09:30", "Weeding 2.5 h"},
        {3, 0, "Start → tea 07:00–09:30", "nothing planned"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* at = table->cellAt(c.row, c.column);
        ASSERT_NE(at, nullptr) << c.row << "," << c.column;
        EXPECT_EQ(at, cell(c.row, c.column)) << "the table and the row name the same cell";
        EXPECT_EQ(name(at), QString::fromUtf8(c.name));
        EXPECT_EQ(description(at), QString::fromUtf8(c.description)) << c.row << "," << c.column;
        QAccessibleTableCellInterface* tc = at->tableCellInterface();
        ASSERT_NE(tc, nullptr);
        EXPECT_EQ(tc->rowIndex(), c.row);
        EXPECT_EQ(tc->columnIndex(), c.column);
        // A block over two thirds does not merge cells: Ann's first cell still spans one column,
        // and the block is a child inside it.
        EXPECT_EQ(tc->rowExtent(), 1);
        EXPECT_EQ(tc->columnExtent(), 1);
        EXPECT_EQ(tc->table(), board());
    }
    // One past the last row, one past the last third and a negative row all give null rather than
    // the nearest cell.
    EXPECT_EQ(table->cellAt(b.view->rowCount(), 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 3), nullptr);
    EXPECT_EQ(table->cellAt(-1, 0), nullptr);

    // The cursor cell is the focused one; a shifted arrow's cells are the selected ones.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_TRUE(table->cellAt(1, 1)->state().focused);
    EXPECT_EQ(board()->focusChild(), table->cellAt(1, 1));
    // The cursor's cell alone is the selection until a shifted arrow widens it.
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*>{table->cellAt(1, 1)});
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(table->selectedCellCount(), 2);
    const QList<QAccessibleInterface*> selected = table->selectedCells();
    // The size is asserted before indexing, and the cells are expected from left to right.
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0], table->cellAt(1, 1));
    EXPECT_EQ(selected[1], table->cellAt(1, 2));
    EXPECT_TRUE(table->cellAt(1, 2)->tableCellInterface()->isSelected());
    EXPECT_FALSE(table->cellAt(1, 0)->tableCellInterface()->isSelected());
}

TEST_F(BoardAccessibleTest, AnUndoToastIsAnnouncedAsANotification)
{
    QAccessibleInterface* footer = iface(b.view->footer());
    EXPECT_EQ(footer->role(), QAccessible::StatusBar);
    // Ann and Ben have blocks, giving 2; closed-out Cy and empty Di still count among the 4.
    // Further footer text may follow, hence the prefix check.
    EXPECT_TRUE(name(footer).startsWith(QStringLiteral("2/4 rows planned"))) << name(footer).toStdString();
    EXPECT_EQ(footer->childCount(), 0);

    // Clear Ann's block, then undo it: the toast appears and is told.
    press(Qt::Key_Return);
    // Return selects the block under the cursor, which is what Delete then removes.
    press(Qt::Key_Delete);
    // Created after the deletion and before the undo, so the one ObjectShow event counted below is
    // the toast's.
    AccessibleEvents events;
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_FALSE(b.view->toast().isEmpty());
    ASSERT_EQ(footer->childCount(), 1);
    QAccessibleInterface* toast = footer->child(0);
    EXPECT_EQ(toast->role(), QAccessible::Notification);
    EXPECT_EQ(name(toast), b.view->toast());
    const std::vector<AccessibleEvents::Seen> shown = events.of(QAccessible::ObjectShow);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].iface, toast);
    EXPECT_EQ(shown[0].name, b.view->toast());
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
