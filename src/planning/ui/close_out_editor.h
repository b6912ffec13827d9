#pragma once

#include "planning/close_out_draft.h"
#include "planning/timeline_geometry.h"
#include "planning/ui/close_out_parts.h"
#include "planning/ui/day_timeline.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QLineEdit;
class QVBoxLayout;

namespace ht {

class Bar;
class Button;
class Clock;
class Store;
struct FarmState;

// attendance, where the hours went, the remainder and overtime. Everything
// is a draft until "Close out {first name}" emits the whole day as one
// batch; the state is read for names and figures but never refreshes the draft.
class CloseOutEditor final : public QWidget, private TimelineHost
{
    Q_OBJECT
public:
    CloseOutEditor(Store& store, const Clock& clock, const DateKey& date, const std::string& workerId,
                   QWidget* parent = nullptr);
    // Opens on a draft taken earlier, as it was left.
    CloseOutEditor(Store& store, const Clock& clock, CloseOutDraft draft, QWidget* parent = nullptr);
    ~CloseOutEditor() override;

    const DateKey& date() const { return m_draft.date; }
    const std::string& workerId() const { return m_draft.workerId; }
    const CloseOutDraft& draft() const { return m_draft; }
    const CloseOutFigures& figures() const { return m_figures; }

    // The state changed under the open editor: names, colours and figures follow it, the draft stays.
    void setState(std::shared_ptr<const FarmState> state);
    // The picker's answer: a line for the node, unless it has one.
    void addLine(const std::string& nodeId);
    // Emits the close-out batch and closes.
    void closeOut();

    // ---- Parts ----
    Button* closeButton() const { return m_close; }
    ChoiceButton* kindButton(int index) const { return m_kinds.at(std::size_t(index)); }
    QWidget* partialStrip() const { return m_partial; }
    QLineEdit* partialHours() const { return m_partialHours; }
    StyledText* leftAtText() const { return m_leftAt; }
    QLineEdit* noteField() const { return m_note; }
    StyledText* figureValue(int index) const { return m_figureValues.at(std::size_t(index)); }
    StyledText* rightHead() const { return m_rightHead; }
    DayTimeline* timeline() const { return m_timeline; }
    QWidget* emptyBox() const { return m_empty; }
    QString emptyText() const;
    int ledgerCount() const { return int(m_ledger.size()); }
    LedgerRow* ledgerRow(int index) const { return m_ledger.at(std::size_t(index)); }
    Button* addButton() const { return m_add; }
    Bar* progressBar() const { return m_progress; }
    StyledText* progressText() const { return m_progressText; }
    QWidget* noteBox() const { return m_noteBox; }
    QString noteText() const;
    QString noteVariant() const;
    Button* cancelButton() const { return m_cancel; }
    Button* closeOutButton() const { return m_closeOut; }
    // Every control that takes the keyboard, in layout order: "✕", the
    // kinds, the hours on site, the note, each line's disposition, −,
    // hours, + and ✕, "+ Add where time went", the note under the
    // progress (the balance), "Cancel", "Close out …".
    std::vector<QWidget*> focusChain() const;

Q_SIGNALS:
    // onDone: the editor is finished, recorded or not.
    void done();
    // "+ Add where time went": the node picker opens at the anchor and answers with addLine.
    void addLineRequested(QWidget* anchor);
    // The ledger was made again: focusChain() has new controls.
    void focusChainChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The first show says the editor's title and the day's balance.
    void showEvent(QShowEvent* event) override;
    // Escape cancels, from any control of the editor.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // TimelineHost
    CloseOutDraft& timelineDraft() override { return m_draft; }
    CloseOutFigures timelineFigures() const override { return m_figures; }
    void timelineEdited(bool linesMoved) override;

    QWidget* buildHeader();
    QWidget* buildLeft();
    QWidget* buildRight();
    QWidget* buildFooter();
    void setKind(std::optional<std::string> kind);
    // The lines changed in number or order: the ledger is made again.
    void rebuildLedger();
    // Everything that follows the draft without new widgets; a changed
    // balance is said unless the caller says it.
    void refresh(bool speak = true);
    void refreshMark();
    void refreshLines();
    std::vector<TimelineLineLook> lineLooks() const;
    // Says the balance when it changed since last said, after what changed it ("Packing 5.25 h.").
    void speakBalance(const QString& change = {});

    Store& m_store;
    const Clock& m_clock;
    std::shared_ptr<const FarmState> m_state;
    CloseOutDraft m_draft;
    CloseOutFigures m_figures;
    std::vector<ThirdBound> m_bounds;

    Button* m_close = nullptr;
    std::vector<ChoiceButton*> m_kinds;
    QWidget* m_partial = nullptr;
    QLineEdit* m_partialHours = nullptr;
    StyledText* m_leftAt = nullptr;
    QLineEdit* m_note = nullptr;
    std::vector<StyledText*> m_figureValues;
    StyledText* m_rightHead = nullptr;
    DayTimeline* m_timeline = nullptr;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_ledgerLayout = nullptr;
    std::vector<LedgerRow*> m_ledger;
    Button* m_add = nullptr;
    Bar* m_progress = nullptr;
    StyledText* m_progressText = nullptr;
    QWidget* m_noteBox = nullptr;
    Button* m_cancel = nullptr;
    Button* m_closeOut = nullptr;
    bool m_opened = false; // the opening was said
    bool m_recorded = false;
    QString m_balance; // the balance last said
};

} // namespace ht
