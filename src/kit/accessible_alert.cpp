#include "kit/accessible_alert.h"

#include "kit/accessible_parts.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace ht {

namespace {

constexpr char alertProperty[] = "htAlert";
constexpr char announcerName[] = "htAnnouncer";

// What the window last announced, read as a notification; no room on screen
// and no focus, so nothing shows of it.
class Announcer final : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget* window) : QWidget(window)
    {
        setObjectName(QLatin1String(announcerName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
    }
};

class AnnouncerAccessible final : public QAccessibleWidget
{
public:
    explicit AnnouncerAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? widget()->accessibleName() : QString();
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ht::Announcer"))
        return new AnnouncerAccessible(static_cast<QWidget*>(object));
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

QWidget* announcerOf(const QWidget* window)
{
    return window ? window->findChild<Announcer*>(QLatin1String(announcerName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void announce(QWidget* from, const QString& text)
{
    if (!from || text.isEmpty())
        return;
    installAccessibleFactory(factory);
    QWidget* window = from->window();
    QWidget* announcer = announcerOf(window);
    const bool first = !announcer;
    if (first)
        announcer = new Announcer(window);
    announcer->setAccessibleName(text);
    // A reader speaks a notification when it shows, whatever has the focus;
    // the toolkit tells of the first show itself, unless nothing became
    // visible (the window is not shown yet) or the events go to a sink.
    if (first)
        announcer->show();
    if (!first || !announcer->isVisible() || hasAccessibleEventSink())
        notifyAccessible(QAccessible::queryAccessibleInterface(announcer), QAccessible::ObjectShow);
}

} // namespace ht

#include "accessible_alert.moc"
