/*
 * Shows one worker's recorded history as stat cards, a coloured strip of hours and a table grouped
 * by root area. setWorker builds the whole content from the state, worker and history it is given
 * and swaps it in for the old; the strip and the table are fed from the same list of groups. Of
 * the worker, the pane keeps only the id and the stat texts. The two buttons therefore look the
 * worker up in the store again when clicked and emit an event draft, without touching what is on
 * screen.
 */
#include "workers/ui/worker_detail_pane.h"

#include "areas/area_tree.h"
#include "calendar/calendar.h"
#include "calendar/number_style.h"
#include "calendar/working_day.h"
#include "kit/components.h"
#include "kit/flow_layout.h"
#include "kit/painted_table.h"
#include "kit/style.h"
#include "state/store.h"
#include "workers/roster.h"
#include "workers/ui/workers_dialogs.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace ht {

namespace {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

// Stands in for a missing value: a node id the tree does not know, or totals without a last day.
const QString dash = QStringLiteral("\u2014");
// Wide enough for a date in figures with its year ("Wed 30 Sep 2026").
constexpr int lastWorkedWidth = 150;
constexpr double stripGap = 2;
constexpr double stripMinWidth = 3;
const style::TextStyle stripText{10, 600};

// An unknown id gives the dash, never an empty string, so a caller that must tell the two cases
// apart has to ask state.nodes itself, as setWorker does for the strip.
QString nodeName(const FarmState& state, const std::string& id)
{
    const Node* node = state.nodes.find(id);
    return node ? qstr(node->name) : dash;
}

} // namespace

// ---- Strip ----------------------------------------------------------------------

TimeStrip::TimeStrip(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

// No geometry is stored with the segments, so a repaint is all that a new set needs.
void TimeStrip::setSegments(std::vector<Segment> segments)
{
    m_segments = std::move(segments);
    update();
}

// Worked out from the current size on each call, so a resize leaves nothing stale. Painting and
// hit testing use index i for both the rectangle and m_segments[i]; the order and number of the
// two must stay the same.
std::vector<QRectF> TimeStrip::segmentRects() const
{
    std::vector<double> hours;
    for (const Segment& s : m_segments)
        hours.push_back(s.hours);
    std::vector<QRectF> rects;
    for (const StripSegment& s : stripSegments(hours, width(), stripGap, stripMinWidth))
        rects.emplace_back(s.x, 0, s.width, height());
    return rects;
}

// Gives -1 where no rectangle holds the point, as in the gap between two segments.
int TimeStrip::segmentAt(const QPointF& point) const
{
    const std::vector<QRectF> rects = segmentRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point))
            return int(i);
    return -1;
}

bool TimeStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int at = segmentAt(help->pos());
        // Over a gap the tip is hidden, or the text of the segment just left could linger there.
        if (at >= 0)
            QToolTip::showText(help->globalPos(), m_segments[std::size_t(at)].toolTip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void TimeStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip's ends are rounded; the segments between them are square.
    QPainterPath ends;
    // Half the height as radius makes the ends half circles: 10 at the fixed height of 20.
    ends.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setClipPath(ends);
    const std::vector<QRectF> rects = segmentRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Segment& segment = m_segments[i];
        painter.fillRect(rects[i], segment.colour);
        // A segment without a name keeps its colour and its tooltip, and only goes without text.
        if (segment.name.isEmpty())
            continue;
        // Clips only ever narrow here. Without the save and restore, the second segment would be
        // clipped to the first one's rectangle as well, and its name would vanish.
        painter.save();
        painter.setClipRect(rects[i].adjusted(0, 0, 0, 0), Qt::IntersectClip);
        // Cut off at the segment's end rather than shortened with an ellipsis.
        const QRectF text = rects[i].adjusted(7, 0, 0, 0);
        // The text gets at least 2000 of width so that the clip, not the text's own rectangle,
        // ends it. In a segment 40 wide the text starts at 7, has room for 2000 and is cut at 40.
        style::drawText(painter, QRectF(text.left(), 0, std::max<qreal>(text.width(), 2000), height()),
                        Qt::AlignLeft | Qt::AlignVCenter, segment.name, stripText, style::colour("white"));
        painter.restore();
    }
}

// ---- Pane -------------------------------------------------------------------------

WorkerDetailPane::WorkerDetailPane(Store& store, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The host stays for good; setWorker replaces only the content widget inside it.
    m_host = new QWidget;
    m_hostLayout = new QVBoxLayout(m_host);
    m_hostLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = makeScroll(m_host, this);
    // The history table takes the Tab and scrolls the page to its cursor;
    // the page around it is no stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
}

// Every call makes new buttons, strip and table, so pointers to them from before a call must not
// be used after it. Afterwards either the strip and table are set or the empty label is, never
// both.
void WorkerDetailPane::setWorker(const FarmState& state, const Worker& worker, const WorkerHistory& history)
{
    // Compared before m_workerId is overwritten; the scroll position is likewise read while the
    // old content is still in place.
    const bool sameWorker = worker.id == m_workerId;
    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_workerId = worker.id;

    // Built afresh each time, in place: a widget built outside the window
    // and moved in has its whole style worked out twice. The old content
    // goes once its own event (a click on its button, say) is over.
    auto* content = new QWidget(m_host);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* cards = new QWidget(content);
    auto* flow = new FlowLayout(cards, 10, 10);
    // Kept beside the cards for statTexts; without the clear, the former worker's figures would
    // pile up in it.
    m_stats.clear();
    for (const HistoryStat& stat : historyStats(history)) {
        auto* card = new StatCard(qstr(stat.key), qstr(stat.value), cards);
        card->valueLabel()->setVariant(QStringLiteral("num"));
        flow->addWidget(card);
        m_stats.emplace_back(qstr(stat.key), qstr(stat.value));
    }
    top->addWidget(cards, 1);
    m_rename = new Button(QStringLiteral("Rename"), {}, content);
    m_archive = new Button(worker.archived ? QStringLiteral("Reactivate") : QStringLiteral("Deactivate"), {},
                           content);
    top->addWidget(m_rename, 0, Qt::AlignTop);
    top->addWidget(m_archive, 0, Qt::AlignTop);
    column->addLayout(top);
    connect(m_rename, &QPushButton::clicked, this, &WorkerDetailPane::rename);
    connect(m_archive, &QPushButton::clicked, this, &WorkerDetailPane::toggleArchived);

    // These still point into the old content, which is about to be deleted. Only one branch below
    // fills its own, so the others must not be left dangling.
    m_strip = nullptr;
    m_table = nullptr;
    m_empty = nullptr;
    if (history.total.hours > 0) {
        const std::vector<HistoryGroup> groups = historyGroups(state, history);
        column->addWidget(new Label(QStringLiteral("Where the time went"), "stat-k", {}, content));
        m_strip = new TimeStrip(content);
        std::vector<TimeStrip::Segment> segments;
        for (const HistoryGroup& group : groups) {
            // An unknown root leaves the strip's segment blank, while its tooltip shows the dash
            // from nodeName.
            const bool known = state.nodes.contains(group.rootId);
            const QString name = nodeName(state, group.rootId);
            // Both values go into one arg call, so a "%2" inside an area's name is not taken for
            // the place of the hours. The name "Barn" with the hours text "12" gives "Barn · 12
            // h".
            segments.push_back(
                {known ? name : QString(), group.totals->hours,
                 style::hexColour(areaColour(state, group.rootId)),
                 QStringLiteral("%1 \u00b7 %2 h").arg(name, qstr(readableHours(group.totals->hours)))});
        }
        m_strip->setSegments(std::move(segments));
        column->addWidget(m_strip);

        // One painted table: a worker with a hundred tasks would otherwise
        // be a thousand widgets, each styled on every selection.
        m_table = new PaintedTable({{QStringLiteral("Area / task"), 0, false},
                                    {QStringLiteral("Hours"), 90, true},
                                    {QStringLiteral("Days"), 80, true},
                                    {QStringLiteral("Last worked"), lastWorkedWidth, true}},
                                   content);
        m_table->setAccessibleName(QStringLiteral("Hours by area and task"));
        // Read once, so that all rows label their dates against the same day.
        const DateKey today = todayKey(m_clock);
        // Appends hours, days and last day in the order of the table's columns, so the name cell
        // must already be in the row.
        const auto addFigures = [&today](PaintedTable::Row& row, const ActualTotals& totals,
                                         const QString& variant) {
            row.cells.emplace_back(qstr(readableHours(totals.hours)), variant);
            row.cells.emplace_back(qstr(readableCount(totals.days.size())), variant);
            // A date says when, not how much: muted and regular on group rows
            // too, so that the bold figures are what a group row shows.
            row.cells.emplace_back(totals.last ? qstr(shortDateLabel(*totals.last, today)) : dash,
                                   QStringLiteral("muted"));
        };
        std::vector<PaintedTable::Row> rows;
        for (const HistoryGroup& group : groups) {
            const QString bold = QStringLiteral("bold");
            PaintedTable::Row head;
            head.group = true;
            PaintedTable::Cell name(nodeName(state, group.rootId), bold);
            // The same colour as the group's segment, which lets the table serve as the strip's
            // legend.
            name.swatch = style::hexColour(areaColour(state, group.rootId));
            head.cells.push_back(std::move(name));
            addFigures(head, *group.totals, bold);
            rows.push_back(std::move(head));
            for (const auto& [nodeId, totals] : group.nodes) {
                PaintedTable::Row row;
                PaintedTable::Cell nodeCell(nodeName(state, nodeId));
                // Lined up with the names of the group rows, past their square.
                nodeCell.indent = 17;
                nodeCell.aside = qstr(pathLabel(state, nodeId));
                row.cells.push_back(std::move(nodeCell));
                addFigures(row, *totals, {});
                rows.push_back(std::move(row));
            }
        }
        m_table->setRows(std::move(rows));
        column->addWidget(m_table);
        column->addStretch(1);
    } else {
        // Stretches of 1 above and 2 below put the message a third of the way down the spare
        // height: of 300 spare, 100 go above it and 200 below.
        column->addStretch(1);
        m_empty = new Label(qstr(nothingRecordedText(worker.name)), "empty", {}, content);
        m_empty->setAlignment(Qt::AlignCenter);
        column->addWidget(m_empty);
        column->addStretch(2);
    }

    // Null on the first call. Deletion waits for the event loop, so the old content is hidden and
    // taken out of the layout now, or both would share the host until then.
    if (m_content) {
        m_content->hide();
        m_hostLayout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_hostLayout->addWidget(content);
    content->show();
    m_content = content;
    // A refresh of the same worker keeps the reader's place, held within the bar's range; another
    // worker starts at the top.
    m_scroll->verticalScrollBar()->setValue(sameWorker ? scrolled : 0);
}

// One "key=value" text per card, in card order: key "Hours" and value "12" give "Hours=12".
QStringList WorkerDetailPane::statTexts() const
{
    QStringList texts;
    for (const auto& [key, value] : m_stats)
        texts << key + QLatin1Char('=') + value;
    return texts;
}

void WorkerDetailPane::rename()
{
    const Worker* worker = m_store.state().workers.find(m_workerId);
    if (!worker)
        return;
    WorkersDialogs& dialogs = m_dialogs ? *m_dialogs : nativeWorkersDialogs();
    Question question{QStringLiteral("Rename worker"), QStringLiteral("Rename")};
    question.text = qstr(worker->name);
    const std::optional<QString> answer = dialogs.prompt(this, question);
    // The prompt is modal: look the worker up again afterwards.
    worker = m_store.state().workers.find(m_workerId);
    // The worker may have left the store while the prompt was open, and the pointer from before it
    // may no longer hold.
    if (!worker)
        return;
    // A cancelled prompt is passed on as no answer, and renameDraft decides whether there is
    // anything to emit. It is given the worker as it stands after the prompt.
    const std::optional<EventDraft> draft =
        renameDraft(*worker, answer ? std::optional<std::string>(answer->toStdString()) : std::nullopt);
    if (draft)
        m_store.emit({*draft});
}

// The draft is made from the store's worker, not from the button's label, which dates from the
// last setWorker. An id no longer in the store does nothing.
void WorkerDetailPane::toggleArchived()
{
    if (const Worker* worker = m_store.state().workers.find(m_workerId))
        m_store.emit({archiveToggleDraft(*worker)});
}

} // namespace ht
