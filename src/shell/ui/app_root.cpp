/*
 * Builds the program's main view: a rail of section buttons at the left and, beside it, a column
 * of notice banners above the current section. A click on an inactive rail button emits
 * navigateRequested, AppRoot::navigate() stores the route, and showSection() marks the rail,
 * replaces the section widget and connects its requests back to AppRoot. The banners subscribe to
 * the log or the store and decide in refresh() whether to show; the demo banner is also told when
 * the section changes. AppRoot looks the store up through the widget tree, so it has to be created
 * under a store provider.
 */
#include "shell/ui/app_root.h"

#include "areas/ui/areas_view.h"
#include "demo/demo_seed.h"
#include "kit/accessible_alert.h"
#include "kit/accessible_parts.h"
#include "kit/components.h"
#include "kit/icons.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "log/event_log.h"
#include "planning/ui/planning_view.h"
#include "report/ui/report_view.h"
#include "shell/routes.h"
#include "shell/ui/sections.h"
#include "state/store.h"
#include "workers/roster.h"
#include "workers/ui/data_transfer.h"
#include "workers/ui/roster_page.h"
#include "workers/ui/workers_view.h"

#include <QAccessibleWidget>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ht {

namespace {

QString fromView(std::string_view text)
{
    // A string_view need not end in a null byte, so the length is passed along with the pointer.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Has to fit the rail's fixed width of 74 less its 1 pixel right margin: 73 - 62 leaves 11 pixels
// around the centred button.
constexpr int railButtonWidth = 62;
constexpr int railIconSize = 19;

// A rail item reads as one of a set of choices, the current section being
// the chosen one ("Report, selected"); pressing it goes to its section.
class RailButtonAccessible final : public QAccessibleWidget
{
public:
    explicit RailButtonAccessible(RailButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // Read from the button at each query, so it cannot drift from m_active;
        // RailButton::setActive() sends the event that tells a reader to ask again.
        s.checked = static_cast<RailButton*>(widget())->isActive();
        return s;
    }
    // The tooltip repeats the label: read once.
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Description ? QString() : QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Goes through click(), so an assistive tool takes the same clicked path as the mouse,
        // including the rule that the active item does nothing.
        if (name == pressAction())
            static_cast<RailButton*>(widget())->click();
    }
};

QAccessibleInterface* railFactory(const QString& className, QObject* object)
{
    // The name is the meta-object's, namespace included; renaming or moving the class without
    // changing this string would silently lose the radio button role.
    if (className == QLatin1String("ht::RailButton"))
        return new RailButtonAccessible(static_cast<RailButton*>(object));
    // Null means "not mine" and lets Qt go on to other factories.
    return nullptr;
}

} // namespace

// --- RailButton ------------------------------------------------------------

RailButton::RailButton(const NavItem& item, QWidget* parent)
    : QAbstractButton(parent), m_id(fromView(item.id)), m_icon(fromView(item.icon))
{
    installAccessibleFactory(railFactory);
    setText(fromView(item.label));
    setToolTip(text());
    setAccessibleName(text());
    setAttribute(Qt::WA_Hover);
    // Focus comes by the Tab key only, so a mouse click on the rail does not take it from the
    // widget that has it.
    setFocusPolicy(Qt::TabFocus);
    // The same radius as the rounded ground drawn in paintEvent(); change the two together.
    setProperty("focusRadius", 9);
    // Taken once, here: a later change of the label style would repaint the text but not resize
    // the button.
    setFixedSize(sizeHint());
}

void RailButton::setActive(bool active)
{
    // Rail::setActive() calls this on every button, so without this check the unchanged ones would
    // also repaint and report a change to screen readers.
    if (active == m_active)
        return;
    m_active = active;
    update();
    QAccessible::State changed;
    // In a state change event a set flag names the state that changed, not its new value, so this
    // is right for switching off too. The reader then asks state(), which is why m_active is set
    // first.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    notifyAccessible(event);
}

QSize RailButton::sizeHint() const
{
    const style::Look l = style::look("rail-label");
    // Top padding, icon, gap, label line and bottom padding; paintEvent() repeats the same
    // offsets. With a line height of 13.2, say, that is 8 + 19 + 4 + 14 + 6 = 51; rounding up
    // keeps the line from being cut.
    return {railButtonWidth, 8 + railIconSize + 4 + int(std::ceil(style::lineHeight(l.text))) + 6};
}

void RailButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Active wins over hover. The default QColor is invalid, which the check below takes as "draw
    // no ground".
    const QColor ground = m_active       ? style::colour("rail-active")
                          : underMouse() ? style::colour("hover")
                                         : QColor();
    if (ground.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
    }
    const style::Look l = style::look("rail-label", m_active ? "active" : "");
    // The icon is centred across the button, (62 - 19) / 2 = 21.5 from the left. An icon name that
    // railIconKind() does not know falls back to the planning icon instead of failing.
    paintIcon(painter, QRectF((width() - railIconSize) / 2.0, 8, railIconSize, railIconSize),
              railIconKind(m_icon.toStdString()).value_or(IconKind::Planning), l.colour);
    // Starts at 8 + 19 + 4 = 31, just under the icon's gap, and keeps 2 pixels free on either
    // side.
    const QRectF label(2, 8 + railIconSize + 4, width() - 4, style::lineHeight(l.text));
    style::drawText(painter, label, Qt::AlignCenter, text(), l.text, l.colour);
}

void RailButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The ground depends on underMouse(), so entering has to repaint, as leaving does below.
    update();
}

void RailButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

// --- BrandMark -------------------------------------------------------------

BrandMark::BrandMark(QWidget* parent) : QWidget(parent)
{
    setFixedSize(26, 26);
    setToolTip(QStringLiteral("harrowtally"));
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const style::Look l = style::look("brand");
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.background);
    painter.drawRoundedRect(QRectF(rect()), l.radius, l.radius);
    style::drawText(painter, QRectF(rect()), Qt::AlignCenter, QStringLiteral("ht"), l.text, l.colour);
}

// --- Rail ------------------------------------------------------------------

Rail::Rail(QWidget* parent) : QWidget(parent)
{
    style::setStyleName(this, "rail");
    setAccessibleName(QStringLiteral("Sections"));
    setFixedWidth(74);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 1, 12); // the right border line stays clear
    column->setSpacing(4);
    column->addWidget(new BrandMark(this), 0, Qt::AlignHCenter);
    // Adds to the layout's own spacing of 4, so the gap under the brand mark comes to 10.
    column->addSpacing(10 - 4);
    for (const NavItem& item : navItems) {
        auto* button = new RailButton(item, this);
        m_buttons.push_back(button);
        column->addWidget(button, 0, Qt::AlignHCenter);
        // The button does not mark itself active. It only asks; the mark moves when
        // AppRoot::showSection() calls Rail::setActive(), so the rail follows the route and not
        // the click.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (!button->isActive())
                Q_EMIT navigateRequested(button->id());
        });
    }
    column->addStretch(1);
}

void Rail::setActive(std::optional<std::string_view> id)
{
    // Without an id every button is switched off; the test of id comes first so that an empty
    // optional is never dereferenced.
    for (RailButton* button : m_buttons)
        button->setActive(id && button->id() == fromView(*id));
}

RailButton* Rail::button(const QString& id) const
{
    for (RailButton* button : m_buttons)
        if (button->id() == id)
            return button;
    // No item has this id; callers must be ready for null.
    return nullptr;
}

// --- PersistBanner ---------------------------------------------------------

PersistBanner::PersistBanner(EventLog& log, QWidget* parent)
    : QWidget(parent), m_log(log), m_note(new Label({}, "note", QStringLiteral("amber"), this))
{
    style::setStyleName(this, "banner");
    markAsAlert(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 9);
    layout->addWidget(m_note);
    m_subscription = StoreSubscription(log, [this] { refresh(); });
    // Sets the first text and visibility from the log as it stands now.
    refresh();
}

void PersistBanner::refresh()
{
    // Shown from a saved state while the log is read: the log tells once it
    // has been read, and what it says is known only then.
    if (!m_log.loaded()) {
        setVisible(false);
        return;
    }
    // The three conditions can hold together, but one message is shown: a failing save comes
    // before damage, and damage before an unreadable log.
    const std::optional<std::string>& error = m_log.persistError();
    const std::optional<std::string>& damage = m_log.storeDamage();
    // Its message fills all three places in a single arg() call, so a "%2" that happens to be part
    // of the file path is not taken for a placeholder.
    const std::optional<std::string>& unreadable = m_log.unreadableBackupKey();
    if (error && m_log.persistRefusedUntilRestart())
        // The reason says what happened and what to do; no later change will save it.
        m_note->setText(
            QStringLiteral("Changes are not being saved: %1.").arg(QString::fromStdString(*error)));
    else if (error)
        m_note->setText(
            QStringLiteral("Changes are not being saved: %1. They are kept while the program runs and "
                           "are written again with the next change.")
                .arg(QString::fromStdString(*error)));
    else if (damage)
        m_note->setText(QStringLiteral("The stored event log is damaged: %1. What could be read is shown; "
                                       "nothing stored has been overwritten.")
                            .arg(QString::fromStdString(*damage)));
    else if (unreadable)
        m_note->setText(QStringLiteral("The stored event log could not be read. It is kept unchanged in %1 "
                                       "under \u201c%2\u201d%3.")
                            .arg(m_storeFile.isEmpty() ? QStringLiteral("the store file")
                                                       : QDir::toNativeSeparators(m_storeFile),
                                 QString::fromStdString(*unreadable),
                                 isUntouchedDemo(m_log)
                                     ? QStringLiteral(", and a demo farm was seeded in its place")
                                     : QString()));
    const bool shown = error.has_value() || damage.has_value() || unreadable.has_value();
    // The name doubles as a memory of what was last said. A refresh with the same save error finds
    // the same text and raises no second alert; once the error clears, the name is emptied, so the
    // same error coming back is told again.
    const QString said = accessibleName();
    // Named before it shows: the alert is read out as it appears.
    setAccessibleName(shown ? m_note->text() : QString());
    setVisible(shown);
    // A save that fails is told at once, not only drawn.
    if (error && accessibleName() != said)
        raiseAlert(this);
}

void PersistBanner::setStoreFile(const QString& path)
{
    // The path appears only in the message about an unreadable log, which may already be showing
    // with the words "the store file", so the text is built again.
    m_storeFile = path;
    refresh();
}

// --- IdentityBanner --------------------------------------------------------

namespace {

QString identityNoticeText(const IdentityNotice& notice)
{
    const QString id = QString::fromStdString(notice.deviceId);
    // Has no default case, so a compiler can warn when a reason is added without a text; a value
    // outside the listed ones ends in the empty string below.
    switch (notice.reason) {
    case RenewalReason::Copied:
        return QStringLiteral(
                   "This device\u2019s data was copied from another place (another computer, or "
                   "another folder), so this device now has a new device id, %1, to keep the two "
                   "copies apart. Nothing was lost. If it syncs with the device it was copied from, give "
                   "it a name of its own under Sync folder in Settings & data.")
            .arg(id);
    case RenewalReason::PutBack:
        return QStringLiteral("This device\u2019s data was put back from an older copy, or lost its last "
                              "saves, so this device now has a new device id, %1, so that no change is "
                              "numbered twice. Nothing was lost.")
            .arg(id);
    case RenewalReason::SharedId:
        return QStringLiteral("Another copy of harrowtally was writing to the sync folder under this "
                              "device\u2019s id. Both sets of changes are kept; this device now writes as "
                              "%1. Nothing was lost.")
            .arg(id);
    case RenewalReason::Exhausted:
        return QStringLiteral("This device used up its change numbers, so it now writes as %1. Nothing was "
                              "lost.")
            .arg(id);
    }
    return {};
}

} // namespace

IdentityBanner::IdentityBanner(EventLog& log, QWidget* parent)
    : QWidget(parent), m_log(log), m_note(new Label({}, "note", QStringLiteral("amber"), this)),
      m_dismiss(new Button(QStringLiteral("Got it"), QStringLiteral("sm"), this))
{
    style::setStyleName(this, "banner");
    markAsAlert(this);
    m_dismiss->setToolTip(QStringLiteral("Hide this message; it is not shown again"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 9);
    row->setSpacing(10);
    row->addWidget(m_note, 1);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    // The click changes only the log. The banner hides in refresh(), once the log no longer has a
    // notice.
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_log.dismissIdentityNotice(); });
    m_subscription = StoreSubscription(log, [this] { refresh(); });
    refresh();
}

void IdentityBanner::refresh()
{
    // Known once the log has been read: a renewal can come with the read.
    const std::optional<IdentityNotice>& notice =
        m_log.loaded() ? m_log.identityNotice() : std::optional<IdentityNotice>();
    // Taken before the name is overwritten. The text contains the device id, so a notice with a
    // new id differs from it and is announced, while a repeated refresh is not.
    const QString said = accessibleName();
    const QString text = notice ? identityNoticeText(*notice) : QString();
    m_note->setText(text);
    setAccessibleName(text);
    // Done while the button is still visible, so keyboard focus moves on to the next widget before
    // this one disappears.
    if (!notice && m_dismiss->hasFocus())
        focusNextChild();
    setVisible(notice.has_value());
    // Told at once, not only drawn, and once for each new id.
    if (notice && text != said)
        raiseAlert(this);
}

// --- DemoBanner ------------------------------------------------------------

DemoBanner::DemoBanner(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_note(new Label(QStringLiteral("This is a demo farm."), "banner-note", {}, this)),
      m_start(new Button(QStringLiteral("Start my own farm\u2026"), QStringLiteral("sm"), this))
{
    style::setStyleName(this, "banner", QStringLiteral("demo"));
    setAccessibleName(m_note->text());
    m_note->setAccessibleName(m_note->text());
    m_start->setToolTip(QStringLiteral("Wipe the demo and start an empty farm"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 5, 12, 5);
    row->setSpacing(10);
    row->addWidget(m_note);
    row->addWidget(m_start);
    row->addStretch(1);
    connect(m_start, &QPushButton::clicked, this, &DemoBanner::startOwnFarm);
    m_subscription = StoreSubscription(store, [this] { refresh(); });
    refresh();
}

void DemoBanner::refresh()
{
    // A farm shown before its log is read is judged by its size alone, and
    // again once the store has settled.
    const bool demo = m_store.settled() ? isUntouchedDemo(m_store.log())
                                        : mayBeUntouchedDemo(m_store.log(), m_store.eventCount());
    // The first change to the demo comes from a gesture in the section
    // below, whose content would jump up under the pointer with the banner
    // gone: the banner, still true of the demo's farm, keeps its place until
    // the next section is shown. A farm no longer the demo's at all (emptied,
    // replaced) changes everything below anyway, and it goes at once.
    m_leaving = !demo && !isHidden() && m_store.log().seedMark().has_value();
    // Say the seeded demo is showing and a task is changed: demo turns false, the banner is not
    // hidden and the seed mark is still there, so m_leaving is set and visibility is left alone.
    // If the mark goes too, m_leaving is false and the banner hides here. In the constructor's
    // call the banner is still hidden, so it cannot start out as leaving.
    if (!m_leaving)
        setVisible(demo);
}

void DemoBanner::sectionChanged()
{
    // Once hidden, the banner fails the isHidden() test in refresh(), so further changes to the
    // same demo do not bring it back.
    if (m_leaving)
        hide();
    m_leaving = false;
}

void DemoBanner::startOwnFarm()
{
    // Comes before the question, so the store is settled by the time the user answers; declining
    // leaves the farm as it is.
    m_store.settle();
    if (!confirm(window(), emptyFarmConfirmation()))
        return;
    startEmptyFarm(m_store);
}

// --- AppRoot ---------------------------------------------------------------

AppRoot::AppRoot(QWidget* parent)
    : QWidget(parent), m_rail(new Rail(this)), m_banner(new PersistBanner(useStore(this).log(), this)),
      m_demoBanner(new DemoBanner(useStore(this), this)),
      m_identityBanner(new IdentityBanner(useStore(this).log(), this)), m_column(new QVBoxLayout)
{
    style::setStyleName(this, "root");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    // The column was created without a parent; addLayout() below hands it to the row.
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_banner);
    m_column->addWidget(m_identityBanner);
    m_column->addWidget(m_demoBanner);
    row->addLayout(m_column, 1);
    connect(m_rail, &Rail::navigateRequested, this, &AppRoot::navigate);
    // Comes last, as it appends the section to the column after the banners. The first section is
    // neither announced nor reported through routeChanged.
    showSection();
}

QString AppRoot::currentRoute() const
{
    return QString::fromStdString(currentRouteOf(m_route.toStdString()));
}

void AppRoot::navigate(const QString& route)
{
    // Compares the stored route, not currentRoute(). At the start the stored route is empty, so
    // navigate("planning") still builds the section anew although "planning" was already in force.
    if (route == m_route)
        return;
    // Must be set before showSection(), which reads the route from here.
    m_route = route;
    showSection();
    // The rail says which item is chosen; what the section shows is told here.
    if (auto* report = qobject_cast<ReportView*>(m_section))
        announce(this, QStringLiteral("Time by area. ") + report->spokenSummary());
    else if (auto* frame = m_section->findChild<SectionFrame*>())
        announce(this, frame->titleLabel()->text());
    // Sent after the swap, so a slot that calls section() gets the new one.
    Q_EMIT routeChanged(currentRoute());
}

void AppRoot::addWorker()
{
    // Does nothing when the workers section is already open. Its selection is then whatever the
    // user left, so it is set explicitly below before the name field takes the focus.
    navigate(QStringLiteral("workers"));
    if (auto* workers = qobject_cast<WorkersView*>(m_section)) {
        workers->select(WorkersSelection::all());
        workers->rosterPage()->nameField()->setFocus(Qt::OtherFocusReason);
    }
}

// The queued call has the view as its context object, so Qt drops it if the view is destroyed
// before the call's turn comes.
void AppRoot::addArea()
{
    navigate(QStringLiteral("areas"));
    // Asked once the section is on screen and the gesture that led here has
    // returned.
    if (auto* areas = qobject_cast<AreasView*>(m_section))
        QMetaObject::invokeMethod(
            areas, [areas] { areas->addArea(false); }, Qt::QueuedConnection);
}

void AppRoot::showSection()
{
    // Held in a named local for the whole function, because the string views derived from it may
    // point into its characters.
    const std::string route = m_route.toStdString();
    m_rail->setActive(activeNavId(route));
    m_demoBanner->sectionChanged();
    // The old section goes with all its local state (selections, filters);
    // later, as the call may come from inside it.
    if (m_section) {
        // removeWidget() only takes the section out of the layout; hiding it keeps it from showing
        // beside its successor until the event loop deletes it. AppRoot::addWorker(), for one,
        // runs from a signal of the planning view being replaced, so deleting at once would
        // destroy the sender in mid-call.
        m_column->removeWidget(m_section);
        m_section->hide();
        m_section->deleteLater();
    }
    const std::string_view view = sectionView(route);
    m_section = makeSection(view, this);
    m_section->setProperty("section", fromView(view));
    // These requests lead back into navigate() and so replace the very view that sent them. The
    // connections end with the view, so nothing has to be disconnected.
    if (auto* planning = qobject_cast<PlanningView*>(m_section)) {
        connect(planning, &PlanningView::addWorkerRequested, this, &AppRoot::addWorker);
        connect(planning, &PlanningView::addAreaRequested, this, &AppRoot::addArea);
    } else if (auto* report = qobject_cast<ReportView*>(m_section)) {
        connect(report, &ReportView::addAreaRequested, this, &AppRoot::addArea);
    }
    // The stretch of 1 gives the section the height the banners leave over.
    m_column->addWidget(m_section, 1);
    // Makes the section visible now, before navigate() announces it.
    m_section->show();
}

} // namespace ht
