#include "kit/accessible_alert.h"

#include "kit/accessible_parts.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace ht {

namespace {

constexpr char alertProperty[] = "htAlert";

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Asked once per class of the object's chain: answer for its own class only.
    if (!object->isWidgetType() || className != QLatin1String(object->metaObject()->className()) ||
        !object->property(alertProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
}

} // namespace

void markAsAlert(QWidget* widget)
{
    installAccessibleFactory(factory);
    widget->setProperty(alertProperty, true);
}

void raiseAlert(QWidget* widget)
{
    notifyAccessible(QAccessible::queryAccessibleInterface(widget), QAccessible::Alert);
}

} // namespace ht
