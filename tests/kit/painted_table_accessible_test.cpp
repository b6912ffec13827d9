/*
 * Reads and drives a PaintedTable through Qt's accessibility interfaces, as a screen reader would.
 * The first test walks a table that is never shown, from the table interface to its cells and on
 * to the buttons inside a cell. The others share a fixture that shows a focused table of twelve
 * rows in a scroll area, send it keys, and compare the focus events, signals and cursor row that
 * follow. Row numbers, column numbers and button ids set up with the rows are what the signals and
 * interfaces are expected to give back.
 */
#include "kit/painted_table.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ht {
namespace {

// A report-like table read cell by cell: texts with their tags and asides,
// a row drawn as one span, column titles, and a painted button pressed
// through the reader.
TEST(PaintedTableAccessibleTest, CellsReadTheirTextsAndButtonsCanBePressed)
{
    PaintedTable table({{QStringLiteral("Area")}, {QStringLiteral("Hours"), 90, true}, {QString(), 150}});
    table.resize(420, 10);
    std::vector<PaintedTable::Row> rows;
    PaintedTable::Row orchard;
    PaintedTable::Cell name(QStringLiteral("Orchard"));
    name.tag = QStringLiteral("default");
    name.aside = QStringLiteral("3 tasks");
    PaintedTable::Cell actions;
    // The last value of each button is its id: pressing Archive is expected to send 9 along with
    // the row, not the button's place in the list.
    actions.buttons = {{QStringLiteral("Rename"), QStringLiteral("sm"), "btn", 7},
                       {QStringLiteral("Archive"), QStringLiteral("sm danger"), "btn", 9}};
    orchard.cells = {name, {QStringLiteral("12.5")}, actions};
    orchard.tooltip = QStringLiteral("Open Orchard");
    rows.push_back(orchard);
    PaintedTable::Row none;
    // This row has no cells of its own, only the spanning text; the checks below still expect
    // three cells in it, with the text in the first.
    none.spanText = QStringLiteral("Nothing booked this week");
    rows.push_back(none);
    table.setRows(std::move(rows));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    QAccessibleTableInterface* grid = iface->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 3);
    // Two rows of three columns make six children; the column titles are not counted among them.
    EXPECT_EQ(iface->childCount(), 6);
    EXPECT_EQ(grid->columnDescription(1), QStringLiteral("Hours"));
    EXPECT_EQ(grid->rowDescription(0), table.rowText(0));

    struct Case
    {
        // The cell at 0, 2 holds nothing but buttons, so its own name is empty and their labels
        // are read from its children instead.
        int row, column;
        const char* name;
    };
    for (const Case& c : {Case{0, 0, "Orchard default 3 tasks"}, Case{0, 1, "12.5"}, Case{0, 2, ""},
                          Case{1, 0, "Nothing booked this week"}, Case{1, 1, ""}}) {
        QAccessibleInterface* cell = grid->cellAt(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.row << "," << c.column;
        EXPECT_EQ(cell->parent(), iface);
        // Children are numbered row by row: the cell at row 1, column 0 is child 1 * 3 + 0 = 3,
        // the first after the three of row 0.
        EXPECT_EQ(iface->indexOfChild(cell), c.row * 3 + c.column);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.row);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c.column);
    }
    EXPECT_EQ(grid->cellAt(0, 0)->text(QAccessible::Description), QStringLiteral("Open Orchard"));

    QAccessibleInterface* buttons = grid->cellAt(0, 2);
    ASSERT_EQ(buttons->childCount(), 2);
    QAccessibleInterface* archive = buttons->child(1);
    EXPECT_EQ(archive->role(), QAccessible::Button);
    EXPECT_EQ(archive->text(QAccessible::Name), QStringLiteral("Archive"));
    EXPECT_EQ(archive->parent(), buttons);
    QSignalSpy clicked(&table, &PaintedTable::buttonClicked);
    // No events are processed between the press and the check, so the signal has to be sent before
    // doAction returns.
    archive->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0], (QList<QVariant>{0, 9}));

    // New rows: a cell past the end no longer stands for anything.
    QAccessibleInterface* second = grid->cellAt(1, 0);
    // The interface in second was taken before this call and is asked again after it, so its
    // object has to outlast the row it stood for and merely turn invalid.
    table.setRows({orchard});
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_FALSE(second->isValid());
    EXPECT_EQ(grid->cellAt(1, 0), nullptr);
}

// An areas-like table driven by the keyboard alone: every move of its
// cursor is told as the focus of the cell or button it lands on, which
// names its column's title and its row's first cell as headers, so that a
// screen reader reads "Hours, 12.5" when the column changes.
class PaintedTableKeysTest : public ::testing::Test
{
protected:
    // The window owns the layout, the scroll area and, through setWidget, the content with its
    // table, so nothing here is deleted by hand. The order at the end matters: the rows are set
    // and the window is exposed and active before the table takes the focus, because a widget gets
    // the keyboard focus only in an active window.
    void SetUp() override
    {
        window.resize(420, 160);
        auto* column = new QVBoxLayout(&window);
        scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        table = new PaintedTable(
            {{QStringLiteral("Area")}, {QStringLiteral("Hours"), 90, true}, {QString(), 150}}, content);
        inner->addWidget(table);
        // The content is resized to fill the viewport; the stretch takes up spare height so that
        // the table need not.
        inner->addStretch(1);
        scroll->setWidget(content);
        column->addWidget(scroll);
        std::vector<PaintedTable::Row> rows;
        for (int i = 0; i < 12; ++i) {
            PaintedTable::Row row;
            row.clickable = true;
            PaintedTable::Cell actions;
            actions.buttons = {{QStringLiteral("Rename"), QStringLiteral("sm"), "btn", 7},
                               {QStringLiteral("Archive"), QStringLiteral("sm danger"), "btn", 9}};
            // The second row has no hours: an empty cell the cursor passes over.
            row.cells = {{QStringLiteral("Area %1").arg(i)},
                         {i == 1 ? QString() : QStringLiteral("%1.5").arg(i)},
                         actions};
            rows.push_back(row);
        }
        table->setRows(std::move(rows));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        table->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    // Qt keeps one interface for each object, so repeated calls give the same pointer and the
    // tests can compare parents and children by address.
    QAccessibleInterface* grid() const { return QAccessible::queryAccessibleInterface(table); }
    // What the reader is told is focused after a key: role and name.
    std::pair<QAccessible::Role, QString> press(int key, Qt::KeyboardModifiers mods = {})
    {
        // A new recorder for each press keeps the focus told by earlier keys out of this one's
        // result.
        test::AccessibleEvents events;
        QTest::keyClick(table, Qt::Key(key), mods);
        QApplication::processEvents();
        const auto focus = events.of(QAccessible::Focus);
        if (focus.empty())
            return {QAccessible::NoRole, QStringLiteral("(nothing)")};
        // Where a key tells more than one focus, the last counts: it must say it is focused and be
        // the very child the table names as focused, so that the event and a later query agree.
        EXPECT_TRUE(focus.back().iface->state().focused);
        EXPECT_EQ(grid()->focusChild(), focus.back().iface);
        return {focus.back().role, focus.back().iface->text(QAccessible::Name)};
    }

    // A member by value, so that each test gets its own window and the two pointers below, which
    // it owns, go with it.
    QWidget window;
    QScrollArea* scroll = nullptr;
    PaintedTable* table = nullptr;
};

TEST_F(PaintedTableKeysTest, TheCursorWalksCellsAndButtonsAndTellsEachAsFocused)
{
    // Only the Tab bit is tested, so a policy that takes clicks as well also passes.
    EXPECT_TRUE(table->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(table->currentRow(), 0);
    EXPECT_EQ(grid()->focusChild()->text(QAccessible::Name), QStringLiteral("Area 0"));

    // One key and what the reader should hear after it. The steps form a single walk, each
    // starting where the last one ended, so adding or moving one changes what the later ones
    // expect.
    struct Step
    {
        int key;
        Qt::KeyboardModifiers mods;
        QAccessible::Role role;
        const char* name;
    };
    const QAccessible::Role cell = QAccessible::Cell, button = QAccessible::Button;
    for (const Step& s : {Step{Qt::Key_Right, {}, cell, "0.5"}, Step{Qt::Key_Right, {}, button, "Rename"},
                          Step{Qt::Key_Right, {}, button, "Archive"},
                          // At the row's end the cursor stays, and tells nothing new.
                          Step{Qt::Key_Right, {}, QAccessible::NoRole, "(nothing)"},
                          // Down keeps to the same button; the row without hours passes its cell over.
                          Step{Qt::Key_Down, {}, button, "Archive"}, Step{Qt::Key_Left, {}, button, "Rename"},
                          Step{Qt::Key_Left, {}, cell, "Area 1"}, Step{Qt::Key_Down, {}, cell, "Area 2"},
                          Step{Qt::Key_End, {}, button, "Archive"}, Step{Qt::Key_Home, {}, cell, "Area 2"},
                          Step{Qt::Key_End, Qt::ControlModifier, cell, "Area 11"},
                          Step{Qt::Key_Home, Qt::ControlModifier, cell, "Area 0"}}) {
        const auto [role, name] = press(s.key, s.mods);
        EXPECT_EQ(role, s.role) << s.name;
        EXPECT_EQ(name, QString::fromUtf8(s.name));
    }
}

TEST_F(PaintedTableKeysTest, CellsNameTheirHeadersAndTheKeysActAsTheClicks)
{
    // Row 3 is an ordinary row with the hours "3.5", so its middle cell has both a titled column
    // and a first cell to name as headers.
    QAccessibleTableInterface* cells = grid()->tableInterface();
    QAccessibleTableCellInterface* hours = cells->cellAt(3, 1)->tableCellInterface();
    const QList<QAccessibleInterface*> columnHead = hours->columnHeaderCells();
    ASSERT_EQ(columnHead.size(), 1);
    EXPECT_EQ(columnHead[0]->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(columnHead[0]->text(QAccessible::Name), QStringLiteral("Hours"));
    // The title belongs to the table as its parent, although the table's child count covers only
    // the cells of the rows.
    EXPECT_EQ(columnHead[0]->parent(), grid());
    ASSERT_EQ(hours->rowHeaderCells().size(), 1);
    EXPECT_EQ(hours->rowHeaderCells()[0], cells->cellAt(3, 0));
    // The first cell is the row's header itself; an untitled column has none.
    EXPECT_TRUE(cells->cellAt(3, 0)->tableCellInterface()->rowHeaderCells().isEmpty());
    EXPECT_TRUE(cells->cellAt(3, 2)->tableCellInterface()->columnHeaderCells().isEmpty());

    // The cursor starts on row 0: Down and Return click row 1, then End and Space press that row's
    // last button, Archive, with id 9. Both spies run throughout, so a key that set off the wrong
    // signal would show in the counts.
    QSignalSpy rows(table, &PaintedTable::rowClicked);
    QSignalSpy buttons(table, &PaintedTable::buttonClicked);
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    QTest::keyClick(table, Qt::Key_End);
    QTest::keyClick(table, Qt::Key_Space);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0], (QList<QVariant>{1, 9}));
    EXPECT_EQ(rows.size(), 1) << "a button pressed is no click on its row";
}

// The cursor's row comes into view in the scroll area around the table;
// new rows keep the cursor where it was, within what is left.
TEST_F(PaintedTableKeysTest, TheCursorStaysInViewAndWithinTheRows)
{
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    // The row's geometry is in fractions of a pixel; aligning it outwards to whole pixels makes
    // the check cover the row's full extent.
    const QRect last = table->rowGeometry(11).row.toAlignedRect();
    const QRect shown(table->mapTo(scroll->widget(), last.topLeft()), last.size());
    // Both rectangles are in the content's coordinates: the row is mapped there, and the viewport
    // begins at the scroll bar's value. Scrolled to 200 with a viewport 150 high, the visible part
    // would run from 200 to 349.
    const QRect visible(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size());
    EXPECT_TRUE(visible.contains(shown)) << scroll->verticalScrollBar()->value();

    // Copies the first three rows, Area 0 to Area 2, before setRows replaces the list they come
    // from. The cursor on row 11 then has to fall back to row 2, the last one left.
    std::vector<PaintedTable::Row> fewer(table->rows().begin(), table->rows().begin() + 3);
    // Started after the key press above, so that only the focus told by setRows is counted.
    test::AccessibleEvents events;
    table->setRows(std::move(fewer));
    EXPECT_EQ(table->currentRow(), 2);
    const auto focus = events.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u) << "the focused table tells what now lies under its cursor, once";
    EXPECT_EQ(focus[0].name, QStringLiteral("Area 2"));

    // With no rows left there is no cell to stand on: the current row becomes -1 and the table
    // names no focused child.
    table->setRows({});
    EXPECT_EQ(table->currentRow(), -1);
    EXPECT_EQ(grid()->focusChild(), nullptr);
}

} // namespace
} // namespace ht
