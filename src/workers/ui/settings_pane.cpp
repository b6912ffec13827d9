/*
 * Lays out the settings cards and carries out what their controls ask for: the normal day's times,
 * export, restore and wiping of the log, the monthly timesheet and the sync folder. State flows in
 * through refresh and refreshSync, and edits flow out as events to the store or as calls on the
 * sync controller. Data actions return a message that a card shows in green or red. A large
 * restore reads and parses on its own thread and comes back to the window's thread for questions
 * and the merge. Two small widgets at the top draw the folder path and the three thirds.
 */
#include "workers/ui/settings_pane.h"

#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/flow_layout.h"
#include "kit/style.h"
#include "log/event_log.h"
#include "state/store.h"
#include "sync/ui/sync_controller.h"
#include "workers/settings_data.h"
#include "workers/timesheet.h"
#include "workers/ui/workers_dialogs.h"
#include "workers/worker_history.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ht {

namespace {

// Hands over the length explicitly, as a string_view need not end in a null character.
QString qstr(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

constexpr int boxGap = 4;
constexpr int boxHeight = 50;
constexpr int boxMinWidth = 44; // a third of 0 hours keeps a sliver to show its times
constexpr int boxPadX = 9;
// The two bases serve as stretch factors: side by side, the columns share the width 380 to 340 as
// far as their minimum widths allow. The minimums decide in resizeEvent when the cards stack.
constexpr int normalCardBasis = 380;
constexpr int normalCardMin = 340;
constexpr int dataCardBasis = 340;
constexpr int dataCardMin = 320;
constexpr int cardGap = 14;
// Files larger than this are read off the window's thread, with progress on the card.
constexpr qint64 progressThreshold = 256 * 1024;

const style::TextStyle boxLabelText{11.5, 600};
const style::TextStyle boxLineText{10, 400, style::Face::Mono};

} // namespace

// ---- Folder path -----------------------------------------------------------------

FolderPathLabel::FolderPathLabel(QWidget* parent) : Label({}, "hint", QStringLiteral("num"), parent)
{
    // With the width ignored, a long path cannot push the card wider; the label takes the width it
    // is given and shortens its text to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// Tooltip and accessible description carry the whole path, because the painted text may have its
// middle cut out.
void FolderPathLabel::setPath(const QString& path)
{
    setText(path);
    setToolTip(path);
    setAccessibleDescription(path);
}

// The font comes back scaled by k, so the room is multiplied by k too before the two are compared:
// a room of 200 at a factor of 4 is measured as 800. Cutting in the middle keeps both the start of
// the path and the folder's own name.
QString FolderPathLabel::shownText() const
{
    qreal k = 1;
    const QFontMetricsF metrics(style::scaledFont(look().text, &k));
    const qreal room = QRectF(rect()).marginsRemoved(look().padding).width();
    return metrics.elidedText(text(), Qt::ElideMiddle, room * k);
}

QSize FolderPathLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout shrink the label below its text; the height stays that of
    // one full line.
    return {0, sizeHint().height()};
}

void FolderPathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF inner = QRectF(rect()).marginsRemoved(look().padding);
    style::drawText(painter, inner, Qt::AlignLeft | Qt::AlignVCenter, shownText(), look().text,
                    look().colour);
}

// ---- Thirds preview ----------------------------------------------------------

ThirdsPreviewWidget::ThirdsPreviewWidget(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The layout asks heightForWidth because of this flag, which lets the boxes grow taller when
    // their lines wrap in a narrow card.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ThirdsPreviewWidget::setBoxes(const std::array<ThirdPreview, 3>& boxes)
{
    // refresh passes the boxes in at each change of state, so equal ones stop here without a new
    // layout or repaint.
    if (boxes == m_boxes)
        return;
    m_boxes = boxes;
    // New texts can need a second line and so a new height, which the layout has to learn besides
    // the repaint.
    updateGeometry();
    update();
}

std::array<QRectF, 3> ThirdsPreviewWidget::boxRects() const
{
    return boxRects(width());
}

// Divides the width among the thirds by their hours, with the gap and minimum width that boxLines
// passes too, so a text is measured against the box it is painted in. The three boxes share one
// height, that of the one with the most lines.
std::array<QRectF, 3> ThirdsPreviewWidget::boxRects(qreal width) const
{
    std::vector<double> hours;
    for (const ThirdPreview& box : m_boxes)
        hours.push_back(box.hours);
    const std::vector<StripSegment> segments = stripSegments(hours, width, boxGap, boxMinWidth);
    std::array<QRectF, 3> rects;
    for (std::size_t i = 0; i < rects.size(); ++i)
        rects[i] = QRectF(segments[i].x, 0, segments[i].width, heightForWidth(int(width)));
    return rects;
}

std::array<QStringList, 3> ThirdsPreviewWidget::boxLines() const
{
    return boxLines(width());
}

// Gives the text lines of each box at a width, which need not be the present one: heightForWidth
// asks for widths the layout is only trying out. It must not call boxRects, which itself needs the
// height worked out from these lines.
std::array<QStringList, 3> ThirdsPreviewWidget::boxLines(qreal width) const
{
    std::vector<double> hours;
    for (const ThirdPreview& box : m_boxes)
        hours.push_back(box.hours);
    const std::vector<StripSegment> segments = stripSegments(hours, width, boxGap, boxMinWidth);
    std::array<QStringList, 3> lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString line = qstr(m_boxes[i].line);
        // The hours go under the times in a box too narrow for both.
        const qsizetype cut = line.lastIndexOf(QStringLiteral(" \u00b7 "));
        // The room is the box less its padding on both sides, less 1 for the half pixel paintEvent
        // takes off at either edge: a box of 100 leaves 81. A text without the separator stays on
        // one line however narrow the box is.
        if (cut < 0 || style::textWidth(line, boxLineText) <= segments[i].width - 2 * boxPadX - 1)
            lines[i] = QStringList{line};
        else
            lines[i] = QStringList{line.left(cut), line.mid(cut + 3)};
    }
    return lines;
}

bool ThirdsPreviewWidget::hasHeightForWidth() const
{
    return true;
}

int ThirdsPreviewWidget::heightForWidth(int width) const
{
    // The base height already holds one line, so only further ones add to it: with two lines in
    // the fullest box one line height plus 2 is added, rounded up.
    std::size_t most = 1;
    for (const QStringList& lines : boxLines(width))
        most = std::max(most, std::size_t(lines.size()));
    return boxHeight + int(std::ceil((style::lineHeight(boxLineText) + 2) * qreal(most - 1)));
}

QSize ThirdsPreviewWidget::sizeHint() const
{
    return {300, heightForWidth(300)};
}

QSize ThirdsPreviewWidget::minimumSizeHint() const
{
    // Three boxes of 44 and two gaps of 4 make 140, the narrowest width at which the boxes keep
    // their minimum.
    return {3 * boxMinWidth + 2 * boxGap, boxHeight};
}

void ThirdsPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = style::colour("green");
    border.setAlphaF(0.45);
    const std::array<QRectF, 3> rects = boxRects();
    const std::array<QStringList, 3> lines = boxLines();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Moves the edges half a pixel inwards so that the pen, 1 wide, falls inside the box and
        // is not cut at the widget's border.
        const QRectF box = rects[i].adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(border, 1));
        painter.setBrush(style::colour("note-green"));
        painter.drawRoundedRect(box, 7, 7);
        const QRectF text = box.adjusted(boxPadX, 8, -boxPadX, -8);
        const qreal labelHeight = style::lineHeight(boxLabelText);
        style::drawText(painter, QRectF(text.left(), text.top(), text.width(), labelHeight),
                        Qt::AlignLeft | Qt::AlignVCenter, qstr(m_boxes[i].label), boxLabelText,
                        style::colour("green-deep"));
        // Starts below the label with the same gap of 2 that heightForWidth counts for a further
        // line; the two have to change together.
        qreal top = text.top() + labelHeight + 2;
        for (const QString& line : lines[i]) {
            style::drawText(painter, QRectF(text.left(), top, text.width(), style::lineHeight(boxLineText)),
                            Qt::AlignLeft | Qt::AlignVCenter, line, boxLineText, style::colour("muted"));
            top += style::lineHeight(boxLineText) + 2;
        }
    }
}

// ---- Pane ----------------------------------------------------------------------

SettingsPane::SettingsPane(Store& store, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    // Starts in a row; resizeEvent turns this same layout into a stack and back, so the cards are
    // never rebuilt.
    m_cards = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cards->setSpacing(cardGap);
    // The sync card stands under the normal day, so the two columns keep
    // their balance.
    auto* normal = new QWidget;
    auto* leftColumn = new QVBoxLayout(normal);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(cardGap);
    leftColumn->addWidget(buildNormalDayCard());
    leftColumn->addWidget(buildSyncCard());
    // The timesheet card stands under the data card, so the two columns
    // wrap as before.
    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(cardGap);
    rightColumn->addWidget(buildDataCard());
    rightColumn->addWidget(buildTimesheetCard());
    // Never narrower than what the cards hold, or their fields are cut.
    normal->setMinimumWidth(std::max(normalCardMin, normal->minimumSizeHint().width()));
    // Read after the cards are filled, since an empty column would report too small a hint.
    // resizeEvent reads these minimum widths back from items 0 and 1 of the layout, so both must
    // be set and be its first two items.
    right->setMinimumWidth(std::max(dataCardMin, right->minimumSizeHint().width()));
    m_cards->addWidget(normal, normalCardBasis, Qt::AlignTop);
    m_cards->addWidget(right, dataCardBasis, Qt::AlignTop);
    column->addLayout(m_cards);
    column->addStretch(1);
    QScrollArea* scroll = makeScroll(content, this);
    // The cards' controls take the Tab; the page around them is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
}

QWidget* SettingsPane::buildNormalDayCard()
{
    auto* card =
        new Card(QStringLiteral("Normal day"),
                 QStringLiteral("Farm-global. Tea and lunch are the breaks the day divides at, so these "
                                "times define the three thirds every plan snaps to."));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    std::array<int, 2> labelWidths{};
    std::vector<Field*> fields;
    // The index i ties together the field's description, its entry in m_times and the edit
    // handler. Fields run across two columns: field 3 lands in row 1, column 1.
    for (std::size_t i = 0; i < normalDayFields.size(); ++i) {
        auto* field = new Field(qstr(normalDayFields[i].label), card);
        QLineEdit* input = field->input();
        input->setObjectName(qstr(normalDayFields[i].name));
        input->setMaxLength(5);
        input->setFixedWidth(76);
        input->setPlaceholderText(QStringLiteral("HH:MM"));
        input->setAlignment(Qt::AlignCenter);
        input->setFont(style::font({12, 400, style::Face::Mono}));
        // Gathers the widest label of each column while the fields are made; the labels can only
        // be lined up once the last one is known.
        labelWidths[i % 2] = std::max(labelWidths[i % 2], field->label()->sizeHint().width());
        fields.push_back(field);
        m_times[i] = input;
        connect(input, &QLineEdit::textEdited, this, [this, i](const QString& text) { timeEdited(i, text); });
        grid->addWidget(field, int(i / 2), int(i % 2), Qt::AlignLeft);
    }
    // The fields of a column line up behind its widest label, and no wider,
    // so both columns keep to the card's padding in a narrow window.
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->label()->setMinimumWidth(labelWidths[i % 2]);
    // The empty third column takes the spare width, so the two real ones stay together on the
    // left.
    grid->setColumnStretch(2, 1);
    card->body()->addLayout(grid);
    card->body()->addSpacing(6);
    m_preview = new ThirdsPreviewWidget(card);
    card->body()->addWidget(m_preview);
    m_dayLine = new Label({}, "hint", QStringLiteral("num"), card);
    card->body()->addWidget(m_dayLine);
    return card;
}

// A restore may still be reading when the pane goes. Deleting a running QThread would abort the
// program, so its end is awaited first. The merge sits in the finished handler, which no longer
// runs for a destroyed pane, so the log is left as it was.
SettingsPane::~SettingsPane()
{
    if (m_restoreThread) {
        m_restoreThread->wait();
        delete m_restoreThread;
    }
}

QWidget* SettingsPane::buildDataCard()
{
    auto* card =
        new Card(QStringLiteral("Data"),
                 QStringLiteral("The event log is the whole truth \u2014 export is the log itself, one JSON "
                                "object per line. Restoring merges by (device, sequence), so importing the "
                                "same file twice changes nothing."));
    auto* buttons = new QWidget(card);
    auto* flow = new FlowLayout(buttons, 8, 8);
    m_export = new Button(QStringLiteral("Export JSONL"), QStringLiteral("primary"), buttons);
    m_restore = new Button(QStringLiteral("Restore from file\u2026"), {}, buttons);
    flow->addWidget(m_export);
    flow->addWidget(m_restore);
    card->body()->addWidget(buttons);
    // The two that wipe the device stand together on a row of their own.
    auto* wipes = new QWidget(card);
    auto* wipeFlow = new FlowLayout(wipes, 8, 8);
    m_reset = new Button(QStringLiteral("Reset & re-seed"), QStringLiteral("danger"), wipes);
    m_emptyFarm = new Button(QStringLiteral("Start an empty farm"), QStringLiteral("danger"), wipes);
    wipeFlow->addWidget(m_reset);
    wipeFlow->addWidget(m_emptyFarm);
    card->body()->addWidget(wipes);
    m_progress = new Label({}, "hint", QStringLiteral("num"), card);
    m_progress->setAccessibleName(QStringLiteral("Restore progress"));
    // Hidden until a large restore runs; the note below it stays hidden until a data action has
    // something to report.
    m_progress->hide();
    card->body()->addWidget(m_progress);
    m_message = new Label({}, "note", QStringLiteral("green"), card);
    m_message->hide();
    card->body()->addWidget(m_message);
    connect(m_export, &QPushButton::clicked, this, &SettingsPane::exportLog);
    connect(m_restore, &QPushButton::clicked, this, &SettingsPane::restoreFromFile);
    connect(m_reset, &QPushButton::clicked, this, &SettingsPane::resetAndReseed);
    connect(m_emptyFarm, &QPushButton::clicked, this, &SettingsPane::startEmptyFarm);
    return card;
}

QWidget* SettingsPane::buildTimesheetCard()
{
    auto* card = new Card(QStringLiteral("Timesheets"),
                          QStringLiteral("Hours on site, booked, overtime and absences per worker and day, "
                                         "with a total per worker, as a CSV file for payroll."));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_prevMonth = new Button(QStringLiteral("‹"), QStringLiteral("sm"), card);
    m_prevMonth->setToolTip(QStringLiteral("Previous month"));
    m_prevMonth->setAccessibleName(m_prevMonth->toolTip());
    m_monthLabel = new Label({}, "td", QStringLiteral("num"), card);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    m_monthLabel->setMinimumWidth(120);
    m_nextMonth = new Button(QStringLiteral("›"), QStringLiteral("sm"), card);
    m_nextMonth->setToolTip(QStringLiteral("Next month"));
    m_nextMonth->setAccessibleName(m_nextMonth->toolTip());
    m_exportCsv = new Button(QStringLiteral("Export CSV…"), QStringLiteral("primary"), card);
    row->addWidget(m_prevMonth);
    row->addWidget(m_monthLabel);
    row->addWidget(m_nextMonth);
    row->addStretch(1);
    row->addWidget(m_exportCsv);
    card->body()->addLayout(row);
    m_timesheetMessage = new Label({}, "note", QStringLiteral("green"), card);
    m_timesheetMessage->hide();
    card->body()->addWidget(m_timesheetMessage);

    connect(m_prevMonth, &QPushButton::clicked, this, [this] { stepMonth(-1); });
    connect(m_nextMonth, &QPushButton::clicked, this, [this] { stepMonth(1); });
    connect(m_exportCsv, &QPushButton::clicked, this, &SettingsPane::exportTimesheet);
    // Opens on the current month, as the report does.
    m_month = shiftMonth(todayKey(m_clock), 0);
    // A step of 0 keeps the month and fills the label the same way the arrow buttons do.
    stepMonth(0);
    return card;
}

// m_month is the one record of the chosen month: the label, the suggested file name and the
// exported rows are taken from it.
void SettingsPane::stepMonth(int months)
{
    m_month = shiftMonth(m_month, months);
    m_monthLabel->setText(QString::fromStdString(timesheetMonthLabel(m_month)));
}

void SettingsPane::exportTimesheet()
{
    const QString path = dialogs().saveFileName(this, QString::fromStdString(timesheetFileName(m_month)));
    // An empty path means the dialog was given up, so nothing is written and an earlier message
    // stays.
    if (path.isEmpty())
        return;
    // The export runs on this thread and holds the window until it is done; the cursor must be
    // restored on the way out, as Qt stacks overrides.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const DataMessage message = exportTimesheetTo(m_store.state(), m_month, path);
    QApplication::restoreOverrideCursor();
    // Shown on the timesheet card itself and not sent through report, so the data card's note and
    // the m_onMessage callback do not hear of it.
    m_timesheetMessage->setText(message.text);
    m_timesheetMessage->setVariant(message.error ? QStringLiteral("red") : QStringLiteral("green"));
    m_timesheetMessage->show();
}

void SettingsPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Side by side while both cards fit at their smallest, else stacked.
    const int room = width() - 36;
    // With minimums of 340 and 320 and the gap of 14 the columns need 674. The 36 taken off above
    // are the content's margins of 18 on either side, so the pane has to be 710 wide, or wider if
    // the cards ask for more.
    const int both =
        m_cards->itemAt(0)->widget()->minimumWidth() + m_cards->itemAt(1)->widget()->minimumWidth();
    m_cards->setDirection(room >= both + cardGap ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool SettingsPane::cardsSideBySide() const
{
    return m_cards->direction() == QBoxLayout::LeftToRight;
}

// Finds an input by the name in normalDayFields; a name not listed there gives nullptr.
QLineEdit* SettingsPane::timeField(std::string_view name) const
{
    for (std::size_t i = 0; i < normalDayFields.size(); ++i)
        if (normalDayFields[i].name == name)
            return m_times[i];
    return nullptr;
}

void SettingsPane::refresh(const FarmState& state)
{
    for (std::size_t i = 0; i < m_times.size(); ++i) {
        QLineEdit* input = m_times[i];
        const QString value =
            QString::fromStdString(normalDayValue(state.normalDay, normalDayFields[i].name));
        // A field being typed into keeps its text, valid or not.
        if (input->hasFocus() && input->text() != value)
            continue;
        if (input->text() != value)
            input->setText(value);
        style::setVariant(input, {});
    }
    m_preview->setBoxes(thirdsPreview(state.normalDay));
    m_dayLine->setText(QString::fromStdString(normalDayLine(state.normalDay)));
}

// Runs at each keystroke, so a time is stored as soon as the text reads as one, without waiting
// for Enter. The mark is set before the event goes out, because the store's change may come back
// through refresh.
void SettingsPane::timeEdited(std::size_t field, const QString& text)
{
    const std::optional<EventDraft> draft = normalDayDraft(normalDayFields[field].name, text.toStdString());
    // An emptied or half-typed time changes nothing and shows as invalid
    // until it reads as a time again.
    style::setVariant(m_times[field], draft ? QString() : QStringLiteral("invalid"));
    if (draft)
        m_store.emit({*draft});
}

void SettingsPane::setMessage(const std::optional<DataMessage>& message)
{
    // No message hides the note; its old text may stay behind, as the next message replaces it
    // before it can be read.
    m_message->setVisible(message.has_value());
    if (!message)
        return;
    m_message->setText(message->text);
    m_message->setVariant(message->error ? QStringLiteral("red") : QStringLiteral("green"));
}

// The common way out for results on the data card: shown there and passed on to the callback, if
// one is set.
void SettingsPane::report(const DataMessage& message)
{
    setMessage(message);
    if (m_onMessage)
        m_onMessage(message);
}

// Set dialogs take the place of the native ones, so the questions and file pickers of this pane
// must go through here to be replaceable.
WorkersDialogs& SettingsPane::dialogs() const
{
    return m_dialogs ? *m_dialogs : nativeWorkersDialogs();
}

void SettingsPane::exportLog()
{
    const QString path = dialogs().saveFileName(this, QString::fromStdString(m_store.log().exportFileName()));
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const DataMessage message = exportLogTo(m_store.log(), path);
    QApplication::restoreOverrideCursor();
    report(message);
}

void SettingsPane::restoreFromFile()
{
    // Turns a second restore away while one is under way; there is one thread pointer and one
    // progress line.
    if (m_restoring)
        return;
    askToLeaveSyncFolder();
    const QString path = dialogs().openFileName(this);
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    // Exactly 262144 bytes still counts as small; one byte more takes the thread.
    if (QFileInfo(path).size() <= progressThreshold) {
        // A small file is read and merged at once, before the next paint.
        const FileText file = readLogFile(path);
        // Puts text or error into the same form prepareRestore gives, so the question and the
        // merge below work alike for small and large files.
        PreparedRestore prepared = file.text ? PreparedRestore{EventLog::parseJsonl(*file.text), {}}
                                             : PreparedRestore{std::nullopt, file.error};
        // No way means the user backed out of the question: the log stays untouched and no message
        // is shown.
        if (const std::optional<RestoreWay> way = restoreWay(prepared))
            report(restoreParsed(m_store, std::move(prepared), fileName, *way));
        return;
    }

    // A large file is read and checked on a thread of its own while the
    // card shows how far it got and the window stays live; only the merge,
    // which writes the log in one step, comes back to this thread.
    m_restoring = true;
    m_restore->setEnabled(false);
    showProgress(QStringLiteral("Reading the file\u2026"), 0);
    // Shared by the thread's function and the finished handler, so it outlives whichever ends
    // first. It needs no lock: the handler reads it after the function has returned.
    auto result = std::make_shared<PreparedRestore>();
    QPointer<SettingsPane> self(this);
    // Called on the reading thread, where widgets must not be touched, so it only queues the
    // update for the window's thread. The check of m_restoring there drops a report that arrives
    // once the restore is over.
    const auto tell = [self](int stage, int percent) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, stage, percent] {
                if (self && self->m_restoring)
                    self->showProgress(stage == 0 ? QStringLiteral("Reading the file\u2026")
                                                  : QStringLiteral("Checking the events\u2026"),
                                       percent);
            },
            Qt::QueuedConnection);
    };
    m_restoreThread = QThread::create([path, result, tell] {
        // An exception leaving a thread's function would end the program, so it is turned into an
        // error that is reported like an unreadable file.
        try {
            *result = prepareRestore(path, tell);
        } catch (const std::exception& error) {
            // Refused as a failed merge is: nothing has touched the log.
            *result = {std::nullopt,
                       QStringLiteral("Could not restore the file: %1").arg(QString::fromUtf8(error.what()))};
        }
    });
    // Connected before the start, so a quick read cannot finish unheard. With the pane as context
    // the handler runs on the window's thread, where dialogs and the store may be used.
    connect(m_restoreThread, &QThread::finished, this, [this, fileName, result] {
        m_restoreThread->deleteLater();
        // Cleared so that the destructor does not wait for and delete a thread already due for
        // deletion.
        m_restoreThread = nullptr;
        // Asked once the file is read, before anything is written; the
        // pick stays busy until it is answered.
        const std::optional<RestoreWay> way = restoreWay(*result);
        // Skipped when the user backed out; the lines below still put the button and the progress
        // line back.
        if (way) {
            showProgress(*way == RestoreWay::ReplaceDemo ? QStringLiteral("Replacing the demo farm\u2026")
                                                         : QStringLiteral("Merging the events\u2026"),
                         100);
            // Painted before the merge, which holds this thread until it lands.
            m_progress->repaint();
        }
        const std::optional<DataMessage> message =
            way ? std::optional(restoreParsed(m_store, std::move(*result), fileName, *way)) : std::nullopt;
        // Held true until the question is answered and the merge is through, because the dialog
        // can let other events in and a second restore must not start among them.
        m_restoring = false;
        m_progress->hide();
        m_restore->setEnabled(true);
        if (message)
            report(*message);
    });
    m_restoreThread->start();
}

// Chooses how the prepared file comes in, asking only where asksToReplaceDemo says so. Going back
// gives nullopt, which callers must take as "write nothing"; it is not the same as a plain merge.
std::optional<RestoreWay> SettingsPane::restoreWay(const PreparedRestore& prepared)
{
    if (!asksToReplaceDemo(m_store.log(), prepared))
        return RestoreWay::Merge;
    switch (dialogs().ask(this, replaceDemoQuestionFor())) {
    case Answer::Verb:
        return RestoreWay::ReplaceDemo;
    case Answer::Alternative:
        return RestoreWay::MergeWithDemo;
    case Answer::Back:
        break;
    }
    return std::nullopt;
}

void SettingsPane::showProgress(const QString& stage, int percent)
{
    // Reads like "Checking the events… 60 %". The last percent sign has no digit after it, so arg
    // leaves it standing.
    m_progress->setText(QStringLiteral("%1 %2 %").arg(stage).arg(percent));
    m_progress->setAccessibleDescription(m_progress->text());
    m_progress->show();
}

void SettingsPane::resetAndReseed()
{
    // The confirmation comes before the folder question, so someone who cancels the wipe is not
    // asked to leave the folder for nothing.
    if (!dialogs().confirm(this, resetConfirmation()))
        return;
    askToLeaveSyncFolder();
    // The ht:: is needed: inside the class the plain name means this method, which takes no
    // arguments.
    report(ht::resetAndReseed(m_store, m_clock));
}

void SettingsPane::startEmptyFarm()
{
    if (!dialogs().confirm(this, emptyFarmConfirmation()))
        return;
    // Asked before the log is emptied, since a folder still in use could bring the old farm back
    // from its files.
    askToLeaveSyncFolder();
    report(ht::startEmptyFarm(m_store));
}

// ---- Sync folder -----------------------------------------------------------------

QWidget* SettingsPane::buildSyncCard()
{
    auto* card =
        new Card(QStringLiteral("Sync folder"),
                 QStringLiteral("Share this farm with your other devices through a folder that a sync "
                                "tool keeps the same on each of them. Each device writes only its own "
                                "file there and takes in the others'."));
    // Kept so that followSync can show or hide the whole card when a controller comes or goes.
    m_syncCard = card;
    // The folder first, under the card's title; then how it stands.
    m_syncFolder = new FolderPathLabel(card);
    m_syncFolder->setAccessibleName(QStringLiteral("Sync folder"));
    card->body()->addWidget(m_syncFolder);
    m_syncStatus = new Label({}, "note", {}, card);
    m_syncStatus->setAccessibleName(QStringLiteral("Sync status"));
    card->body()->addWidget(m_syncStatus);
    auto* name = new Field(QStringLiteral("This device"), card);
    m_deviceName = name->input();
    m_deviceName->setObjectName(QStringLiteral("deviceName"));
    m_deviceName->setAccessibleName(QStringLiteral("Name of this device"));
    m_deviceName->setMaxLength(60);
    name->label()->setMinimumWidth(78);
    card->body()->addWidget(name);
    auto* buttons = new QWidget(card);
    auto* flow = new FlowLayout(buttons, 8, 8);
    m_chooseFolder = new Button(QStringLiteral("Choose folder…"), QStringLiteral("primary"), buttons);
    m_leaveFolder = new Button(QStringLiteral("Leave folder"), {}, buttons);
    flow->addWidget(m_chooseFolder);
    flow->addWidget(m_leaveFolder);
    card->body()->addWidget(buttons);
    connect(m_chooseFolder, &QPushButton::clicked, this, &SettingsPane::chooseSyncFolder);
    connect(m_leaveFolder, &QPushButton::clicked, this, &SettingsPane::leaveSyncFolder);
    // Comes on Enter and when the field loses the focus. With no active folder nothing is renamed
    // yet; the text waits in the field until chooseSyncFolder passes it on.
    connect(m_deviceName, &QLineEdit::editingFinished, this, [this] {
        if (m_sync && m_sync->active())
            m_sync->rename(m_deviceName->text());
    });
    // Without a sync of the window (a pane built alone) the card stays away.
    card->hide();
    return card;
}

bool SettingsPane::event(QEvent* event)
{
    // The controller is looked up at the first show and not in the constructor, when the pane may
    // not stand in its window yet. The flag keeps later shows from looking again.
    if (event->type() == QEvent::Show && !m_syncLooked) {
        m_syncLooked = true;
        followSync(syncControllerFor(this));
    }
    return QWidget::event(event);
}

void SettingsPane::followSync(SyncController* controller)
{
    // Set here too, so a controller handed in before the first show is not replaced by the lookup
    // in event.
    m_syncLooked = true;
    // Lets go of the former controller first; otherwise its changes would go on refreshing a card
    // that shows another one.
    disconnect(m_syncConnection);
    m_sync = controller;
    m_syncCard->setVisible(m_sync != nullptr);
    if (!m_sync)
        return;
    m_syncConnection = connect(m_sync, &SyncController::changed, this, &SettingsPane::refreshSync);
    refreshSync();
}

void SettingsPane::refreshSync()
{
    if (!m_sync)
        return;
    const SyncStatus status = m_sync->status();
    m_syncStatus->setText(status.text);
    // Its name says what the line is; a screen reader reads what it says here.
    m_syncStatus->setAccessibleDescription(status.text);
    m_syncStatus->setVariant(status.kind == SyncStatus::Kind::Problem  ? QStringLiteral("red")
                             : status.kind == SyncStatus::Kind::Synced ? QStringLiteral("green")
                                                                       : QString());
    const bool active = m_sync->active();
    // folder() is followed without a check only while the sync is active; the name below is also
    // read when it is not, and so tests the pointer first.
    m_syncFolder->setPath(active ? QString::fromStdString(m_sync->folder()->settings().folder) : QString());
    // The name field keeps what is being typed into it.
    if (!m_deviceName->hasFocus()) {
        const std::string name = m_sync->folder() ? m_sync->folder()->settings().deviceName : std::string();
        // A device without a stored name is offered the default one, which becomes its name if a
        // folder is chosen with the field left as it is.
        m_deviceName->setText(name.empty() ? SyncController::defaultDeviceName()
                                           : QString::fromStdString(name));
    }
    m_syncFolder->setVisible(active);
    m_chooseFolder->setText(active ? QStringLiteral("Change folder…") : QStringLiteral("Choose folder…"));
    // Choosing is the main action until a folder is in use; after that the button steps back to
    // the plain look.
    m_chooseFolder->setVariant(active ? QString() : QStringLiteral("primary"));
    m_leaveFolder->setVisible(active);
}

void SettingsPane::chooseSyncFolder()
{
    if (!m_sync)
        return;
    const QString folder = dialogs().folderName(this);
    if (folder.isEmpty())
        return;
    // A farm comes back when the one in the folder has to be weighed against this device's;
    // without one the folder is chosen with no question.
    if (std::optional<FolderLook> farm = farmToJoin(m_store.log(), folder.toStdString())) {
        switch (dialogs().ask(this, joinQuestionFor())) {
        case Answer::Back:
            // Going back leaves both the log and the present folder as they were.
            return;
        case Answer::Verb:
            // Takes over the folder's farm before the sync is pointed at it, so the demo farm is
            // gone from the log by the time the two meet. The alternative skips this step and lets
            // them merge.
            report(joinFolderFarm(m_store, std::move(*farm)));
            break;
        case Answer::Alternative:
            break;
        }
    }
    m_sync->choose(folder, m_deviceName->text());
}

void SettingsPane::leaveSyncFolder()
{
    if (m_sync)
        m_sync->leave();
}

// Run before a restore or a wipe. The answer is not handed back: the caller goes on either way,
// and a "no" simply means it does so with the folder still in use.
void SettingsPane::askToLeaveSyncFolder()
{
    if (!m_sync || !m_sync->active())
        return;
    Question question(
        QStringLiteral("This device syncs with a folder whose files hold the farm as it is now: "
                       "they would bring it back. Leave the folder first?"),
        QStringLiteral("Leave the folder"));
    question.cancel = QStringLiteral("Keep the folder");
    if (dialogs().confirm(this, question))
        m_sync->leave();
}

} // namespace ht
