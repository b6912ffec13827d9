// Events of other devices stamped too far ahead of this device's clock, held aside until it catches up.
#pragma once

#include "log/event.h"
#include "log/identity_set.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// Kept beside the log: JSON Lines of the held events' texts, as taken in.
inline constexpr std::string_view heldKey = "harrowtally.held.v1";

// How far past this device's wall clock another device's stamp may be and
// still be merged at once. Machines that keep time by the network drift
// apart by well under a second; a stamp minutes ahead comes from a clock set
// wrong, and merged it would drag every device's clock along and win over
// their changes until the wrong time comes round. Five minutes also bounds
// how far one merge can move this device's own clock.
inline constexpr std::int64_t maxAheadMillis = 5 * 60 * 1000;

// Whether the event's stamp lies more than maxAheadMillis past `nowMillis`.
// A stamp without a readable time is not judged: it is never held.
bool stampedTooFarAhead(const Event& event, std::int64_t nowMillis);

// One device whose events wait.
struct HeldDevice
{
    std::string deviceId;
    std::size_t count = 0;
    std::int64_t newestMillis = 0; // its latest held stamp's time
    bool operator==(const HeldDevice&) const = default;
};

class HeldEvents final
{
public:
    bool empty() const { return m_events.empty(); }
    std::size_t size() const { return m_events.size(); }
    const std::vector<Event>& all() const { return m_events; }
    bool contains(std::string_view deviceId, double seq) const
    {
        return m_identities.contains(deviceId, seq);
    }

    // Moves the events of devices other than `ownDevice` stamped too far
    // ahead of `nowMillis` out of `events`. Those neither held already nor
    // in `inLog` (nor earlier in `events`) are held; returns how many.
    std::size_t hold(std::vector<Event>& events, std::string_view ownDevice, std::int64_t nowMillis,
                     const IdentitySet& inLog);
    // Copies of the held events no longer too far ahead of `nowMillis`, in the order they were held.
    std::vector<Event> due(std::int64_t nowMillis) const;
    // Forgets the held events that `events` hold too (merged now); false when it held none of them.
    bool release(const std::vector<Event>& events);
    void clear();

    // Each device with held events, the furthest ahead first (then by id).
    std::vector<HeldDevice> devices() const;

    // One event text a line, each as it was taken in.
    std::string encode() const;
    // Lines that are not events are dropped, as are repeats.
    static HeldEvents decode(std::string_view text);

private:
    std::vector<Event> m_events;
    IdentitySet m_identities;
};

} // namespace ht
