#pragma once

#include "planning/close_out_draft.h"

#include "kit/components.h"

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

// The close-out editor's own controls and painted boxes, apart from the
// editor that lays them out and follows the draft.
namespace ht {

class StyledText;

struct KindChoice
{
    const char* text;
    std::optional<std::string> kind;
};

// The attendance choices of the editor's grid, in order; no kind is a normal day.
extern const std::array<KindChoice, 5> kindChoices;

QString hoursQ(double hours);
// Writes the held hours into a field, unless the field has the focus and
// already reads as them: typing "2." or "abc" is not rewritten under the user.
void showHours(QLineEdit* field, double hours);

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

// The attendance choices together, read as one named group.
class ChoiceGroup final : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A line's "Carry forward" / "Complete": a toggle, checked while the line is carried.
class DispositionButton final : public Button
{
    Q_OBJECT
public:
    explicit DispositionButton(QWidget* parent);
    bool carry() const { return m_carry; }
    // Shows the disposition; assistive technology is told when it changes.
    void setCarry(bool carry);

private:
    bool m_carry = true;
};

// The note field. On an empty field Tab selects nothing: the selection Qt
// would report first makes a screen reader take the field for focused
// already, and it never says the field's name.
class NoteField final : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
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
    // On a whole-day absence the hours give way to "{planned} h planned, not worked".
    void setAbsent(bool absent, double planned);
    // The controls' names carry the line's: "Packing: carry forward", "Remove Packing".
    void nameControls();
    // The text shown in place of the hours on an absence.
    StyledText* notWorkedText() const { return m_notWorked; }
    DispositionButton* dispositionButton() const { return m_disposition; }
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
    double m_planned = 0;
    bool m_absent = false;
    DispositionButton* m_disposition;
    ChoiceButton* m_minus;
    QLineEdit* m_hours;
    ChoiceButton* m_plus;
    StyledText* m_unit;
    StyledText* m_notWorked;
    ChoiceButton* m_remove;
};

// The panel under a board row in which one worker's day is closed out:

// A thin rule, solid or dashed.
class Rule final : public QWidget
{
public:
    Rule(bool dashed, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dashed;
};

// The partial-day strip: a pale amber ground with 7 px corners.
class PartialStrip final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The box that stands for an empty ledger.
class EmptyLedger final : public QWidget
{
public:
    explicit EmptyLedger(QWidget* parent);
    QString text() const { return m_text; }
    void setText(const QString& text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The one note under the progress: amber, red or green, the area in bold.
// A Tab stop, so that the keyboard reaches the day's balance: it reads as
// its accessible name, the balance in words.
class NoteBox final : public QWidget
{
    Q_OBJECT
public:
    explicit NoteBox(QWidget* parent);
    void setNote(const NoteText& text, const QString& variant);
    QString plainText() const;
    const QString& variant() const { return m_variant; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NoteText m_text;
    QString m_variant;
};

} // namespace ht
