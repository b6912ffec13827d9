/*
 * Gives log tests repeatable input: a scripted number source to pass where a Random is wanted,
 * events built from JSON text or from a few fields, and the identity keys of a list of events for
 * comparing logs.
 */
#pragma once

#include "log/clock.h"
#include "log/event.h"
#include "log/json.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ht::test {

// Hands out the given numbers in turn, from the start again when they run out.
class ScriptedRandom final : public Random
{
public:
    // The list must not be empty, because next() takes its index modulo the size.
    explicit ScriptedRandom(std::vector<double> values = {0.0}) : m_values(std::move(values)) {}
    double next() override
    {
        // The counter only grows; with two values, calls read indexes 0, 1, 0, 1.
        const double value = m_values[m_next % m_values.size()];
        ++m_next;
        return value;
    }

private:
    std::vector<double> m_values;
    std::size_t m_next = 0;
};

// An event as a store or a file would hold it.
inline Event eventFrom(const std::string& jsonText)
{
    const std::optional<Json> value = parseJson(jsonText);
    // Bad JSON and JSON that is no event throw different messages, each quoting the text.
    if (!value)
        throw std::invalid_argument("not JSON: " + jsonText);
    std::optional<Event> event = eventFromJson(*value);
    if (!event)
        throw std::invalid_argument("not an event: " + jsonText);
    return *event;
}

// The fields must form an event that eventFromJson accepts. Changing only the type gives a
// different event under the same device and number.
inline Event eventOf(const std::string& deviceId, int seq, const std::string& hlc,
                     const std::string& type = "x.y")
{
    Json object = Json::object();
    object["device_id"] = deviceId;
    object["seq"] = seq;
    object["hlc"] = hlc;
    object["type"] = type;
    object["v"] = 1;
    object["entity_id"] = "e";
    object["payload"] = Json::object();
    return *eventFromJson(object);
}

// Order and duplicates are kept, so comparing two results also compares the order of the events.
inline std::vector<std::string> identities(const std::vector<Event>& events)
{
    std::vector<std::string> keys;
    for (const Event& event : events)
        keys.push_back(event.identityKey());
    return keys;
}

} // namespace ht::test
