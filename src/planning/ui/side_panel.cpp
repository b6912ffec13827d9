/*
 * Implements two hand-painted widgets: a list of carried-forward entries whose rows can be dragged
 * or activated by key, and a note that mixes plain and bold text. setEntries replaces the list's
 * rows and sets its height; rowRect then gives painting, hit tests and the drag picture the same
 * geometry. A press records its row and place, and a later move far enough away starts the drag.
 * The note uses layoutRuns for both its height and its painting, so the two agree.
 */
#include "planning/ui/side_panel.h"

#include "areas/ui/area_tree_browser.h"
#include "kit/accessible_parts.h"
#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ht {

using board::qstr;

// ---- Carried forward ------------------------------------------------------

CarriedForwardList::CarriedForwardList(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the hover row would not
    // follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A Tab stop that a click does not take: the pointer drags from it.
    setFocusPolicy(Qt::TabFocus);
    setProperty("paintsFocus", true);
    setAccessibleName(qstr(boardText::carriedHead));
    if (FocusRing* ring = FocusRing::instance())
        connect(ring, &FocusRing::changed, this, qOverload<>(&QWidget::update));
    hide();
}

void CarriedForwardList::setEntries(std::vector<CarriedEntry> entries)
{
    // The height is read from the new entries, so they are stored first. setCurrent comes last to
    // pull an old index back into range and repaint: with row 4 current and three new entries, row
    // 2 becomes current.
    m_entries = std::move(entries);
    m_hover = -1;
    setFixedHeight(sizeHint().height());
    setVisible(!m_entries.empty());
    setCurrent(m_current);
}

void CarriedForwardList::setCurrent(int index)
{
    // An empty list clamps to 0, not -1; the size test then leads to the branch that clears the
    // description.
    m_current = std::clamp(index, 0, std::max(0, int(m_entries.size()) - 1));
    if (m_current < int(m_entries.size())) {
        const CarriedEntry& entry = m_entries[std::size_t(m_current)];
        setAccessibleDescription(qstr(entry.name) + QStringLiteral(" · ") + qstr(entry.tooltip));
    } else {
        setAccessibleDescription(QString());
    }
    update();
}

void CarriedForwardList::keyPressEvent(QKeyEvent* event)
{
    // The empty test also guards the index used for activation. An ignored key goes on to the
    // parent widget.
    if (m_entries.empty() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    if (const std::optional<int> to =
            listStep(event->key(), m_current, int(m_entries.size()), Qt::Vertical)) {
        setCurrent(*to);
    } else if (isActivationKey(event->key())) {
        Q_EMIT activated(qstr(m_entries[std::size_t(m_current)].nodeId));
    } else {
        event->ignore();
        return;
    }
    FocusRing::keyboardUsed();
    event->accept();
}

QSize CarriedForwardList::sizeHint() const
{
    return {240, m_entries.empty() ? 0 : headHeight + int(m_entries.size()) * rowHeight};
}

QRectF CarriedForwardList::rowRect(int index) const
{
    return {0, qreal(headHeight + index * rowHeight), qreal(width()), qreal(rowHeight)};
}

QString CarriedForwardList::countText(int index) const
{
    return QString::number(m_entries[std::size_t(index)].workerNames.size());
}

QRectF CarriedForwardList::nameRect(int index) const
{
    const QRectF r = rowRect(index);
    const qreal countW = style::textWidth(countText(index), style::look("badge").text);
    // 29 covers the glyph box (16 wide, starting at 7) and a gap of 6; 14 is the count's right
    // margin of 7 and a gap of 7. At width 240 with a count 8 wide, the name gets 240 - 29 - 8 -
    // 14 = 189. paintEvent repeats these offsets, so the two must change together.
    return {r.left() + 29, r.top(), std::max<qreal>(0, r.width() - 29 - countW - 14), r.height()};
}

void CarriedForwardList::setDragRunner(DragRunner runner)
{
    // A runner takes the place of QDrag::exec. The drag is marked for deletion as soon as the
    // runner returns, so it must not keep the pointer.
    m_dragRunner = std::move(runner);
}

int CarriedForwardList::rowAt(const QPointF& point) const
{
    // QRectF::contains counts the edges as inside, so a point on the line between two rows goes to
    // the upper one, found first. The heading belongs to no row and gives -1.
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

bool CarriedForwardList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int at = rowAt(help->pos());
        if (at >= 0) {
            const CarriedEntry& entry = m_entries[std::size_t(at)];
            QString tip = qstr(entry.tooltip);
            // A name cut short in the list is given whole above the usual line.
            if (style::textWidth(qstr(entry.name), style::look("treerow", "task").text) >
                nameRect(at).width() + 0.5)
                tip = qstr(entry.name) + QLatin1Char('\n') + tip;
            QToolTip::showText(help->globalPos(), tip, this);
        } else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void CarriedForwardList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressRow = rowAt(event->position());
        m_pressPos = event->position();
    }
}

void CarriedForwardList::mouseMoveEvent(QMouseEvent* event)
{
    // The distance adds across and down: with a start distance of 10, 6 across and 4 down is
    // enough. m_pressRow is cleared before startDrag, which may run its own event loop, so that a
    // later move does not start a second drag.
    if (m_pressRow >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const int index = m_pressRow;
        m_pressRow = -1;
        startDrag(index);
        return;
    }
    const int at = rowAt(event->position());
    setCursor(at >= 0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (at != m_hover) {
        m_hover = at;
        update();
    }
}

void CarriedForwardList::mouseReleaseEvent(QMouseEvent*)
{
    m_pressRow = -1;
}

void CarriedForwardList::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void CarriedForwardList::startDrag(int index)
{
    const CarriedEntry entry = m_entries[std::size_t(index)];
    auto* drag = new QDrag(this);
    drag->setMimeData(nodeMimeData(qstr(entry.nodeId)));
    const QRect source = rowRect(index).toRect();
    drag->setPixmap(grab(source));
    // The hot spot is the pressed point measured from the row's corner, so the picture stays under
    // the pointer where it was taken hold of.
    drag->setHotSpot((m_pressPos - QPointF(source.topLeft())).toPoint());
    if (m_dragRunner)
        m_dragRunner(drag, Qt::CopyAction);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}

void CarriedForwardList::paintEvent(QPaintEvent*)
{
    if (m_entries.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const style::Look head = style::look("sidebar-head");
    style::drawText(painter, QRectF(7, 10, width() - 14, headHeight - 14), Qt::AlignLeft | Qt::AlignVCenter,
                    qstr(boardText::carriedHead), head.text, style::colour("teal"));
    const style::Look name = style::look("treerow", "task");
    const style::Look count = style::look("badge");
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const CarriedEntry& entry = m_entries[std::size_t(i)];
        const QRectF r = rowRect(i);
        if (i == m_hover)
            board::roundedBox(painter, r, 6, style::colour("hover"), QColor());
        style::drawText(painter, QRectF(r.left() + 7, r.top(), 16, r.height()), Qt::AlignCenter,
                        QStringLiteral("↻"), board::bodyText(13, 600), style::colour("teal"));
        const QString n = countText(i);
        const qreal countW = style::textWidth(n, count.text);
        style::drawText(painter, QRectF(r.right() - 7 - countW, r.top(), countW, r.height()),
                        Qt::AlignRight | Qt::AlignVCenter, n, count.text, count.colour);
        style::drawText(painter, nameRect(i), Qt::AlignLeft | Qt::AlignVCenter, qstr(entry.name), name.text,
                        name.colour);
        // Drawn last, over the row's text, and pulled in by 1 so that the outline, 2 wide, stays
        // within its row.
        if (i == m_current && FocusRing::showsKeyboardFocus(this))
            board::roundedBox(painter, r.adjusted(1, 1, -1, -1), 6, QColor(), style::colour("focus"), 2);
    }
}

// ---- Runs note ---------------------------------------------------------------

namespace {

const style::TextStyle noteText{10, 400, style::Face::Sans, 0, false, false, 1.5};
constexpr qreal notePadX = 13;
constexpr qreal notePadY = 9;

// Lays the runs out at the font scale; returns the height in scaled pixels.
qreal layoutRuns(QTextLayout& layout, const std::vector<TextRun>& runs, qreal width, qreal* scale)
{
    qreal k = 1;
    const QFont plain = style::scaledFont(noteText, &k);
    style::TextStyle boldStyle = noteText;
    boldStyle.weight = 700;
    const QFont bold = style::scaledFont(boldStyle, nullptr);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const TextRun& run : runs) {
        const QString piece = qstr(run.text);
        if (run.bold) {
            QTextLayout::FormatRange range;
            // Offsets count in the joined text, so the range is taken before the piece is
            // appended: after a plain run of 5 characters, a bold run of 3 gets start 5 and length
            // 3.
            range.start = int(text.size());
            range.length = int(piece.size());
            range.format.setFont(bold);
            formats.push_back(range);
        }
        text += piece;
    }
    layout.setFont(plain);
    layout.setText(text);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal lineH = noteText.lineHeight * noteText.px * k;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width * k));
        line.setPosition(QPointF(0, y + (lineH - line.height()) / 2));
        y += lineH;
    }
    layout.endLayout();
    *scale = k;
    return y;
}

} // namespace

namespace {

// The painted note reads as the text it shows, as the kit's labels do.
QAccessibleInterface* runsNoteFactory(const QString& className, QObject* object)
{
    // The cast below relies on this name test; null tells Qt that this factory has no interface
    // for the object.
    if (className != QLatin1String("ht::RunsNote"))
        return nullptr;
    auto* note = static_cast<RunsNote*>(object);
    return new PaintedTextAccessible(note, [note] { return note->plainText(); });
}

} // namespace

RunsNote::RunsNote(std::vector<TextRun> runs, QWidget* parent) : QWidget(parent), m_runs(std::move(runs))
{
    installAccessibleFactory(runsNoteFactory);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth, so the note grows taller as its column gets narrower and
    // the text wraps more.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString RunsNote::plainText() const
{
    QString text;
    for (const TextRun& run : m_runs)
        text += qstr(run.text);
    return text;
}

QSize RunsNote::sizeHint() const
{
    return {240, heightForWidth(240)};
}

int RunsNote::heightForWidth(int width) const
{
    QTextLayout layout;
    qreal k = 1;
    const qreal h = layoutRuns(layout, m_runs, width - 2 * notePadX, &k);
    // The layout is in scaled pixels and the padding is not, so only h is divided by k. Two lines
    // at k = 2 give h = 60, then 30 + 18 = 48. Rounding up keeps the last line from being cut.
    return int(std::ceil(h / k + 2 * notePadY));
}

void RunsNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(style::colour("line"), 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    QTextLayout layout;
    qreal k = 1;
    layoutRuns(layout, m_runs, width() - 2 * notePadX, &k);
    painter.save();
    // The text was laid out k times larger, so the painter shrinks it back, and the offset is
    // multiplied by k to land at the plain padding.
    painter.scale(1 / k, 1 / k);
    painter.setPen(style::colour("muted"));
    layout.draw(&painter, QPointF(notePadX * k, notePadY * k));
    painter.restore();
}

} // namespace ht
