#include "areas/ui/areas_view_accessible.h"

#include "areas/ui/areas_view.h"
#include "kit/accessible_parts.h"
#include "kit/components.h"
#include "kit/section_frame.h"

#include <QAccessibleWidget>

namespace ht {

namespace {

// The heading of the page shown, as one line: "Orchard – Block A, 3 tasks ·
// 12 h recorded in this subtree".
QString pageHeading(const AreasView* view)
{
    const QString title = view->frame()->titleLabel()->text();
    const QString subtitle = view->frame()->subtitleLabel()->text();
    return subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle;
}

// The word of the page the main pane turned to. The desktop bridge has no
// announcement of its own; a notification that shows is read out.
class PageNoticeAccessible final : public PaintedPartAccessible
{
public:
    explicit PageNoticeAccessible(AreasView* view) : PaintedPartAccessible(view) {}

    QAccessibleInterface* parent() const override
    {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_owner ? pageHeading(static_cast<AreasView*>(m_owner.data()))
                                                 : QString();
    }
    QRect rect() const override
    {
        if (!m_owner)
            return {};
        const QWidget* heading = static_cast<AreasView*>(m_owner.data())->frame()->titleBlock();
        return onScreen(
            QRectF(QPointF(heading->mapTo(m_owner.data(), QPoint(0, 0))), QSizeF(heading->size())));
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// The view: its widgets, then the notification.
class AreasViewAccessible final : public QAccessibleWidget
{
public:
    explicit AreasViewAccessible(AreasView* view) : QAccessibleWidget(view) {}

    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == QAccessibleWidget::childCount() ? notice() : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child == notice() ? QAccessibleWidget::childCount() : QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* notice() const
    {
        return m_notice.get(0, [&] { return new PageNoticeAccessible(static_cast<AreasView*>(widget())); });
    }

private:
    mutable PartCache<int> m_notice;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ht::AreasView"))
        return new AreasViewAccessible(static_cast<AreasView*>(object));
    return nullptr;
}

} // namespace

void installAreasViewAccessible()
{
    installAccessibleFactory(factory);
}

void areasPageChosen(AreasView* view)
{
    auto* iface = dynamic_cast<AreasViewAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!iface || !view->isVisible())
        return;
    notifyAccessible(iface->notice(), QAccessible::ObjectShow);
}

} // namespace ht
