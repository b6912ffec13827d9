#include "planning/ui/board_accessible.h"

#include "calendar/calendar.h"
#include "kit/accessible_alert.h"
#include "kit/accessible_parts.h"
#include "planning/board_cursor.h"
#include "planning/ui/board_footer.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/board_row_widget.h"
#include "planning/ui/planning_view.h"
#include "sync/ui/sync_mark.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QVariant>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ht {

namespace {

using board::qstr;

constexpr int thirdCount = 3;
// Sets the board's plain QWidget apart from others of that class in factory().
constexpr char boardProperty[] = "htBoard";

QRectF toQ(const BoardRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

PlanningView* viewOf(const QWidget* widget)
{
    // Starts at the parent, so a view passed in does not find itself.
    for (QWidget* p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* view = qobject_cast<PlanningView*>(p))
            return view;
    return nullptr;
}

// The board's cell that has the keyboard, when the board shows it.
std::optional<BoardCell> focusedCell(const PlanningView* view)
{
    // While the view hides its cursor no cell counts as focused, even though the view still has a
    // position.
    if (!view || !view->showsCursor())
        return std::nullopt;
    return view->cursor();
}

// What a row says: "Ann Dube, 8 h day, 6 h".
QString rowName(const BoardRow& row)
{
    return qstr(row.name) + QStringLiteral(", ") + qstr(row.subLine) + QStringLiteral(", ") +
           qstr(row.totalText);
}

QString blockStatus(const BoardRow& row, const BlockView& block)
{
    QString status = row.closed ? QStringLiteral("closed out") : QStringLiteral("planned");
    // The disposition belongs to the allocation and not to the block, so it is looked up by id. A
    // block whose allocation has none says just "planned" or "closed out".
    for (const Allocation& a : row.allocations)
        if (a.id == block.piece.allocId && a.disposition)
            status += QStringLiteral(", ") + qstr(*a.disposition);
    return status;
}

// Declared early because parts ask the row for their parent, while the row creates the parts. The
// bodies that need it follow after RowAccessible.
class RowAccessible;

// One block of a row: its node's path, its hours and its status.
class BlockAccessible final : public PaintedPartAccessible
{
public:
    BlockAccessible(BoardRowWidget* row, int piece) : PaintedPartAccessible(row), m_piece(piece) {}

    bool isValid() const override { return m_owner && m_piece < int(rowWidget()->row().blocks.size()); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const BoardRow& row = rowWidget()->row();
        const BlockView& block = row.blocks[std::size_t(m_piece)];
        // A screen reader reads a cell by the names of its children: the
        // block's name is what the cell says of it, its path comes after.
        if (t == QAccessible::Name)
            return qstr(block.name) + QLatin1Char(' ') + qstr(block.hoursText);
        if (t == QAccessible::Description)
            return qstr(block.tooltip.empty() ? block.name : block.tooltip) + QStringLiteral(", ") +
                   qstr(block.hoursText) + QStringLiteral(", ") + blockStatus(row, block);
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const BoardRowWidget* w = rowWidget();
        return onScreen(toQ(w->geometry().track.pieceRect(w->row().layout.pieces[std::size_t(m_piece)])));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        if (!isValid())
            return s;
        const RowDecor& decor = rowWidget()->decor();
        s.selected = m_piece < int(decor.pieceSelected.size()) && decor.pieceSelected[std::size_t(m_piece)];
        return s;
    }
    int third() const { return isValid() ? rowWidget()->row().blocks[std::size_t(m_piece)].piece.start : -1; }

private:
    // The cast holds because the constructor accepts no other kind of widget.
    BoardRowWidget* rowWidget() const { return static_cast<BoardRowWidget*>(m_owner.data()); }
    int m_piece;
};

// The table's grid as assistive technology addresses it: the worker's
// column first, then the three thirds. A reader finds a cell's row and
// column from its index among the board's children, so the grid's cells
// are the board's own children, column headers first, row by row.
constexpr int workerColumn = 0;
constexpr int gridColumns = 1 + thirdCount;

int gridIndex(int row, int column)
{
    return gridColumns + row * gridColumns + column;
}

// The third's time span as its row has it: "07:00–09:30".
QString spanOf(const Third& third)
{
    return qstr(third.start) + QStringLiteral("–") + qstr(third.end);
}

QAccessibleInterface* boardInterfaceOf(const QWidget* row);
QAccessibleInterface* columnHeaderOf(const QWidget* row, int column);

// One third of a row: what is planned there ("Pruning 4.75 h", "nothing
// planned"); its blocks (those starting in it) as children. An empty third
// is pressed as its "+ h" button is: the picker opens on it.
class CellAccessible final : public PaintedPartAccessible,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface
{
public:
    CellAccessible(BoardRowWidget* row, int third) : PaintedPartAccessible(row), m_third(third) {}

    QAccessibleInterface* parent() const override { return boardInterfaceOf(m_owner); }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QString text(QAccessible::Text t) const override
    {
        if (!m_owner || t != QAccessible::Name)
            return {};
        const BoardRow& row = rowWidget()->row();
        // What is planned there: the cursor's text without the row and the span.
        const QString all = qstr(cursorCellText(row, m_third));
        const qsizetype colon = all.indexOf(QStringLiteral(": "));
        const QString planned = colon < 0 ? all : all.mid(colon + 2);
        // The column's heading tells the normal day's span; a worker's own
        // day that differs says its own.
        const PlanningView* view = viewOf(m_owner);
        const QString span = spanOf(row.thirds[std::size_t(m_third)]);
        if (view && qstr(view->day().header[std::size_t(m_third)].span) == span)
            return planned;
        return span + QStringLiteral(": ") + planned;
    }
    QRect rect() const override
    {
        if (!m_owner)
            return {};
        const BoardRowWidget* w = rowWidget();
        if (!w->hasTrack())
            return onScreen(w->geometry().outMark);
        return onScreen(toQ(w->geometry().track.columns[std::size_t(m_third)]));
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        if (!m_owner)
            return s;
        const BoardRowWidget* w = rowWidget();
        const auto& frame = w->decor().frame;
        s.selected = frame && frame->first <= m_third && m_third <= frame->second;
        const std::optional<BoardCell> cell = focusedCell(viewOf(w));
        s.focused = cell && cell->row == w->row().index && cell->col == m_third;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface: a third is one row and one column wide,
    // even when a block drawn across it started in the third before.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        return {columnHeaderOf(m_owner, m_third + 1)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return m_third + 1; }
    int rowIndex() const override { return m_owner ? rowWidget()->row().index : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override
    {
        return m_owner && !plusRect().isNull() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        const QRectF button = plusRect();
        if (name != pressAction() || button.isNull())
            return;
        // The same press a pointer gives on the "+ h" button, so the row's own rules apply.
        const QPointF at = button.center();
        QWidget* w = m_owner;
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    BoardRowWidget* rowWidget() const { return static_cast<BoardRowWidget*>(m_owner.data()); }
    // The blocks that start in this third, by their index among the row's pieces.
    std::vector<int> blocks() const
    {
        std::vector<int> out;
        const auto& blocks = rowWidget()->row().blocks;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].piece.start == m_third)
                out.push_back(int(i));
        return out;
    }
    // The "+ h" button of the third while it shows one.
    QRectF plusRect() const
    {
        if (!m_owner)
            return {};
        const BoardRowWidget* w = rowWidget();
        const auto& cells = w->row().emptyCells;
        const auto& buttons = w->geometry().plusButtons;
        for (std::size_t i = 0; i < cells.size() && i < buttons.size(); ++i)
            if (cells[i].third == m_third && !cells[i].buttonText.empty())
                return buttons[i];
        return {};
    }

    int m_third;
};

// The worker's cell, first in the row and the row's header: the name, the
// day's length and the total ("Ann Dube, 8 h day, 6 h"), which a reader
// says whenever it comes to another row.
class WorkerCellAccessible final : public PaintedPartAccessible, public QAccessibleTableCellInterface
{
public:
    explicit WorkerCellAccessible(BoardRowWidget* row) : PaintedPartAccessible(row) {}

    QAccessibleInterface* parent() const override { return boardInterfaceOf(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_owner)
            return {};
        // A reader says a header's name alone: a closed row says so there.
        const BoardRow& row = rowWidget()->row();
        if (t == QAccessible::Name)
            return row.closed ? rowName(row) + QStringLiteral(", closed out") : rowName(row);
        if (t == QAccessible::Description)
            return row.absent ? qstr(row.outMarkText) : QString();
        return {};
    }
    QRect rect() const override
    {
        if (!m_owner)
            return {};
        // The label column: the worker's avatar, name and day.
        const RowGeometry& g = rowWidget()->geometry();
        return onScreen(g.avatar.united(g.name).united(g.sub));
    }
    QAccessible::Role role() const override { return QAccessible::RowHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = m_owner && rowWidget()->decor().rowSelected;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        return {columnHeaderOf(m_owner, workerColumn)};
    }
    // The row's header is this cell itself, the first of its row.
    QList<QAccessibleInterface*> rowHeaderCells() const override
    {
        return {const_cast<WorkerCellAccessible*>(this)};
    }
    int columnIndex() const override { return workerColumn; }
    int rowIndex() const override { return m_owner ? rowWidget()->row().index : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    BoardRowWidget* rowWidget() const { return static_cast<BoardRowWidget*>(m_owner.data()); }
};

// A worker's row: its three thirds (cells of the board's grid, whose parent
// is the board), then its widgets (the total column's button).
class RowAccessible final : public QAccessibleWidget
{
public:
    explicit RowAccessible(BoardRowWidget* row) : QAccessibleWidget(row, QAccessible::Row) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return rowName(rowWidget()->row());
        if (t == QAccessible::Description) {
            const BoardRow& row = rowWidget()->row();
            // Absence is told before closing, so an absent row gives its mark even when it is also
            // closed out.
            if (row.absent)
                return qstr(row.outMarkText);
            return row.closed ? QStringLiteral("closed out") : QString();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = rowWidget()->decor().rowSelected;
        return s;
    }
    // The three thirds come first, then the row's real child widgets. child() and indexOfChild()
    // must use the same shift: index 3 is the first widget, and widget 0 is reported as 3.
    int childCount() const override { return thirdCount + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index < thirdCount)
            return cell(index);
        return QAccessibleWidget::child(index - thirdCount);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Comparing pointers needs the same object for the same third each time, which is what
        // m_cells is kept for.
        for (int i = 0; i < thirdCount; ++i)
            if (child == cell(i))
                return i;
        const int widget = QAccessibleWidget::indexOfChild(child);
        return widget < 0 ? -1 : widget + thirdCount;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The first match wins and the thirds come before the widgets. In a row without a track
        // the three share one rectangle, so a point on it gives third 0.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const std::optional<BoardCell> focused = focusedCell(viewOf(rowWidget()));
        // The cursor belongs to the whole board, so just the row it stands on answers with a cell;
        // the others fall back to real widget focus.
        if (focused && focused->row == rowWidget()->row().index)
            return cell(focused->col);
        return QAccessibleWidget::focusChild();
    }

    QAccessibleInterface* cell(int third) const
    {
        return m_cells.get(third, [&] { return new CellAccessible(rowWidget(), third); });
    }
    QAccessibleInterface* worker() const
    {
        return m_worker.get(0, [&] { return new WorkerCellAccessible(rowWidget()); });
    }
    QAccessibleInterface* block(int piece) const
    {
        return m_blocks.get(piece, [&] { return new BlockAccessible(rowWidget(), piece); });
    }
    // A cell of the board's grid: the worker's, then the thirds.
    QAccessibleInterface* gridCell(int column) const
    {
        return column == workerColumn ? worker() : cell(column - 1);
    }

private:
    BoardRowWidget* rowWidget() const { return static_cast<BoardRowWidget*>(widget()); }

    mutable PartCache<int> m_cells;
    mutable PartCache<int> m_worker;
    mutable PartCache<int> m_blocks;
};

RowAccessible* rowInterface(QWidget* row)
{
    // The static cast relies on factory() having made this interface, so it may be used with a
    // BoardRowWidget alone and after installBoardAccessible().
    return static_cast<RowAccessible*>(QAccessible::queryAccessibleInterface(row));
}

QAccessibleInterface* boardInterfaceOf(const QWidget* row)
{
    return row ? QAccessible::queryAccessibleInterface(row->parentWidget()) : nullptr;
}

QAccessibleInterface* BlockAccessible::parent() const
{
    // Tested first because third() of an invalid block is -1, and no cell has that number.
    if (!isValid())
        return nullptr;
    return rowInterface(m_owner)->cell(third());
}

QList<QAccessibleInterface*> CellAccessible::rowHeaderCells() const
{
    if (!m_owner)
        return {};
    return {rowInterface(m_owner)->worker()};
}

int CellAccessible::childCount() const
{
    return m_owner ? int(blocks().size()) : 0;
}

QAccessibleInterface* CellAccessible::child(int index) const
{
    if (!m_owner || index < 0)
        return nullptr;
    const std::vector<int> pieces = blocks();
    if (index < int(pieces.size()))
        return rowInterface(m_owner)->block(pieces[std::size_t(index)]);
    return nullptr;
}

// A column's heading: "Worker", then each third by the normal day
// ("Start → tea 07:00–09:30"), as the strip over the rows shows them.
class ColumnHeaderAccessible final : public PaintedPartAccessible
{
public:
    ColumnHeaderAccessible(QWidget* board, int column) : PaintedPartAccessible(board), m_column(column) {}

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !m_owner)
            return {};
        if (m_column == workerColumn)
            return QStringLiteral("Worker");
        const PlanningView* view = viewOf(m_owner);
        return view ? qstr(view->day().header[std::size_t(m_column - 1)].said) : QString();
    }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override { return {}; }

private:
    int m_column;
};

// The board: the workers' rows by the thirds, read as a table. The grid's
// cells are its children, then its widgets (the rows, which hold the same
// thirds and their buttons, and an open close-out); the keyboard's cell is
// its focused descendant.
class BoardAccessible final : public QAccessibleWidget, public ReadOnlyTableInterface
{
public:
    explicit BoardAccessible(QWidget* board) : QAccessibleWidget(board, QAccessible::Table) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        // Leaves other requests to the base class, so the widget's usual interfaces remain
        // available.
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // Read when the board itself takes the focus: the keyboard's cell, as
        // the state is now.
        // Read when the board itself takes the focus (at the start, back from
        // "Go to date"): the day shown, then the keyboard's cell as it is now.
        const PlanningView* view = viewOf(widget());
        if (t != QAccessible::Description || !view)
            return QAccessibleWidget::text(t);
        QString said = qstr(spokenDayLabel(view->shownDate(), view->day().status));
        if (view->cursor().row < view->rowCount())
            said += QStringLiteral(". ") +
                    qstr(cursorCellText(view->rowWidget(view->cursor().row)->row(), view->cursor().col));
        return said;
    }

    int childCount() const override { return gridCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index < gridColumns)
            return header(index);
        if (index < gridCount())
            return cellAt((index - gridColumns) / gridColumns, (index - gridColumns) % gridColumns);
        return QAccessibleWidget::child(index - gridCount());
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        for (int c = 0; c < gridColumns; ++c)
            if (child == header(c))
                return c;
        if (QAccessibleTableCellInterface* cell =
                const_cast<QAccessibleInterface*>(child)->tableCellInterface();
            cell && cell->table() == this) {
            const int index = gridIndex(cell->rowIndex(), cell->columnIndex());
            return this->child(index) == child ? index : -1;
        }
        const int widget = QAccessibleWidget::indexOfChild(child);
        return widget < 0 ? -1 : widget + gridCount();
    }

    // QAccessibleTableInterface: the worker's column, then the thirds.
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const PlanningView* view = viewOf(widget());
        if (!view || row < 0 || column < 0 || row >= view->rowCount() || column >= gridColumns)
            return nullptr;
        return rowInterface(view->rowWidget(row))->gridCell(column);
    }
    int rowCount() const override
    {
        const PlanningView* view = viewOf(widget());
        return view ? view->rowCount() : 0;
    }
    int columnCount() const override { return rowCount() > 0 ? gridColumns : 0; }
    QString columnDescription(int column) const override
    {
        QAccessibleInterface* h = column >= 0 && column < gridColumns ? header(column) : nullptr;
        return h ? h->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int row) const override
    {
        const PlanningView* view = viewOf(widget());
        if (!view || row < 0 || row >= view->rowCount())
            return {};
        return rowName(view->rowWidget(row)->row());
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> out;
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 1; c < gridColumns; ++c)
                if (QAccessibleInterface* cell = cellAt(r, c); cell && cell->state().selected)
                    out << cell;
        return out;
    }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedRows() const override
    {
        QList<int> out;
        for (int r = 0; r < rowCount(); ++r)
            if (isRowSelected(r))
                out << r;
        return out;
    }
    bool isRowSelected(int row) const override
    {
        const PlanningView* view = viewOf(widget());
        return view && row >= 0 && row < view->rowCount() && view->rowWidget(row)->decor().rowSelected;
    }
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    QAccessibleInterface* focusChild() const override
    {
        const PlanningView* view = viewOf(widget());
        const std::optional<BoardCell> cell = focusedCell(view);
        // The view needs no null test here, since focusedCell() gives no cell without one. The row
        // does, because the cursor may point past the rows now shown.
        if (cell && cell->row < view->rowCount())
            return rowInterface(view->rowWidget(cell->row))->cell(cell->col);
        return QAccessibleWidget::focusChild();
    }

    QAccessibleInterface* header(int column) const
    {
        return m_headers.get(column, [&] { return new ColumnHeaderAccessible(widget(), column); });
    }

    // The cell last reported as focused and the selection last reported, so
    // that a repaint reports nothing new.
    std::optional<std::pair<const QWidget*, int>> reported;
    // The outer optional is empty until the first report, which differs from a report that nothing
    // is selected.
    std::optional<
        std::tuple<std::optional<SelectionRect>, std::optional<std::string>, std::vector<std::string>>>
        selection;

private:
    // The headers and the cells of every row.
    int gridCount() const { return gridColumns + rowCount() * gridColumns; }

    mutable PartCache<int> m_headers;
};

QAccessibleInterface* columnHeaderOf(const QWidget* row, int column)
{
    auto* board = row ? dynamic_cast<BoardAccessible*>(boardInterfaceOf(row)) : nullptr;
    return board ? board->header(column) : nullptr;
}

// The footer's toast ("Undid block"), while it shows: a notification,
// which a screen reader speaks when it appears without moving the focus.
class ToastAccessible final : public PaintedPartAccessible
{
public:
    explicit ToastAccessible(BoardFooterWidget* footer) : PaintedPartAccessible(footer) {}

    // The part stays cached after the toast has gone; an empty text makes it invalid and, in
    // state(), invisible.
    bool isValid() const override { return m_owner && !footer()->content().toast.isEmpty(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_owner ? footer()->content().toast : QString();
    }
    QRect rect() const override
    {
        // The layout is computed for the current width at each query, so the rectangle follows a
        // resized footer.
        return m_owner ? onScreen(footer()->layoutFor(footer()->width()).toast) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !isValid();
        return s;
    }

private:
    BoardFooterWidget* footer() const { return static_cast<BoardFooterWidget*>(m_owner.data()); }
};

// The footer: the day's figures as a status line, the toast as its child.
class FooterAccessible final : public QAccessibleWidget
{
public:
    explicit FooterAccessible(BoardFooterWidget* footer) : QAccessibleWidget(footer, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const BoardFooterWidget::Content& c = footer()->content();
        if (t == QAccessible::Name) {
            QString text = c.planned + QStringLiteral(" · ") + c.closed;
            // The clipboard's text is optional, and the space goes in with it, so the name never
            // ends in a blank.
            if (!c.clipboard.isEmpty())
                text += QLatin1Char(' ') + c.clipboard;
            return text;
        }
        if (t == QAccessible::Description)
            return c.hint;
        return QAccessibleWidget::text(t);
    }
    // The toast while it shows, then the sync mark while it shows: the
    // mark is a widget of its own, which the painted line would hide.
    int childCount() const override { return hasToast() + hasMark(); }
    QAccessibleInterface* child(int index) const override
    {
        if (hasToast() && index == 0)
            return toast();
        // hasToast() serves as the mark's index: 1 behind a toast, 0 without one. indexOfChild()
        // returns the same number.
        if (hasMark() && index == hasToast())
            return QAccessible::queryAccessibleInterface(footer()->syncMark());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (hasToast() && child == toast())
            return 0;
        if (hasMark() && child && child->object() == footer()->syncMark())
            return hasToast();
        return -1;
    }
    bool hasToast() const { return !footer()->content().toast.isEmpty(); }
    // Asks for visibility relative to the footer, so the mark counts as shown even while the
    // window itself is hidden.
    bool hasMark() const { return footer()->syncMark() && footer()->syncMark()->isVisibleTo(footer()); }
    QAccessibleInterface* toast() const
    {
        // There is one toast part, always under key 0; later toasts reuse it with new text.
        return m_toast.get(0, [this] { return new ToastAccessible(footer()); });
    }

    QString figures;   // the name last told
    QString day;       // the day of the figures last told
    QString announced; // the toast last announced

private:
    BoardFooterWidget* footer() const { return static_cast<BoardFooterWidget*>(widget()); }
    mutable PartCache<int> m_toast;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt passes the meta-object's class name, which includes the namespace, so renaming or moving
    // a class means changing its string here. The name check is also what makes the static cast
    // valid.
    if (className == QLatin1String("ht::BoardRowWidget"))
        return new RowAccessible(static_cast<BoardRowWidget*>(object));
    if (className == QLatin1String("ht::BoardFooterWidget"))
        return new FooterAccessible(static_cast<BoardFooterWidget*>(object));
    // Many widgets arrive under this name, hence the property test. Returning null leaves them to
    // Qt's own interfaces.
    if (className == QLatin1String("QWidget") && object->property(boardProperty).toBool())
        return new BoardAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installBoardAccessible()
{
    installAccessibleFactory(factory);
}

void markAsBoard(QWidget* board)
{
    // Must be set before anything asks for the board's interface. Qt keeps the first one it
    // creates, so a board marked late would stay a plain widget and the notifications below would
    // find no BoardAccessible.
    board->setProperty(boardProperty, true);
}

void boardCursorChanged(QWidget* board)
{
    const PlanningView* view = viewOf(board);
    // The cast gives null when the board was not marked or no interface exists, and the change is
    // then dropped quietly.
    auto* iface = dynamic_cast<BoardAccessible*>(QAccessible::queryAccessibleInterface(board));
    if (!view || !iface)
        return;
    const std::optional<BoardCell> cell = focusedCell(view);
    if (!cell || cell->row >= view->rowCount()) {
        // Forgetting the cell lets it be reported again when the keyboard returns to the same
        // place.
        iface->reported.reset();
        return;
    }
    BoardRowWidget* row = view->rowWidget(cell->row);
    // The row's widget is part of the key, so the same column in another row counts as a new
    // focus.
    const std::pair<const QWidget*, int> now{row, cell->col};
    if (iface->reported == now)
        return;
    iface->reported = now;
    notifyAccessible(rowInterface(row)->cell(cell->col), QAccessible::Focus);
}

void boardFooterChanged(BoardFooterWidget* footer)
{
    auto* iface = dynamic_cast<FooterAccessible*>(QAccessible::queryAccessibleInterface(footer));
    if (!iface)
        return;
    if (const QString name = iface->text(QAccessible::Name); name != iface->figures) {
        iface->figures = name;
        notifyAccessible(iface, QAccessible::NameChanged);
        // A status bar's change is not read unless told; a new day's figures
        // are not, as the new day is told itself.
        if (footer->content().day == iface->day)
            announce(footer, name);
    }
    iface->day = footer->content().day;
    const QString toast = footer->content().toast;
    if (toast == iface->announced)
        return;
    iface->announced = toast;
    if (toast.isEmpty())
        return;
    notifyAccessible(iface->toast(), QAccessible::ObjectShow);
    notifyAccessible(iface->toast(), QAccessible::NameChanged);
}

void boardSelectionChanged(QWidget* board)
{
    const PlanningView* view = viewOf(board);
    auto* iface = dynamic_cast<BoardAccessible*>(QAccessible::queryAccessibleInterface(board));
    if (!view || !iface)
        return;
    // Frame, block and rows are compared as one value, so a change to any of them sends a single
    // event.
    auto now = std::make_tuple(view->selectionRect(), view->selection().selectedBlock,
                               view->selection().selectedRows);
    if (iface->selection == now)
        return;
    // The first call just records the starting selection; events begin with the first change after
    // it.
    const bool first = !iface->selection.has_value();
    iface->selection = std::move(now);
    if (!first)
        notifyAccessible(iface, QAccessible::SelectionWithin);
}

} // namespace ht
