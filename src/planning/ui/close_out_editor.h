#pragma once

#include "planning/close_out_draft.h"
#include "planning/ui/day_timeline.h"

#include <QAbstractButton>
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

// A flat button of the editor drawn by itself: the attendance choices and
// the 22 px step buttons of the ledger.
class ChoiceButton final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Tone { Plain, Green, Amber, Step };

    ChoiceButton(const QString& text, Tone selectedTone, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    // −, + and ✕ of a line: a step rather than one choice among several.
    bool isStep() const { return m_tone == Tone::Step; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Tone m_tone;
    bool m_selected = false;
    bool m_hover = false;
};

// One line of the ledger: colour square, name over path, disposition,
// −, hours, +, h, ✕.
class LedgerRow final : public QWidget
{
    Q_OBJECT
public:
    explicit LedgerRow(QWidget* parent = nullptr);

    void setLine(const CloseOutLine& line, const QString& name, const QString& path, const QColor& colour);
    // Shows the hours unless the field holds what the user is typing for them.
    void setHours(double hours);
    Button* dispositionButton() const { return m_disposition; }
    ChoiceButton* minusButton() const { return m_minus; }
    ChoiceButton* plusButton() const { return m_plus; }
    ChoiceButton* removeButton() const { return m_remove; }
    QLineEdit* hoursField() const { return m_hours; }
    QString name() const { return m_name; }
    QString path() const { return m_path; }

Q_SIGNALS:
    void dispositionToggled();
    void stepped(double delta);
    void hoursTyped(double hours);
    void removeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_path;
    QColor m_colour;
    Button* m_disposition;
    ChoiceButton* m_minus;
    QLineEdit* m_hours;
    ChoiceButton* m_plus;
    ChoiceButton* m_remove;
};

// The panel under a board row in which one worker's day is closed out:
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
    DayTimeline* timeline() const { return m_timeline; }
    QWidget* emptyBox() const { return m_empty; }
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
    // hours, + and ✕, "+ Add where time went", "Cancel", "Close out …".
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
    // Everything that follows the draft without new widgets.
    void refresh();
    void refreshMark();
    void refreshLines();
    std::vector<TimelineLineLook> lineLooks() const;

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
};

} // namespace ht
