#pragma once

#include "kit/accessible_parts.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>

#include <vector>

namespace ht::test {

// What assistive technology would be told while it lives: every event the
// program's own accessibility code sends, with what its interface said then.
class AccessibleEvents
{
public:
    struct Seen
    {
        QAccessible::Event type;
        QAccessible::Role role;
        QString name;
        QString parentName; // the name of the interface's parent
        QAccessibleInterface* iface;
        QAccessible::State changed; // what a state change event says changed
    };

    AccessibleEvents()
    {
        sink() = &m_seen;
        setAccessibleEventSink(&record);
    }
    ~AccessibleEvents()
    {
        setAccessibleEventSink(nullptr);
        sink() = nullptr;
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    const std::vector<Seen>& seen() const { return m_seen; }
    void clear() { m_seen.clear(); }
    // The events of one type, in order.
    std::vector<Seen> of(QAccessible::Event type) const
    {
        std::vector<Seen> out;
        for (const Seen& s : m_seen)
            if (s.type == type)
                out.push_back(s);
        return out;
    }

private:
    static std::vector<Seen>*& sink()
    {
        static std::vector<Seen>* current = nullptr;
        return current;
    }
    static void record(QAccessibleEvent* event)
    {
        QAccessibleInterface* iface = event->accessibleInterface();
        if (!sink() || !iface || !iface->isValid())
            return;
        QAccessibleInterface* parent = iface->parent();
        QAccessible::State changed;
        if (event->type() == QAccessible::StateChanged)
            changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        sink()->push_back({event->type(), iface->role(), iface->text(QAccessible::Name),
                           parent ? parent->text(QAccessible::Name) : QString(), iface, changed});
    }

    std::vector<Seen> m_seen;
};

} // namespace ht::test
