#pragma once

#include "state/ui/store_provider.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string_view>
#include <vector>

class QVBoxLayout;

namespace ht {

class Button;
class Label;
struct NavItem;

// One item of the navigation rail: the icon above the label.
class RailButton final : public QAbstractButton
{
    Q_OBJECT
public:
    RailButton(const NavItem& item, QWidget* parent = nullptr);

    QString id() const { return m_id; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_id;
    QString m_icon;
    bool m_active = false;
};

// The brand mark at the top of the rail.
class BrandMark final : public QWidget
{
    Q_OBJECT
public:
    explicit BrandMark(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The navigation rail: the brand mark and one button per nav item.
class Rail final : public QWidget
{
    Q_OBJECT
public:
    explicit Rail(QWidget* parent = nullptr);

    // Marks the item of that id active, or none.
    void setActive(std::optional<std::string_view> id);
    RailButton* button(const QString& id) const;
    const std::vector<RailButton*>& buttons() const { return m_buttons; }

Q_SIGNALS:
    // A click on an item that is not active.
    void navigateRequested(const QString& id);

private:
    std::vector<RailButton*> m_buttons;
};

// Tells plainly, above every section, that changes are not being saved and
// why, for as long as the log's writes fail.
class PersistBanner final : public QWidget
{
    Q_OBJECT
public:
    PersistBanner(EventLog& log, QWidget* parent = nullptr);
    Label* note() const { return m_note; }
    // The store file, named where the banner says what was kept in it.
    void setStoreFile(const QString& path);

private:
    void refresh();

    EventLog& m_log;
    QString m_storeFile;
    Label* m_note;
    StoreSubscription m_subscription;
};

// Tells once, until dismissed, that this device took a new device id (its
// data was copied, put back, or another program wrote under its id), and
// that nothing was lost.
class IdentityBanner final : public QWidget
{
    Q_OBJECT
public:
    IdentityBanner(EventLog& log, QWidget* parent = nullptr);
    Label* note() const { return m_note; }
    Button* dismissButton() const { return m_dismiss; }

private:
    void refresh();

    EventLog& m_log;
    Label* m_note;
    Button* m_dismiss;
    StoreSubscription m_subscription;
};

// Says, while the farm is the demo exactly as seeded, that it is sample
// data, and offers the way to a farm of one's own: the empty farm of the
// Settings & data pane, after the same confirmation.
class DemoBanner final : public QWidget
{
    Q_OBJECT
public:
    DemoBanner(Store& store, QWidget* parent = nullptr);
    Label* note() const { return m_note; }
    Button* startButton() const { return m_start; }
    // A section is being shown afresh: a banner kept in place after the
    // demo changed goes now, with no content under it to jump.
    void sectionChanged();

private:
    void refresh();
    void startOwnFarm();

    Store& m_store;
    bool m_leaving = false; // the demo changed; shown until the next section
    Label* m_note;
    Button* m_start;
    StoreSubscription m_subscription;
};

// The root view: the rail at the left and the section of the current route
// beside it. Must be built inside a StoreProvider.
class AppRoot final : public QWidget
{
    Q_OBJECT
public:
    explicit AppRoot(QWidget* parent);

    // The route in force: "planning" while the route is empty.
    QString currentRoute() const;
    // Sets the route; a change shows the route's section from scratch.
    void navigate(const QString& route);
    // The first steps of an empty farm: the roster with its name field
    // focused; the Areas section with the new area's name asked for.
    void addWorker();
    void addArea();

    Rail* rail() const { return m_rail; }
    QWidget* section() const { return m_section; }
    PersistBanner* banner() const { return m_banner; }
    DemoBanner* demoBanner() const { return m_demoBanner; }
    IdentityBanner* identityBanner() const { return m_identityBanner; }

Q_SIGNALS:
    void routeChanged(const QString& route);

private:
    void showSection();

    QString m_route; // empty at every start
    Rail* m_rail;
    PersistBanner* m_banner;
    DemoBanner* m_demoBanner;
    IdentityBanner* m_identityBanner;
    QVBoxLayout* m_column;
    QWidget* m_section = nullptr;
};

} // namespace ht
