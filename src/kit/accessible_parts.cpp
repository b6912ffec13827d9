#include "kit/accessible_parts.h"

#include "kit/components.h"

#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QWindow>
#include <set>
#include <utility>

namespace ht {

QWindow* PaintedPartAccessible::window() const
{
    return m_owner ? m_owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PaintedPartAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
            return c;
    return nullptr;
}

int PaintedPartAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QRect PaintedPartAccessible::onScreen(const QRectF& local) const
{
    if (!m_owner || local.isNull())
        return {};
    const QRect r = local.toAlignedRect();
    return QRect(m_owner->mapToGlobal(r.topLeft()), r.size());
}

PaintedTextAccessible::PaintedTextAccessible(QWidget* widget, std::function<QString()> shown)
    : QAccessibleWidget(widget, QAccessible::StaticText), m_shown(std::move(shown))
{
}

QString PaintedTextAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return m_shown();
    return QAccessibleWidget::text(t);
}

namespace {

QAccessibleInterface* labelFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("ht::Label"))
        return nullptr;
    auto* label = static_cast<Label*>(object);
    return new PaintedTextAccessible(label, [label] { return label->text(); });
}

// A framed widget reads as a window by default, and a screen reader drops
// the focus moves inside what it takes for a window in the background.
QAccessibleInterface* cardFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("ht::Card") && className != QLatin1String("ht::StatCard"))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
}

// A scrolling region is only layout: read as a group with no name, which a
// screen reader passes over, not as a "layered pane" said on entering it.
QAccessibleInterface* scrollFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QScrollArea") || !object->property("htScroll").toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
}

} // namespace

void installAccessibleFactory(QAccessible::InterfaceFactory factory)
{
    static std::set<QAccessible::InterfaceFactory> installed;
    if (installed.insert(factory).second)
        QAccessible::installFactory(factory);
}

void installLabelAccessible()
{
    installAccessibleFactory(labelFactory);
}

void installCardAccessible()
{
    installAccessibleFactory(cardFactory);
}

void markAsScrollRegion(QWidget* scroll)
{
    installAccessibleFactory(scrollFactory);
    scroll->setProperty("htScroll", true);
}

namespace {
AccessibleEventSink eventSink = nullptr;

class TextFieldFocusFirst final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // The field of a spin box or combo box is read with its owner.
        if (!edit || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
            qobject_cast<QComboBox*>(edit->parentWidget()))
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason)
            return false;
        // The field takes the focus as if given by the program, which selects
        // nothing, and selects its text once the focus has been told.
        QFocusEvent given(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(edit, &given);
        QMetaObject::invokeMethod(
            edit,
            [edit] {
                // Selected backwards, the caret at the start: the line read
                // at the caret is then the whole text.
                if (edit->hasFocus() && !edit->hasSelectedText())
                    edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
            },
            Qt::QueuedConnection);
        return true;
    }
};
} // namespace

void installTextFieldFocusFirst()
{
    static QPointer<TextFieldFocusFirst> filter;
    if (filter || !qApp)
        return;
    filter = new TextFieldFocusFirst(qApp);
    qApp->installEventFilter(filter);
}

void setAccessibleEventSink(AccessibleEventSink sink)
{
    eventSink = sink;
}

void notifyAccessible(QAccessibleEvent& event)
{
    if (eventSink)
        eventSink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

void notifyAccessible(QAccessibleInterface* iface, QAccessible::Event type)
{
    if (!iface)
        return;
    QAccessibleEvent event(iface, type);
    notifyAccessible(event);
}

} // namespace ht
