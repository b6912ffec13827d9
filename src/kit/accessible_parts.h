#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>

namespace ht {

// A table that assistive technology reads but does not drive: only the
// keyboard and the pointer select, so the selecting calls refuse, and a
// painted table has no caption or summary of its own.
class ReadOnlyTableInterface : public QAccessibleTableInterface
{
public:
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
};

// A painted part of a widget (a table cell, a board block, a tree row) as
// assistive technology sees it: it has no object of its own and lives as
// long as its widget's interface keeps it.
class PaintedPartAccessible : public QAccessibleInterface
{
public:
    explicit PaintedPartAccessible(QWidget* owner) : m_owner(owner) {}

    bool isValid() const override { return !m_owner.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    void setText(QAccessible::Text, const QString&) override {}
    // The child whose rectangle holds the point (screen coordinates).
    QAccessibleInterface* childAt(int x, int y) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QWidget* owner() const { return m_owner; }

protected:
    // A rectangle of the owner in screen coordinates.
    QRect onScreen(const QRectF& local) const;

    QPointer<QWidget> m_owner;
};

// The interfaces of a widget's painted parts, one per key, registered so
// that events can name them and the same part always answers with the same
// interface; dropped with the interface that holds the cache.
template <typename Key> class PartCache
{
public:
    PartCache() = default;
    PartCache(const PartCache&) = delete;
    PartCache& operator=(const PartCache&) = delete;
    ~PartCache()
    {
        for (const auto& [key, entry] : m_parts)
            if (QAccessible::accessibleInterface(entry.first) == entry.second)
                QAccessible::deleteAccessibleInterface(entry.first);
    }

    template <typename Make> QAccessibleInterface* get(const Key& key, Make make)
    {
        const auto it = m_parts.find(key);
        if (it != m_parts.end() && QAccessible::accessibleInterface(it->second.first) == it->second.second)
            return it->second.second;
        QAccessibleInterface* part = make();
        m_parts[key] = {QAccessible::registerAccessibleInterface(part), part};
        return part;
    }

private:
    std::map<Key, std::pair<QAccessible::Id, QAccessibleInterface*>> m_parts;
};

// Sends an accessibility event about an interface (a widget's or a part's).
void notifyAccessible(QAccessibleInterface* iface, QAccessible::Event type);
void notifyAccessible(QAccessibleEvent& event);
// Where the events above go: the toolkit's bridge to the desktop, or, for a
// test without one, a recorder (nullptr: the bridge again).
using AccessibleEventSink = void (*)(QAccessibleEvent* event);
void setAccessibleEventSink(AccessibleEventSink sink);
// True while the events go to a sink in place of the toolkit.
bool hasAccessibleEventSink();

// The kit's painted text (Label) reads as the text it shows; once is
// enough, more calls do nothing.
void installLabelAccessible();

// The kit's cards (a settings card, a figure card) read as a named group of
// the controls inside, not as a window of their own; once is enough.
void installCardAccessible();
// A widget that only lays others out (a scroll area, a stack of panes)
// reads as a group with no name; call before it is shown.
void markAsLayout(QWidget* widget);

// A painted widget that shows text and nothing else, read as that text
// unless it has an accessible name of its own.
class PaintedTextAccessible final : public QAccessibleWidget
{
public:
    PaintedTextAccessible(QWidget* widget, std::function<QString()> shown);
    QString text(QAccessible::Text t) const override;

private:
    std::function<QString()> m_shown;
};

// A text field taking the focus by Tab selects its text, and so tells the
// caret's move before its focus: a screen reader then takes the field as
// already focused and never reads its name ("Start"). From this call on,
// such a field selects its text only once its focus has been told. Install
// before any filter that reads the reason of a focus (FocusRing), which then
// sees the Tab. Text fields then also read their text as one run of text
// attributes, which a screen reader needs to read their line whole. More
// calls do nothing.
void installTextFieldFocusFirst();

// Installs the factory the first time it is asked for; later calls do nothing,
// so a widget may ask each time one is built.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

} // namespace ht
