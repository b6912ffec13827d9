#pragma once

#include "areas/ui/node_picker.h"
#include "planning/block_editing.h"
#include "planning/board_cursor.h"
#include "planning/board_layout.h"
#include "planning/board_selection.h"
#include "planning/clipboard.h"
#include "planning/close_out_draft.h"
#include "planning/ui/block_move_gesture.h"
#include "planning/ui/block_resize_gesture.h"
#include "planning/ui/board_footer.h"
#include "planning/ui/board_row_widget.h"
#include "state/ui/store_provider.h"

#include <QPointer>

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace ht {

class AreaTreeBrowser;
class BoardFirstSteps;
class Button;
class CarriedForwardList;
class CloseOutEditor;
class FilterBox;
class GoToDateDialog;
class KeptCloseOuts;
class Label;
class NormalDayStrip;
class RunsNote;
class SectionFrame;
class SelectionBarWidget;
class WeekStrip;
enum class SelectionBarButton;

// Where a dragged worker would land: before or after the row.
struct ReorderMark
{
    int row = 0;
    bool after = false;
    bool operator==(const ReorderMark&) const = default;
};

// The Planning section: one day of the farm, a row per active worker,
// selection, keyboard and clipboard. Keeps only view-local state; every
// change goes out through the store as one batch per gesture. Must be built
// inside a StoreProvider.
class PlanningView final : public QWidget,
                           private BoardRowHost,
                           private BlockMoveGesture::Host,
                           private BlockResizeGesture::Host
{
    Q_OBJECT
public:
    explicit PlanningView(QWidget* parent);
    ~PlanningView() override;

    // ---- View-local state ----
    const DateKey& shownDate() const { return m_shownDate; }
    const PlanningDay& day() const { return m_day; }
    const BoardSelection& selection() const { return m_selection; }
    const std::optional<SelectionRect>& selectionRect() const { return m_rect; }
    const std::vector<Allocation>& selectedAllocations() const { return m_selected; }
    const std::optional<BoardClipboard>& clipboard() const { return m_clipboard; }
    const std::optional<std::string>& closeOutWorkerId() const { return m_closeOutWorkerId; }
    const std::optional<BoardCellRef>& composerCell() const { return m_composerCell; }
    const std::optional<BoardCellRef>& dropCell() const { return m_dropCell; }
    const std::optional<ReorderMark>& reorderMark() const { return m_reorderMark; }
    const QString& filterText() const { return m_filterText; }
    const QString& toast() const { return m_toast; }
    // The keyboard's cell on the board.
    BoardCell cursor() const { return m_cursor; }
    // Whether the cursor is drawn: the board has the keyboard's focus.
    bool showsCursor() const;
    // The move and resize drags; idle while none is under way.
    const BlockMoveGesture& moveGesture() const { return *m_move; }
    const BlockResizeGesture& resizeGesture() const { return *m_resize; }
    // The picker of `composerCell`, while it is open.
    NodePicker* picker() const { return m_picker; }

    // ---- Operations (the buttons, keys and bar call these) ----
    // A day cell of the week strip clears the cell selection; the week
    // buttons and "Today" keep it.
    void showDay(const DateKey& date, bool clearCells);
    void undo(bool clearsSelection);
    void redo(bool clearsSelection);
    void copySelection();
    void cutSelection();
    void clearSelection();
    void pasteClipboard();
    void clearAllSelection();
    // "Go to date": the dialog over the board; a choice shows that day.
    void openGoToDate();

    // ---- Parts ----
    SectionFrame* frame() const { return m_frame; }
    Button* previousWeekButton() const { return m_prevWeek; }
    Button* nextWeekButton() const { return m_nextWeek; }
    Button* todayButton() const { return m_today; }
    Button* undoButton() const { return m_undo; }
    Button* redoButton() const { return m_redo; }
    WeekStrip* weekStrip() const { return m_week; }
    Label* statusChip() const { return m_chip; }
    FilterBox* filterBox() const { return m_filter; }
    AreaTreeBrowser* tree() const { return m_tree; }
    CarriedForwardList* carriedList() const { return m_carried; }
    RunsNote* sideFoot() const { return m_sideFoot; }
    NormalDayStrip* header() const { return m_header; }
    int rowCount() const { return int(m_rows.size()); }
    BoardRowWidget* rowWidget(int index) const { return m_rows.at(std::size_t(index)); }
    QScrollArea* rowScroll() const { return m_scroll; }
    SelectionBarWidget* selectionBar() const { return m_bar; }
    BoardFooterWidget* footer() const { return m_footer; }
    // The close-out editor under the row of closeOutWorkerId, while that row is open.
    CloseOutEditor* closeOutEditor() const { return m_editor; }
    // What holds the keyboard focus for the board's cells (the cursor's widget).
    QWidget* boardFocus() const { return m_rowsContent; }
    // The "Go to date" dialog while it is open.
    GoToDateDialog* goToDateDialog() const;
    // What a farm without workers or areas is told to do first.
    BoardFirstSteps* firstSteps() const { return m_firstSteps; }

Q_SIGNALS:
    // The first steps' buttons: to the roster's name field, to a new area.
    void addWorkerRequested();
    void addAreaRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // BoardRowHost
    void rowPressed(int row, bool shift) override;
    void trackPressed(int row, int third, bool shift) override;
    void blockPressed(int row, const std::string& allocId, int third, bool shift) override;
    void plusPressed(int row, int third) override;
    void gripPressed(int row, int piece, const QPointF& globalPos) override;
    void edgePressed(int row, int piece, bool leftEdge, const QPointF& globalPos) override;
    void pointerDragged(const QPointF& globalPos) override;
    void buttonReleased() override;
    void closeOutClicked(int row) override;
    void reopenClicked(int row) override;
    void workerDragOver(int row, bool lowerHalf) override;
    void workerDragLeft(int row) override;
    void workerDragEnded() override;
    void workerDropped(int row, const QString& workerId, bool lowerHalf) override;
    void nodeDragOver(int row, std::optional<int> third) override;
    void nodeDropped(int row, int third, const QString& nodeId) override;
    bool boardEditable() const override { return m_day.editable; }

    // BlockMoveGesture::Host
    std::optional<BoardCellRef> moveTargetAt(const QPointF& globalPos) override;
    void moveDecorChanged(const std::optional<BoardCellRef>& oldTarget) override;
    std::vector<LiftedPiece> liftPieces(const std::string& allocId) override;
    void moveReleased(const std::string& allocId, const BoardCellRef& target) override;
    // BlockResizeGesture::Host
    void resizePreviewChanged(const std::string& workerId) override;
    void resizeReleased(const ResizeDrag& drag) override;

    void buildTopBar();
    void buildSidebar();
    void buildBoard();
    void stateChanged();
    // Recomputes the day (grouping, rows, carried forward) and redraws all.
    void rebuildDay();
    void syncRows();
    // Recomputes what hangs on the selection and redraws the decorations.
    void refreshSelection();
    RowDecor decorFor(int index) const;
    // Redraws one row's decorations only.
    void refreshDecor(int index);
    // The row as shown: the state's, or the resize preview while it lasts.
    void showRow(int index);
    // Ends drags whose allocation is gone and re-applies a preview over a new state.
    void checkGestures();
    // The picker on a third; with an allocation, its pick re-plans that block.
    void openComposer(int row, int third, const std::optional<std::string>& replanAlloc = std::nullopt);
    void closeComposer();
    // The picker of the close-out editor's "+ Add where time went", opened at its button.
    void openLinePicker(QWidget* anchor);
    void refreshUndoButtons();
    void refreshFooter();
    void placeSelectionBar();
    // The height at the bottom of the list that the selection bar covers, with a gap; 0 without the bar.
    int selectionBarRoom() const;
    // Opens, moves or closes the editor so it stands under the row it belongs to.
    void placeCloseOutEditor();
    // Scrolls the editor just opened wholly into view, clear of the selection bar.
    void revealCloseOutEditor();
    void dropCloseOutEditor();
    // The open editor's draft, when the user changed it, is kept for its row;
    // leftOpen: the board goes to another day or section with it open.
    void keepCloseOutDraft(bool leftOpen);
    // Reopens the editor the board left open, once its day is shown again.
    void reopenLeftCloseOut();
    void closeOutDone(const std::string& rowKey);
    void setToast(const QString& text);
    void emitBatch(const std::vector<EventDraft>& drafts);
    bool handleKey(QObject* watched, QKeyEvent* event);
    // Arrows, Home, End, Enter, Space and F2 on the board's cells.
    bool handleCursorKey(QKeyEvent* event);
    // The cursor's row and drawing follow a move, the focus or the rows.
    void refreshCursor();
    // The tree's Enter on a task: plans it onto the cursor's cell.
    void planAtCursor(const std::string& nodeId);
    // Tab goes from the board's cells through each row's button, and from a
    // row's "Close out" through its open editor before the next row.
    void threadTabOrder();
    void barTriggered(SelectionBarButton button);

    Store& m_store;
    const Clock& m_clock;
    std::shared_ptr<const FarmState> m_state;
    StoreSubscription m_subscription;

    DateKey m_shownDate;
    PlanningDay m_day;
    BoardSelection m_selection;
    std::optional<SelectionRect> m_rect;
    std::vector<Allocation> m_selected;
    std::optional<BoardClipboard> m_clipboard;
    std::optional<std::string> m_closeOutWorkerId;
    std::optional<BoardCellRef> m_composerCell;
    std::optional<BoardCellRef> m_dropCell;
    std::optional<ReorderMark> m_reorderMark;
    QString m_filterText;
    QString m_toast;
    QTimer m_toastTimer;
    QPointer<NodePicker> m_picker;
    QPointer<QWidget> m_pickerReturn; // takes the focus back when the picker closes
    QPointer<GoToDateDialog> m_goToDate;
    BoardCell m_cursor;
    int m_composerRow = -1; // the row widget the picker is anchored to
    std::unique_ptr<BlockMoveGesture> m_move;
    std::unique_ptr<BlockResizeGesture> m_resize;

    SectionFrame* m_frame = nullptr;
    Button* m_prevWeek = nullptr;
    Button* m_nextWeek = nullptr;
    Button* m_today = nullptr;
    Button* m_undo = nullptr;
    Button* m_redo = nullptr;
    WeekStrip* m_week = nullptr;
    Label* m_chip = nullptr;
    FilterBox* m_filter = nullptr;
    AreaTreeBrowser* m_tree = nullptr;
    CarriedForwardList* m_carried = nullptr;
    RunsNote* m_sideFoot = nullptr;
    NormalDayStrip* m_header = nullptr;
    QWidget* m_boardArea = nullptr;
    BoardFirstSteps* m_firstSteps = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsContent = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<BoardRowWidget*> m_rows;
    SelectionBarWidget* m_bar = nullptr;
    BoardFooterWidget* m_footer = nullptr;
    CloseOutEditor* m_editor = nullptr;
    CloseOutDraft m_freshDraft; // what the open editor's row gives without changes
    QPointer<KeptCloseOuts> m_kept;
};

} // namespace ht
