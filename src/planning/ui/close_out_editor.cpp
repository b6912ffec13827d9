#include "planning/ui/close_out_editor.h"

#include "areas/area_tree.h"
#include "areas/ui/worker_avatar.h"
#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_accessible.h"
#include "state/store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace ht {

using board::qstr;
using board::token;

namespace {

constexpr int sideInset = 20; // from both sides of the board's list
constexpr int topInset = 4;
constexpr int bottomInset = 10; // room for the shadow
constexpr int padX = 16;
constexpr int padY = 14;
constexpr qreal cardRadius = 11;
constexpr int leftWidth = 268;

struct KindChoice
{
    const char* text;
    std::optional<std::string> kind;
};

const std::array<KindChoice, 5> kindChoices{{
    {"Worked normal day", std::nullopt},
    {"Partial day", "partial"},
    {"Vacation", "vacation"},
    {"Sick", "sick"},
    {"No-show", "no_show"},
}};

const style::TextStyle headStyle{9.5, 600, style::Face::Sans, 0.06, true};

StyledText* head(std::string_view text, QWidget* parent)
{
    return new StyledText(qstr(text), headStyle, "muted", parent);
}

QString hoursQ(double hours)
{
    return qstr(formatHours(hours));
}

// Writes the held hours into a field, unless the field has the focus and
// already reads as them: typing "2." or "abc" is not rewritten under the user.
void showHours(QLineEdit* field, double hours)
{
    if (field->hasFocus() && hoursFromText(field->text().toStdString()) == hours)
        return;
    const QString text = hoursQ(hours);
    if (field->text() != text)
        field->setText(text);
}

// A thin rule, solid or dashed.
class Rule final : public QWidget
{
public:
    Rule(bool dashed, QWidget* parent) : QWidget(parent), m_dashed(dashed) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPen pen(style::colour(m_dashed ? "line-strong" : "line"), 1);
        if (m_dashed)
            pen.setDashPattern({3, 3});
        painter.setPen(pen);
        painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }

private:
    bool m_dashed;
};

// The partial-day strip: a pale amber ground with 7 px corners.
class PartialStrip final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        board::roundedBox(painter, QRectF(rect()), 7, style::colour("note-amber"), QColor());
    }
};

// The box that stands for an empty ledger.
class EmptyLedger final : public QWidget
{
public:
    explicit EmptyLedger(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString text() const { return qstr(closeOutText::nothingPlanned); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(style::wrappedHeight(text(), {11.5}, width - 36) + 36));
    }
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        board::roundedBox(painter, QRectF(rect()), 8, QColor(), style::colour("line-strong"), 1, true);
        style::drawWrapped(painter, QRectF(rect()).adjusted(18, 18, -18, -18), Qt::AlignCenter, text(),
                           {11.5}, style::colour("muted"));
    }
};

// The one note under the progress: amber, red or green, the area in bold.
class NoteBox final : public QWidget
{
public:
    explicit NoteBox(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(30);
    }
    void setNote(const NoteText& text, const QString& variant)
    {
        m_text = text;
        m_variant = variant;
        update();
    }
    QString plainText() const { return qstr(m_text.before + m_text.bold + m_text.after); }
    const QString& variant() const { return m_variant; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const style::Look look = style::look("note", m_variant.toStdString());
        board::roundedBox(painter, QRectF(rect()), look.radius, look.background, QColor());
        QRectF r = QRectF(rect()).marginsRemoved(look.padding);
        style::TextStyle plain = look.text;
        plain.lineHeight = 0;
        style::TextStyle bold = plain;
        bold.weight = 700;
        for (const auto& [text, ts] :
             {std::pair{qstr(m_text.before), plain}, std::pair{qstr(m_text.bold), bold},
              std::pair{qstr(m_text.after), plain}}) {
            if (text.isEmpty())
                continue;
            style::drawText(painter, r, Qt::AlignLeft | Qt::AlignVCenter, text, ts, look.colour);
            r.setLeft(r.left() + style::textWidth(text, ts));
        }
    }

private:
    NoteText m_text;
    QString m_variant;
};

} // namespace

// ---- ChoiceButton ------------------------------------------------------------------

ChoiceButton::ChoiceButton(const QString& text, Tone selectedTone, QWidget* parent)
    : QAbstractButton(parent), m_tone(selectedTone)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (m_tone == Tone::Step)
        setFixedSize(22, 22);
}

void ChoiceButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    choiceButtonChanged(this);
}

QSize ChoiceButton::sizeHint() const
{
    if (m_tone == Tone::Step)
        return {22, 22};
    return {int(std::ceil(style::textWidth(text(), {11, 600}))) + 16, 30};
}

void ChoiceButton::enterEvent(QEnterEvent* event)
{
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

// ---- LedgerRow ------------------------------------------------------------------

LedgerRow::LedgerRow(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(42);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(5);
    layout->addStretch(1); // the square, name and path are painted in this room
    m_disposition = new Button(QString(), QStringLiteral("carry"), this, "disp");
    m_disposition->setToolTip(qstr(closeOutText::dispositionTip));
    m_disposition->setFocusPolicy(Qt::StrongFocus);
    m_minus = new ChoiceButton(QStringLiteral("−"), ChoiceButton::Tone::Step, this);
    m_hours = makeHoursInput(this);
    m_plus = new ChoiceButton(QStringLiteral("+"), ChoiceButton::Tone::Step, this);
    auto* unit = new StyledText(QStringLiteral("h"), {10.5}, "muted", this);
    m_remove = new ChoiceButton(QStringLiteral("✕"), ChoiceButton::Tone::Step, this);
    m_remove->setToolTip(qstr(closeOutText::removeTip));
    m_minus->setAccessibleName(QStringLiteral("Half an hour less"));
    m_plus->setAccessibleName(QStringLiteral("Half an hour more"));
    m_remove->setAccessibleName(qstr(closeOutText::removeTip));
    layout->addWidget(m_disposition);
    layout->addSpacing(4);
    layout->addWidget(m_minus);
    layout->addWidget(m_hours);
    layout->addWidget(m_plus);
    layout->addWidget(unit);
    layout->addSpacing(2);
    layout->addWidget(m_remove);

    connect(m_disposition, &QPushButton::clicked, this, &LedgerRow::dispositionToggled);
    connect(m_minus, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(-0.5); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(0.5); });
    connect(m_remove, &QAbstractButton::clicked, this, &LedgerRow::removeClicked);
    connect(m_hours, &QLineEdit::textEdited, this,
            [this](const QString& text) { Q_EMIT hoursTyped(hoursFromText(text.toStdString())); });
}

void LedgerRow::setLine(const CloseOutLine& line, const QString& name, const QString& path,
                        const QColor& colour)
{
    const bool carry = line.disposition == "carry";
    const QString disposition = qstr(carry ? closeOutText::carry : closeOutText::complete);
    if (m_disposition->text() != disposition) {
        m_disposition->setText(disposition);
        m_disposition->setVariant(carry ? QStringLiteral("carry") : QStringLiteral("complete"));
    }
    setHours(line.actual);
    if (name != m_name || path != m_path || colour != m_colour) {
        m_name = name;
        m_path = path;
        m_colour = colour;
        update();
    }
}

void LedgerRow::setHours(double hours)
{
    showHours(m_hours, hours);
}

void LedgerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    board::roundedBox(painter, QRectF(rect()), 8, style::colour("paper"), style::colour("line"));
    const qreal mid = height() / 2.0;
    board::roundedBox(painter, QRectF(11, mid - 4, 8, 8), 2, m_colour, QColor());
    const qreal textRight = m_disposition->geometry().left() - 10;
    const QRectF name(27, mid - 15, textRight - 27, 16);
    const QRectF path(27, mid + 1, textRight - 27, 13);
    style::drawText(painter, name, Qt::AlignLeft | Qt::AlignVCenter, m_name, {12, 600}, style::colour("ink"));
    style::drawText(painter, path, Qt::AlignLeft | Qt::AlignVCenter, m_path, {9.5}, style::colour("muted"));
}

// ---- CloseOutEditor ------------------------------------------------------------------

CloseOutEditor::CloseOutEditor(Store& store, const Clock& clock, const DateKey& date,
                               const std::string& workerId, QWidget* parent)
    : CloseOutEditor(store, clock, openCloseOutDraft(*store.sharedState(), date, workerId), parent)
{
}

CloseOutEditor::CloseOutEditor(Store& store, const Clock& clock, CloseOutDraft draft, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_state(store.sharedState()), m_draft(std::move(draft))
{
    installCloseOutAccessible();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sideInset + padX, topInset + padY, sideInset + padX, bottomInset + padY);
    layout->setSpacing(12);
    layout->addWidget(buildHeader());
    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    body->addWidget(buildLeft(), 0, Qt::AlignTop);
    body->addWidget(buildRight(), 1, Qt::AlignTop);
    layout->addLayout(body);
    layout->addSpacing(2);
    layout->addWidget(buildFooter());
    rebuildLedger();
    refresh();
    m_partialHours->setAccessibleName(qstr(closeOutText::onSite));
    m_note->setAccessibleName(QStringLiteral("Note"));
}

CloseOutEditor::~CloseOutEditor() = default;

QWidget* CloseOutEditor::buildHeader()
{
    const Worker* worker = m_state->workers.find(m_draft.workerId);
    const QString name = worker ? qstr(worker->name) : QStringLiteral("—");
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Avatar(workerAvatar(qstr(m_draft.workerId), name), 22, header));
    row->addWidget(new StyledText(QStringLiteral("Close out ") + name, {13, 600}, "ink", header));
    row->addWidget(new StyledText(qstr(shortDateLabel(m_draft.date, todayKey(m_clock))),
                                  board::figureText(10.5), "muted", header));
    row->addStretch(1);
    m_close = new Button(QStringLiteral("✕"), QStringLiteral("ghost sm"), header);
    m_close->setToolTip(qstr(closeOutText::closeTip));
    m_close->setAccessibleName(qstr(closeOutText::closeTip));
    row->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &CloseOutEditor::done);
    return header;
}

QWidget* CloseOutEditor::buildLeft()
{
    auto* left = new QWidget(this);
    left->setFixedWidth(leftWidth);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(head(closeOutText::timeAtWork, left));

    auto* grid = new QGridLayout;
    grid->setSpacing(5);
    for (std::size_t i = 0; i < kindChoices.size(); ++i) {
        const KindChoice& choice = kindChoices[i];
        auto* button =
            new ChoiceButton(QString::fromUtf8(choice.text),
                             choice.kind ? ChoiceButton::Tone::Amber : ChoiceButton::Tone::Green, left);
        grid->addWidget(button, int(i / 2), int(i % 2));
        m_kinds.push_back(button);
        connect(button, &QAbstractButton::clicked, this, [this, kind = choice.kind] { setKind(kind); });
    }
    column->addLayout(grid);

    m_partial = new PartialStrip(left);
    auto* strip = new QHBoxLayout(m_partial);
    strip->setContentsMargins(10, 5, 10, 5);
    strip->setSpacing(6);
    strip->addWidget(new StyledText(qstr(closeOutText::onSite), {11.5, 500}, "amber-deep", m_partial));
    strip->addStretch(1);
    m_partialHours = makeHoursInput(m_partial);
    strip->addWidget(m_partialHours);
    strip->addWidget(new StyledText(QStringLiteral("h"), {11}, "amber-deep", m_partial));
    m_leftAt = new StyledText({}, board::figureText(10.5), "amber-deep", m_partial);
    strip->addWidget(m_leftAt);
    column->addWidget(m_partial);
    connect(m_partialHours, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.mark.hours = hoursFromText(text.toStdString());
        refresh();
    });

    m_note = new QLineEdit(left);
    style::setStyleName(m_note, "field-input");
    m_note->setFont(style::font({11.5}));
    column->addWidget(m_note);
    connect(m_note, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_draft.mark.note = text.toStdString(); });

    column->addWidget(new Rule(false, left));
    const std::array<std::string_view, 3> keys{closeOutText::onSite, closeOutText::breaks,
                                               closeOutText::toAccountFor};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == 2)
            column->addWidget(new Rule(true, left));
        const bool total = i == 2;
        const style::TextStyle ts = total ? style::TextStyle{12, 700} : style::TextStyle{11.5};
        const char* ink = total ? "green-deep" : "ink-2";
        auto* row = new QHBoxLayout;
        row->addWidget(new StyledText(qstr(keys[i]), ts, ink, left));
        row->addStretch(1);
        auto* value =
            new StyledText({}, total ? board::figureText(12, 700) : board::figureText(11.5), ink, left);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        m_figureValues.push_back(value);
        column->addLayout(row);
    }
    return left;
}

QWidget* CloseOutEditor::buildRight()
{
    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(head(closeOutText::whereTimeWent, right));
    m_bounds =
        thirdBounds(budgetOn(*m_state, m_state->workers.find(m_draft.workerId), m_draft.date).thirds());
    m_timeline = new DayTimeline(*this, right);
    column->addWidget(m_timeline);
    m_empty = new EmptyLedger(right);
    column->addWidget(m_empty);
    m_ledgerLayout = new QVBoxLayout;
    m_ledgerLayout->setSpacing(5);
    column->addLayout(m_ledgerLayout);
    m_add = new Button(qstr(closeOutText::addLine), QStringLiteral("sm"), right);
    column->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QPushButton::clicked, this, [this] { Q_EMIT addLineRequested(m_add); });

    column->addSpacing(6);
    auto* progress = new QHBoxLayout;
    progress->setSpacing(10);
    m_progress = new Bar(right);
    progress->addWidget(m_progress, 1, Qt::AlignVCenter);
    m_progressText = new StyledText({}, board::figureText(12, 600), "green-deep", right);
    progress->addWidget(m_progressText);
    column->addLayout(progress);
    m_noteBox = new NoteBox(right);
    column->addWidget(m_noteBox);
    return right;
}

QWidget* CloseOutEditor::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new Rule(false, footer));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StyledText(qstr(closeOutText::footer), {11}, "muted", footer));
    row->addStretch(1);
    m_cancel = new Button(qstr(closeOutText::cancel), QStringLiteral("sm"), footer);
    row->addWidget(m_cancel);
    const Worker* worker = m_state->workers.find(m_draft.workerId);
    std::string first = worker ? worker->name : std::string("—");
    first = first.substr(0, first.find(' '));
    m_closeOut = new Button(QStringLiteral("Close out ") + qstr(first), QStringLiteral("primary"), footer);
    row->addWidget(m_closeOut);
    column->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &CloseOutEditor::done);
    connect(m_closeOut, &QPushButton::clicked, this, &CloseOutEditor::closeOut);
    return footer;
}

void CloseOutEditor::setState(std::shared_ptr<const FarmState> state)
{
    if (!state || state == m_state)
        return;
    m_state = std::move(state);
    m_bounds =
        thirdBounds(budgetOn(*m_state, m_state->workers.find(m_draft.workerId), m_draft.date).thirds());
    rebuildLedger();
    refresh();
}

void CloseOutEditor::addLine(const std::string& nodeId)
{
    if (!addCloseOutLine(m_draft, nodeId, m_figures.figures.budget))
        return;
    rebuildLedger();
    refresh();
}

void CloseOutEditor::closeOut()
{
    // Against the state as it is now, which the board has kept up to date.
    m_store.emit(closeOutBatch(m_store.state(), m_draft, m_clock));
    Q_EMIT done();
}

QString CloseOutEditor::noteText() const
{
    return static_cast<const NoteBox*>(m_noteBox)->plainText();
}

QString CloseOutEditor::noteVariant() const
{
    return static_cast<const NoteBox*>(m_noteBox)->variant();
}

void CloseOutEditor::setKind(std::optional<std::string> kind)
{
    m_draft.mark.kind = std::move(kind);
    refresh();
}

void CloseOutEditor::timelineEdited(bool linesMoved)
{
    if (linesMoved)
        rebuildLedger();
    refresh();
}

std::vector<TimelineLineLook> CloseOutEditor::lineLooks() const
{
    std::vector<TimelineLineLook> looks;
    looks.reserve(m_draft.lines.size());
    for (const CloseOutLine& line : m_draft.lines) {
        const Node* node = m_state->nodes.find(line.nodeId);
        const std::string colour = areaColour(*m_state, line.nodeId);
        looks.push_back({node ? qstr(node->name) : QStringLiteral("—"), style::hexColour(colour),
                         style::hexColour(tint(colour))});
    }
    return looks;
}

void CloseOutEditor::rebuildLedger()
{
    while (m_ledger.size() > m_draft.lines.size()) {
        LedgerRow* row = m_ledger.back();
        m_ledger.pop_back();
        m_ledgerLayout->removeWidget(row);
        row->hide();
        row->deleteLater(); // it may be the row whose button asked for this
    }
    while (m_ledger.size() < m_draft.lines.size()) {
        const int index = int(m_ledger.size());
        auto* row = new LedgerRow(m_ledgerLayout->parentWidget());
        m_ledgerLayout->addWidget(row);
        m_ledger.push_back(row);
        const auto line = [this, index]() -> CloseOutLine* {
            return index < int(m_draft.lines.size()) ? &m_draft.lines[std::size_t(index)] : nullptr;
        };
        connect(row, &LedgerRow::dispositionToggled, this, [this, line] {
            if (CloseOutLine* l = line()) {
                l->disposition = l->disposition == "carry" ? "complete" : "carry";
                refresh();
            }
        });
        connect(row, &LedgerRow::stepped, this, [this, line](double delta) {
            if (CloseOutLine* l = line()) {
                l->actual = std::max(0.0, l->actual + delta);
                refresh();
            }
        });
        connect(row, &LedgerRow::hoursTyped, this, [this, line](double hours) {
            if (CloseOutLine* l = line()) {
                l->actual = hours;
                refresh();
            }
        });
        connect(row, &LedgerRow::removeClicked, this, [this, index] {
            if (index >= int(m_draft.lines.size()))
                return;
            m_draft.lines.erase(m_draft.lines.begin() + index);
            rebuildLedger();
            refresh();
        });
    }
    for (std::size_t i = 0; i < m_ledger.size(); ++i) {
        const CloseOutLine& line = m_draft.lines[i];
        const Node* node = m_state->nodes.find(line.nodeId);
        const QString name = node ? qstr(node->name) : QStringLiteral("—");
        m_ledger[i]->setLine(line, name, qstr(pathLabel(*m_state, line.nodeId)),
                             style::hexColour(areaColour(*m_state, line.nodeId)));
        m_ledger[i]->hoursField()->setAccessibleName(QStringLiteral("Hours on ") + name);
    }
    // New rows were appended to the window's Tab chain: back into layout order.
    const std::vector<QWidget*> chain = focusChain();
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    Q_EMIT focusChainChanged();
}

std::vector<QWidget*> CloseOutEditor::focusChain() const
{
    std::vector<QWidget*> chain{m_close};
    chain.insert(chain.end(), m_kinds.begin(), m_kinds.end());
    chain.push_back(m_partialHours);
    chain.push_back(m_note);
    for (LedgerRow* row : m_ledger)
        for (QWidget* w :
             std::initializer_list<QWidget*>{row->dispositionButton(), row->minusButton(), row->hoursField(),
                                             row->plusButton(), row->removeButton()})
            chain.push_back(w);
    chain.push_back(m_add);
    chain.push_back(m_cancel);
    chain.push_back(m_closeOut);
    return chain;
}

void CloseOutEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT done();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CloseOutEditor::refresh()
{
    m_figures = closeOutFigures(*m_state, m_draft);
    refreshMark();
    refreshLines();

    m_progress->setFill(progressFraction(m_figures),
                        style::colour(m_figures.overtime > 0 ? "amber" : "green"));
    m_progressText->setText(qstr(ht::progressText(m_figures)));
    m_progressText->setColour(m_figures.remainder > 0  ? "amber-deep"
                              : m_figures.overtime > 0 ? "red-deep"
                                                       : "green-deep");
    const QString variant = m_figures.note == CloseOutNote::Remainder  ? QStringLiteral("amber")
                            : m_figures.note == CloseOutNote::Overtime ? QStringLiteral("red")
                                                                       : QStringLiteral("green");
    static_cast<NoteBox*>(m_noteBox)->setNote(closeOutNoteText(*m_state, m_figures), variant);
}

void CloseOutEditor::refreshMark()
{
    const DraftMark& mark = m_draft.mark;
    for (std::size_t i = 0; i < m_kinds.size(); ++i)
        m_kinds[i]->setSelected(kindChoices[i].kind == mark.kind);
    const bool partial = mark.kind == "partial";
    m_partial->setVisible(partial);
    if (partial) {
        showHours(m_partialHours, mark.hours);
        m_leftAt->setText(QStringLiteral("· left ") + qstr(m_figures.figures.leftAt.value_or(std::string())));
    }
    m_note->setVisible(mark.kind.has_value());
    m_note->setPlaceholderText(
        qstr(mark.kind == "no_show" ? closeOutText::noShowPlaceholder : closeOutText::notePlaceholder));
    if (m_note->text().toStdString() != mark.note)
        m_note->setText(qstr(mark.note));
    const DayFigures& f = m_figures.figures;
    m_figureValues[0]->setText(hoursQ(f.onSite) + QStringLiteral(" h"));
    m_figureValues[1]->setText(hoursQ(f.breaks) + QStringLiteral(" h"));
    m_figureValues[2]->setText(hoursQ(f.budget) + QStringLiteral(" h"));
}

void CloseOutEditor::refreshLines()
{
    const bool timeline = m_figures.normal.budget > 0;
    m_timeline->setVisible(timeline);
    if (timeline)
        m_timeline->setContent(m_draft.lines, lineLooks(), m_figures.figures.budget, m_figures.normal.budget,
                               m_bounds);
    m_empty->setVisible(m_draft.lines.empty());
    for (std::size_t i = 0; i < m_ledger.size() && i < m_draft.lines.size(); ++i) {
        const CloseOutLine& line = m_draft.lines[i];
        LedgerRow* row = m_ledger[i];
        row->setHours(line.actual);
        const bool carry = line.disposition == "carry";
        const QString text = qstr(carry ? closeOutText::carry : closeOutText::complete);
        if (row->dispositionButton()->text() != text) {
            row->dispositionButton()->setText(text);
            row->dispositionButton()->setVariant(carry ? QStringLiteral("carry")
                                                       : QStringLiteral("complete"));
        }
    }
}

void CloseOutEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF card = QRectF(rect()).adjusted(sideInset, topInset, -sideInset, -bottomInset);
    // A soft shadow: a few faint layers below the card.
    for (int i = 3; i >= 1; --i)
        board::roundedBox(painter, card.adjusted(-i + 1, i, i - 1, i + 1), cardRadius + i, token("ink", 6),
                          QColor());
    board::roundedBox(painter, card, cardRadius, style::colour("white"), style::colour("line-strong"));
}

} // namespace ht
