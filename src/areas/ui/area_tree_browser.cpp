/*
 * Draws the shown areas and tasks as rows of equal height and turns mouse, keyboard and drag input
 * into selection, folding and handler calls. The store's state and the filter text give m_filter,
 * treeRows combines it with the collapsed set into m_rows, and relayout derives m_geometry and
 * m_badges, which painting and hit testing read by row index. So recomputeFilter has to run before
 * recomputeRows, and the three lists keep the same length. A row index holds only until the next
 * recomputeRows; the selected, current and collapsed nodes are therefore kept by id.
 */
#include "areas/ui/area_tree_browser.h"

#include "areas/ui/area_tree_accessible.h"
#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/icons.h"
#include "kit/style.h"
#include "state/store.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

constexpr qreal padX = 7;       // the row's own padding at both ends
constexpr qreal indentBase = 7; // left edge of a depth-0 row's content
constexpr qreal indentStep = 12;
constexpr qreal gap = 6;
constexpr qreal chevronWidth = 10;
constexpr qreal addSize = 17;
// Height of the whole tree while it shows the hint in place of rows.
constexpr qreal nothingHeight = 30;

const QString gripText = QStringLiteral("⋮⋮");
const QString defaultTagText = QStringLiteral("default");
const QString addTooltip = QStringLiteral("New task here");

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

style::TextStyle gripStyle()
{
    return {11, 700};
}

} // namespace

// The returned object has no parent: the caller owns it until it hands it on, as startDrag does to
// its QDrag.
QMimeData* nodeMimeData(const QString& nodeId)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(nodeMimeType), nodeId.toUtf8());
    return mime;
}

// Reads back what nodeMimeData wrote. Null data, another format and an empty id all give nullopt,
// so a value returned here is a non-empty id, though not necessarily one of an existing node.
std::optional<QString> nodeIdFromMime(const QMimeData* mime)
{
    const QString kind = QString::fromLatin1(nodeMimeType);
    if (!mime || !mime->hasFormat(kind))
        return std::nullopt;
    const QString id = QString::fromUtf8(mime->data(kind));
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

AreaTreeBrowser::AreaTreeBrowser(QWidget* parent)
    : QWidget(parent), m_store(useStore(this)), m_state(m_store.sharedState())
{
    // Has to come before the first recomputeRows below: that one calls areaTreeRowsChanged, which
    // looks up this tree's interface and casts it to the class the factory makes.
    installAreaTreeAccessible();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // One stop of the Tab chain; the keyboard's row is ringed by the tree itself.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("paintsFocus", true);
    setAccessibleName(QStringLiteral("Areas and tasks"));
    if (FocusRing* ring = FocusRing::instance())
        connect(ring, &FocusRing::changed, this, qOverload<>(&QWidget::update));
    // Subscribing does not fill the tree by itself, so the two calls below work out the first
    // filter and rows from the state taken in the initialiser list.
    m_subscription = StoreSubscription(m_store, [this] { stateChanged(); });
    recomputeFilter();
    recomputeRows();
}

// Qt would cut the connection only in ~QObject, after ~QWidget has run. Cutting it here keeps a
// change of the ring in between from calling update() on a half-destroyed widget.
AreaTreeBrowser::~AreaTreeBrowser()
{
    if (FocusRing* ring = FocusRing::instance())
        disconnect(ring, nullptr, this, nullptr);
}

void AreaTreeBrowser::stateChanged()
{
    // The store also notifies for undo-label changes; only a new fold matters.
    if (m_store.sharedState() == m_state)
        return;
    m_state = m_store.sharedState();
    recomputeFilter();
    recomputeRows();
}

// Selecting a node inside closed areas opens them. New rows are needed only when reopenAncestors
// took something out of the set; otherwise the highlight just moves and a repaint is enough.
// Neither the keyboard's row nor the scroll position changes, and no handler is called.
void AreaTreeBrowser::setSelectedId(std::optional<std::string> nodeId)
{
    if (nodeId == m_selectedId)
        return;
    m_selectedId = std::move(nodeId);
    if (m_selectedId && reopenAncestors(*m_state, *m_selectedId, m_collapsed))
        recomputeRows();
    else
        update();
}

void AreaTreeBrowser::setOnActivate(SelectHandler handler)
{
    m_onActivate = std::move(handler);
}

// Looks the keyboard's row up by id each time, so it follows its node when rows are added or
// removed above it. When that node is no longer shown, or none was set yet, the first row stands
// in; -1 means there are no rows.
int AreaTreeBrowser::currentRow() const
{
    if (m_rows.empty())
        return -1;
    const int index = m_currentId ? rowOf(*m_currentId) : -1;
    return index >= 0 ? index : 0;
}

// Clamps the index, so a caller may pass one past either end. With `tell` false the accessibility
// side is not notified; focusInEvent uses that to send the notice later itself.
void AreaTreeBrowser::setCurrent(int index, bool scrollIntoView, bool tell)
{
    if (m_rows.empty())
        return;
    index = std::clamp(index, 0, int(m_rows.size()) - 1);
    m_currentId = m_rows[std::size_t(index)].nodeId;
    // Keeps the row in view when the tree scrolls inside a list.
    for (QWidget* p = parentWidget(); scrollIntoView && p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            // The row's rectangle is in the tree's coordinates, while ensureVisible expects those
            // of the scrolled widget, hence mapTo. With the row's centre as the point, a vertical
            // margin of the row's full height brings the whole row in, not just its middle.
            const QRect r = m_geometry[std::size_t(index)].row.toAlignedRect();
            const QPoint at = mapTo(scroll->widget(), r.center());
            scroll->ensureVisible(at.x(), at.y(), 0, r.height());
            break;
        }
    update();
    if (tell)
        areaTreeCurrentChanged(this);
}

// Opens the closed ancestors first, since a node under a closed area has no row to find. A node
// that still has none, for example because the filter hides it, leaves the keyboard's row where it
// was.
void AreaTreeBrowser::showNode(const std::string& nodeId)
{
    if (reopenAncestors(*m_state, nodeId, m_collapsed))
        recomputeRows();
    const int index = rowOf(nodeId);
    if (index < 0)
        return;
    // A row just added reaches the list's scroll range only once the layouts
    // have run: the list's own, then the scroll area's that it asks for.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    setCurrent(index);
}

// The keyboard's way to choose a row: both handlers are called, selection first. A mouse click
// calls only m_onSelect. An index outside the rows is ignored.
void AreaTreeBrowser::activate(int index)
{
    if (index < 0 || index >= int(m_rows.size()))
        return;
    // A copy: a handler may change this browser (and its rows) at once.
    const TreeRow row = m_rows[std::size_t(index)];
    const std::string kind = row.kind == TreeRowKind::Area ? "area" : "task";
    if (m_onSelect)
        m_onSelect(row.nodeId, kind);
    if (m_onActivate)
        m_onActivate(row.nodeId, kind);
}

void AreaTreeBrowser::keyPressEvent(QKeyEvent* event)
{
    const int index = currentRow();
    // With Ctrl, Meta or Alt held the key goes to the base class, which leaves it to the parents,
    // so shortcuts are not swallowed. Shift is let through. An empty tree passes on every key.
    if (index < 0 || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    FocusRing::keyboardUsed();
    const TreeRow& row = m_rows[std::size_t(index)];
    if (const std::optional<int> to = listStep(event->key(), index, int(m_rows.size()), Qt::Vertical)) {
        setCurrent(*to);
        event->accept();
        return;
    }
    if (isActivationKey(event->key())) {
        activate(index);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right:
        // Opens a closed area; on an open one, goes to its first child.
        if (row.kind == TreeRowKind::Area && !row.open && m_collapsed.erase(row.nodeId)) {
            recomputeRows();
            // Opening adds rows only below the area, so its index is still right; `row`, however,
            // refers into the old list and must not be read after recomputeRows.
            setCurrent(index);
        } else if (row.kind == TreeRowKind::Area && index + 1 < int(m_rows.size()) &&
                   m_rows[std::size_t(index) + 1].depth > row.depth) {
            setCurrent(index + 1);
        }
        break;
    case Qt::Key_Left:
        // Closes an open area; elsewhere goes to the parent's row.
        if (row.kind == TreeRowKind::Area && row.open && !m_filter.active) {
            // A copy: `row` lives in the rows worked out again below.
            const std::string id = row.nodeId;
            m_collapsed.insert(id);
            recomputeRows();
            setCurrent(rowOf(id));
        } else {
            // Rows are in drawing order, so the nearest row above with a smaller depth is the
            // parent: with depths 0, 1, 2, 2, going left from the last row skips its sibling and
            // lands on the row of depth 1. A top-level row finds none and stays. While filtering,
            // open areas come here too, as they cannot be closed then.
            for (int i = index - 1; i >= 0; --i)
                if (m_rows[std::size_t(i)].depth < row.depth) {
                    setCurrent(i);
                    break;
                }
        }
        break;
    // Keys the tree has no use for are left unaccepted, so that a parent can handle them.
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void AreaTreeBrowser::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A click places the keyboard's row where it lands (the press follows);
    // scrolling to the former one would pull the rows from under the pointer.
    if (event->reason() == Qt::MouseFocusReason)
        return;
    // The row is told once the toolkit has told of the tree itself, which it
    // does after this handler: told before, the row would be overridden.
    setCurrent(currentRow(), true, false);
    // With `this` as context the call is dropped if the tree is destroyed first, and
    // areaTreeCurrentChanged checks the focus again, so a focus that has already moved on reports
    // nothing.
    QTimer::singleShot(0, this, [this] { areaTreeCurrentChanged(this); });
}

void AreaTreeBrowser::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void AreaTreeBrowser::setOnSelect(SelectHandler handler)
{
    m_onSelect = std::move(handler);
}

void AreaTreeBrowser::setIncludeTasks(bool include)
{
    if (include == m_includeTasks)
        return;
    m_includeTasks = include;
    // The filter depends on this too: tasks count as matches only while they are included, and the
    // ancestors of a matching task become visible with it.
    recomputeFilter();
    recomputeRows();
}

// The rows stay the same; only their geometry changes, as the grip takes room in front of each
// task's icon.
void AreaTreeBrowser::setDraggableTasks(bool draggable)
{
    m_draggableTasks = draggable;
    relayout();
}

// The "+" exists only while a handler is set: relayout reserves its place by that, and an empty
// handler gives the room back to the name.
void AreaTreeBrowser::setOnAddTask(AddTaskHandler handler)
{
    m_onAddTask = std::move(handler);
    relayout();
}

// The function is called during relayout, once for each row, and its texts are kept in m_badges.
// Figures that change later therefore appear only at the next layout, which setting the function
// again brings about.
void AreaTreeBrowser::setBadge(BadgeFunction badge)
{
    m_badge = std::move(badge);
    relayout();
}

void AreaTreeBrowser::setFilter(const QString& filter)
{
    if (filter == m_filterText)
        return;
    m_filterText = filter;
    recomputeFilter();
    recomputeRows();
}

void AreaTreeBrowser::setDragRunner(DragRunner runner)
{
    m_dragRunner = std::move(runner);
}

bool AreaTreeBrowser::showsNothingMatches() const
{
    return nothingMatches(m_filter);
}

QString AreaTreeBrowser::nothingMatchesText() const
{
    return qstr(ht::nothingMatchesText(m_filter));
}

void AreaTreeBrowser::recomputeFilter()
{
    m_filter = treeFilter(*m_state, m_filterText.toStdString(), m_includeTasks);
}

// Must follow every change of the state, the filter, the included kinds or the collapsed set.
// Hover and press are indices into the old list and are dropped, so a press whose rows change
// before the release does not count as a click on whatever row now lies there.
void AreaTreeBrowser::recomputeRows()
{
    m_rows = treeRows(*m_state, m_filter, m_includeTasks, m_collapsed);
    m_hoverRow = -1;
    m_pressRow = -1;
    relayout();
    areaTreeRowsChanged(this);
}

// Places the parts of each row: fold mark, grip and icon from the left, add button and badge from
// the right, and the name in what remains. The setters for handlers and badges call it directly
// because they change no rows.
void AreaTreeBrowser::relayout()
{
    const FarmState& state = *m_state;
    const style::Look nameArea = style::look("treerow");
    const style::Look tag = style::look("tag");
    const style::Look badge = style::look("badge");
    const qreal right = width() - padX;

    // Every rectangle starts out null again. One that is still null after the loop means the row
    // has no such part, which is what partAt and paintRow test for.
    m_geometry.assign(m_rows.size(), {});
    m_badges.assign(m_rows.size(), {});
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const TreeRow& row = m_rows[i];
        const Node* node = state.nodes.find(row.nodeId);
        RowGeometry& g = m_geometry[i];
        g.row = QRectF(0, qreal(i) * rowHeight, width(), rowHeight);
        const qreal top = g.row.top();
        const qreal cy = g.row.center().y();
        // `x` is the left edge still free and `r` the right one. An area at depth 1 starts at 7 +
        // 12 = 19: chevron 19 to 29, icon 35 to 50, name from 56.
        qreal x = indentBase + indentStep * row.depth;
        qreal r = right;

        if (row.kind == TreeRowKind::Area) {
            g.chevron = QRectF(x, top, chevronWidth, rowHeight);
            x += chevronWidth + gap;
            g.icon = QRectF(x, cy - 7.5, 15, 15);
            x += 15 + gap;
            if (m_onAddTask) {
                g.add = QRectF(r - addSize, cy - addSize / 2, addSize, addSize);
                r -= addSize + gap;
            }
        } else {
            if (m_draggableTasks) {
                const qreal gripWidth = std::ceil(style::textWidth(gripText, gripStyle()));
                g.grip = QRectF(x, top, gripWidth, rowHeight);
                x += gripWidth + gap;
            }
            g.icon = QRectF(x, cy - 6.5, 13, 13);
            x += 13 + gap;
        }

        if (m_badge) {
            // A badge function may answer with nothing or an empty text; both leave m_badges empty
            // for the row and cost no room.
            if (const std::optional<QString> text = m_badge(row.nodeId); text && !text->isEmpty()) {
                m_badges[i] = *text;
                const qreal w = style::textWidth(*text, badge.text);
                g.badge = QRectF(r - w, top, w, rowHeight);
                r -= w + gap;
            }
        }

        const bool isDefault =
            row.kind == TreeRowKind::Area && state.defaultAreaId && *state.defaultAreaId == row.nodeId;
        qreal tagWidth = 0;
        if (isDefault)
            tagWidth = std::ceil(style::textWidth(defaultTagText, tag.text) + tag.padding.left() +
                                 tag.padding.right());
        const style::Look nameLook =
            row.kind == TreeRowKind::Area ? nameArea : style::look("treerow", "task");
        const qreal wanted = node ? style::textWidth(qstr(node->name), nameLook.text) : 0;
        // The name gives way first: in a tree 240 wide, a default area at depth 1 with an add
        // button has x = 56 and r = 233 - 17 - 6 = 210. A tag 40 wide leaves 210 - 56 - 46 = 108,
        // so a name needing 130 is cut to 108 and the tag still ends at 210. In a very narrow tree
        // the room is 0, never negative.
        const qreal room = std::max<qreal>(0, r - x - (isDefault ? tagWidth + gap : 0));
        const qreal nameWidth = std::min(std::ceil(wanted), room);
        g.name = QRectF(x, top, nameWidth, rowHeight);
        if (isDefault) {
            const qreal tagHeight =
                std::ceil(style::lineHeight(tag.text) + tag.padding.top() + tag.padding.bottom());
            g.tag = QRectF(x + nameWidth + gap, cy - tagHeight / 2, tagWidth, tagHeight);
        }
    }
    updateGeometry();
    // A new height can lead to resizeEvent and so to another relayout. That ends there, because
    // the height depends on the rows and the filter, not on the width, and the second round asks
    // for the same one.
    setFixedHeight(contentHeight());
    update();
}

int AreaTreeBrowser::contentHeight() const
{
    if (showsNothingMatches())
        return int(nothingHeight);
    return int(m_rows.size()) * rowHeight;
}

QSize AreaTreeBrowser::sizeHint() const
{
    return {240, contentHeight()};
}

QSize AreaTreeBrowser::minimumSizeHint() const
{
    return {120, contentHeight()};
}

// Returns a copy, so the caller may keep it across a relayout. An index outside the rows throws,
// so get it from rowAt or rowOf and check for -1 first.
AreaTreeBrowser::RowGeometry AreaTreeBrowser::rowGeometry(int index) const
{
    return m_geometry.at(std::size_t(index));
}

int AreaTreeBrowser::rowAt(const QPointF& point) const
{
    // A negative y has to be refused before the division: int() rounds towards zero, so a point at
    // -1, just above the tree, would otherwise count as row 0.
    if (point.x() < 0 || point.x() >= width() || point.y() < 0)
        return -1;
    const int index = int(point.y() / rowHeight);
    return index < int(m_rows.size()) ? index : -1;
}

int AreaTreeBrowser::rowOf(const std::string& nodeId) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].nodeId == nodeId)
            return int(i);
    return -1;
}

// Only areas have parts of their own. A task answers Row everywhere, its grip included, which is
// why a drag can begin anywhere on it.
AreaTreeBrowser::Part AreaTreeBrowser::partAt(int index, const QPointF& point) const
{
    if (index < 0)
        return Part::None;
    const RowGeometry& g = m_geometry.at(std::size_t(index));
    if (m_rows[std::size_t(index)].kind == TreeRowKind::Area) {
        // The chevron takes a few pixels more than it draws, to be easy to hit.
        if (g.chevron.adjusted(-4, 0, 4, 0).contains(point))
            return Part::Chevron;
        if (!g.add.isNull() && g.add.adjusted(-2, -2, 2, 2).contains(point))
            return Part::Add;
    }
    return Part::Row;
}

void AreaTreeBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool AreaTreeBrowser::event(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // The scroll area moves the rows under a still pointer and no move
        // event follows; look again where the pointer is once it has.
        QTimer::singleShot(0, this, [this] { setHover(mapFromGlobal(QCursor::pos())); });
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = rowAt(help->pos());
        // Outside the rows the index is -1; partAt then gives None and cutName an empty text, so
        // m_geometry is read only with a valid index. The rectangle passed to showText makes the
        // tip vanish when the pointer leaves it.
        if (partAt(index, help->pos()) == Part::Add) {
            QToolTip::showText(help->globalPos(), addTooltip, this,
                               m_geometry[std::size_t(index)].add.toRect());
        } else if (const QString cut = cutName(index); !cut.isEmpty()) {
            QToolTip::showText(help->globalPos(), cut, this, m_geometry[std::size_t(index)].row.toRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

QString AreaTreeBrowser::badgeAt(int index) const
{
    return index >= 0 && index < int(m_badges.size()) ? m_badges[std::size_t(index)] : QString();
}

QString AreaTreeBrowser::cutName(int index) const
{
    if (index < 0 || index >= int(m_rows.size()) || !m_state)
        return {};
    const TreeRow& row = m_rows[std::size_t(index)];
    const Node* node = m_state->nodes.find(row.nodeId);
    if (!node)
        return {};
    const QString name = qstr(node->name);
    const style::Look look = style::look("treerow", row.kind == TreeRowKind::Task ? "task" : "");
    // relayout rounds a name that fits up to whole pixels, so 80.3 gets 81 and counts as uncut,
    // while the same name in a room of 60 is returned in full for the tip. The half pixel keeps
    // small measuring differences from calling a fitting name cut.
    return style::textWidth(name, look.text) > m_geometry[std::size_t(index)].name.width() + 0.5 ? name
                                                                                                 : QString();
}

void AreaTreeBrowser::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Row, part and position are remembered for what follows: a release on the same row and part
    // is a click, a move far enough away is a drag.
    m_pressRow = rowAt(event->position());
    m_pressPart = partAt(m_pressRow, event->position());
    m_pressPos = event->position();
    // The keyboard goes on from the pressed row; it is in view already.
    if (m_pressRow >= 0)
        setCurrent(m_pressRow, false);
    event->accept();
}

void AreaTreeBrowser::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (m_pressRow >= 0 && (event->buttons() & Qt::LeftButton)) {
        const TreeRow& row = m_rows[std::size_t(m_pressRow)];
        // The distance is counted across plus down: with a drag distance of 10, a move of 6 and 4
        // is enough.
        if (m_draggableTasks && row.kind == TreeRowKind::Task && m_pressPart == Part::Row &&
            (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            const int index = m_pressRow;
            // Cleared before the drag starts, so that a release afterwards is not taken as a click
            // that selects the task.
            m_pressRow = -1;
            startDrag(index);
            return;
        }
    }
    setHover(pos);
}

void AreaTreeBrowser::setHover(const QPointF& pos)
{
    const int index = rect().contains(pos.toPoint()) ? rowAt(pos) : -1;
    const Part part = partAt(index, pos);
    // Repaints and sets the cursor only when the row or the part under the pointer changes, not on
    // each pixel moved.
    if (index != m_hoverRow || part != m_hoverPart) {
        m_hoverRow = index;
        m_hoverPart = part;
        const bool grab =
            index >= 0 && m_draggableTasks && m_rows[std::size_t(index)].kind == TreeRowKind::Task;
        setCursor(grab ? Qt::OpenHandCursor : Qt::ArrowCursor);
        update();
    }
}

void AreaTreeBrowser::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressRow < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int index = rowAt(event->position());
    const Part part = partAt(index, event->position());
    const int pressed = m_pressRow;
    const Part pressedPart = m_pressPart;
    m_pressRow = -1;
    m_pressPart = Part::None;
    // Pressing on the chevron and letting go on the name, or on another row, does nothing.
    if (index != pressed || part != pressedPart)
        return;
    // Copies: a handler may change this browser (and its rows) at once.
    const TreeRow row = m_rows[std::size_t(index)];
    switch (part) {
    case Part::Chevron:
        // erase returns how many ids it removed: 1 means the area was in the collapsed set and has
        // now left it, 0 means it was not and is put in.
        if (!m_collapsed.erase(row.nodeId))
            m_collapsed.insert(row.nodeId);
        recomputeRows();
        break;
    case Part::Add:
        if (m_onAddTask)
            m_onAddTask(row.nodeId);
        break;
    case Part::Row:
        if (m_onSelect)
            m_onSelect(row.nodeId, row.kind == TreeRowKind::Area ? "area" : "task");
        break;
    case Part::None:
        break;
    }
}

void AreaTreeBrowser::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hoverRow = -1;
    m_hoverPart = Part::None;
    update();
}

void AreaTreeBrowser::startDrag(int index)
{
    // The drag runs its own event loop, during which the state and the rows may change. What it
    // needs from them is taken before it starts, and nothing reads the row or its geometry
    // afterwards.
    const TreeRow row = m_rows[std::size_t(index)];
    const RowGeometry& g = m_geometry[std::size_t(index)];
    auto* drag = new QDrag(this);
    drag->setMimeData(nodeMimeData(qstr(row.nodeId)));
    const QRect source = g.row.toRect();
    drag->setPixmap(grab(source));
    // Keeps the picture under the pointer as it was grabbed: a press at x 50, 8 pixels below the
    // row's top, gives the hot spot (50, 8).
    drag->setHotSpot((m_pressPos - QPointF(source.topLeft())).toPoint());
    if (m_dragRunner)
        m_dragRunner(drag, Qt::CopyAction);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}

void AreaTreeBrowser::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsNothingMatches()) {
        const style::Look hint = style::look("hint");
        style::drawText(painter, QRectF(padX, 0, width() - 2 * padX, nothingHeight),
                        Qt::AlignLeft | Qt::AlignVCenter, nothingMatchesText(), hint.text, hint.colour);
        return;
    }
    // Only rows touching the exposed rectangle are painted. Without rows `last` is -1 and the loop
    // does not run.
    const int first = std::max(0, event->rect().top() / rowHeight);
    const int last = std::min(int(m_rows.size()) - 1, event->rect().bottom() / rowHeight);
    for (int i = first; i <= last; ++i)
        paintRow(painter, i);
}

void AreaTreeBrowser::paintRow(QPainter& painter, int index) const
{
    const FarmState& state = *m_state;
    const TreeRow& row = m_rows[std::size_t(index)];
    const RowGeometry& g = m_geometry[std::size_t(index)];
    const Node* node = state.nodes.find(row.nodeId);
    // A row whose node the state does not hold stays blank but keeps its height, so the rows below
    // still match rowAt.
    if (!node)
        return;
    const bool selected = m_selectedId && *m_selectedId == row.nodeId;
    const bool hovered = index == m_hoverRow;

    // Selection wins over hover, so a selected row does not change its background under the
    // pointer.
    if (selected || hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::colour(selected ? "sel" : "hover"));
        painter.drawRoundedRect(g.row, 6, 6);
    }
    if (index == currentRow() && FocusRing::showsKeyboardFocus(this)) {
        // The keyboard's row, ringed like a focused control.
        painter.setPen(QPen(style::colour("focus"), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(g.row.adjusted(1, 1, -1, -1), 6, 6);
    }

    const qreal cy = g.row.center().y();
    if (row.kind == TreeRowKind::Area) {
        // The chevron points right while closed and down while open.
        painter.save();
        // The triangle is drawn around the origin with its tip at (3, 0). A quarter turn takes the
        // tip to (0, 3), which is down, as y grows downwards. The restore below undoes the shift
        // and the turn, or the rest of the row would be drawn displaced.
        painter.translate(g.chevron.center().x(), cy);
        if (row.open)
            painter.rotate(90);
        QPainterPath triangle;
        triangle.moveTo(-2.5, -3.5);
        triangle.lineTo(3, 0);
        triangle.lineTo(-2.5, 3.5);
        triangle.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::colour("muted"));
        painter.drawPath(triangle);
        painter.restore();

        const bool isDefault = state.defaultAreaId && *state.defaultAreaId == row.nodeId;
        paintIcon(painter, g.icon, IconKind::Folder, style::colour(isDefault ? "folder-default" : "folder"));
        const style::Look name = style::look("treerow");
        style::drawText(painter, g.name, Qt::AlignLeft | Qt::AlignVCenter, qstr(node->name), name.text,
                        name.colour);
        if (!g.tag.isNull()) {
            const style::Look tag = style::look("tag");
            painter.setPen(Qt::NoPen);
            painter.setBrush(tag.background);
            painter.drawRoundedRect(g.tag, tag.radius, tag.radius);
            style::drawText(painter, g.tag, Qt::AlignCenter, defaultTagText, tag.text, tag.colour);
        }
        if (!g.add.isNull()) {
            const bool overAdd = hovered && m_hoverPart == Part::Add;
            if (overAdd) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(style::colour("hover"));
                painter.drawRoundedRect(g.add, 5, 5);
            }
            style::drawText(painter, g.add, Qt::AlignCenter, QStringLiteral("+"), {14, 500},
                            style::colour(overAdd ? "ink-2" : "muted"));
        }
    } else {
        const bool done = node->state == "done";
        if (!g.grip.isNull())
            style::drawText(painter, g.grip, Qt::AlignCenter, gripText, gripStyle(), style::colour("grip"));
        paintIcon(painter, g.icon, IconKind::Task, style::colour(done ? "task-icon-done" : "task-icon"));
        const style::Look name = style::look("treerow", done ? "task done" : "task");
        style::drawText(painter, g.name, Qt::AlignLeft | Qt::AlignVCenter, qstr(node->name), name.text,
                        name.colour);
    }

    if (!g.badge.isNull()) {
        const style::Look badge = style::look("badge");
        // Uses the text kept by relayout instead of asking the badge function again, so it matches
        // the width measured for this rectangle.
        style::drawText(painter, g.badge, Qt::AlignRight | Qt::AlignVCenter, m_badges[std::size_t(index)],
                        badge.text, badge.colour);
    }
}

} // namespace ht
