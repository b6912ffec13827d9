#include "planning/ui/planning_view.h"

#include "areas/ui/area_tree_browser.h"
#include "areas/ui/node_picker.h"
#include "calendar/calendar.h"
#include "calendar/ui/go_to_date.h"
#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "planning/block_editing.h"
#include "planning/board_view_model.h"
#include "planning/ui/board_accessible.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/day_plan_printer.h"
#include "planning/ui/normal_day_strip.h"
#include "planning/ui/selection_bar.h"
#include "planning/ui/side_panel.h"
#include "planning/ui/week_strip.h"
#include "state/store.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace ht {

using board::qstr;

namespace {

constexpr int toastMillis = 2200;

QRectF rectOf(const BoardRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

// Text fields and drop-downs keep their keys: typing there never edits the board.
bool isTextInput(const QObject* object)
{
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QComboBox*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

BoardKey boardKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Z:
        return BoardKey::Z;
    case Qt::Key_Y:
        return BoardKey::Y;
    case Qt::Key_C:
        return BoardKey::C;
    case Qt::Key_X:
        return BoardKey::X;
    case Qt::Key_V:
        return BoardKey::V;
    case Qt::Key_Delete:
        return BoardKey::Delete;
    case Qt::Key_Backspace:
        return BoardKey::Backspace;
    case Qt::Key_Escape:
        return BoardKey::Escape;
    default:
        return BoardKey::Other;
    }
}

} // namespace

// Close-out drafts with changes that left the board without being recorded
// or cancelled, by row: kept while the program runs, in the store's provider,
// which outlives every section, so typed work is never dropped unseen.
class KeptCloseOuts final : public QObject
{
public:
    using QObject::QObject;

    static KeptCloseOuts* of(QWidget* view)
    {
        for (QWidget* w = view; w; w = w->parentWidget()) {
            auto* provider = qobject_cast<StoreProvider*>(w);
            if (!provider)
                continue;
            for (QObject* child : provider->children())
                if (auto* kept = dynamic_cast<KeptCloseOuts*>(child))
                    return kept;
            return new KeptCloseOuts(provider);
        }
        return nullptr;
    }

    std::map<RowKey, CloseOutDraft> drafts;
    // The row whose editor was open when the board went to another day or section.
    std::optional<RowKey> leftOpen;
};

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
    m_frame->titleBlock()->setToolTip(QStringLiteral("Go to date (Ctrl+G)"));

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
    m_sideFoot = new RunsNote(boardFootRuns(), side);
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
        delete m_rows.back();
        m_rows.pop_back();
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

void PlanningView::checkGestures()
{
    // An allocation taken back under a drag (undo by the keyboard) ends the
    // drag quietly: no events, the rows as the state has them.
    const std::string& moved =
        m_move->state() != BlockMoveGesture::State::Idle ? m_move->drag().allocId : m_move->liftedAlloc();
    if (!moved.empty() && (!m_state->allocations.contains(moved) || !m_day.editable))
        m_move->cancel();
    if (const auto& drag = m_resize->drag();
        drag && (!m_state->allocations.contains(drag->allocId) || !m_day.editable))
        m_resize->cancel();
}

void PlanningView::placeCloseOutEditor()
{
    int row = -1;
    if (m_closeOutWorkerId) {
        row = m_day.rowOf(*m_closeOutWorkerId);
        // Only an open row of today or earlier offers "Close out".
        if (row >= 0 && m_day.rows[std::size_t(row)].button != RowButton::CloseOut)
            row = -1;
    }
    if (m_editor &&
        (row < 0 || m_editor->workerId() != *m_closeOutWorkerId || m_editor->date() != m_shownDate)) {
        keepCloseOutDraft(false);
        dropCloseOutEditor();
    }
    if (row < 0)
        return;
    if (!m_editor) {
        const RowKey key = rowKey(m_shownDate, *m_closeOutWorkerId);
        m_freshDraft = openCloseOutDraft(*m_state, m_shownDate, *m_closeOutWorkerId);
        // A draft kept for the row opens as it was left.
        const CloseOutDraft* kept = nullptr;
        if (m_kept)
            if (const auto it = m_kept->drafts.find(key); it != m_kept->drafts.end())
                kept = &it->second;
        m_editor = new CloseOutEditor(m_store, m_clock, kept ? *kept : m_freshDraft, m_rowsContent);
        connect(m_editor, &CloseOutEditor::done, this, [this, key] { closeOutDone(key); });
        connect(m_editor, &CloseOutEditor::addLineRequested, this, &PlanningView::openLinePicker);
        connect(m_editor, &CloseOutEditor::focusChainChanged, this, &PlanningView::threadTabOrder);
    } else {
        m_editor->setState(m_state);
    }
    if (m_rowsLayout->indexOf(m_editor) != row + 1) {
        m_rowsLayout->removeWidget(m_editor);
        m_rowsLayout->insertWidget(row + 1, m_editor);
    }
    m_editor->show();
    threadTabOrder();
}

void PlanningView::dropCloseOutEditor()
{
    if (!m_editor)
        return;
    // The focus inside the editor goes back to its row's button, before
    // the editor hides and would pass it on to whatever comes next.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (m_editor->isAncestorOf(focus) || (m_picker && m_picker->isAncestorOf(focus)))) {
        const int own = m_day.rowOf(m_editor->workerId());
        QWidget* back = own >= 0 && m_rows[std::size_t(own)]->button() ? m_rows[std::size_t(own)]->button()
                                                                       : m_rowsContent;
        back->setFocus(Qt::OtherFocusReason);
    }
    // A picker opened by this editor goes with it.
    if (m_picker && !m_composerCell)
        closeComposer();
    m_rowsLayout->removeWidget(m_editor);
    m_editor->hide();
    // Later: the close-out that closed the row may still be running in it.
    m_editor->deleteLater();
    m_editor = nullptr;
}

void PlanningView::keepCloseOutDraft(bool leftOpen)
{
    if (!m_editor || !m_kept)
        return;
    const CloseOutDraft& draft = m_editor->draft();
    const RowKey key = rowKey(draft.date, draft.workerId);
    if (draft == m_freshDraft || m_state->closedRows.contains(key)) {
        m_kept->drafts.erase(key);
        return;
    }
    m_kept->drafts[key] = draft;
    if (leftOpen)
        m_kept->leftOpen = key;
}

void PlanningView::reopenLeftCloseOut()
{
    if (!m_kept || !m_kept->leftOpen)
        return;
    const auto kept = m_kept->drafts.find(*m_kept->leftOpen);
    if (kept == m_kept->drafts.end()) {
        m_kept->leftOpen.reset();
        return;
    }
    if (kept->second.date != m_shownDate)
        return;
    m_kept->leftOpen.reset();
    const int row = m_day.rowOf(kept->second.workerId);
    if (row < 0 || m_day.rows[std::size_t(row)].button != RowButton::CloseOut)
        return;
    m_closeOutWorkerId = kept->second.workerId;
    placeCloseOutEditor();
    refreshSelection();
}

void PlanningView::closeOutDone(const std::string& rowKey)
{
    // Recorded, cancelled or closed with ✕: the draft is finished with.
    if (m_kept)
        m_kept->drafts.erase(rowKey);
    if (m_editor && ht::rowKey(m_editor->date(), m_editor->workerId()) == rowKey)
        dropCloseOutEditor();
    m_closeOutWorkerId.reset();
    placeCloseOutEditor();
    refreshSelection();
}

void PlanningView::threadTabOrder()
{
    QWidget* previous = m_rowsContent;
    const auto after = [&previous](QWidget* widget) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    };
    const int editorRow = m_editor ? m_day.rowOf(m_editor->workerId()) : -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (Button* button = m_rows[i]->button())
            after(button);
        if (int(i) == editorRow)
            for (QWidget* widget : m_editor->focusChain())
                after(widget);
    }
}

bool PlanningView::showsCursor() const
{
    return !m_rows.empty() &&
           (FocusRing::instance() ? FocusRing::showsKeyboardFocus(m_rowsContent) : m_rowsContent->hasFocus());
}

void PlanningView::refreshCursor()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        refreshDecor(int(i));
    if (m_cursor.row < int(m_day.rows.size()))
        m_rowsContent->setAccessibleDescription(
            qstr(cursorCellText(m_day.rows[std::size_t(m_cursor.row)], m_cursor.col)));
    boardCursorChanged(m_rowsContent);
}

void PlanningView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The section opens with the keyboard on the board's first cell.
    if (!m_rows.empty() && !m_rowsContent->hasFocus())
        m_rowsContent->setFocus(Qt::OtherFocusReason);
    refreshCursor();
}

GoToDateDialog* PlanningView::goToDateDialog() const
{
    return m_goToDate;
}

void PlanningView::openGoToDate()
{
    if (m_goToDate)
        return;
    m_goToDate = ht::openGoToDate(this, m_shownDate, [this](const DateKey& date) { showDay(date, false); });
}

void PlanningView::planAtCursor(const std::string& nodeId)
{
    if (!m_day.editable || m_cursor.row >= int(m_day.rows.size()))
        return;
    const BoardRow& row = m_day.rows[std::size_t(m_cursor.row)];
    if (row.absent || row.thirds[std::size_t(m_cursor.col)].hours <= 0)
        return;
    emitBatch({planThirds(*m_state, m_shownDate, row.workerId, nodeId, {m_cursor.col}, m_clock)});
}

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
    decor.closeOutOpen = m_closeOutWorkerId == row.workerId && !row.closed;
    if (index == m_cursor.row && showsCursor())
        decor.cursorThird = m_cursor.col;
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
    m_undo->setToolTip(qstr(undoTooltip(undoLabel)));
    m_redo->setEnabled(redoLabel.has_value());
    m_redo->setToolTip(qstr(redoTooltip(redoLabel)));
}

void PlanningView::refreshFooter()
{
    BoardFooterWidget::Content content;
    content.planned = qstr(m_day.footer.plannedText);
    content.closed = qstr(m_day.footer.closedText);
    content.clipboard = qstr(clipboardFooterText(m_clipboard));
    content.toast = m_toast;
    content.hint = qstr(m_day.footer.hint);
    m_footer->setContent(content);
}

void PlanningView::placeSelectionBar()
{
    if (!m_bar->isVisible())
        return;
    const QSize size = m_bar->sizeHint();
    const QRect list = m_scroll->geometry();
    m_bar->setGeometry(list.left() + (list.width() - size.width()) / 2,
                       list.bottom() + 1 - 10 - size.height(), size.width(), size.height());
    m_bar->raise();
}

void PlanningView::setToast(const QString& text)
{
    // The toast goes 2200 ms after its text last changed.
    if (text != m_toast || !m_toastTimer.isActive())
        m_toastTimer.start();
    m_toast = text;
    refreshFooter();
}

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
    refreshSelection();
}

void PlanningView::redo(bool clearsSelection)
{
    const auto label = m_store.redo();
    setToast(qstr(redoToast(label)));
    if (clearsSelection)
        clearCellSelection(m_selection);
    refreshSelection();
}

void PlanningView::copySelection()
{
    if (ht::copySelection(*m_state, m_day, m_selection, m_clipboard))
        refreshSelection();
}

void PlanningView::cutSelection()
{
    copySelection();
    clearSelection();
}

void PlanningView::clearSelection()
{
    emitBatch(ht::clearSelection(*m_state, m_day, m_selection));
}

void PlanningView::pasteClipboard()
{
    emitBatch(ht::pasteClipboard(*m_state, m_day, m_selection, m_clipboard, m_clock));
}

void PlanningView::clearAllSelection()
{
    ht::clearAllSelection(m_selection);
    refreshSelection();
}

void PlanningView::barTriggered(SelectionBarButton button)
{
    switch (button) {
    case SelectionBarButton::Copy:
        copySelection();
        break;
    case SelectionBarButton::ClearCells:
        clearSelection();
        break;
    case SelectionBarButton::Paste:
        pasteClipboard();
        break;
    case SelectionBarButton::Clear:
        clearAllSelection();
        break;
    }
}

// ---- Rows -----------------------------------------------------------------

void PlanningView::rowPressed(int row, bool shift)
{
    closeComposer();
    pressRow(m_selection, m_day, row, shift);
    refreshSelection();
}

void PlanningView::trackPressed(int row, int third, bool shift)
{
    closeComposer();
    pressTrack(m_selection, {row, third}, shift);
    m_cursor = {row, third};
    refreshSelection();
    refreshCursor();
}

void PlanningView::blockPressed(int row, const std::string& allocId, int third, bool shift)
{
    closeComposer();
    pressBlock(m_selection, allocId, {row, third}, shift);
    m_cursor = {row, third};
    refreshSelection();
    refreshCursor();
}

void PlanningView::plusPressed(int row, int third)
{
    if (!m_day.editable || row < 0 || row >= int(m_day.rows.size()))
        return;
    openComposer(row, third);
}

void PlanningView::openComposer(int row, int third, const std::optional<std::string>& replanAlloc)
{
    closeComposer();
    const BoardRow& r = m_day.rows.at(std::size_t(row));
    m_composerCell = BoardCellRef{r.workerId, third};
    m_composerRow = row;
    m_pickerReturn = m_rowsContent;
    NodePicker::Props props;
    props.placeholder = qstr(r.thirds[std::size_t(third)].label) + QStringLiteral(" — task…");
    props.onCancel = [this] { closeComposer(); };
    props.onPick = [this, replanAlloc](const std::string& nodeId) {
        const std::optional<BoardCellRef> cell = m_composerCell;
        closeComposer();
        if (!cell || !m_day.editable)
            return;
        if (replanAlloc)
            emitBatch(replanBlock(*m_state, m_shownDate, *replanAlloc, nodeId, m_clock));
        else
            emitBatch({planThirds(*m_state, m_shownDate, cell->workerId, nodeId, {cell->third}, m_clock)});
    };
    BoardRowWidget* widget = m_rows.at(std::size_t(row));
    m_picker =
        new NodePicker(widget, rectOf(widget->geometry().track.columnsRect(third, third)), std::move(props));
}

void PlanningView::openLinePicker(QWidget* anchor)
{
    closeComposer();
    if (!m_editor || !anchor)
        return;
    // The editor's own placeholder and default area: the picker's defaults.
    m_pickerReturn = anchor;
    NodePicker::Props props;
    props.onCancel = [this] { closeComposer(); };
    props.onPick = [this, editor = QPointer<CloseOutEditor>(m_editor)](const std::string& nodeId) {
        closeComposer();
        if (editor)
            editor->addLine(nodeId);
    };
    m_picker = new NodePicker(anchor, QRectF(anchor->rect()), std::move(props));
}

void PlanningView::closeComposer()
{
    m_composerCell.reset();
    if (m_picker) {
        // The focus goes back where the picker was opened from before the
        // picker hides and would pass it on to the next widget.
        if (QWidget* focus = QApplication::focusWidget();
            m_pickerReturn && m_pickerReturn->isVisible() && (!focus || m_picker->isAncestorOf(focus)))
            m_pickerReturn->setFocus(Qt::OtherFocusReason);
        // Often called from the picker's own handlers: it goes once they return.
        m_picker->hide();
        m_picker->deleteLater();
        m_picker = nullptr;
    }
}

// ---- Move and resize --------------------------------------------------------

void PlanningView::gripPressed(int row, int piece, const QPointF& globalPos)
{
    if (!m_day.editable || row < 0 || row >= int(m_rows.size()))
        return;
    const BoardRow& shown = m_rows[std::size_t(row)]->row();
    m_move->press(shown.layout.pieces.at(std::size_t(piece)).allocId, globalPos);
}

void PlanningView::edgePressed(int row, int piece, bool leftEdge, const QPointF&)
{
    if (!m_day.editable || row < 0 || row >= int(m_rows.size()))
        return;
    BoardRowWidget* widget = m_rows[std::size_t(row)];
    const BoardRow& shown = widget->row();
    const BlockPiece& p = shown.layout.pieces.at(std::size_t(piece));
    const BoardRect& track = widget->geometry().track.track;
    // Remembered in global coordinates: the drag may leave the row.
    const double left = widget->mapToGlobal(QPointF(track.x, 0)).x();
    m_resize->press(startResize(p.allocId, shown.workerId, p.start, p.last(), leftEdge, left, track.w,
                                {shown.thirds[0].hours, shown.thirds[1].hours, shown.thirds[2].hours}));
}

std::optional<BoardCellRef> PlanningView::moveTargetAt(const QPointF& globalPos)
{
    if (!m_day.editable)
        return std::nullopt;
    // The topmost widget of the window under the pointer; the moving block
    // lets it through.
    QWidget* top = window();
    for (QWidget* w = top->childAt(top->mapFromGlobal(globalPos.toPoint())); w; w = w->parentWidget()) {
        auto* row = qobject_cast<BoardRowWidget*>(w);
        if (!row)
            continue;
        if (std::find(m_rows.begin(), m_rows.end(), row) == m_rows.end())
            return std::nullopt;
        const QPointF local = row->mapFromGlobal(globalPos);
        const QRectF& area = row->geometry().trackArea;
        const auto third = row->trackThirdAt(local);
        if (!third || local.y() < area.top() || local.y() >= area.bottom())
            return std::nullopt;
        return BoardCellRef{row->row().workerId, *third};
    }
    return std::nullopt;
}

void PlanningView::moveDecorChanged(const std::optional<BoardCellRef>& oldTarget)
{
    // Only the rows concerned: the old and new target, and where the block is lifted.
    const std::string& lifted = m_move->liftedAlloc();
    const Allocation* allocation = lifted.empty() ? nullptr : m_state->allocations.find(lifted);
    const auto& target = m_move->drag().target;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const std::string& worker = m_day.rows[i].workerId;
        if ((oldTarget && oldTarget->workerId == worker) || (target && target->workerId == worker) ||
            !m_rows[i]->decor().liftedAlloc.empty() || (allocation && allocation->workerId == worker))
            refreshDecor(int(i));
    }
}

std::vector<LiftedPiece> PlanningView::liftPieces(const std::string& allocId)
{
    std::vector<LiftedPiece> pieces;
    const Allocation* allocation = m_state->allocations.find(allocId);
    const int row = allocation ? m_day.rowOf(allocation->workerId) : -1;
    if (row < 0)
        return pieces;
    // Rows below a row that changed height may not have moved yet.
    m_rowsLayout->activate();
    BoardRowWidget* widget = m_rows[std::size_t(row)];
    for (const BlockPiece& piece : widget->row().layout.pieces) {
        if (piece.allocId != allocId)
            continue;
        const QRect r = rectOf(widget->geometry().track.pieceRect(piece)).toAlignedRect();
        pieces.push_back({QRect(widget->mapTo(window(), r.topLeft()), r.size()), widget->grab(r)});
    }
    return pieces;
}

void PlanningView::moveReleased(const std::string& allocId, const BoardCellRef& target)
{
    if (!m_day.editable)
        return;
    if (const auto draft = moveBlock(*m_state, m_shownDate, allocId, target.workerId, target.third))
        emitBatch({*draft});
}

void PlanningView::resizePreviewChanged(const std::string& workerId)
{
    const int index = m_day.rowOf(workerId);
    if (index < 0)
        return;
    showRow(index);
    refreshDecor(index);
}

void PlanningView::resizeReleased(const ResizeDrag& drag)
{
    std::vector<EventDraft> drafts;
    if (m_day.editable)
        drafts = resizeRelease(*m_state, m_shownDate, drag);
    if (drafts.empty()) {
        // Nothing to emit: the row goes back to what the state holds.
        resizePreviewChanged(drag.workerId);
        return;
    }
    emitBatch(drafts);
}

void PlanningView::pointerDragged(const QPointF& globalPos)
{
    if (!m_selection.selectingCells && !m_selection.rowAnchor)
        return;
    for (BoardRowWidget* w : m_rows) {
        const QPointF local = w->mapFromGlobal(globalPos);
        if (local.y() < 0 || local.y() >= w->height())
            continue;
        const BoardSelection before = m_selection;
        const int index = w->row().index;
        if (m_selection.rowAnchor)
            enterRow(m_selection, m_day, index);
        if (m_selection.selectingCells)
            if (const auto third = w->trackThirdAt(local))
                dragToCell(m_selection, {index, *third});
        if (m_selection.selectedRows != before.selectedRows ||
            m_selection.cellSelection != before.cellSelection ||
            m_selection.selectedBlock != before.selectedBlock)
            refreshSelection();
        return;
    }
}

void PlanningView::buttonReleased()
{
    releaseButton(m_selection);
}

void PlanningView::closeOutClicked(int row)
{
    const std::string& id = m_day.rows.at(std::size_t(row)).workerId;
    if (m_closeOutWorkerId == id)
        m_closeOutWorkerId.reset();
    else
        m_closeOutWorkerId = id;
    placeCloseOutEditor();
    refreshSelection();
}

void PlanningView::reopenClicked(int row)
{
    const BoardRow& r = m_day.rows.at(std::size_t(row));
    emitBatch({reopenRowDraft(m_shownDate, r.workerId)});
}

void PlanningView::workerDragOver(int row, bool lowerHalf)
{
    const ReorderMark mark{row, lowerHalf};
    if (m_reorderMark == mark)
        return;
    m_reorderMark = mark;
    refreshSelection();
}

void PlanningView::workerDragLeft(int row)
{
    if (!m_reorderMark || m_reorderMark->row != row)
        return;
    m_reorderMark.reset();
    refreshSelection();
}

void PlanningView::workerDragEnded()
{
    if (!m_reorderMark)
        return;
    m_reorderMark.reset();
    refreshSelection();
}

void PlanningView::workerDropped(int row, const QString& workerId, bool lowerHalf)
{
    m_reorderMark.reset();
    const std::string id = workerId.toStdString();
    // Only a worker that has a row here can be placed among the rows.
    if (m_day.rowOf(id) < 0) {
        refreshSelection();
        return;
    }
    if (const auto draft = reorderDraft(m_day, id, row, lowerHalf))
        emitBatch({*draft});
    else
        refreshSelection();
}

void PlanningView::nodeDragOver(int row, std::optional<int> third)
{
    const std::string& worker = m_day.rows.at(std::size_t(row)).workerId;
    std::optional<BoardCellRef> cell;
    if (third)
        cell = BoardCellRef{worker, *third};
    else if (m_dropCell && m_dropCell->workerId != worker)
        cell = m_dropCell; // another row's target stays until that row lets go
    if (cell == m_dropCell)
        return;
    m_dropCell = cell;
    refreshSelection();
}

void PlanningView::nodeDropped(int row, int third, const QString& nodeId)
{
    m_dropCell.reset();
    if (!m_day.editable || nodeId.isEmpty()) {
        refreshSelection();
        return;
    }
    const std::string& worker = m_day.rows.at(std::size_t(row)).workerId;
    emitBatch({planThirds(*m_state, m_shownDate, worker, nodeId.toStdString(), {third}, m_clock)});
}

// ---- Window-wide input ------------------------------------------------------

bool PlanningView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_boardArea && event->type() == QEvent::Resize) {
        placeSelectionBar();
        return false;
    }
    if (!isVisible() || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window())
        return false;
    if (event->type() == QEvent::KeyPress)
        return handleKey(watched, static_cast<QKeyEvent*>(event));
    if (watched == m_rowsContent && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshCursor();
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* heading = m_frame->titleBlock();
        if ((widget == heading || heading->isAncestorOf(widget)) &&
            heading->rect().contains(
                heading->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()).toPoint())) {
            openGoToDate();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (m_selection.selectingCells || m_selection.rowAnchor))
        releaseButton(m_selection);
    return false;
}

bool PlanningView::handleKey(QObject* watched, QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    const bool typing = isTextInput(watched) || isTextInput(QApplication::focusWidget());
    if (event->key() == Qt::Key_Escape && m_editor && !m_picker &&
        m_editor->isAncestorOf(QApplication::focusWidget())) {
        // The editor's own: Escape cancels the close-out, from any of its controls.
        return false;
    }
    if (!typing) {
        const bool ctrl = held.testFlag(Qt::ControlModifier) || held.testFlag(Qt::MetaModifier);
        if (held.testFlag(Qt::AltModifier) && !ctrl &&
            (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
            showDay(addDays(m_shownDate, event->key() == Qt::Key_Left ? -1 : 1), false);
            event->accept();
            return true;
        }
        if (ctrl && event->key() == Qt::Key_G) {
            openGoToDate();
            event->accept();
            return true;
        }
        if (QApplication::focusWidget() == m_rowsContent && handleCursorKey(event))
            return true;
    }
    const BoardKey key = boardKeyOf(event->key());
    if (key == BoardKey::Other)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const KeyModifiers modifiers{mods.testFlag(Qt::ControlModifier), mods.testFlag(Qt::MetaModifier),
                                 mods.testFlag(Qt::ShiftModifier)};
    const bool inText = isTextInput(watched) || isTextInput(QApplication::focusWidget());
    const BoardKeyResult result = boardKeyAction(key, modifiers, inText, m_rect.has_value(), m_day.editable);
    switch (result.action) {
    case BoardAction::None:
        return false;
    case BoardAction::Undo:
        undo(true);
        break;
    case BoardAction::Redo:
        redo(true);
        break;
    case BoardAction::RedoKeepSelection:
        redo(false);
        break;
    case BoardAction::Copy:
        copySelection();
        break;
    case BoardAction::Cut:
        cutSelection();
        break;
    case BoardAction::Paste:
        pasteClipboard();
        break;
    case BoardAction::Clear:
        clearSelection();
        break;
    case BoardAction::Escape:
        closeComposer();
        clearAllSelection();
        break;
    }
    event->accept();
    return true;
}

} // namespace ht

namespace ht {

bool PlanningView::handleCursorKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    if (held & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier) || m_rows.empty())
        return false;
    std::optional<CursorMove> move;
    switch (event->key()) {
    case Qt::Key_Left:
        move = CursorMove::Left;
        break;
    case Qt::Key_Right:
        move = CursorMove::Right;
        break;
    case Qt::Key_Up:
        move = CursorMove::Up;
        break;
    case Qt::Key_Down:
        move = CursorMove::Down;
        break;
    case Qt::Key_Home:
        move = CursorMove::Home;
        break;
    case Qt::Key_End:
        move = CursorMove::End;
        break;
    default:
        break;
    }
    FocusRing::keyboardUsed();
    if (move) {
        closeComposer();
        cursorKey(m_selection, m_cursor, *move, held.testFlag(Qt::ShiftModifier), int(m_rows.size()));
        refreshSelection();
        refreshCursor();
        m_scroll->ensureWidgetVisible(m_rows[std::size_t(m_cursor.row)], 0, 0);
        event->accept();
        return true;
    }
    const bool f2 = event->key() == Qt::Key_F2;
    if (!f2 && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter &&
        event->key() != Qt::Key_Space)
        return false;
    const BoardRow& row = m_day.rows.at(std::size_t(m_cursor.row));
    const CursorCommand command =
        cursorCommand(row, m_cursor.col, m_day.editable, m_selection.selectedBlock, f2);
    switch (command.kind) {
    case CursorCommand::Kind::None:
        break;
    case CursorCommand::Kind::OpenPicker:
        openComposer(m_cursor.row, m_cursor.col);
        break;
    case CursorCommand::Kind::SelectBlock:
        pressBlock(m_selection, command.allocId, m_cursor, false);
        releaseButton(m_selection);
        refreshSelection();
        break;
    case CursorCommand::Kind::Replan:
        openComposer(m_cursor.row, m_cursor.col, command.allocId);
        break;
    }
    event->accept();
    return true;
}

} // namespace ht
