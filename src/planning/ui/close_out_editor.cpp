/*
 * Builds the close-out card for one worker's day and ties its controls to a draft. The constructor
 * lays out header, two columns and footer, then makes the ledger's rows, then fills everything
 * from the draft with refresh. The build functions leave the figures, the leaving time and the
 * progress text blank, because refresh writes them. An edit goes from a control into m_draft and
 * comes back to the widgets through refresh. Names and budgets come from m_state, a snapshot held
 * beside the draft.
 */
#include "planning/ui/close_out_editor.h"

#include "areas/ui/worker_avatar.h"
#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_accessible.h"
#include "state/store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace ht {

using board::qstr;
using board::token;

namespace {

constexpr int sideInset = 20; // from both sides of the board's list
constexpr int topInset = 4;
constexpr int bottomInset = 10; // room for the shadow
// Between the card's edge and its content. With the insets the layout's left margin is 20 + 16 =
// 36 and its top margin 4 + 14 = 18.
constexpr int padX = 16;
constexpr int padY = 14;
constexpr qreal cardRadius = 11;
// Fixed, so that the timeline and the ledger get all the width that is left over.
constexpr int leftWidth = 268;

const style::TextStyle headStyle{9.5, 600, style::Face::Sans, 0.06, true};

StyledText* head(std::string_view text, QWidget* parent)
{
    return new StyledText(qstr(text), headStyle, "muted", parent);
}

} // namespace

// ---- CloseOutEditor ------------------------------------------------------------------

CloseOutEditor::CloseOutEditor(Store& store, const Clock& clock, const DateKey& date,
                               const std::string& workerId, QWidget* parent)
    : CloseOutEditor(store, clock, openCloseOutDraft(*store.sharedState(), date, workerId), parent)
{
}

// Both constructors end here. The shared pointer keeps the snapshot alive until setState replaces
// it.
CloseOutEditor::CloseOutEditor(Store& store, const Clock& clock, CloseOutDraft draft, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_state(store.sharedState()), m_draft(std::move(draft))
{
    // Comes before the parts are made, so that their interfaces are registered by the time a
    // reader can ask for one.
    installCloseOutAccessible();
    // The height is held to the layout's hint: the editor grows with its lines but is not
    // stretched by the list around it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sideInset + padX, topInset + padY, sideInset + padX, bottomInset + padY);
    layout->setSpacing(12);
    layout->addWidget(buildHeader());
    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    // Aligned to the top, so the shorter column keeps its own height instead of spreading its
    // rows.
    body->addWidget(buildLeft(), 0, Qt::AlignTop);
    body->addWidget(buildRight(), 1, Qt::AlignTop);
    layout->addLayout(body);
    layout->addSpacing(2);
    layout->addWidget(buildFooter());
    // Neither field has a label tied to it, so a reader takes the names from here.
    m_partialHours->setAccessibleName(qstr(closeOutText::hoursOnSite));
    m_note->setAccessibleName(qstr(closeOutText::note));
    // The rows must exist before refresh fills them, and rebuildLedger walks the whole focus
    // chain, so both wait until every part is built. Nothing is spoken yet, as m_opened is still
    // false.
    rebuildLedger();
    refresh();
}

// The raw widget pointers own nothing: the widgets are children of the editor and go with it.
CloseOutEditor::~CloseOutEditor() = default;

QWidget* CloseOutEditor::buildHeader()
{
    // A worker the state does not know gets a dash for a name, and the editor still opens.
    const Worker* worker = m_state->workers.find(m_draft.workerId);
    const QString name = worker ? qstr(worker->name) : QStringLiteral("—");
    const QString date = qstr(shortDateLabel(m_draft.date, todayKey(m_clock)));
    // Read when the keyboard comes into the editor, and said when it opens.
    setAccessibleName(QStringLiteral("Close out ") + name + QStringLiteral(", ") + date);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Avatar(workerAvatar(qstr(m_draft.workerId), name), 22, header));
    row->addWidget(new StyledText(QStringLiteral("Close out ") + name, {13, 600}, "ink", header));
    row->addWidget(new StyledText(date, board::figureText(10.5), "muted", header));
    row->addStretch(1);
    m_close = new Button(QStringLiteral("✕"), QStringLiteral("ghost sm"), header);
    m_close->setToolTip(qstr(closeOutText::closeTip));
    // The glyph says nothing when read aloud, so the tip serves as the name too.
    m_close->setAccessibleName(qstr(closeOutText::closeTip));
    row->addWidget(m_close);
    // The same signal as "Cancel" and Escape: nothing is sent to the store.
    connect(m_close, &QPushButton::clicked, this, &CloseOutEditor::done);
    return header;
}

// Fills m_kinds and m_figureValues in an order that refreshMark relies on, since it finds both by
// index.
QWidget* CloseOutEditor::buildLeft()
{
    auto* left = new QWidget(this);
    left->setFixedWidth(leftWidth);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(head(closeOutText::timeAtWork, left));

    auto* kinds = new ChoiceGroup(left);
    kinds->setAccessibleName(qstr(closeOutText::kindsGroup));
    auto* grid = new QGridLayout(kinds);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(5);
    // Button i stands for kindChoices[i]. The normal day has no kind and gets the green tone, the
    // other four get amber.
    for (std::size_t i = 0; i < kindChoices.size(); ++i) {
        const KindChoice& choice = kindChoices[i];
        auto* button =
            new ChoiceButton(QString::fromUtf8(choice.text),
                             choice.kind ? ChoiceButton::Tone::Amber : ChoiceButton::Tone::Green, kinds);
        // Two to a row: choice 3 lands in row 1, column 1, and the fifth, choice 4, stands alone
        // in row 2.
        grid->addWidget(button, int(i / 2), int(i % 2));
        m_kinds.push_back(button);
        // The click only changes the draft. refreshMark then compares each button with it, which
        // lets go of the one chosen before.
        connect(button, &QAbstractButton::clicked, this, [this, kind = choice.kind] { setKind(kind); });
    }
    column->addWidget(kinds);

    // Visible only while the kind is "partial"; refreshMark switches it.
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
    // textEdited fires for the user's typing but not for setText, so showHours can write the field
    // without coming back here.
    connect(m_partialHours, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.mark.hours = hoursFromText(text.toStdString());
        // refresh has to run first, because it writes the description read just below. It stays
        // silent so that time and balance are said together.
        refresh(false);
        // When the worker left, with the balance: a reader does not say the field's changed description.
        const QString left = m_partialHours->accessibleDescription();
        // With no leaving time the change is empty, and speakBalance then speaks only if the
        // balance differs.
        speakBalance(left.isEmpty() ? QString() : left + QStringLiteral("."));
    });

    m_note = new NoteField(left);
    style::setStyleName(m_note, "field-input");
    m_note->setFont(style::font({11.5}));
    column->addWidget(m_note);
    // No refresh is needed here: the field already shows what the draft now holds.
    connect(m_note, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_draft.mark.note = text.toStdString(); });

    column->addWidget(new Rule(false, left));
    // refreshMark writes these rows as figures 0, 1 and 2, so a change of order here needs the
    // same change there.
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

// Makes every part at once, even those that do not suit the day; refreshLines and refresh decide
// which are shown.
QWidget* CloseOutEditor::buildRight()
{
    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_rightHead = head(closeOutText::whereTimeWent, right);
    column->addWidget(m_rightHead);
    // The bounds follow from the state, the worker and the date, which no edit changes. So refresh
    // reuses them and only setState works them out again.
    m_bounds =
        thirdBounds(budgetOn(*m_state, m_state->workers.find(m_draft.workerId), m_draft.date).thirds());
    // The timeline gets the editor as its host: it edits the draft through timelineDraft and
    // reports back with timelineEdited.
    m_timeline = new DayTimeline(*this, right);
    column->addWidget(m_timeline);
    m_empty = new EmptyLedger(right);
    column->addWidget(m_empty);
    // Must be in the column before rebuildLedger runs, which asks it for parentWidget() to give
    // new rows their parent.
    m_ledgerLayout = new QVBoxLayout;
    m_ledgerLayout->setSpacing(5);
    column->addLayout(m_ledgerLayout);
    m_add = new Button(qstr(closeOutText::addLine), QStringLiteral("sm"), right);
    column->addWidget(m_add, 0, Qt::AlignLeft);
    // The button goes along as the anchor; the answer comes back later through addLine.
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
    // Keeps what stands before the first space. Without a space find gives npos and substr keeps
    // the whole name, as it does for the dash.
    first = first.substr(0, first.find(' '));
    m_closeOut = new Button(QStringLiteral("Close out ") + qstr(first), QStringLiteral("primary"), footer);
    row->addWidget(m_closeOut);
    column->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &CloseOutEditor::done);
    connect(m_closeOut, &QPushButton::clicked, this, &CloseOutEditor::closeOut);
    return footer;
}

// Paints only the card and its shadow; the child widgets are drawn over it afterwards.
void CloseOutEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Each shadow layer reaches past this rectangle. For i = 3 it is 2 wider on both sides, starts
    // 3 lower and ends 4 lower with radius 14, which stays within the bottom inset of 10. For i =
    // 1 it ends 2 lower with radius 12, so the layers pile up darkest next to the card.
    const QRectF card = QRectF(rect()).adjusted(sideInset, topInset, -sideInset, -bottomInset);
    // A soft shadow: a few faint layers below the card.
    for (int i = 3; i >= 1; --i)
        board::roundedBox(painter, card.adjusted(-i + 1, i, i - 1, i + 1), cardRadius + i, token("ink", 6),
                          QColor());
    // Drawn last, to cover the part of the layers that lies under the card.
    board::roundedBox(painter, card, cardRadius, style::colour("white"), style::colour("line-strong"));
}

} // namespace ht
