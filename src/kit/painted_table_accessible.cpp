/*
 * Lets assistive technology read a painted table whose cells and buttons are no widgets of their
 * own. Qt calls the factory for the table, and the resulting table interface hands out cells,
 * column headers and buttons from one cache keyed by row, column and button. These parts hold only
 * indexes and the owning table, and they read text, geometry and focus from it in each call, so a
 * part must check that its place still exists before it looks anything up. A button's parent is
 * its cell and a cell's parent is the table, while headers are reached through the cells.
 */
#include "kit/painted_table_accessible.h"

#include "kit/accessible_parts.h"
#include "kit/painted_table.h"

#include <QAccessibleWidget>

#include <tuple>

namespace ht {

namespace {

// Declared ahead because the parts find their parents through the table's interface, while that
// interface creates the parts and so has to be defined after them.
class TableAccessible;
TableAccessible* tableOf(QWidget* table);

// A painted button in a cell ("Restore", "carry"): pressing it reports the
// click as the pointer would.
class CellButtonAccessible final : public PaintedPartAccessible, public QAccessibleActionInterface
{
public:
    CellButtonAccessible(PaintedTable* table, int row, int column, int button)
        : PaintedPartAccessible(table), m_row(row), m_column(column), m_button(button)
    {
    }

    // Looked up anew in each call: once the rows have changed, the same object speaks for whatever
    // button now stands at its indexes, or is invalid if there is none.
    bool isValid() const override { return button() != nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        const PaintedTable::CellButton* b = button();
        return b && t == QAccessible::Name ? b->caption : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The geometry has its own lists of buttons, so both indexes are checked again here;
        // isValid() only vouches for the row's data.
        const auto& buttons = table()->rowGeometry(m_row).buttons;
        if (std::size_t(m_column) >= buttons.size() ||
            std::size_t(m_button) >= buttons[std::size_t(m_column)].size())
            return {};
        return onScreen(buttons[std::size_t(m_column)][std::size_t(m_button)]);
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        // Keyboard focus stays on the table widget, so a button counts as focused only if the
        // table has the focus and its cursor stands on this very row, column and button.
        s.focused = isValid() && table()->hasFocus() && table()->currentRow() == m_row &&
                    table()->currentStop() == PaintedTable::Stop{m_column, m_button};
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the conversion to void*, because the action interface is a second
        // base at an address of its own and the caller turns the pointer straight back into that
        // type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Any other action name is ignored, and so is a press on a button that is gone. The signal
        // carries the button's own id, not its position in the cell. Keep it the last step: a slot
        // may change the rows that b points into.
        if (const PaintedTable::CellButton* b = button(); b && name == pressAction())
            Q_EMIT table()->buttonClicked(m_row, b->id);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PaintedTable* table() const { return static_cast<PaintedTable*>(m_owner.data()); }
    // The pointer leads into the table's rows, so it is for use at once and not for keeping. A
    // negative column or button turns into a huge std::size_t and fails the range test; the row
    // has no such test and must not be negative.
    const PaintedTable::CellButton* button() const
    {
        if (!m_owner || m_row >= table()->rowCount())
            return nullptr;
        const auto& cells = table()->rows()[std::size_t(m_row)].cells;
        if (std::size_t(m_column) >= cells.size())
            return nullptr;
        const auto& buttons = cells[std::size_t(m_column)].buttons;
        return std::size_t(m_button) < buttons.size() ? &buttons[std::size_t(m_button)] : nullptr;
    }

    int m_row, m_column, m_button;
};

// A column's title above its cells. It is no child of the table (whose
// children are its cells, row by row): cells name it as their header.
class HeaderAccessible final : public PaintedPartAccessible
{
public:
    HeaderAccessible(PaintedTable* table, int column) : PaintedPartAccessible(table), m_column(column) {}

    // Only the upper end is tested, since header() makes no object for a negative column.
    bool isValid() const override { return m_owner && m_column < int(table()->columns().size()); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? table()->columns()[std::size_t(m_column)].title
                                                   : QString();
    }
    QRect rect() const override
    {
        // The head has no geometry of its own to ask for: left edge and width come from the first
        // row's cell, top and height from the head. A cell at 120 with width 80 under a head of 30
        // gives (120, 0, 80, 30). Without rows there is nothing to measure, so the rectangle is
        // empty.
        if (!isValid() || table()->rowCount() == 0)
            return {};
        const QRectF cell = table()->rowGeometry(0).cells[std::size_t(m_column)];
        return onScreen(QRectF(cell.left(), 0, cell.width(), table()->headHeight()));
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override { return {}; }

private:
    PaintedTable* table() const { return static_cast<PaintedTable*>(m_owner.data()); }
    int m_column;
};

// One cell: its text, tag and aside; a row drawn as one span says all in
// its first cell.
class CellAccessible final : public PaintedPartAccessible, public QAccessibleTableCellInterface
{
public:
    CellAccessible(PaintedTable* table, int row, int column)
        : PaintedPartAccessible(table), m_row(row), m_column(column)
    {
    }

    bool isValid() const override
    {
        return m_owner && m_row < tableWidget()->rowCount() &&
               m_column < int(tableWidget()->columns().size());
    }
    QAccessibleInterface* parent() const override;
    // The painted buttons are the cell's only children; its text, tag and aside go into its name
    // instead.
    int childCount() const override
    {
        const PaintedTable::Cell* c = cell();
        return c ? int(c->buttons.size()) : 0;
    }
    QAccessibleInterface* child(int index) const override;
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const PaintedTable::Row& row = tableWidget()->rows()[std::size_t(m_row)];
        // What a click on the row does, told once with the cell naming it,
        // not again on each of its figures.
        if (t == QAccessible::Description)
            return m_column == 0 ? row.tooltip : QString();
        if (t != QAccessible::Name)
            return {};
        if (!row.spanText.isEmpty())
            return m_column == 0 ? row.spanText : QString();
        const PaintedTable::Cell* c = cell();
        if (!c)
            return {};
        // Empty parts are left out so that no double spaces arise: text "6.5", no tag and aside
        // "of 8" give "6.5 of 8". Captions of buttons are not included, as each button names
        // itself.
        QStringList words;
        for (const QString& text : {c->text, c->tag, c->aside})
            if (!text.isEmpty())
                words << text;
        return words.join(QLatin1Char(' '));
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const auto& cells = tableWidget()->rowGeometry(m_row).cells;
        return std::size_t(m_column) < cells.size() ? onScreen(cells[std::size_t(m_column)]) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // A cell whose row or column has gone reports itself as invisible, for a client that still
        // holds it.
        s.invisible = !isValid();
        s.focusable = true;
        // Button -1 in a stop means the cell itself. With the cursor on the first button of column
        // 2 the stop is {2, 0}, so that button is focused and the cell, which compares with {2,
        // -1}, is not.
        s.focused = isValid() && tableWidget()->hasFocus() && tableWidget()->currentRow() == m_row &&
                    tableWidget()->currentStop() == PaintedTable::Stop{m_column, -1};
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    // A row drawn as one span still counts as one cell for each column, which keeps rows and
    // columns regular; text() leaves its cells after the first without a name.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    // Has a name apart from table(), which the cell interface uses for the accessible table. The
    // cast holds because the constructor takes nothing but a PaintedTable.
    PaintedTable* tableWidget() const { return static_cast<PaintedTable*>(m_owner.data()); }
    // Can be null for a valid cell too, as isValid() goes by the table's columns and this by the
    // row's own cells. A row of 2 cells in a table of 5 columns gives null for columns 2 to 4,
    // which then have no name and no children.
    const PaintedTable::Cell* cell() const
    {
        if (!isValid())
            return nullptr;
        const auto& cells = tableWidget()->rows()[std::size_t(m_row)].cells;
        return std::size_t(m_column) < cells.size() ? &cells[std::size_t(m_column)] : nullptr;
    }

    int m_row, m_column;
};

// The table: its cells row by row; columns described by their titles and
// rows by what they say when read out.
class TableAccessible final : public QAccessibleWidget, public ReadOnlyTableInterface
{
public:
    explicit TableAccessible(PaintedTable* table) : QAccessibleWidget(table, QAccessible::Table) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Headers are not counted. With 4 rows and 3 columns there are 12 children, and child(7) is
    // row 7 / 3 = 2, column 7 % 3 = 1.
    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int columns = columnCount();
        if (index < 0 || columns == 0 || index >= childCount())
            return nullptr;
        return cellAt(index / columns, index % columns);
    }
    // The reverse of child(): row 2, column 1 of 3 columns gives 2 * 3 + 1 = 7. Buttons and
    // headers are turned away by their role, and cells of another table by comparing interfaces,
    // which works because Qt keeps one interface for each object. The const_cast is needed as
    // tableCellInterface() is not const.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || child->role() != QAccessible::Cell)
            return -1;
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (!cell || cell->table() != this)
            return -1;
        return cell->rowIndex() * columnCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates. The answer is the cell even where a button lies
        // under the point, and null where the row has no cell there.
        const QPoint local = table()->mapFromGlobal(QPoint(x, y));
        const int row = table()->rowAt(local);
        if (row < 0)
            return nullptr;
        const auto& cells = table()->rowGeometry(row).cells;
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (cells[c].contains(local))
                return cellAt(row, int(c));
        return nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Tested before the cache is asked, so no cell is made for a place outside the table.
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return m_cells.get({row, column, -1}, [&] { return new CellAccessible(table(), row, column); });
    }
    QAccessibleInterface* header(int column) const
    {
        if (column < 0 || column >= columnCount())
            return nullptr;
        return m_cells.get({-1, column, -1}, [&] { return new HeaderAccessible(table(), column); });
    }
    // The cell or button under the keyboard's cursor, or null.
    QAccessibleInterface* current() const
    {
        const int row = table()->currentRow();
        const PaintedTable::Stop stop = table()->currentStop();
        // No current row or no stop in it means that there is nothing to report; a stop without a
        // button stands for the cell.
        if (row < 0 || stop.column < 0)
            return nullptr;
        return stop.button >= 0 ? buttonAt(row, stop.column, stop.button) : cellAt(row, stop.column);
    }
    QAccessibleInterface* focusChild() const override { return table()->hasFocus() ? current() : nullptr; }
    // Makes the object without a range test, unlike cellAt(). CellAccessible::child() checks the
    // index beforehand and current() passes on the table's own stop; an index with no button
    // behind it would give an interface that is not valid.
    QAccessibleInterface* buttonAt(int row, int column, int button) const
    {
        return m_cells.get({row, column, button},
                           [&] { return new CellButtonAccessible(table(), row, column, button); });
    }
    // The table reports no selection at all; where the keyboard stands is told as focus, through
    // focusChild() and the states of the parts.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override
    {
        const auto& columns = table()->columns();
        return column >= 0 && column < int(columns.size()) ? columns[std::size_t(column)].title : QString();
    }
    int columnCount() const override { return int(table()->columns().size()); }
    QString rowDescription(int row) const override
    {
        return row >= 0 && row < rowCount() ? table()->rowText(row) : QString();
    }
    int rowCount() const override { return table()->rowCount(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // Nothing to bring up to date: the parts keep indexes and no data, and ask the table again in
    // each call.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    PaintedTable* table() const { return static_cast<PaintedTable*>(widget()); }
    // The third number keeps the kinds apart: cell {2, 1, -1}, its first button {2, 1, 0}, the
    // header of column 1 {-1, 1, -1}. Mutable because const queries fill it.
    mutable PartCache<std::tuple<int, int, int>> m_cells;
};

// Qt creates the interface through factory() at the first query and returns the same one later.
// The cast relies on that, so installPaintedTableAccessible() has to run before the first query
// for a table.
TableAccessible* tableOf(QWidget* table)
{
    return static_cast<TableAccessible*>(QAccessible::queryAccessibleInterface(table));
}

QAccessibleInterface* CellButtonAccessible::parent() const
{
    return m_owner ? tableOf(m_owner)->cellAt(m_row, m_column) : nullptr;
}

QAccessibleInterface* CellAccessible::parent() const
{
    return m_owner ? tableOf(m_owner) : nullptr;
}

QAccessibleInterface* CellAccessible::table() const
{
    return parent();
}

QAccessibleInterface* HeaderAccessible::parent() const
{
    return m_owner ? tableOf(m_owner) : nullptr;
}

// A column without a title names no header, so that a reader has nothing empty to announce.
QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const
{
    if (!isValid() || tableWidget()->columns()[std::size_t(m_column)].title.isEmpty())
        return {};
    return {tableOf(m_owner)->header(m_column)};
}

// Empty for the first cell, which would otherwise be its own header, and for a spanned row, whose
// one text belongs to no column.
QList<QAccessibleInterface*> CellAccessible::rowHeaderCells() const
{
    // The first column names the row ("Orchard": its hours, its workers).
    if (!isValid() || m_column == 0 || !tableWidget()->rows()[std::size_t(m_row)].spanText.isEmpty())
        return {};
    return {tableOf(m_owner)->cellAt(m_row, 0)};
}

QAccessibleInterface* CellAccessible::child(int index) const
{
    // An invalid cell has no children, so this test also ensures that the owner exists for the
    // lines below.
    if (index < 0 || index >= childCount())
        return nullptr;
    return tableOf(m_owner)->buttonAt(m_row, m_column, index);
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt passes the class name from the meta-object, namespace included, and goes on to the base
    // classes if no factory answers, so subclasses are served too. Renaming the class or its
    // namespace means changing this string; the compiler would not notice.
    if (className == QLatin1String("ht::PaintedTable"))
        return new TableAccessible(static_cast<PaintedTable*>(object));
    return nullptr;
}

} // namespace

void installPaintedTableAccessible()
{
    installAccessibleFactory(factory);
}

void paintedTableCurrentChanged(PaintedTable* table)
{
    if (!table->hasFocus())
        return;
    // The focus event names the cell or button, not the table: the widget focus does not move when
    // the cursor does, so Qt sends no event of its own.
    notifyAccessible(tableOf(table)->current(), QAccessible::Focus);
}

} // namespace ht
