#include "kit/accessible_parts.h"

#include "kit/components.h"

#include <QAccessibleWidget>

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

namespace {
AccessibleEventSink eventSink = nullptr;
} // namespace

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
