/*
 * Follows the focus of the whole application through one event filter and keeps a single overlay
 * widget around the focused control. Key presses are only remembered; the next focus-in weighs its
 * reason against the last key to decide whether the keyboard is in use. follow() then records the
 * new target and calls place() or hideRing(), and later moves, resizes or restacking of that
 * target run place() again. The target is kept while the ring is hidden, so keyboardUsed() can
 * bring the ring back without a new focus event.
 */
#include "kit/focus_ring.h"

#include "kit/style.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace ht {

namespace {

constexpr int ringWidth = 2;

FocusRing* theRing = nullptr;

bool isTabKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// Whether a focus change was the keyboard's: Tab and Backtab only when a
// Tab key was the last key pressed (a hidden widget passes its focus on
// "by Tab" too), a shortcut when any key was.
bool fromKeyboard(Qt::FocusReason reason, int lastKey)
{
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        return isTabKey(lastKey);
    return reason == Qt::ShortcutFocusReason && lastKey != 0;
}

bool paintsOwnFocus(const QWidget* widget)
{
    return widget && widget->property("paintsFocus").toBool();
}

// The corner radius of the control, so the ring follows its outline.
qreal cornerRadius(const QWidget* widget)
{
    // A property that was never set gives an invalid QVariant, so an explicit radius of 0 still
    // wins over the style-based values below.
    const QVariant own = widget->property("focusRadius");
    if (own.isValid())
        return own.toReal();
    const QString name = style::styleName(widget);
    if (name == QLatin1StringView("btn"))
        return style::hasVariant(widget, QStringLiteral("sm")) ? 7 : 8;
    if (name == QLatin1StringView("filter") || name == QLatin1StringView("field-input"))
        return 7;
    if (name == QLatin1StringView("disp") || name == QLatin1StringView("hours-in") ||
        name == QLatin1StringView("treerow"))
        return 6;
    return 4;
}

// Paints the ring along its own edges; never takes the pointer or the focus.
class RingWidget final : public QWidget
{
public:
    explicit RingWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    qreal radius = 4;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style::colour("focus"), ringWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the path is pulled in by half the width (1 px for a 2
        // px ring) to keep the whole stroke inside the widget.
        const qreal half = ringWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
    }
};

} // namespace

FocusRing::FocusRing() : QObject(qApp) {}

void FocusRing::install()
{
    if (theRing)
        return;
    theRing = new FocusRing;
    qApp->installEventFilter(theRing);
    // Clears the pointer when the application deletes its child, so the static functions fall back
    // to their null branch instead of using a dead object.
    QObject::connect(theRing, &QObject::destroyed, [] { theRing = nullptr; });
}

FocusRing* FocusRing::instance()
{
    return theRing;
}

bool FocusRing::showsKeyboardFocus(const QWidget* widget)
{
    if (!theRing) // no ring installed (a bare test): any focus counts
        return widget && widget->hasFocus();
    return widget && theRing->m_keyboard && theRing->m_target == widget && widget->hasFocus();
}

void FocusRing::keyboardUsed()
{
    if (theRing && !theRing->m_keyboard) {
        theRing->setKeyboard(true);
        theRing->place();
    }
}

void FocusRing::setKeyboard(bool keyboard)
{
    if (keyboard == m_keyboard)
        return;
    m_keyboard = keyboard;
    Q_EMIT changed();
}

QWidget* FocusRing::target() const
{
    return m_ring && m_ring->isVisible() ? m_target.data() : nullptr;
}

QRect FocusRing::ringRect(const QWidget* target)
{
    // A target at (0, 10) of 100 × 20 gives (-2, 8) of 104 × 24; a parent of 200 × 100 cuts that
    // to (0, 8) of 102 × 24.
    const QRect outside = target->geometry().adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth);
    const QWidget* parent = target->parentWidget();
    return parent ? outside.intersected(parent->rect()) : target->rect();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        m_lastKey = static_cast<QKeyEvent*>(event)->key();
        break;
    case QEvent::FocusIn:
        if (watched->isWidgetType()) {
            // Reasons that neither branch names, such as a window becoming active or a plain
            // setFocus(), leave the mode as it was.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (fromKeyboard(reason, m_lastKey))
                m_keyboard = true;
            else if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                     reason == Qt::BacktabFocusReason)
                m_keyboard = false; // a click, or focus passed on by a widget that went away
            follow(static_cast<QWidget*>(watched));
        }
        break;
    case QEvent::FocusOut:
        // When the focus goes straight to another widget, that widget's FocusIn updates the ring;
        // this case is for focus that leaves with no successor.
        if (watched == m_target && !QApplication::focusWidget()) {
            hideRing();
            Q_EMIT changed();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Forgetting the key here keeps a Tab pressed before the click from making a later
        // passed-on focus look like the keyboard's.
        m_lastKey = 0;
        if (m_keyboard) {
            m_keyboard = false;
            hideRing();
            Q_EMIT changed();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
    case QEvent::DynamicPropertyChange:
        // place() changes only the ring, never the target, so the events it causes do not match
        // m_target and cannot loop back here.
        if (watched == m_target && m_keyboard)
            place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::follow(QWidget* widget)
{
    if (m_target != widget) {
        // Without this, the end of a formerly focused widget would hide the ring now shown around
        // another one.
        if (m_target)
            disconnect(m_target, &QObject::destroyed, this, nullptr);
        // A focus widget deleted outright sends no hide to follow.
        connect(widget, &QObject::destroyed, this, [this] { hideRing(); });
    }
    m_target = widget;
    if (m_keyboard)
        place();
    else
        hideRing();
    Q_EMIT changed();
}

void FocusRing::place()
{
    QWidget* target = m_target;
    QWidget* parent = target ? target->parentWidget() : nullptr;
    if (!target || !parent || !target->isVisible() || target->isWindow() || paintsOwnFocus(target)) {
        hideRing();
        return;
    }
    // The ring is a child of the target's parent and dies with it; the QPointer is then null and a
    // new ring is made here.
    if (!m_ring) {
        m_ring = new RingWidget(parent);
    } else if (m_ring->parentWidget() != parent) {
        // Changing the parent hides a widget, so the show() below is needed for a moved ring as
        // well as for a new one.
        m_ring->setParent(parent);
    }
    auto* ring = static_cast<RingWidget*>(m_ring.data());
    // This must stay the same rectangle that ringRect() starts from, as comparing the two tells
    // whether the parent cut the ring. An uncut ring around a radius of 8 gets 10.
    const QRect outside = target->geometry().adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth);
    const QRect shown = ringRect(target);
    // Drawn inside the widget where the parent cuts the ring off, the corners follow the widget's own.
    ring->radius = cornerRadius(target) + (shown == outside ? ringWidth : 0);
    ring->setGeometry(shown);
    ring->raise();
    ring->show();
    ring->update();
}

void FocusRing::hideRing()
{
    if (m_ring)
        m_ring->hide();
}

} // namespace ht
