/*
 * Shows a floating panel in which the user finds a task or area by typing, or creates one. The
 * model m_model turns text, keys and store state into a view of options and a highlight; this
 * widget lays that view out, paints it and carries out the PickerAction it gets back in run().
 * After the view changes, refresh() must follow to redo geometry, position and painting in that
 * order. An application-wide event filter sees keys, outside presses and moves of the anchor. The
 * first pick or cancel sets m_done, which ends input handling and lets just one callback run.
 */
#include "areas/ui/node_picker.h"

#include "areas/area_tree.h"
#include "areas/ui/node_picker_accessible.h"
#include "kit/icons.h"
#include "kit/style.h"
#include "state/store.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

constexpr qreal pad = 6;
constexpr qreal fieldHeight = 30;
constexpr qreal scopeHeight = 22;
constexpr qreal rowHeight = 28;
// 210 / 28 is 7.5 rows, so a longer list cuts its last visible row in half at scroll 0, a hint
// that there is more below.
constexpr qreal listMaxHeight = 210;
constexpr qreal separatorGap = 5;
constexpr qreal boxHeight = 28;
constexpr qreal radius = 9;
constexpr int edgeMargin = 8;
constexpr int elementGap = 4;

QString qstr(std::string_view text)
{
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const style::TextStyle nameStyle{12.5, 500};
const style::TextStyle pathStyle{10.5};
const style::TextStyle smallStyle{10.5};
const style::TextStyle smallBold{10.5, 700};
const style::TextStyle createBold{12.5, 700};
const style::TextStyle createPlain{12.5};

// Starts at the widget itself and climbs to the nearest provider; null when there is none above.
StoreProvider* providerOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* provider = qobject_cast<StoreProvider*>(w))
            return provider;
    return nullptr;
}

} // namespace

// The panel is a child of the store provider and not of the anchor, so the anchor's edges do not
// clip it. The model reads defaultAreaId from m_props because props has been moved from by then,
// which needs m_props declared before m_model.
NodePicker::NodePicker(QWidget* anchor, const QRectF& element, Props props)
    : QWidget(providerOf(anchor)), m_props(std::move(props)), m_anchor(anchor), m_element(element),
      m_host(parentWidget()), m_store(useStore(anchor)), m_clock(useClock(anchor)),
      m_model(m_props.defaultAreaId)
{
    style::setStyleName(this, "composer");
    setAttribute(Qt::WA_StyledBackground, false);
    // Without tracking, move events come only while a button is held, and hovering would not move
    // the highlight.
    setMouseTracking(true);
    setFixedWidth(panelWidth);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 10);
    QColor shade = style::colour("ink");
    shade.setAlpha(0x38);
    shadow->setColor(shade);
    setGraphicsEffect(shadow);

    m_field = new QLineEdit(this);
    style::setStyleName(m_field, "field-input");
    m_field->setPlaceholderText(m_props.placeholder.isEmpty() ? qstr(pickerDefaultPlaceholder)
                                                              : m_props.placeholder);
    installNodePickerAccessible();
    m_field->setAccessibleName(m_props.title.isEmpty() ? QStringLiteral("Task or area") : m_props.title);
    // textEdited fires for the user's typing but not for setText, so the text written back after
    // Tab does not enter the model a second time.
    connect(m_field, &QLineEdit::textEdited, this, &NodePicker::textEdited);

    m_parentBox = new QComboBox(this);
    // activated fires only for a choice by the user; clearing and refilling the box in
    // fillParentBox leaves the model's parent alone.
    connect(m_parentBox, &QComboBox::activated, this, [this](int index) {
        const QString id = m_parentBox->itemData(index).toString();
        m_model.setCreateParent(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
    });

    m_subscription = StoreSubscription(m_store, [this] { stateChanged(); });
    // The model needs the state first: fillParentBox reads its create parent, and refresh reads
    // its view.
    m_model.setState(m_store.state());
    fillParentBox();
    // Escape and presses anywhere in the window, and resizes and scrolls
    // that move the element, reach the panel first.
    qApp->installEventFilter(this);
    // Sized and placed before show(), so the panel does not first appear elsewhere.
    refresh();
    show();
    raise();
    // The field takes the focus once, when the panel is first shown.
    m_field->setFocus(Qt::OtherFocusReason);
}

NodePicker::~NodePicker()
{
    // Covers a panel destroyed without a pick or cancel; removing a filter that is already gone
    // does nothing.
    qApp->removeEventFilter(this);
}

void NodePicker::setElement(const QRectF& element)
{
    // With an anchor the rectangle is in the anchor's coordinates, otherwise in the host's;
    // place() does the mapping.
    m_element = element;
    place();
}

// ---- State ----------------------------------------------------------------

void NodePicker::stateChanged()
{
    // The panel may outlive its pick or cancel for a while, and store changes no longer concern it
    // then.
    if (m_done)
        return;
    m_model.setState(m_store.state());
    fillParentBox();
    refresh();
}

void NodePicker::textEdited(const QString& text)
{
    m_model.setText(m_store.state(), text.toStdString());
    // The options may be quite different after an edit, so the list starts at its top again.
    m_scroll = 0;
    refresh();
}

void NodePicker::fillParentBox()
{
    const FarmState& state = m_store.state();
    m_parentBox->clear();
    const auto& parent = m_model.createParent();
    bool listed = false;
    for (const std::string& id : state.nodeOrder) {
        const Node* node = state.nodes.find(id);
        // Ids without a node, tasks and archived areas are not offered as parents.
        if (!node || node->kind != "area" || node->archived)
            continue;
        m_parentBox->addItem(qstr(pathLabel(state, id)), qstr(id));
        listed = listed || parent == id;
    }
    // The fallback parent may be an archived area: it is still the choice.
    if (parent && !listed)
        m_parentBox->insertItem(0, qstr(pathLabel(state, *parent)), qstr(*parent));
    // Restored by id, since refilling can shift the indexes. Without a parent, -1 leaves the box
    // with no choice.
    m_parentBox->setCurrentIndex(parent ? m_parentBox->findData(qstr(*parent)) : -1);
}

void NodePicker::refresh()
{
    // Keep this order: relayout sets the height, and place needs it to decide between below and
    // above the element.
    relayout();
    place();
    update();
    nodePickerHighlightChanged(this);
}

// Stacks the parts from top to bottom, with y as the running lower edge. A part that is absent
// gets an empty rectangle, which contains no point, so rowAt cannot hit it.
void NodePicker::relayout()
{
    const PickerView& view = m_model.view();
    const qreal w = panelWidth;
    qreal y = pad;
    m_field->setGeometry(int(pad), int(y), int(w - 2 * pad), int(fieldHeight));
    y += fieldHeight + 4;
    m_scopeRect = view.scope ? QRectF(pad + 4, y, w - 2 * pad - 8, scopeHeight) : QRectF();
    if (view.scope)
        y += scopeHeight;
    // Without options the list holds "No matching task.", or nothing above a create row.
    const qreal rows = view.options.empty() ? (view.create ? 0 : 1) : qreal(view.options.size());
    // Three options give 84; ten would need 280 and are held to 210, the rest being reached by
    // scrolling.
    const qreal listHeight = std::min(listMaxHeight, rows * rowHeight);
    m_listRect = QRectF(pad, y, w - 2 * pad, listHeight);
    // Brings the offset back into range after the list has shrunk or the wheel has turned too far.
    // Ten options in a 210 high list allow 280 - 210 = 70 at most; a list that fits allows 0.
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, qreal(view.options.size()) * rowHeight - listHeight));
    y += listHeight;
    const bool boxShown = view.create && !view.hasSlash;
    if (view.create) {
        // Gap, a line one pixel wide, gap: 5 + 1 + 5 = 11. paintEvent measures back from the
        // create row by the same gap to draw the line.
        y += separatorGap * 2 + 1;
        m_createRect = QRectF(pad, y, w - 2 * pad, rowHeight);
        y += rowHeight;
    } else {
        m_createRect = QRectF();
    }
    m_parentBox->setVisible(boxShown);
    if (boxShown) {
        y += 4;
        m_parentBox->setGeometry(int(pad), int(y), int(w - 2 * pad), int(boxHeight));
        y += boxHeight;
    }
    // One option with neither scope nor create row gives 6 + 30 + 4 + 28 + 6 = 74. Rounding up
    // keeps the last part from being cut off.
    setFixedHeight(int(std::ceil(y + pad)));
}

void NodePicker::place()
{
    if (!m_host)
        return;
    QRectF element = m_element;
    if (m_anchor)
        element.moveTopLeft(QPointF(m_anchor->mapTo(m_host, QPoint(0, 0))) + m_element.topLeft());
    const int windowW = m_host->width();
    const int windowH = m_host->height();
    // Pulls the panel left until it ends 8 short of the window's right edge. The outer max wins in
    // a window too narrow for it, so the left side stays visible.
    const int left = std::max(edgeMargin, std::min(int(element.left()), windowW - panelWidth - edgeMargin));
    int top = int(element.bottom()) + elementGap;
    // Flips above the element when there is no room below. In a window 600 high, a panel of 200
    // under an element from 540 to 560 would start at 564 and end at 764, past 592, so it goes to
    // 540 - 4 - 200 = 336.
    if (top + height() > windowH - edgeMargin)
        top = std::max(edgeMargin, int(element.top()) - elementGap - height());
    if (pos() != QPoint(left, top))
        move(left, top);
}

// ---- Input ------------------------------------------------------------------

bool NodePicker::eventFilter(QObject* watched, QEvent* event)
{
    // An application filter also sees events of objects that are no widgets; this check is what
    // makes the cast below valid.
    if (m_done || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape counts from any widget of the window, not just the field. onCancel may delete the
        // panel, so no member is read after cancel().
        if (key->key() == Qt::Key_Escape && widget->window() == window()) {
            cancel(); // and the key goes on to act as usual
            return false;
        }
        // Other keys are handled only in the field, so the parent box keeps its own use of the
        // arrows.
        if (watched != m_field)
            return false;
        switch (key->key()) {
        case Qt::Key_Down:
            run(m_model.key(m_store.state(), PickerKey::Down));
            return true;
        case Qt::Key_Up:
            run(m_model.key(m_store.state(), PickerKey::Up));
            return true;
        case Qt::Key_Tab: {
            // A copy, because the key may change the model's text.
            const std::string before = m_model.text();
            run(m_model.key(m_store.state(), PickerKey::Tab));
            // setText moves the cursor to the end and drops the undo history, so it is called only
            // for a real change.
            if (m_model.text() != before)
                m_field->setText(qstr(m_model.text()));
            // run() merely repaints for a key without an action, but Tab may have changed the text
            // and with it the options. Returning true then keeps Tab from moving the focus out of
            // the field.
            refresh();
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            run(m_model.key(m_store.state(), PickerKey::Enter));
            return true;
        default:
            return false;
        }
    }
    // The drop-down list of the parent box is a window of its own, so a press in it fails the
    // window test and does not dismiss the panel.
    case QEvent::MouseButtonPress:
        // A press outside the panel dismisses it, then acts as usual.
        if (widget->window() == window() && widget != this && !isAncestorOf(widget))
            cancel();
        return false;
    // The panel is no child of the anchor and does not move with it. Scrolling moves one of the
    // anchor's ancestors, which arrives here as a Move of that widget.
    case QEvent::Resize:
    case QEvent::Move:
        // The window resized, or something scrolled the element away.
        if (widget == m_host || (m_anchor && (widget == m_anchor || widget->isAncestorOf(m_anchor))))
            place();
        return false;
    default:
        return false;
    }
}

void NodePicker::run(PickerAction action)
{
    switch (action.kind) {
    case PickerAction::None:
        scrollToHighlight();
        update();
        nodePickerHighlightChanged(this);
        return;
    case PickerAction::Pick:
        pick(action.nodeId);
        return;
    case PickerAction::Cancel:
        cancel();
        return;
    case PickerAction::Create: {
        const PickerCreation creation = m_model.create(m_store.state(), m_clock);
        // Emitting runs the store's subscribers, and one of them may delete this panel. The
        // guarded pointer turns null then, and nothing of the panel is touched afterwards.
        const QPointer<NodePicker> self(this);
        if (!creation.drafts.empty())
            m_store.emit(creation.drafts);
        // A created task is picked at once and ends the panel. Without a task id the panel stays
        // open and shows the new state.
        if (self && creation.taskId)
            pick(*creation.taskId);
        else if (self)
            refresh();
        return;
    }
    }
}

void NodePicker::pick(const std::string& nodeId)
{
    // Shared with cancel(): of onPick and onCancel only one runs, and only once. The flag is set
    // and the filter removed before the callback, because the callback may delete the panel or
    // lead back into it.
    if (m_done)
        return;
    m_done = true;
    qApp->removeEventFilter(this);
    if (m_props.onPick)
        m_props.onPick(nodeId);
}

void NodePicker::cancel()
{
    if (m_done)
        return;
    m_done = true;
    qApp->removeEventFilter(this);
    if (m_props.onCancel)
        m_props.onCancel();
}

// Rows 0 to n - 1 are the n options, n is the create row and -1 is nothing; the model's highlight
// uses the same numbers.
int NodePicker::rowAt(const QPointF& point) const
{
    const PickerView& view = m_model.view();
    if (m_listRect.contains(point)) {
        // With the list scrolled by 14, a point 20 below its top gives (20 + 14) / 28 = 1.2, hence
        // row 1.
        const int row = int((point.y() - m_listRect.top() + m_scroll) / rowHeight);
        // Turns away the "no match" line and the blank space under a short list.
        return row < int(view.options.size()) ? row : -1;
    }
    if (m_createRect.contains(point))
        return int(view.options.size());
    return -1;
}

QRectF NodePicker::rowRect(int row) const
{
    const PickerView& view = m_model.view();
    // The reverse of rowAt, cut to the visible part: an option scrolled wholly out of sight gives
    // an empty rectangle.
    if (row >= 0 && row < int(view.options.size()))
        return QRectF(m_listRect.left(), m_listRect.top() + row * rowHeight - m_scroll, m_listRect.width(),
                      rowHeight)
            .intersected(m_listRect);
    if (row == int(view.options.size()))
        return m_createRect;
    return {};
}

void NodePicker::scrollToHighlight()
{
    const int row = m_model.highlight();
    // The create row lies below the list and is not scrolled, so a highlight there leaves the
    // offset as it is.
    if (row >= int(m_model.view().options.size()))
        return;
    // Scrolls by the least that shows the whole row. In a list 210 high at offset 0, row 7 spans
    // 196 to 224, so the offset becomes 14.
    const qreal top = row * rowHeight;
    if (top < m_scroll)
        m_scroll = top;
    else if (top + rowHeight > m_scroll + m_listRect.height())
        m_scroll = top + rowHeight - m_listRect.height();
}

void NodePicker::mousePressEvent(QMouseEvent* event)
{
    // A press inside the panel goes no further, so nothing beneath selects.
    event->accept();
    if (event->button() != Qt::LeftButton || m_done)
        return;
    const int row = rowAt(event->position());
    if (row >= 0)
        run(m_model.choose(row));
}

void NodePicker::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position());
    // Moving over a gap or out of the rows keeps the last highlight, so Enter still has a row to
    // act on.
    if (row >= 0 && row != m_model.highlight()) {
        m_model.setHighlight(row);
        update();
    }
}

void NodePicker::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!m_listRect.contains(event->position()))
        return;
    // A usual wheel notch is 120 units and moves the list by one row; turning up is positive and
    // lowers the offset. relayout() then clamps the result.
    m_scroll -= event->angleDelta().y() / 120.0 * rowHeight;
    relayout();
    update();
}

// ---- Texts and painting -------------------------------------------------------

QString NodePicker::scopeText() const
{
    const PickerView& view = m_model.view();
    if (!view.scope)
        return {};
    // Repeats the pieces paintEvent draws one by one in the scope line; a change to one belongs in
    // the other.
    return QStringLiteral("in ") + qstr(view.scopeLabel) + QStringLiteral(" · ") + qstr(pickerScopeHint);
}

QString NodePicker::createText() const
{
    const auto& create = m_model.view().create;
    return create ? qstr(create->label) + qstr(create->where) : QString();
}

bool NodePicker::showsNoMatch() const
{
    return m_model.view().rowCount() == 0;
}

void NodePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one pixel border on pixel centres, so it is drawn sharp and
    // not cut at the widget's edge.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(style::colour("line-strong"), 1));
    painter.setBrush(style::colour("white"));
    painter.drawRoundedRect(panel, radius, radius);

    const PickerView& view = m_model.view();
    if (view.scope) {
        qreal x = m_scopeRect.left();
        // Draws one piece of text and moves x past it. The width is limited to what is left of the
        // line, so a long scope label squeezes the hint and does not run out of the panel.
        const auto run = [&](const QString& text, const style::TextStyle& ts, const QColor& colour) {
            const qreal w = std::min(style::textWidth(text, ts), m_scopeRect.right() - x);
            style::drawText(painter,
                            QRectF(x, m_scopeRect.top(), std::max<qreal>(0, w), m_scopeRect.height()),
                            Qt::AlignLeft | Qt::AlignVCenter, text, ts, colour);
            x += w;
        };
        QColor faded = style::colour("muted");
        faded.setAlphaF(0.7);
        run(QStringLiteral("in "), smallStyle, style::colour("muted"));
        run(qstr(view.scopeLabel), smallBold, style::colour("muted"));
        run(QStringLiteral(" · "), smallStyle, style::colour("muted"));
        run(qstr(pickerScopeHint), smallStyle, faded);
    }

    painter.save();
    // Keeps half-scrolled rows from painting over the scope line above or the create row below.
    painter.setClipRect(m_listRect);
    if (view.options.empty()) {
        if (!view.create)
            style::drawText(painter, m_listRect.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                            qstr(pickerNoMatch), smallStyle, style::colour("muted"));
    }
    for (std::size_t i = 0; i < view.options.size(); ++i) {
        const PickerOption& option = view.options[i];
        // The full row and not the clipped one from rowRect, so icon and text keep their place in
        // a row that is partly hidden.
        const QRectF r(m_listRect.left(), m_listRect.top() + qreal(i) * rowHeight - m_scroll,
                       m_listRect.width(), rowHeight);
        if (!r.intersects(m_listRect))
            continue;
        if (int(i) == m_model.highlight()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style::colour("sel"));
            painter.drawRoundedRect(r.adjusted(0, 1, 0, -1), 6, 6);
        }
        const bool area = option.kind == "area";
        const QRectF icon(r.left() + 7, r.center().y() - 7, 14, 14);
        paintIcon(painter, icon, area ? IconKind::Folder : IconKind::Task,
                  style::colour(area ? "folder-default" : "task-icon"));
        const QString parent = qstr(option.parentPath);
        // The parent path takes at most 45 % of the row, which leaves the name the larger share.
        const qreal parentW = std::min(style::textWidth(parent, pathStyle), r.width() * 0.45);
        const QRectF parentRect(r.right() - 8 - parentW, r.top(), parentW, r.height());
        style::drawText(painter, parentRect, Qt::AlignRight | Qt::AlignVCenter, parent, pathStyle,
                        style::colour("muted"));
        // The 15 is the gap of 7 after the icon plus 8 before the parent path.
        const QRectF nameRect(icon.right() + 7, r.top(),
                              std::max<qreal>(0, parentRect.left() - icon.right() - 15), r.height());
        style::drawText(painter, nameRect, Qt::AlignLeft | Qt::AlignVCenter, qstr(option.name), nameStyle,
                        style::colour("ink"));
    }
    painter.restore();

    if (view.create) {
        const qreal lineY = m_createRect.top() - separatorGap - 0.5;
        painter.setPen(QPen(style::colour("line"), 1));
        painter.drawLine(QPointF(pad, lineY), QPointF(width() - pad, lineY));
        const QRectF r = m_createRect;
        // The create row's number is the count of options, as in rowAt.
        if (m_model.highlight() == int(view.options.size())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style::colour("sel"));
            painter.drawRoundedRect(r.adjusted(0, 1, 0, -1), 6, 6);
        }
        const QString label = qstr(view.create->label);
        // The label comes first and may use the row less 8 on either side; the place after it gets
        // what remains, possibly nothing.
        const qreal labelW = std::min(style::textWidth(label, createBold), r.width() - 16);
        style::drawText(painter, QRectF(r.left() + 8, r.top(), labelW, r.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, label, createBold, style::colour("green-deep"));
        if (!view.create->where.empty()) {
            const qreal x = r.left() + 8 + labelW;
            style::drawText(painter, QRectF(x, r.top(), std::max<qreal>(0, r.right() - 8 - x), r.height()),
                            Qt::AlignLeft | Qt::AlignVCenter, qstr(view.create->where), createPlain,
                            style::colour("muted"));
        }
    }
}

} // namespace ht
