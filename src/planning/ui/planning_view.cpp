#include "planning/ui/planning_view.h"

#include "areas/area_tree.h"
#include "areas/ui/area_tree_browser.h"
#include "calendar/calendar.h"
#include "kit/accessible_alert.h"
#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/key_text.h"
#include "kit/section_frame.h"
#include "planning/board_view_model.h"
#include "planning/ui/board_accessible.h"
#include "planning/ui/board_first_steps.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/day_plan_printer.h"
#include "planning/ui/kept_close_outs.h"
#include "planning/ui/normal_day_strip.h"
#include "planning/ui/selection_bar.h"
#include "planning/ui/side_panel.h"
#include "planning/ui/week_strip.h"
#include "state/store.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ht {

using board::qstr;
using board::rectOf;

namespace {

constexpr int toastMillis = 2200;

// The board's keys in its hints and tooltips, as the platform writes them.
// Which keys work is the key handler's: Ctrl or the Command key with these.
std::string boardKeys(QKeyCombination keys)
{
    return keyText(QKeySequence(keys)).toStdString();
}

} // namespace

// Members are initialised in the order the class declares them, so m_store must stay ahead of
// m_state, and m_clock ahead of m_shownDate. The gestures have to exist before the subscription
// and the first rebuildDay(), because showRow() and decorFor() dereference them without a check.
PlanningView::PlanningView(QWidget* parent)
    : QWidget(parent), m_store(useStore(this)), m_clock(useClock(this)), m_state(m_store.sharedState()),
      m_shownDate(todayKey(m_clock))
{
    installBoardAccessible();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new SectionFrame(this);
    layout->addWidget(m_frame);
    buildTopBar();
    buildSidebar();
    buildBoard();

    m_toastTimer.setSingleShot(true);
    m_toastTimer.setInterval(toastMillis);
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        m_toast.clear();
        refreshFooter();
    });

    // The Host bases are private, so the conversion has to be made here, inside a member;
    // make_unique() itself has no access to it.
    m_move = std::make_unique<BlockMoveGesture>(static_cast<BlockMoveGesture::Host&>(*this), this);
    m_resize = std::make_unique<BlockResizeGesture>(static_cast<BlockResizeGesture::Host&>(*this));
    m_subscription = StoreSubscription(m_store, [this] { stateChanged(); });
    // A click hides the cursor as it hides the focus ring; a key brings both back.
    if (FocusRing* ring = FocusRing::instance())
        connect(ring, &FocusRing::changed, this, &PlanningView::refreshCursor);
    // Keys and button releases anywhere in the window reach the board.
    qApp->installEventFilter(this);
    m_kept = KeptCloseOuts::of(this);
    rebuildDay();
    reopenLeftCloseOut();
    refreshUndoButtons();
}

// Keeps the open editor's draft first, while the editor still stands, and takes the event filter
// off the application before the picker is deleted, so that deletion sends nothing through
// eventFilter().
PlanningView::~PlanningView()
{
    keepCloseOutDraft(true);
    qApp->removeEventFilter(this);
    // The rows go before the widgets whose focus changes would reach them.
    if (FocusRing* ring = FocusRing::instance())
        disconnect(ring, nullptr, this, nullptr);
    // The picker floats over the window, outside the view: it goes with it.
    delete m_picker;
}

// ---- Building -------------------------------------------------------------

void PlanningView::buildTopBar()
{
    QHBoxLayout* bar = m_frame->topbarLayout();
    // The title block moves to the right end, after the day's controls.
    bar->removeWidget(m_frame->titleBlock());
    m_prevWeek = new Button(QStringLiteral("‹"), QStringLiteral("sm"), m_frame->topbar());
    m_prevWeek->setToolTip(QStringLiteral("Previous week"));
    m_prevWeek->setAccessibleName(QStringLiteral("Previous week"));
    m_week = new WeekStrip(m_frame->topbar());
    m_nextWeek = new Button(QStringLiteral("›"), QStringLiteral("sm"), m_frame->topbar());
    m_nextWeek->setToolTip(QStringLiteral("Next week"));
    m_nextWeek->setAccessibleName(QStringLiteral("Next week"));
    m_today = new Button(QStringLiteral("Today"), QStringLiteral("sm"), m_frame->topbar());
    m_undo = new Button(QStringLiteral("↶"), QStringLiteral("sm"), m_frame->topbar());
    m_redo = new Button(QStringLiteral("↷"), QStringLiteral("sm"), m_frame->topbar());
    // The glyphs say nothing read aloud; the tooltips tell what is undone.
    m_undo->setAccessibleName(QStringLiteral("Undo"));
    m_redo->setAccessibleName(QStringLiteral("Redo"));
    int at = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_prevWeek, m_week, m_nextWeek, m_today})
        bar->insertWidget(at++, w, 0, Qt::AlignVCenter);
    bar->insertSpacing(at++, 6);
    bar->insertWidget(at++, m_undo, 0, Qt::AlignVCenter);
    bar->insertWidget(at++, m_redo, 0, Qt::AlignVCenter);
    bar->insertSpacing(at++, 6);
    bar->insertWidget(at++, new DayPlanActions([this] { return m_shownDate; }, m_frame->topbar()), 0,
                      Qt::AlignVCenter);
    m_frame->titleLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_frame->subtitleLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_frame->titleBlock(), 0, Qt::AlignVCenter);
    m_chip = new Label({}, "chip", {}, m_frame->topbar());
    bar->addWidget(m_chip, 0, Qt::AlignVCenter);

    // The day heading opens "Go to date", as Ctrl+G does.
    m_frame->titleBlock()->setCursor(Qt::PointingHandCursor);
    m_frame->titleBlock()->setToolTip(QStringLiteral("Go to date (%1)").arg(keyText(Qt::CTRL | Qt::Key_G)));

    connect(m_prevWeek, &QPushButton::clicked, this, [this] { showDay(addDays(m_shownDate, -7), false); });
    connect(m_nextWeek, &QPushButton::clicked, this, [this] { showDay(addDays(m_shownDate, 7), false); });
    connect(m_today, &QPushButton::clicked, this, [this] { showDay(todayKey(m_clock), false); });
    connect(m_week, &WeekStrip::dayClicked, this,
            [this](const QString& date) { showDay(date.toStdString(), true); });
    connect(m_undo, &QPushButton::clicked, this, [this] { undo(true); });
    connect(m_redo, &QPushButton::clicked, this, [this] { redo(false); });
}

void PlanningView::buildSidebar()
{
    Sidebar* side = m_frame->sidebar();
    side->setHead(QStringLiteral("Areas"));
    side->setHeadAside(new Label(QStringLiteral("drag →"), "badge", QStringLiteral("faint")));
    m_filter = new FilterBox(QStringLiteral("Filter areas & tasks…"));
    m_filter->edit()->setAccessibleName(QStringLiteral("Filter areas and tasks"));
    side->setFilterBox(m_filter);
    m_tree = new AreaTreeBrowser(side->scrollContent());
    m_tree->setIncludeTasks(true);
    m_tree->setDraggableTasks(true);
    // Enter on a task is the keyboard's drop: onto the board's cursor cell.
    m_tree->setOnActivate([this](const std::string& nodeId, const std::string& kind) {
        if (kind == "task")
            planAtCursor(nodeId);
    });
    side->addToList(m_tree);
    m_carried = new CarriedForwardList(side->scrollContent());
    side->addToList(m_carried);
    // Enter on a carried entry is the keyboard's drop, as in the tree.
    connect(m_carried, &CarriedForwardList::activated, this,
            [this](const QString& nodeId) { planAtCursor(nodeId.toStdString()); });
    m_sideFoot =
        new RunsNote(boardFootRuns(boardKeys(Qt::CTRL | Qt::Key_C), boardKeys(Qt::CTRL | Qt::Key_V)), side);
    side->layout()->addWidget(m_sideFoot);
    connect(m_filter, &FilterBox::changed, this, [this](const QString& text) {
        m_filterText = text;
        m_tree->setFilter(text);
    });
}

void PlanningView::buildBoard()
{
    QVBoxLayout* main = m_frame->mainLayout();
    m_header = new NormalDayStrip(m_frame->main());
    main->addWidget(m_header);

    m_boardArea = new QWidget(m_frame->main());
    auto* areaLayout = new QVBoxLayout(m_boardArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    // Before the rows, in the Tab order as on screen.
    m_firstSteps = new BoardFirstSteps(m_boardArea);
    areaLayout->addWidget(m_firstSteps);
    connect(m_firstSteps, &BoardFirstSteps::addWorkerRequested, this, &PlanningView::addWorkerRequested);
    connect(m_firstSteps, &BoardFirstSteps::addAreaRequested, this, &PlanningView::addAreaRequested);
    m_rowsContent = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsContent);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    // The board's cells take the keyboard as one stop of the Tab chain; the
    // cursor cell is drawn by its row, named to assistive technology here.
    m_rowsContent->setFocusPolicy(Qt::StrongFocus);
    m_rowsContent->setProperty("paintsFocus", true);
    markAsBoard(m_rowsContent);
    m_rowsContent->setAccessibleName(QStringLiteral("Planning board"));
    m_scroll = makeScroll(m_rowsContent, m_boardArea);
    // The cells are the board's one stop; the area scrolls to the cursor's row.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    areaLayout->addWidget(m_scroll);
    main->addWidget(m_boardArea, 1);
    m_boardArea->installEventFilter(this);

    m_bar = new SelectionBarWidget(m_boardArea);
    connect(m_bar, &SelectionBarWidget::triggered, this, [this](SelectionBarButton b) { barTriggered(b); });

    m_footer = new BoardFooterWidget(m_frame->main());
    main->addWidget(m_footer);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        m_header->setRightInset(max > 0 ? m_scroll->verticalScrollBar()->sizeHint().width() : 0);
    });
    // Scrolling moves the rows under a still pointer and no move follows:
    // the row the pointer left must not keep its hover, nor its grip.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const QWidget* under = QApplication::widgetAt(QCursor::pos());
        for (BoardRowWidget* row : m_rows)
            row->followPointer(under);
    });
}

// ---- State ----------------------------------------------------------------

void PlanningView::stateChanged()
{
    // States are compared by pointer, not by content: the same pointer means there is no day to
    // rebuild, while the undo labels are read again in either case. Holding the shared pointer
    // keeps the shown state alive until the next one replaces it.
    if (m_state != m_store.sharedState()) {
        m_state = m_store.sharedState();
        rebuildDay();
    }
    refreshUndoButtons();
}

void PlanningView::showDay(const DateKey& date, bool clearCells)
{
    keepCloseOutDraft(date != m_shownDate);
    m_shownDate = date;
    m_closeOutWorkerId.reset();
    // A picker, drop target or drag belongs to the day it was opened on.
    closeComposer();
    m_dropCell.reset();
    m_move->cancel();
    m_resize->cancel();
    if (clearCells)
        clearCellSelection(m_selection);
    rebuildDay();
    reopenLeftCloseOut();
    // The heading changes without the focus moving: a reader is told the day.
    announce(m_rowsContent, qstr(spokenDayLabel(m_shownDate, m_day.status)));
}

void PlanningView::rebuildDay()
{
    m_day = buildPlanningDay(*m_state, m_shownDate, m_clock);
    m_week->setDays(m_day.week);
    m_frame->setTitle(qstr(m_day.title));
    m_frame->setSubtitle(qstr(m_day.subtitle));
    m_chip->setText(qstr(m_day.statusLabel));
    m_chip->setVariant(qstr(dayStatusText(m_day.status)));
    m_header->setColumns(m_day.header);
    m_carried->setEntries(m_day.carried);
    syncRows();
    // Without rows the first steps take the board's place; with rows but no
    // areas they stand above them.
    m_firstSteps->setMissing(m_day.rows.empty(), m_state->workers.empty(),
                             childrenOf(*m_state, std::nullopt, "area").empty());
    m_scroll->setVisible(!m_day.rows.empty());
    checkGestures();
    if (m_picker && m_composerCell) {
        // The picker stays on its third while the worker keeps its row; otherwise it closes.
        const int row = m_day.rowOf(m_composerCell->workerId);
        if (row != m_composerRow)
            closeComposer();
        else
            m_picker->setElement(rectOf(m_rows[std::size_t(row)]->geometry().track.columnsRect(
                m_composerCell->third, m_composerCell->third)));
    }
    refreshSelection();
}

void PlanningView::syncRows()
{
    // The editor leaves the list while rows come and go, so row i stays at index i.
    if (m_editor)
        m_rowsLayout->removeWidget(m_editor);
    while (m_rows.size() > m_day.rows.size()) {
        // Out of the list first, and no longer standing for the board's
        // focus: a row going while the board has the keyboard would take the
        // focus off the board, whose handler then reads a row no longer there.
        BoardRowWidget* gone = m_rows.back();
        m_rows.pop_back();
        gone->setFocusProxy(nullptr);
        delete gone;
    }
    while (m_rows.size() < m_day.rows.size()) {
        auto* row = new BoardRowWidget(*this, m_rowsContent);
        // A click on a row focuses the board's cells.
        row->setFocusProxy(m_rowsContent);
        m_rowsLayout->insertWidget(int(m_rows.size()), row);
        m_rows.push_back(row);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        showRow(int(i));
    // The cursor stays on its position, within the rows there are now.
    m_cursor.row = std::clamp(m_cursor.row, 0, std::max(0, int(m_rows.size()) - 1));
    placeCloseOutEditor();
    threadTabOrder();
}

void PlanningView::showRow(int index)
{
    const BoardRow& real = m_day.rows.at(std::size_t(index));
    const auto& drag = m_resize->drag();
    // syncRows() gets here before checkGestures() ends a stale drag, so the dragged allocation may
    // already be gone from the new state; the row is then shown as the state has it.
    if (drag && drag->workerId == real.workerId && m_state->allocations.contains(drag->allocId)) {
        // Only the resized row is built again, from the preview of its allocations.
        m_rows[std::size_t(index)]->setRow(buildBoardRow(*m_state, m_shownDate, real.workerId, index,
                                                         resizePreview(real.allocations, *drag),
                                                         m_day.editable, m_day.today),
                                           m_day.editable);
        return;
    }
    m_rows[std::size_t(index)]->setRow(real, m_day.editable);
}

// The steps build on each other: the rectangle goes into the list of selected allocations, the row
// decorations read the rectangle, and the bar needs both. After changing m_selection, call this,
// or the members and the drawing keep the old selection.
void PlanningView::refreshSelection()
{
    m_rect = selectionRectangle(*m_state, m_day, m_selection);
    m_selected = ht::selectedAllocations(*m_state, m_day, m_selection, m_rect);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        refreshDecor(int(i));
    m_bar->setBar(ht::selectionBar(m_rect, m_selected.size(), m_clipboard ? m_clipboard->items.size() : 0,
                                   m_day.editable, m_selection.selectedRows.size()));
    placeSelectionBar();
    refreshFooter();
    boardSelectionChanged(m_rowsContent);
}

// Collects one row's marks from the view's state without changing any of it. The row widget must
// already hold its row from showRow(), since the result carries one selection flag per piece, in
// the order of the widget's own pieces.
RowDecor PlanningView::decorFor(int index) const
{
    const BoardRow& row = m_day.rows.at(std::size_t(index));
    RowDecor decor;
    const auto& rows = m_selection.selectedRows;
    decor.rowSelected = std::find(rows.begin(), rows.end(), row.workerId) != rows.end();
    if (showsSelectionFrame(m_day, m_rect, index))
        decor.frame = std::make_pair(m_rect->c0, m_rect->c1);
    // The pieces as drawn, which a resize preview may have changed.
    for (const BlockPiece& piece : m_rows.at(std::size_t(index))->row().layout.pieces)
        decor.pieceSelected.push_back(isPieceSelected(m_selection, m_rect, index, piece));
    if (m_dropCell && m_dropCell->workerId == row.workerId)
        decor.dropThird = m_dropCell->third;
    else if (const auto& target = m_move->drag().target; target && target->workerId == row.workerId)
        decor.dropThird = target->third;
    if (m_reorderMark && m_reorderMark->row == index)
        decor.reorderBelow = m_reorderMark->after;
    // An empty m_closeOutWorkerId equals no worker, and a row that is closed does not count as
    // open even while the id still names it.
    decor.closeOutOpen = m_closeOutWorkerId == row.workerId && !row.closed;
    if (index == m_cursor.row && showsCursor())
        decor.cursorThird = m_cursor.col;
    // The lifted allocation is looked up in the state, so one that is gone marks nothing. The mark
    // goes to the row of the worker who holds it, not to the row under the pointer.
    if (const std::string& lifted = m_move->liftedAlloc(); !lifted.empty()) {
        const Allocation* allocation = m_state->allocations.find(lifted);
        if (allocation && allocation->workerId == row.workerId)
            decor.liftedAlloc = lifted;
    }
    return decor;
}

void PlanningView::refreshDecor(int index)
{
    if (index >= 0 && index < int(m_rows.size()))
        m_rows[std::size_t(index)]->setDecor(decorFor(index));
}

void PlanningView::refreshUndoButtons()
{
    const auto undoLabel = m_store.undoLabel();
    const auto redoLabel = m_store.redoLabel();
    m_undo->setEnabled(undoLabel.has_value());
    m_undo->setToolTip(qstr(undoTooltip(undoLabel, boardKeys(Qt::CTRL | Qt::Key_Z))));
    m_redo->setEnabled(redoLabel.has_value());
    m_redo->setToolTip(qstr(redoTooltip(redoLabel, boardKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))));
}

void PlanningView::refreshFooter()
{
    BoardFooterWidget::Content content;
    content.planned = qstr(m_day.footer.plannedText);
    content.closed = qstr(m_day.footer.closedText);
    content.clipboard = qstr(clipboardFooterText(m_clipboard, boardKeys(Qt::CTRL | Qt::Key_V)));
    content.toast = m_toast;
    content.hint = qstr(m_day.footer.hint);
    content.day = qstr(m_shownDate);
    m_footer->setContent(content);
}

// A gesture that changes nothing gives an empty list, and no batch goes to the store for it.
void PlanningView::emitBatch(const std::vector<EventDraft>& drafts)
{
    if (!drafts.empty())
        m_store.emit(drafts);
}

// ---- Operations -----------------------------------------------------------

void PlanningView::undo(bool clearsSelection)
{
    const auto label = m_store.undo();
    setToast(qstr(undoToast(label)));
    if (clearsSelection)
        clearCellSelection(m_selection);
    // Needed even if the store's new state has already caused a rebuild: that one may have worked
    // from the selection as it was before the clear above.
    refreshSelection();
}

void PlanningView::redo(bool clearsSelection)
{
    // The label returned here names the step just redone; m_store.redoLabel() is about the next
    // one, so the toast cannot be built from it.
    const auto label = m_store.redo();
    setToast(qstr(redoToast(label)));
    if (clearsSelection)
        clearCellSelection(m_selection);
    refreshSelection();
}

} // namespace ht
