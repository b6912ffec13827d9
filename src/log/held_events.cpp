// Holding aside, releasing and storing the events stamped too far ahead.
#include "log/held_events.h"

#include <algorithm>
#include <map>

namespace ht {

// Sorts out events by how far their stamps run ahead, keeping a list of the held ones in arrival
// order and, in step with it, a set of their identities that refuses repeats. Events come in
// through hold or decode, are copied out by due, and stay until release finds them among merged
// ones or clear drops everything. The same stamp test decides both entry and readiness.
bool stampedTooFarAhead(const Event& event, std::int64_t nowMillis)
{
    // The limit itself still passes: with nowMillis 1000000, a stamp of 1300000 is merged at once
    // and 1300001 is held.
    const std::optional<std::int64_t> millis = stampMillis(event.hlc());
    // Taken off the stamp, which is never negative, so that nothing overflows.
    return millis && *millis - maxAheadMillis > nowMillis;
}

std::size_t HeldEvents::hold(std::vector<Event>& events, std::string_view ownDevice, std::int64_t nowMillis,
                             const IdentitySet& inLog)
{
    std::size_t held = 0;
    // Marks where the next staying event goes, so the list is compacted in place and keeps its
    // order.
    auto kept = events.begin();
    for (auto it = events.begin(); it != events.end(); ++it) {
        // This device's own events were stamped by its own clock.
        if (it->deviceId() == ownDevice || !stampedTooFarAhead(*it, nowMillis)) {
            // Until something is taken out both iterators are equal, and an event must not be
            // moved onto itself.
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
            continue;
        }
        // The log is asked first, so an identity it has never enters the held set. Either way the
        // event leaves the list, uncounted.
        if (inLog.contains(it->deviceId(), it->seq()) || !m_identities.insert(it->deviceId(), it->seq()))
            continue;
        m_events.push_back(std::move(*it));
        ++held;
    }
    events.erase(kept, events.end());
    return held;
}

std::vector<Event> HeldEvents::due(std::int64_t nowMillis) const
{
    std::vector<Event> due;
    for (const Event& event : m_events)
        if (!stampedTooFarAhead(event, nowMillis))
            due.push_back(event);
    return due;
}

bool HeldEvents::release(const std::vector<Event>& events)
{
    if (m_events.empty())
        return false;
    IdentitySet merged;
    bool any = false;
    for (const Event& event : events)
        if (m_identities.contains(event.deviceId(), event.seq())) {
            merged.insert(event.deviceId(), event.seq());
            any = true;
        }
    if (!any)
        return false;
    std::erase_if(m_events,
                  [&merged](const Event& event) { return merged.contains(event.deviceId(), event.seq()); });
    // The set cannot take an identity out: built again from what stays.
    m_identities.clear();
    for (const Event& event : m_events)
        m_identities.insert(event.deviceId(), event.seq());
    return true;
}

void HeldEvents::clear()
{
    m_events.clear();
    m_identities.clear();
}

std::vector<HeldDevice> HeldEvents::devices() const
{
    std::map<std::string_view, HeldDevice> byId;
    for (const Event& event : m_events) {
        HeldDevice& device = byId[event.deviceId()];
        device.deviceId = event.deviceId();
        ++device.count;
        device.newestMillis = std::max(device.newestMillis, stampMillis(event.hlc()).value_or(0));
    }
    std::vector<HeldDevice> devices;
    for (auto& [id, device] : byId)
        devices.push_back(std::move(device));
    // The map yields devices by id, and the stable sort keeps that order among equal times.
    std::stable_sort(devices.begin(), devices.end(), [](const HeldDevice& a, const HeldDevice& b) {
        return a.newestMillis > b.newestMillis;
    });
    return devices;
}

std::string HeldEvents::encode() const
{
    std::string text;
    for (const Event& event : m_events) {
        event.appendText(text);
        // Decode splits at newlines, so an event's text must not contain one.
        text.push_back('\n');
    }
    return text;
}

HeldEvents HeldEvents::decode(std::string_view text)
{
    HeldEvents held;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline is still read; start then passes the end and the loop
        // stops.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        std::optional<Event> event = eventFromStoredText(line);
        if (event && held.m_identities.insert(event->deviceId(), event->seq()))
            held.m_events.push_back(std::move(*event));
    }
    return held;
}

} // namespace ht
