#include "kit/painted_table.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

// A long name elides and tells its full text in the tooltip; a name that
// fits shows the row's own tooltip; rows and buttons report their clicks.
TEST(PaintedTableTest, LongNamesTellThemselvesAndClicksReachRowsOrButtons)
{
    // At 320 px, the widths 90 and 150 leave at most 80 for the name: too little for the long one,
    // enough for "Short".
    PaintedTable table({{QStringLiteral("Name")}, {QStringLiteral("Hours"), 90, true}, {QString(), 150}});
    table.resize(320, 10);
    const QString longName = QStringLiteral("A very long name of a sub-area that cannot possibly fit");
    std::vector<PaintedTable::Row> rows;
    for (const QString& name : {longName, QStringLiteral("Short")}) {
        PaintedTable::Row row;
        row.clickable = true;
        row.tooltip = QStringLiteral("Open ") + name;
        PaintedTable::Cell actions;
        actions.buttons = {{QStringLiteral("Rename"), QStringLiteral("sm"), "btn", 7}};
        row.cells = {{name}, {QStringLiteral("3.5")}, actions};
        rows.push_back(std::move(row));
    }
    table.setRows(std::move(rows));
    ASSERT_EQ(table.rowCount(), 2);

    const auto nameAt = [&](int row) { return table.rowGeometry(row).cells[0].center(); };
    // The full name wins over the row's "Open …" tooltip when the name is cut.
    EXPECT_EQ(table.toolTipAt(nameAt(0)), longName);
    EXPECT_EQ(table.toolTipAt(nameAt(1)), QStringLiteral("Open Short"));
    EXPECT_EQ(table.rowAt(QPointF(5, 2)), -1); // the head

    QSignalSpy rowsClicked(&table, &PaintedTable::rowClicked);
    QSignalSpy buttonsClicked(&table, &PaintedTable::buttonClicked);
    // The button lies inside a clickable row, and its click must not count for the row too: after
    // both clicks each spy holds one entry.
    QTest::mouseClick(&table, Qt::LeftButton, {}, table.buttonCentre(1, 2, 0));
    QTest::mouseClick(&table, Qt::LeftButton, {}, nameAt(1).toPoint());
    ASSERT_EQ(buttonsClicked.size(), 1);
    EXPECT_EQ(buttonsClicked[0], (QList<QVariant>{1, 7}));
    ASSERT_EQ(rowsClicked.size(), 1);
    EXPECT_EQ(rowsClicked[0][0].toInt(), 1);
}

// A name beside its aside (the path it stands at) shows whole; the aside
// takes the room that is left, and a name too long for the column still
// elides and tells itself.
TEST(PaintedTableTest, ANameShowsWholeBesideItsAsideWhichGivesWayFirst)
{
    PaintedTable table({{QStringLiteral("Area / task")}, {QStringLiteral("Hours"), 90, true}});
    table.resize(330, 10);
    const QString name = QStringLiteral("Transplant seedlings");
    const QString longName = QStringLiteral("A very long name of a task that cannot possibly fit the column");
    std::vector<PaintedTable::Row> rows;
    for (const QString& text : {name, longName}) {
        PaintedTable::Row row;
        row.tooltip = QStringLiteral("Row");
        PaintedTable::Cell cell(text);
        cell.aside = QStringLiteral("Greenhouses \u2013 Greenhouse 1 \u2013 ") + text;
        row.cells = {cell, {QStringLiteral("14")}};
        rows.push_back(std::move(row));
    }
    table.setRows(std::move(rows));
    const auto nameAt = [&](int row) { return table.rowGeometry(row).cells[0].center(); };
    EXPECT_EQ(table.toolTipAt(nameAt(0)), QStringLiteral("Row"));
    EXPECT_EQ(table.toolTipAt(nameAt(1)), longName);
}

} // namespace
} // namespace ht
