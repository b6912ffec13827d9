/*
 * Reads a painted table the way a screen reader does, through Qt's accessibility interfaces. The
 * cells are painted and not widgets, so the table's interface has to supply the grid, each cell
 * and the buttons inside a cell. The test walks down that tree, presses a button through its
 * action and looks for the table's ordinary click signal. It ends by replacing the rows while
 * still holding a cell of the old ones.
 */
#include "kit/painted_table.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QSignalSpy>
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
    // A cell's text, tag and aside are read in this order, joined by spaces: "Orchard default 3
    // tasks".
    PaintedTable::Cell name(QStringLiteral("Orchard"));
    name.tag = QStringLiteral("default");
    name.aside = QStringLiteral("3 tasks");
    PaintedTable::Cell actions;
    // The ids 7 and 9 differ from the positions 0 and 1, so the signal checked below shows which
    // of the two it carries.
    actions.buttons = {{QStringLiteral("Rename"), QStringLiteral("sm"), "btn", 7},
                       {QStringLiteral("Archive"), QStringLiteral("sm danger"), "btn", 9}};
    orchard.cells = {name, {QStringLiteral("12.5")}, actions};
    orchard.tooltip = QStringLiteral("Open Orchard");
    // Copied, not moved: the same row is set again at the end.
    rows.push_back(orchard);
    PaintedTable::Row none;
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
    // Two rows of three columns; the head is not counted. A row drawn as one span still has three
    // cells.
    EXPECT_EQ(iface->childCount(), 6);
    EXPECT_EQ(grid->columnDescription(1), QStringLiteral("Hours"));
    EXPECT_EQ(grid->rowDescription(0), table.rowText(0));

    struct Case
    {
        int row, column;
        const char* name;
    };
    // The span's text is read from column 0 and the other cells of that row are empty, so it is
    // not read three times. The cell with the buttons has an empty name, as its captions belong to
    // its children.
    for (const Case& c : {Case{0, 0, "Orchard default 3 tasks"}, Case{0, 1, "12.5"}, Case{0, 2, ""},
                          Case{1, 0, "Nothing booked this week"}, Case{1, 1, ""}}) {
        QAccessibleInterface* cell = grid->cellAt(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.row << "," << c.column;
        EXPECT_EQ(cell->parent(), iface);
        // Children run row by row: row 1, column 1 is child 1 × 3 + 1 = 4.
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
    archive->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(clicked.size(), 1);
    // Row 0 and the id 9 of Archive, not its position 1.
    EXPECT_EQ(clicked[0], (QList<QVariant>{0, 9}));

    // New rows: a cell past the end no longer stands for anything.
    QAccessibleInterface* second = grid->cellAt(1, 0);
    table.setRows({orchard});
    EXPECT_EQ(grid->rowCount(), 1);
    // A reader may keep a cell across a change of rows, so the object has to outlive its row and
    // answer that it is no longer valid.
    EXPECT_FALSE(second->isValid());
    EXPECT_EQ(grid->cellAt(1, 0), nullptr);
}

} // namespace
} // namespace ht
