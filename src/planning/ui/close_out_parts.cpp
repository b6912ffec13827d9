/*
 * Paints and runs the small parts the close-out editor is put together from. They know nothing of
 * the draft: the editor hands them values through setters, and user actions leave as signals. A
 * ledger row, for example, emits a step without changing its own number; the editor changes the
 * draft and calls setHours with the result. Because the editor refreshes after nearly every edit,
 * several setters compare with what they hold first, which spares repaints, cursor jumps and
 * repeated notices to assistive technology.
 */
#include "planning/ui/close_out_parts.h"

#include "calendar/number_style.h"
#include "calendar/working_day.h"
#include "kit/components.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_accessible.h"
#include "planning/ui/day_timeline.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace ht {

using board::qstr;

// The order matters: the editor lays out its buttons by it and later matches button i with entry
// i. The second value is what goes into the draft's mark, and no value means a normal day.
const std::array<KindChoice, 5> kindChoices{{
    {"Worked normal day", std::nullopt},
    {"Partial day", "partial"},
    {"Vacation", "vacation"},
    {"Sick", "sick"},
    {"No-show", "no_show"},
}};

// For text that is only looked at; a field whose text is parsed again goes through showHours.
QString hoursQ(double hours)
{
    return qstr(readableHours(hours));
}

void showHours(QLineEdit* field, double hours)
{
    // While the user types, text that still reads as the same number is left alone, so a
    // half-finished entry is not reformatted under the cursor. If the number differs, the field is
    // written even with the focus in it.
    if (field->hasFocus() && hoursFromText(field->text().toStdString()) == hours)
        return;
    // The field's text is read back: the plain form.
    const QString text = qstr(formatHours(hours));
    // setText moves the cursor and drops the undo history, so equal text is not set again.
    if (field->text() != text)
        field->setText(text);
}

// ---- Rule, PartialStrip, EmptyLedger, NoteBox ---------------------------------------

Rule::Rule(bool dashed, QWidget* parent) : QWidget(parent), m_dashed(dashed)
{
    setFixedHeight(1);
}

void Rule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(style::colour(m_dashed ? "line-strong" : "line"), 1);
    // Dash lengths count in pen widths; at width 1 that is 3 pixels drawn and 3 left out.
    if (m_dashed)
        pen.setDashPattern({3, 3});
    painter.setPen(pen);
    // Half a pixel down, so that a pen of width 1 fills the widget's single row of pixels exactly.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

// Only the background; the caption, the field and the time on it are child widgets, drawn
// afterwards.
void PartialStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    board::roundedBox(painter, QRectF(rect()), 7, style::colour("note-amber"), QColor());
}

EmptyLedger::EmptyLedger(QWidget* parent) : QWidget(parent), m_text(qstr(closeOutText::nothingPlanned))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth, and wrapped text could be cut off
    // in a narrow column.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void EmptyLedger::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The new text may wrap to another number of lines, so the layout has to ask for the height
    // again, not just repaint.
    updateGeometry();
    update();
}

int EmptyLedger::heightForWidth(int width) const
{
    // 36 is the inset of 18 on both sides, the same as in paintEvent. At width 300 the text wraps
    // within 264; if it is 14.2 high, 50.2 is rounded up to 51 so that the last line fits.
    return int(std::ceil(style::wrappedHeight(text(), {11.5}, width - 36) + 36));
}

QSize EmptyLedger::sizeHint() const
{
    // 300 is only a starting width; the real height comes from heightForWidth once the layout
    // knows the width.
    return {300, heightForWidth(300)};
}

void EmptyLedger::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    board::roundedBox(painter, QRectF(rect()), 8, QColor(), style::colour("line-strong"), 1, true);
    style::drawWrapped(painter, QRectF(rect()).adjusted(18, 18, -18, -18), Qt::AlignCenter, text(), {11.5},
                       style::colour("muted"));
}

NoteBox::NoteBox(QWidget* parent) : QWidget(parent)
{
    // Nothing can be edited here, but Tab stops at it so that a reader can hear the balance. A
    // click does not take the focus from a field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Room for one line: the pieces are drawn side by side and do not wrap.
    setFixedHeight(30);
}

void NoteBox::setNote(const NoteText& text, const QString& variant)
{
    m_text = text;
    m_variant = variant;
    update();
}

QString NoteBox::plainText() const
{
    // Joined without separators, as they are painted, so any spaces between them must be in the
    // pieces.
    return qstr(m_text.before + m_text.bold + m_text.after);
}

void NoteBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const style::Look look = style::look("note", m_variant.toStdString());
    board::roundedBox(painter, QRectF(rect()), look.radius, look.background, QColor());
    // The room left for text; its left edge moves on as the pieces are drawn.
    QRectF r = QRectF(rect()).marginsRemoved(look.padding);
    style::TextStyle plain = look.text;
    plain.lineHeight = 0;
    // Copied after the line height is cleared, so the pieces differ in weight alone.
    style::TextStyle bold = plain;
    bold.weight = 700;
    for (const auto& [text, ts] : {std::pair{qstr(m_text.before), plain}, std::pair{qstr(m_text.bold), bold},
                                   std::pair{qstr(m_text.after), plain}}) {
        // Either side of the bold part may be missing.
        if (text.isEmpty())
            continue;
        style::drawText(painter, r, Qt::AlignLeft | Qt::AlignVCenter, text, ts, look.colour);
        // The next piece starts where this one ends: from 12, a piece 80 wide puts the bold text
        // at 92. The width must be measured in the style it was drawn in, or the pieces would
        // overlap or gape.
        r.setLeft(r.left() + style::textWidth(text, ts));
    }
}

// ---- ChoiceButton ------------------------------------------------------------------

ChoiceButton::ChoiceButton(const QString& text, Tone selectedTone, QWidget* parent)
    : QAbstractButton(parent), m_tone(selectedTone)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Steps are fixed squares; the other tones can stretch to fill their grid cell.
    if (m_tone == Tone::Step)
        setFixedSize(22, 22);
}

void ChoiceButton::setSelected(bool selected)
{
    // Every refresh calls this for each kind, so an unchanged state returns before it is repainted
    // or reported.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    // After the member is set, so that a reader who asks back gets the new state.
    choiceButtonChanged(this);
}

QSize ChoiceButton::sizeHint() const
{
    if (m_tone == Tone::Step)
        return {22, 22};
    // Measured in the weight paintEvent uses, plus 8 on each side: a text 60.3 wide gives 61 + 16
    // = 77.
    return {int(std::ceil(style::textWidth(text(), {11, 600}))) + 16, 30};
}

void ChoiceButton::enterEvent(QEnterEvent* event)
{
    // Kept by hand because the whole button is painted here and not by the style.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// A chosen button keeps its colour under the pointer, since the selection overrides the hover
// fill. The Step tone matches neither branch, so a step looks the same chosen or not.
void ChoiceButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = style::colour(m_hover ? "btn-hover" : "white");
    QColor border = style::colour("line-strong");
    QColor ink = style::colour("ink-2");
    if (m_selected && m_tone == Tone::Green) {
        fill = style::colour("note-green");
        border = QColor();
        ink = style::colour("green-deep");
    } else if (m_selected && m_tone == Tone::Amber) {
        fill = style::colour("note-amber");
        border = QColor();
        ink = style::colour("amber-deep");
    }
    board::roundedBox(painter, QRectF(rect()), m_tone == Tone::Step ? 6 : 7, fill, border);
    const style::TextStyle text =
        m_tone == Tone::Step ? style::TextStyle{12, 600} : style::TextStyle{11, 600};
    style::drawText(painter, QRectF(rect()), Qt::AlignCenter, this->text(), text, ink);
}

// ---- DispositionButton, NoteField ----------------------------------------------

DispositionButton::DispositionButton(QWidget* parent)
    : Button(qstr(closeOutText::carry), QStringLiteral("carry"), parent, "disp")
{
}

void DispositionButton::setCarry(bool carry)
{
    // The label is compared as well as the flag, so a button whose flag is already right but whose
    // text is not still gets put in order.
    if (carry == m_carry && text() == qstr(carry ? closeOutText::carry : closeOutText::complete))
        return;
    // Taken before m_carry is overwritten. A new label alone is not reported as a toggle.
    const bool changed = carry != m_carry;
    m_carry = carry;
    setText(qstr(carry ? closeOutText::carry : closeOutText::complete));
    setVariant(carry ? QStringLiteral("carry") : QStringLiteral("complete"));
    if (changed)
        dispositionButtonChanged(this);
}

// QLineEdit selects its whole text when Tab brings the focus. An empty note has nothing to select,
// so it gets the event with a neutral reason and that step is left out; with text, or on a click,
// the event passes unchanged.
void NoteField::focusInEvent(QFocusEvent* event)
{
    if (!text().isEmpty() ||
        (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason)) {
        QLineEdit::focusInEvent(event);
        return;
    }
    QFocusEvent quiet(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&quiet);
}

// ---- LedgerRow ------------------------------------------------------------------

LedgerRow::LedgerRow(QWidget* parent) : QWidget(parent)
{
    // paintEvent places the name and the path around the middle of this height, so the two must
    // change together.
    setFixedHeight(42);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(5);
    layout->addStretch(1); // the square, name and path are painted in this room
    m_disposition = new DispositionButton(this);
    m_disposition->setToolTip(qstr(closeOutText::dispositionTip));
    m_disposition->setFocusPolicy(Qt::StrongFocus);
    m_minus = new ChoiceButton(QStringLiteral("−"), ChoiceButton::Tone::Step, this);
    m_hours = makeHoursInput(this);
    m_plus = new ChoiceButton(QStringLiteral("+"), ChoiceButton::Tone::Step, this);
    m_unit = new StyledText(QStringLiteral("h"), {10.5}, "muted", this);
    m_notWorked = new StyledText({}, {10.5}, "muted", this);
    // Takes the place of the steps and the hours on an absence; setAbsent swaps them.
    m_notWorked->hide();
    m_remove = new ChoiceButton(QStringLiteral("✕"), ChoiceButton::Tone::Step, this);
    m_remove->setToolTip(qstr(closeOutText::removeTip));
    layout->addWidget(m_disposition);
    layout->addSpacing(4);
    layout->addWidget(m_minus);
    layout->addWidget(m_hours);
    layout->addWidget(m_plus);
    layout->addWidget(m_unit);
    layout->addWidget(m_notWorked);
    layout->addSpacing(2);
    layout->addWidget(m_remove);

    connect(m_disposition, &QPushButton::clicked, this, &LedgerRow::dispositionToggled);
    // The row only asks for the half hour. The editor applies the lower limit and sends the hours
    // back through setHours.
    connect(m_minus, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(-0.5); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(0.5); });
    connect(m_remove, &QAbstractButton::clicked, this, &LedgerRow::removeClicked);
    // Only typing gets here, so the value that setHours writes is not sent back as an edit.
    connect(m_hours, &QLineEdit::textEdited, this,
            [this](const QString& text) { Q_EMIT hoursTyped(hoursFromText(text.toStdString())); });
}

void LedgerRow::setLine(const CloseOutLine& line, const QString& name, const QString& path,
                        const QColor& colour)
{
    m_disposition->setCarry(line.disposition == "carry");
    setHours(line.actual);
    // Disposition and hours guard themselves; this check saves renaming five controls and
    // repainting when a rebuild brings the same line.
    if (name != m_name || path != m_path || colour != m_colour) {
        m_name = name;
        m_path = path;
        m_colour = colour;
        nameControls();
        update();
    }
}

// Reads m_name, m_absent and the text of m_notWorked, so callers must have set all three before.
void LedgerRow::nameControls()
{
    m_disposition->setAccessibleName(m_name + qstr(closeOutText::carryName));
    // On an absence the planned hours show in place of the steps: the toggle tells them.
    const QString tip = qstr(closeOutText::dispositionTip);
    m_disposition->setAccessibleDescription(m_absent ? m_notWorked->text() + QStringLiteral(". ") + tip
                                                     : tip);
    m_minus->setAccessibleName(m_name + qstr(closeOutText::lessName));
    m_plus->setAccessibleName(m_name + qstr(closeOutText::moreName));
    m_hours->setAccessibleName(m_name + qstr(closeOutText::hoursName));
    m_remove->setAccessibleName(qstr(closeOutText::removeName) + m_name);
}

void LedgerRow::setHours(double hours)
{
    showHours(m_hours, hours);
}

// Hides the steps and the hours on an absence and shows the plan in their place.
void LedgerRow::setAbsent(bool absent, double planned)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_minus, m_hours, m_plus, m_unit})
        w->setVisible(!absent);
    m_notWorked->setVisible(absent);
    // With nothing planned only the words for not worked remain, instead of telling of zero hours.
    const std::string text =
        planned > 0 ? readableHours(planned) + " h planned, " + std::string(closeOutText::notWorked)
                    : std::string(closeOutText::notWorked);
    // Must come before nameControls below, which quotes this text in the toggle's description.
    m_notWorked->setText(qstr(text));
    // The planned hours count too, because they are part of that description even if the absence
    // itself has not changed.
    if (absent != m_absent || planned != m_planned) {
        m_absent = absent;
        m_planned = planned;
        nameControls();
    }
}

void LedgerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    board::roundedBox(painter, QRectF(rect()), 8, style::colour("paper"), style::colour("line"));
    // At height 42 the middle is 21: the square spans 17 to 25, the name 6 to 22 and the path 22
    // to 35.
    const qreal mid = height() / 2.0;
    board::roundedBox(painter, QRectF(11, mid - 4, 8, 8), 2, m_colour, QColor());
    // The text ends 10 before the first control, wherever the layout has put it; the controls
    // shown on an absence leave a different width than the steps do.
    const qreal textRight = m_disposition->geometry().left() - 10;
    const QRectF name(27, mid - 15, textRight - 27, 16);
    const QRectF path(27, mid + 1, textRight - 27, 13);
    style::drawText(painter, name, Qt::AlignLeft | Qt::AlignVCenter, m_name, {12, 600}, style::colour("ink"));
    style::drawText(painter, path, Qt::AlignLeft | Qt::AlignVCenter, m_path, {9.5}, style::colour("muted"));
}

} // namespace ht
