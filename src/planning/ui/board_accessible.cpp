/*
 * Describes the painted planning board and its footer to assistive technology. The factory gives
 * interfaces to board, row and footer widgets; thirds, blocks, "+ h" buttons and the toast have no
 * widget, so a row or the footer creates and caches a part for each. Parts hold an index and read
 * the widget's current data at each query, and they find their parents through the row's
 * interface. Changes reach a reader through the three notification functions at the end, which
 * compare with what was last reported to avoid repeats. The factory must be installed and the
 * board marked before the first query.
 */
#include "planning/ui/board_accessible.h"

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

    // A part can outlive its block: when the row is refilled with fewer blocks, the index points
    // past the end and the part turns invalid. The other methods test this before they index.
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
        // The tooltip is preferred because it carries the longer path; the bare name stands in
        // when it is empty.
        if (t == QAccessible::Name)
            return qstr(block.tooltip.empty() ? block.name : block.tooltip);
        if (t == QAccessible::Description)
            return qstr(block.hoursText) + QStringLiteral(", ") + blockStatus(row, block);
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const BoardRowWidget* w = rowWidget();
        // The layout's pieces and the row's blocks are parallel, so one index serves both.
        // Changing the order of one alone would put a block's name on another block's place.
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
        // The decor is set apart from the blocks and may hold fewer flags; a missing flag reads as
        // not selected.
        s.selected = m_piece < int(decor.pieceSelected.size()) && decor.pieceSelected[std::size_t(m_piece)];
        return s;
    }
    // A block drawn across several thirds belongs to the one it starts in, so it has a single
    // parent. An invalid block gives -1, which must not reach cell().
    int third() const { return isValid() ? rowWidget()->row().blocks[std::size_t(m_piece)].piece.start : -1; }

private:
    // The cast holds because the constructor accepts no other kind of widget.
    BoardRowWidget* rowWidget() const { return static_cast<BoardRowWidget*>(m_owner.data()); }
    int m_piece;
};

// The "+ {hours} h" button of an empty third: opens the picker on it.
class PlusAccessible final : public PaintedPartAccessible, public QAccessibleActionInterface
{
public:
    PlusAccessible(BoardRowWidget* row, int third) : PaintedPartAccessible(row), m_third(third) {}

    // The button exists as long as the row's geometry has a rectangle for this third. Once the
    // third is filled, the search finds nothing and the part turns invalid.
    bool isValid() const override { return m_owner && !buttonRect().isNull(); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !m_owner)
            return {};
        for (const ThirdCell& cell : rowWidget()->row().emptyCells)
            if (cell.third == m_third)
                return qstr(cell.buttonText);
        return {};
    }
    QRect rect() const override { return onScreen(buttonRect()); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid())
            return;
        // The same press a pointer gives, so the row's own rules apply.
        const QPointF at = buttonRect().center();
        QWidget* w = m_owner;
        // A press reports the left button as held, a release reports none held, as with a real
        // pointer. sendEvent returns after the event is handled, so both events can live on the
        // stack.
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
    QRectF buttonRect() const
    {
        if (!m_owner)
            return {};
        const BoardRowWidget* w = rowWidget();
        const auto& cells = w->row().emptyCells;
        const auto& buttons = w->geometry().plusButtons;
        // Cells and button rectangles are matched by position, and the shorter list ends the
        // search. The third comes from the cell, as empty thirds need not be adjacent: with thirds
        // 0 and 2 empty, button 1 belongs to third 2.
        for (std::size_t i = 0; i < cells.size() && i < buttons.size(); ++i)
            if (cells[i].third == m_third)
                return buttons[i];
        return {};
    }
    int m_third;
};

// One third of a row: its time span, what is planned there; its blocks
// (those starting in it) and its "+ h" button as children.
class CellAccessible final : public PaintedPartAccessible, public QAccessibleTableCellInterface
{
public:
    CellAccessible(BoardRowWidget* row, int third) : PaintedPartAccessible(row), m_third(third) {}

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QString text(QAccessible::Text t) const override
    {
        if (!m_owner)
            return {};
        const BoardRow& row = rowWidget()->row();
        const Third& third = row.thirds[std::size_t(m_third)];
        if (t == QAccessible::Name)
            return qstr(third.label) + QLatin1Char(' ') + qstr(third.start) + QStringLiteral("–") +
                   qstr(third.end);
        if (t == QAccessible::Description) {
            // What is planned there: the cursor's text without the row and the span.
            const QString all = qstr(cursorCellText(row, m_third));
            // Cuts after the first ": ", two characters on, so "a: b" leaves "b". A text without
            // that mark is given whole.
            const qsizetype colon = all.indexOf(QStringLiteral(": "));
            return colon < 0 ? all : all.mid(colon + 2);
        }
        return {};
    }
    QRect rect() const override
    {
        if (!m_owner)
            return {};
        const BoardRowWidget* w = rowWidget();
        // A row without a track has no columns to show, so its three thirds all report the place
        // of the out mark.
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
        // The frame is a pair of first and last third, both included: 0 and 1 select the first two
        // thirds and leave the last one out.
        s.selected = frame && frame->first <= m_third && m_third <= frame->second;
        const std::optional<BoardCell> cell = focusedCell(viewOf(w));
        // Compared with the row's own index, which rowIndex() also reports, so focus and table
        // position agree.
        s.focused = cell && cell->row == w->row().index && cell->col == m_third;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    // QAccessibleTableCellInterface: a third is one row and one column wide,
    // even when a block drawn across it started in the third before.
    bool isSelected() const override { return state().selected; }
    // No header cells are given; a cell's own name already tells the third and its times.
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_third; }
    int rowIndex() const override { return m_owner ? rowWidget()->row().index : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    BoardRowWidget* rowWidget() const { return static_cast<BoardRowWidget*>(m_owner.data()); }
    // The blocks that start in this third, by their index among the row's pieces.
    std::vector<int> blocks() const
    {
        // Built anew at each call, so childCount() and child() follow the row as it is now.
        std::vector<int> out;
        const auto& blocks = rowWidget()->row().blocks;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].piece.start == m_third)
                out.push_back(int(i));
        return out;
    }
    bool hasPlus() const
    {
        // An empty third may have no button text; it then offers no button and has no such child.
        for (const ThirdCell& cell : rowWidget()->row().emptyCells)
            if (cell.third == m_third && !cell.buttonText.empty())
                return true;
        return false;
    }

    int m_third;
};

// A worker's row: its three thirds, then the total column's button.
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
        // Takes 0 to 2 without checking, so callers must test the range first.
        return m_cells.get(third, [&] { return new CellAccessible(rowWidget(), third); });
    }
    QAccessibleInterface* block(int piece) const
    {
        // Keyed by position and not by allocation: after the row changes, the part for piece 1
        // describes whatever block is now second.
        return m_blocks.get(piece, [&] { return new BlockAccessible(rowWidget(), piece); });
    }
    QAccessibleInterface* plus(int third) const
    {
        return m_plus.get(third, [&] { return new PlusAccessible(rowWidget(), third); });
    }

private:
    BoardRowWidget* rowWidget() const { return static_cast<BoardRowWidget*>(widget()); }

    // Mutable because Qt asks for children through const methods, while the parts are created at
    // the first request.
    mutable PartCache<int> m_cells;
    mutable PartCache<int> m_blocks;
    mutable PartCache<int> m_plus;
};

RowAccessible* rowInterface(QWidget* row)
{
    // The static cast relies on factory() having made this interface, so it may be used with a
    // BoardRowWidget alone and after installBoardAccessible().
    return static_cast<RowAccessible*>(QAccessible::queryAccessibleInterface(row));
}

QAccessibleInterface* BlockAccessible::parent() const
{
    // Tested first because third() of an invalid block is -1, and no cell has that number.
    if (!isValid())
        return nullptr;
    return rowInterface(m_owner)->cell(third());
}

QAccessibleInterface* PlusAccessible::parent() const
{
    return m_owner ? rowInterface(m_owner)->cell(m_third) : nullptr;
}

int CellAccessible::childCount() const
{
    if (!m_owner)
        return 0;
    // Blocks are counted before the button, the order child() follows.
    return int(blocks().size()) + (hasPlus() ? 1 : 0);
}

QAccessibleInterface* CellAccessible::table() const
{
    // The row's parent is the board's interface, so a cell and its row name the same table.
    return m_owner ? rowInterface(m_owner)->parent() : nullptr;
}

QAccessibleInterface* CellAccessible::child(int index) const
{
    if (!m_owner || index < 0)
        return nullptr;
    const std::vector<int> pieces = blocks();
    if (index < int(pieces.size()))
        return rowInterface(m_owner)->block(pieces[std::size_t(index)]);
    // The button follows the last block: with two blocks it is child 2, in an empty third child 0.
    if (index == int(pieces.size()) && hasPlus())
        return rowInterface(m_owner)->plus(m_third);
    return nullptr;
}

// The board: the list of rows, read as a table; the keyboard's cell is its
// focused descendant.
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

    // QAccessibleTableInterface: the workers' rows by the thirds; the rows
    // stay the board's children, so a reader may walk either way.
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const PlanningView* view = viewOf(widget());
        // The range is checked here because neither rowWidget() nor cell() is asked to reject a
        // bad index.
        if (!view || row < 0 || column < 0 || row >= view->rowCount() || column >= thirdCount)
            return nullptr;
        return rowInterface(view->rowWidget(row))->cell(column);
    }
    int rowCount() const override
    {
        const PlanningView* view = viewOf(widget());
        return view ? view->rowCount() : 0;
    }
    // Without rows there are no columns either, so a reader meets an empty table instead of three
    // columns of nothing.
    int columnCount() const override { return rowCount() > 0 ? thirdCount : 0; }
    QString columnDescription(int column) const override
    {
        // The thirds' names are the same on every row; the first row tells them.
        const PlanningView* view = viewOf(widget());
        if (!view || view->rowCount() == 0 || column < 0 || column >= thirdCount)
            return {};
        const auto& thirds = view->rowWidget(0)->row().thirds;
        return std::size_t(column) < thirds.size() ? qstr(thirds[std::size_t(column)].label) : QString();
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
        // Walks all the cells and asks each for its state, so the table and a single cell cannot
        // disagree about what is selected. selectedCellCount() repeats this walk.
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < thirdCount; ++c)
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
        // Row selection is a flag of its own and does not follow from the cells: a frame over all
        // three thirds does not make the row selected.
        return view && row >= 0 && row < view->rowCount() && view->rowWidget(row)->decor().rowSelected;
    }
    // The board selects cells and rows, so columns report no selection.
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    // Nothing to refresh: the table's answers come from the view at each call.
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

    // The cell last reported as focused and the selection last reported, so
    // that a repaint reports nothing new.
    std::optional<std::pair<const QWidget*, int>> reported;
    // The outer optional is empty until the first report, which differs from a report that nothing
    // is selected.
    std::optional<
        std::tuple<std::optional<SelectionRect>, std::optional<std::string>, std::vector<std::string>>>
        selection;
};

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
    // The stored name starts empty and the text always contains its separator, so the first call
    // reports too.
    if (const QString name = iface->text(QAccessible::Name); name != iface->figures) {
        iface->figures = name;
        notifyAccessible(iface, QAccessible::NameChanged);
    }
    const QString toast = footer->content().toast;
    if (toast == iface->announced)
        return;
    // Stored even when empty: a toast that disappears and comes back with the same words is then
    // announced again. Repaints during one toast stop at the comparison above.
    iface->announced = toast;
    if (toast.isEmpty())
        return;
    // The part is shown first and named second, so the name change refers to an object the reader
    // has already met.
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
