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

// The notification a widget's announcements show as: its text, no place of
// its own on screen.
class AnnouncementAccessible final : public PaintedPartAccessible
{
public:
    AnnouncementAccessible(QWidget* about, const QString* text) : PaintedPartAccessible(about), m_text(text)
    {
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_owner ? *m_text : QString();
    }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    const QString* m_text;
};

constexpr char announcerName[] = "htAnnouncer";

// Holds a widget's announcement, and goes with the widget.
class Announcer final : public QObject
{
public:
    explicit Announcer(QWidget* about) : QObject(about) { setObjectName(QLatin1String(announcerName)); }

    QString text;
    PartCache<int> part;
};

} // namespace

void announce(QWidget* about, const QString& text)
{
    if (!about || text.isEmpty())
        return;
    // Found by name: it has no meta-object of its own to be found by type.
    auto* announcer = static_cast<Announcer*>(
        about->findChild<QObject*>(QLatin1String(announcerName), Qt::FindDirectChildrenOnly));
    if (!announcer)
        announcer = new Announcer(about);
    announcer->text = text;
    QAccessibleInterface* part =
        announcer->part.get(0, [&] { return new AnnouncementAccessible(about, &announcer->text); });
    notifyAccessible(part, QAccessible::ObjectShow);
}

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
