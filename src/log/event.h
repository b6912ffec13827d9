#pragma once

#include "log/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

inline constexpr std::string_view eventsKey = "harrowtally.events.v1";
inline constexpr std::string_view deviceKey = "harrowtally.device.v1";
inline constexpr int formatVersion = 1;

// What a view hands to the store: the log adds device id, seq and stamp.
struct EventDraft
{
    std::string type;
    std::string entityId;
    Json payload = Json::object();
    std::optional<Json> v; // the schema version; 1 when absent

    EventDraft() = default;
    EventDraft(std::string type, std::string entityId, Json payload = Json::object())
        : type(std::move(type)), entityId(std::move(entityId)), payload(std::move(payload))
    {
    }
    bool operator==(const EventDraft&) const = default;
};

// One immutable record of the log. The envelope fields are read out once;
// `text` is the compact JSON of the whole record as it was made or read,
// with every key (also unknown ones) in its original order, so the event is
// written back unchanged.
struct Event
{
    std::string deviceId;
    double seq = 0; // a JSON number; whole and >= 1 for events this system makes
    std::string hlc;
    std::string type;
    std::string entityId; // empty when the record has none or it is not a text
    Json payload;         // an object; empty when the record has none or it is not an object
    std::string text;

    // device_id "/" seq, the event's identity on every device.
    std::string identityKey() const;
};

// Builds an event from a JSON object read from the store or an exchange file.
// Refuses (nullopt) a value that is not an object, lacks a non-empty text
// `device_id` or `type`, a finite number `seq` up to 2^53 - 1, or a text `hlc`.
std::optional<Event> eventFromJson(const Json& object);
// The same for one event's text as the log wrote it: the text is kept as it
// is, not written again.
std::optional<Event> eventFromStoredText(std::string text, int maxDepth = 256);

// The identity key for a device id and a seq: "dev-k2m9qa/17".
std::string identityKey(std::string_view deviceId, double seq);

// Total order of the log: stamp text, then device id (code-unit order).
int compareEvents(const Event& a, const Event& b);

// Hybrid logical clock; one per log.
class Clock;
class HybridClock
{
public:
    HybridClock(std::string deviceId, const Clock& wallClock);

    // Advances the clock and returns a new stamp.
    std::string now();
    // Takes account of a stamp made elsewhere; malformed stamps change nothing.
    void observe(std::string_view stamp);

    std::int64_t millis() const { return m_millis; }
    std::int64_t counter() const { return m_counter; }
    const std::string& deviceId() const { return m_deviceId; }

private:
    std::string m_deviceId;
    const Clock& m_wallClock;
    std::int64_t m_millis = 0;
    std::int64_t m_counter = 0;
};

// The stamp text of a clock reading: 9 base-36 digits, "-", 4 digits, "-", device id.
std::string formatStamp(std::int64_t millis, std::int64_t counter, std::string_view deviceId);

// Lower-case base 36 without leading zeros ("0" for 0); negative numbers get a "-".
std::string toBase36(std::int64_t value);

class Random;
// "dev-" and six random base-36 digits.
std::string newDeviceId(Random& random);

} // namespace ht
