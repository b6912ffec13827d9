/*
 * Draws a working day as two stacked bars, planned and actual, and turns pointer drags on the
 * actual one into edits of a draft. Content enters through DayTimeline::setContent; each bar keeps
 * a copy, derives its geometry from that copy and its own width, and uses this one geometry for
 * painting, hit tests and tooltips. A press on the actual bar is hit-tested and starts at most one
 * gesture, which then hears the pointer through an application event filter. Gestures change the
 * host's draft directly and then call timelineEdited; they leave the bar's own copy of the lines
 * alone, so new hours show only after setContent runs again.
 */
#include "planning/ui/day_timeline.h"

#include "calendar/number_style.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_accessible.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ht {

using board::qstr;
using board::token;

namespace {

constexpr qreal segmentRadius = 5;
constexpr qreal plannedRadius = 4;

QRectF toQ(const BoardRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

QString hoursText(double hours)
{
    return qstr(readableHours(hours));
}

const TimelineLineLook& lookOf(const std::vector<TimelineLineLook>& looks, int line)
{
    static const TimelineLineLook missing{QStringLiteral("—"), style::colour("muted"),
                                          style::colour("hover")};
    return line >= 0 && line < int(looks.size()) ? looks[std::size_t(line)] : missing;
}

// The bound marks: dashed, reaching 2 px beyond the bar, under the pointer's notice.
void paintMarks(QPainter& painter, const std::vector<BoundMark>& marks, const QRectF& bar, bool labels)
{
    painter.save();
    QPen pen(token("ink", 115), 1);
    // Dash lengths count in pen widths, so with the 1 px pen this is 3 px drawn and 2 px left
    // open.
    pen.setDashPattern({3, 2});
    painter.setPen(pen);
    const style::TextStyle tiny{8, 600, style::Face::Sans, 0.05, true};
    for (const BoundMark& mark : marks) {
        // The half pixel centres the 1 px pen on a pixel column: 40.3 becomes 40.5 and fills
        // column 40 alone, where a whole number would smear over two columns under antialiasing.
        const qreal x = std::round(mark.x) + 0.5;
        painter.drawLine(QPointF(x, bar.top() - 2), QPointF(x, bar.bottom() + 2));
        if (!labels)
            continue;
        const QString text = qstr(mark.bound.label + " " + mark.bound.time);
        const qreal w = style::textWidth(text, tiny) + 4;
        // The label is centred on the unrounded mark and ends 14 px below the bar (3 px gap, 11 px
        // height); ActualBar's fixed height leaves room for that.
        style::drawText(painter, QRectF(mark.x - w / 2, bar.bottom() + 3, w, 11), Qt::AlignCenter, text, tiny,
                        style::colour("muted"));
    }
    painter.restore();
}

} // namespace

// ---- StyledText ----------------------------------------------------------------

StyledText::StyledText(const QString& text, const style::TextStyle& textStyle, std::string_view colour,
                       QWidget* parent)
    : QWidget(parent), m_text(text), m_style(textStyle), m_colour(style::colour(colour))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StyledText::setText(const QString& text)
{
    if (text == m_text)
        return;
    // Measured before m_text is replaced, since sizeHint() reads the member.
    const QSize before = sizeHint();
    m_text = text;
    refreshTooltip();
    // A new width asks the layout again; the same width only repaints.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void StyledText::setColour(std::string_view colour)
{
    const QColor c = style::colour(colour);
    if (c == m_colour)
        return;
    m_colour = c;
    update();
}

void StyledText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

// Widths are rounded up and given one spare pixel, so fractional text is not squeezed: a measured
// 40.2 asks for 42.
QSize StyledText::sizeHint() const
{
    return {int(std::ceil(style::textWidth(m_text, m_style))) + 1,
            int(std::ceil(style::lineHeight(m_style)))};
}

QSize StyledText::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    if (!m_elidable)
        return whole;
    // An elidable text may shrink to its first three characters and an ellipsis. The minimum with
    // the whole width below covers very short texts, which would otherwise claim a minimum larger
    // than their size hint.
    const qreal few = style::textWidth(m_text.left(3) + QStringLiteral("…"), m_style);
    return {std::min(whole.width(), int(std::ceil(few)) + 1), whole.height()};
}

void StyledText::setElidable(bool elidable)
{
    if (elidable == m_elidable)
        return;
    m_elidable = elidable;
    updateGeometry();
    refreshTooltip();
}

void StyledText::resizeEvent(QResizeEvent*)
{
    refreshTooltip();
}

// An elidable text gets a tooltip only while the widget is narrower than its size hint. Both sides
// of that comparison can change, so it runs after a new text, a resize and a switch of
// elidability.
void StyledText::refreshTooltip()
{
    if (m_elidable)
        setToolTip(width() < sizeHint().width() ? m_text : QString());
}

void StyledText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style::drawText(painter, QRectF(rect()), int(m_alignment), m_text, m_style, m_colour);
}

// ---- Gestures -------------------------------------------------------------------

TimelineGesture::TimelineGesture(ActualBar& bar, TimelineHost& host) : QObject(&bar), m_bar(bar), m_host(host)
{
}

// A gesture destroyed in the middle of a drag takes its filter off the application; released() is
// not run, as the derived part is already gone by now.
TimelineGesture::~TimelineGesture()
{
    if (m_state == State::Dragging)
        qApp->removeEventFilter(this);
}

// Derived classes fill in their drag data before calling this, because the filter may deliver a
// move as soon as it is installed.
void TimelineGesture::begin()
{
    if (m_state == State::Dragging)
        return;
    m_state = State::Dragging;
    // Forgets where the last drag ended, so a first move at that very position still counts.
    m_lastGlobal.reset();
    // The application's filters run before the receiving widget gets its event, so the drag keeps
    // following when the pointer is over other widgets.
    qApp->installEventFilter(this);
}

void TimelineGesture::moveTo(double barX)
{
    if (m_state == State::Dragging)
        moved(barX);
}

// Applies no position of its own: the draft already holds the result of the last move. A second
// call finds the state Idle and does nothing.
void TimelineGesture::release()
{
    if (m_state != State::Dragging)
        return;
    // The state goes back to Idle before the hook runs, so within released() the bar already
    // reports no active gesture and no reorder preview.
    m_state = State::Idle;
    qApp->removeEventFilter(this);
    released();
}

bool TimelineGesture::eventFilter(QObject* watched, QEvent* event)
{
    // The window and then the widget see each pointer event: take it once.
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::MouseMove) {
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        // An event that a widget ignores is offered to its parents and passes this filter again
        // with the same global position; comparing positions applies the move once.
        if (global != m_lastGlobal) {
            m_lastGlobal = global;
            // Mapped from global coordinates because the watched widget can be one other than the
            // bar, with another origin.
            moveTo(m_bar.mapFromGlobal(global).x());
        }
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        release();
    }
    // Never consumes the event, so the widgets, the bar's own cursor handling among them, still
    // receive it.
    return false;
}

void EdgeDragGesture::start(int line, double pressX)
{
    const ActualBarGeometry& g = m_bar.geometry();
    // Bar width and hours are read once, at the press. Later moves pass on only the drag, the
    // pointer and the draft, so the bar's current geometry is not consulted again while dragging.
    m_drag = startEdgeDrag(m_host.timelineDraft(), line, pressX, g.bar.w, g.hours);
    begin();
}

void EdgeDragGesture::moved(double barX)
{
    moveEdgeDrag(m_drag, barX, m_host.timelineDraft());
    m_host.timelineEdited(false);
}

bool ReorderGesture::start(int line, double pressX)
{
    // The drag can be refused; then no filter is installed, and the false result travels through
    // pressAt() so that the press is handled as an ordinary one.
    m_drag = startReorderDrag(m_host.timelineDraft(), line, pressX, m_bar.geometry().pixelsPerHour());
    if (!m_drag)
        return false;
    begin();
    m_bar.update();
    return true;
}

// Gives nothing unless the drag is running and has its data, so paintEvent can call it at any
// time. The first value is a line index and is compared with TimelinePiece::line.
std::optional<std::pair<int, double>> ReorderGesture::preview() const
{
    if (state() != State::Dragging || !m_drag)
        return std::nullopt;
    return std::make_pair(m_drag->index, m_drag->offset);
}

void ReorderGesture::moved(double barX)
{
    if (!m_drag)
        return;
    // The host hears only of moves that changed the order of the lines. Between those only the
    // pixel offset changes, which is why the bar is repainted on each move regardless.
    if (moveReorderDrag(*m_drag, barX, m_host.timelineDraft()))
        m_host.timelineEdited(true);
    m_bar.update();
}

void ReorderGesture::released()
{
    // Dropping the drag ends the preview, and the repaint puts the floating segment back at its
    // place in the geometry.
    m_drag.reset();
    m_bar.update();
}

void DayEndGesture::start(double pressX)
{
    // Takes the host's current figures as well as the draft, and the bar's scale at the moment of
    // the press.
    m_drag = startDayEdgeDrag(m_host.timelineDraft(), m_host.timelineFigures(), pressX,
                              m_bar.geometry().pixelsPerHour());
    begin();
}

void DayEndGesture::moved(double barX)
{
    moveDayEdgeDrag(m_drag, barX, m_host.timelineDraft());
    m_host.timelineEdited(false);
}

// ---- PlannedBar ------------------------------------------------------------------

PlannedBar::PlannedBar(QWidget* parent) : QWidget(parent)
{
    // Leaves 2 px above and 2 px below the bar, the distance that the bound marks reach beyond it.
    setFixedHeight(barHeight + 4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlannedBar::setContent(const std::vector<CloseOutLine>& lines, std::vector<TimelineLineLook> looks,
                            double budget, std::vector<ThirdBound> bounds)
{
    m_lines = lines;
    m_looks = std::move(looks);
    m_budget = budget;
    m_bounds = std::move(bounds);
    relayout();
}

// The geometry depends on content and width, so both setContent() and resizeEvent() must end here;
// otherwise hit tests and painting would work with old rectangles.
void PlannedBar::relayout()
{
    m_geometry = plannedBarGeometry(m_lines, m_budget, m_bounds, {0, 2, double(width()), double(barHeight)});
    update();
}

void PlannedBar::resizeEvent(QResizeEvent*)
{
    relayout();
}

QString PlannedBar::tooltipAt(const QPointF& point) const
{
    return pieceText(plannedBarHit(m_geometry, point.x(), point.y()));
}

// An index outside the pieces gives an empty string, which event() takes as the sign to show no
// tooltip.
QString PlannedBar::pieceText(int index) const
{
    if (index < 0 || index >= int(m_geometry.pieces.size()))
        return {};
    const TimelinePiece& piece = m_geometry.pieces[std::size_t(index)];
    if (piece.kind == TimelinePieceKind::Unplanned)
        return hoursText(piece.hours) + QStringLiteral(" h unplanned");
    return lookOf(m_looks, piece.line).name + QStringLiteral(" · ") + hoursText(piece.hours) +
           QStringLiteral(" h planned");
}

bool PlannedBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tooltipAt(help->pos());
        // An empty tip hides one still showing from a neighbouring piece. The event counts as
        // handled in both cases, so QWidget does not go on to show a tooltip of its own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void PlannedBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const style::TextStyle name{9.5, 600};
    for (const TimelinePiece& piece : m_geometry.pieces) {
        const QRectF r = toQ(piece.rect);
        if (piece.kind == TimelinePieceKind::Unplanned) {
            board::roundedBox(painter, r, plannedRadius, style::colour("hover"), style::colour("line-strong"),
                              1, true);
            continue;
        }
        const TimelineLineLook& look = lookOf(m_looks, piece.line);
        board::roundedBox(painter, r, plannedRadius, look.tint, QColor());
        // The name is inset by 5 px and 3 px, so a 14 px piece has 6 px for it; anything narrower
        // stays a plain tinted box.
        if (r.width() < 14)
            continue;
        const QRectF text = r.adjusted(5, 0, -3, 0);
        painter.save();
        // Keeps the name and its halo inside the piece; the surrounding save and restore stop the
        // clip from reaching the next piece and the marks.
        painter.setClipRect(r);
        // A light halo keeps the name legible on any tint.
        for (const QPointF& d : {QPointF(0.6, 0), QPointF(-0.6, 0), QPointF(0, 0.6), QPointF(0, -0.6)})
            style::drawText(painter, text.translated(d), Qt::AlignLeft | Qt::AlignVCenter, look.name, name,
                            token("white", 200));
        style::drawText(painter, text, Qt::AlignLeft | Qt::AlignVCenter, look.name, name,
                        style::colour("ink"));
        painter.restore();
    }
    // Drawn last so that the marks lie over the pieces, and without labels, for which this bar's
    // height has no room.
    paintMarks(painter, m_geometry.marks, toQ(m_geometry.bar), false);
}

// ---- ActualBar -------------------------------------------------------------------

ActualBar::ActualBar(TimelineHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_edge(std::make_unique<EdgeDragGesture>(*this, host)),
      m_reorder(std::make_unique<ReorderGesture>(*this, host)),
      m_dayEnd(std::make_unique<DayEndGesture>(*this, host))
{
    // From the top: 2 px for the marks, 22 px of bar, 2 px for the marks' lower ends and 13 px for
    // their labels, 39 px in all.
    setFixedHeight(barTop + barHeight + 2 + 13);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is down, and the hover cursor would not
    // follow the pointer.
    setMouseTracking(true);
    // It paints its own ground (the card's white), so a drag repaints the bar alone, not the card under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The gestures are also QObject children of the bar. The unique_ptr members go first and each
// gesture leaves its parent's child list as it dies, so QObject's own clean-up does not delete
// them again.
ActualBar::~ActualBar() = default;

void ActualBar::setContent(const std::vector<CloseOutLine>& lines, std::vector<TimelineLineLook> looks,
                           double budget, double normalBudget, std::vector<ThirdBound> bounds)
{
    m_lines = lines;
    m_looks = std::move(looks);
    m_budget = budget;
    m_normalBudget = normalBudget;
    m_bounds = std::move(bounds);
    relayout();
}

void ActualBar::relayout()
{
    m_geometry = actualBarGeometry(m_lines, m_budget, m_normalBudget, m_bounds,
                                   {0, double(barTop), double(width()), double(barHeight)});
    update();
}

void ActualBar::resizeEvent(QResizeEvent*)
{
    relayout();
}

// State is asked of the gestures themselves rather than stored in the bar, so it is right even
// after a release that the bar did not handle.
TimelineGesture* ActualBar::activeGesture() const
{
    for (TimelineGesture* g :
         std::initializer_list<TimelineGesture*>{m_edge.get(), m_reorder.get(), m_dayEnd.get()})
        if (g->state() == TimelineGesture::State::Dragging)
            return g;
    return nullptr;
}

bool ActualBar::pressAt(const QPointF& point)
{
    // A press during a drag must not start another, since start() would overwrite the running
    // drag's data.
    if (activeGesture())
        return false;
    const TimelineHit hit = actualBarHit(m_geometry, point.x(), point.y());
    switch (hit.part) {
    case TimelinePart::Edge:
        m_edge->start(hit.line, point.x());
        return true;
    case TimelinePart::DayEnd:
        m_dayEnd->start(point.x());
        return true;
    case TimelinePart::Segment:
        // The only start that can fail, so its answer decides whether the press counts as taken.
        return m_reorder->start(hit.line, point.x());
    case TimelinePart::None:
    case TimelinePart::Remainder:
    case TimelinePart::Shortened:
        break;
    }
    return false;
}

void ActualBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressAt(event->position())) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ActualBar::mouseMoveEvent(QMouseEvent* event)
{
    if (activeGesture()) {
        // Only reordering swaps the cursor, from open to closed hand; the other two drags keep the
        // one set while hovering.
        if (activeGesture() == m_reorder.get())
            setCursor(Qt::ClosedHandCursor);
        return;
    }
    setCursor(cursorAt(event->position()));
}

Qt::CursorShape ActualBar::cursorAt(const QPointF& point) const
{
    const TimelineHit hit = actualBarHit(m_geometry, point.x(), point.y());
    if (hit.part == TimelinePart::Edge || hit.part == TimelinePart::DayEnd)
        return Qt::SplitHCursor;
    // With a single line there is nothing to change places with, so the open hand is not offered.
    if (hit.part == TimelinePart::Segment && m_lines.size() >= 2)
        return Qt::OpenHandCursor;
    return Qt::ArrowCursor;
}

// Speaks by piece index, without a pointer position, and so has no drag hint. A segment's hours
// come from the line's actual value, and the remainder and shortened texts from the geometry's
// totals.
QString ActualBar::pieceText(int index) const
{
    if (index < 0 || index >= int(m_geometry.pieces.size()))
        return {};
    const TimelinePiece& piece = m_geometry.pieces[std::size_t(index)];
    switch (piece.kind) {
    case TimelinePieceKind::Segment:
        // lookOf() copes with a bad index, but m_lines is indexed directly just below and needs
        // this check.
        if (piece.line < 0 || piece.line >= int(m_lines.size()))
            return {};
        return lookOf(m_looks, piece.line).name + QStringLiteral(" · ") +
               hoursText(m_lines[std::size_t(piece.line)].actual) + QStringLiteral(" h");
    case TimelinePieceKind::Remainder:
        return hoursText(m_geometry.hours.leftToPlace) + QStringLiteral(" h still to account for");
    case TimelinePieceKind::Shortened:
        return QStringLiteral("Day shortened by ") + hoursText(m_geometry.hours.shortened) +
               QStringLiteral(" h — recorded as a partial day");
    case TimelinePieceKind::Unplanned:
        break;
    }
    return {};
}

// Goes through the same hit test as pressAt() and cursorAt(), so the tip describes the part that a
// press at this point would meet.
QString ActualBar::tooltipAt(const QPointF& point) const
{
    const TimelineHit hit = actualBarHit(m_geometry, point.x(), point.y());
    switch (hit.part) {
    case TimelinePart::Edge:
        return qstr(closeOutText::edgeTip);
    case TimelinePart::DayEnd:
        return qstr(closeOutText::dayEndTip);
    case TimelinePart::Segment:
        if (hit.line < 0 || hit.line >= int(m_lines.size()))
            return {};
        return lookOf(m_looks, hit.line).name + QStringLiteral(" · ") +
               hoursText(m_lines[std::size_t(hit.line)].actual) + QStringLiteral(" h — drag to reorder");
    case TimelinePart::Remainder:
        return hoursText(m_geometry.hours.leftToPlace) + QStringLiteral(" h still to account for");
    case TimelinePart::Shortened:
        return QStringLiteral("Day shortened by ") + hoursText(m_geometry.hours.shortened) +
               QStringLiteral(" h — recorded as a partial day");
    case TimelinePart::None:
        break;
    }
    return {};
}

bool ActualBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // No tip is shown during a drag, and one still open is hidden.
        const QString tip = activeGesture() ? QString() : tooltipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// The offset shifts the whole segment sideways, text included; it is 0 except for the one being
// reordered.
void ActualBar::paintSegment(QPainter& painter, const TimelinePiece& piece, double offset) const
{
    const QRectF r = toQ(piece.rect).translated(offset, 0);
    const TimelineLineLook& look = lookOf(m_looks, piece.line);
    board::roundedBox(painter, r, segmentRadius, look.colour, QColor());
    if (r.width() < 16)
        return;
    const style::TextStyle name{10, 600};
    const style::TextStyle figures = board::figureText(9, 500);
    const QString hours = hoursText(piece.hours);
    const qreal hoursW = style::textWidth(hours, figures);
    QRectF text = r.adjusted(6, 0, -5, 0);
    // Hours are shown only if at least 18 px remain beside them. With hours 12 px wide, a 45 px
    // segment has 34 px inside, more than 30, so both are drawn and the name gets 34 - 12 - 5 = 17
    // px; a 40 px segment has 29 px, so the hours are dropped and the name takes it all.
    if (text.width() > hoursW + 18) {
        style::drawText(painter, text, Qt::AlignRight | Qt::AlignVCenter, hours, figures,
                        token("white", 217));
        text.setRight(text.right() - hoursW - 5);
    }
    style::drawText(painter, text, Qt::AlignLeft | Qt::AlignVCenter, look.name, name, style::colour("white"));
}

void ActualBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget is marked as painting opaquely, so Qt does not clear the ground; every pixel must
    // be filled here or old contents would show through.
    painter.fillRect(rect(), style::colour("white"));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = toQ(m_geometry.bar);
    if (m_geometry.empty) {
        style::drawText(painter, bar, Qt::AlignLeft | Qt::AlignVCenter, qstr(closeOutText::nothingToPlace),
                        {10.5}, style::colour("muted"));
        // An empty geometry shows its message alone, without pieces, handles or marks.
        return;
    }
    const auto preview = m_reorder->preview();
    const style::TextStyle pieceText{10, 500};
    for (const TimelinePiece& piece : m_geometry.pieces) {
        const QRectF r = toQ(piece.rect);
        switch (piece.kind) {
        case TimelinePieceKind::Segment:
            // The segment being reordered is left out here and painted after the loop, otherwise
            // later pieces would cover it and it would appear twice.
            if (!preview || preview->first != piece.line)
                paintSegment(painter, piece, 0);
            break;
        case TimelinePieceKind::Remainder:
            board::roundedBox(painter, r, segmentRadius, style::colour("note-amber"), style::colour("amber"),
                              1, true);
            style::drawText(painter, r.adjusted(5, 0, -5, 0), Qt::AlignCenter,
                            hoursText(piece.hours) + QStringLiteral(" h left"), pieceText,
                            style::colour("amber-deep"));
            break;
        case TimelinePieceKind::Shortened:
            board::hatch(painter, r, segmentRadius, style::colour("hover"), 12, 6);
            board::roundedBox(painter, r, segmentRadius, QColor(), style::colour("line-strong"), 1, true);
            style::drawText(painter, r.adjusted(5, 0, -5, 0), Qt::AlignCenter,
                            QStringLiteral("left early · ") + hoursText(piece.hours) + QStringLiteral(" h"),
                            pieceText, style::colour("muted"));
            break;
        case TimelinePieceKind::Unplanned:
            break;
        }
    }
    // The segment being reordered floats above the others with a shadow.
    if (preview)
        if (const TimelinePiece* piece = m_geometry.segment(preview->first)) {
            const QRectF r = toQ(piece->rect).translated(preview->second, 0);
            // The shadow is 1 px wider on each side, starts 2 px lower and ends 3 px lower than
            // the segment, and is painted first so that it shows only around the edges.
            board::roundedBox(painter, r.translated(0, 2).adjusted(-1, 0, 1, 1), segmentRadius + 1,
                              token("ink", 45), QColor());
            paintSegment(painter, *piece, preview->second);
        }
    // Handles, then marks, come after the segments so that they stay visible over them, even over
    // the floating one.
    for (const TimelineHandle& handle : m_geometry.handles) {
        const bool end = handle.kind == TimelineHandleKind::DayEnd;
        const qreal w = end ? 4 : 3;
        board::roundedBox(painter, QRectF(handle.x - w / 2, bar.top(), w, bar.height()), 2,
                          style::colour(end ? "ink-3" : "line-strong"), QColor());
    }
    paintMarks(painter, m_geometry.marks, bar, true);
}

// ---- DayTimeline ----------------------------------------------------------------

DayTimeline::DayTimeline(TimelineHost& host, QWidget* parent) : QWidget(parent)
{
    installCloseOutAccessible();
    const style::TextStyle caption{9, 600, style::Face::Sans, 0.06, true};
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(3);
    layout->addWidget(new StyledText(qstr(closeOutText::plannedCaption), caption, "muted", this));
    m_planned = new PlannedBar(this);
    layout->addWidget(m_planned);
    layout->addSpacing(4);
    m_actualCaption = new StyledText(qstr(closeOutText::actualCaption), caption, "muted", this);
    // The longest line of the editor gives way first where the board is narrow.
    m_actualCaption->setElidable(true);
    layout->addWidget(m_actualCaption);
    m_actual = new ActualBar(host, this);
    layout->addWidget(m_actual);
    m_planned->setAccessibleName(qstr(closeOutText::plannedCaption));
    // Read from the caption once; a later setText() on the caption does not change the bar's
    // accessible name.
    m_actual->setAccessibleName(m_actualCaption->text());
}

// Both bars receive the same lines, looks and bounds in one call so that they describe the same
// day; the normal budget goes to the actual bar alone.
void DayTimeline::setContent(const std::vector<CloseOutLine>& lines,
                             const std::vector<TimelineLineLook>& looks, double budget, double normalBudget,
                             const std::vector<ThirdBound>& bounds)
{
    m_planned->setContent(lines, looks, budget, bounds);
    m_actual->setContent(lines, looks, budget, normalBudget, bounds);
}

} // namespace ht
