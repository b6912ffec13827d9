#include "log/event.h"

#include "log/clock.h"

#include <cmath>

namespace ht {

namespace {

constexpr char base36Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Larger numbers are not exact doubles elsewhere in the system, and keeping
// below it leaves room for the clock to count on without overflowing.
constexpr std::int64_t maxSafeInteger = 9007199254740991; // 2^53 - 1

// A whole base-36 number, or -1 when the text is empty, holds another
// character or exceeds maxSafeInteger.
std::int64_t parseBase36(std::string_view text)
{
    if (text.empty())
        return -1;
    std::int64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        if (value > (maxSafeInteger - digit) / 36)
            return -1;
        value = value * 36 + digit;
    }
    return value;
}

std::string padStart(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

const std::string* textField(const Json& object, std::string_view key)
{
    const Json* field = findField(object, key);
    return field != nullptr && field->is_string() ? &field->get_ref<const std::string&>() : nullptr;
}

} // namespace

std::string identityKey(std::string_view deviceId, double seq)
{
    std::string key(deviceId);
    key.push_back('/');
    key += formatNumber(seq);
    return key;
}

std::string Event::identityKey() const
{
    return ht::identityKey(deviceId, seq);
}

namespace {

// `owned` when the object is a parse of `text` that nobody else holds: its
// fields are moved out rather than copied.
std::optional<Event> eventFrom(const Json& object, std::string* text, bool owned = false)
{
    if (!object.is_object())
        return std::nullopt;
    const std::string* deviceId = textField(object, "device_id");
    const std::string* type = textField(object, "type");
    const std::string* hlc = textField(object, "hlc");
    const Json* seq = findField(object, "seq");
    if (deviceId == nullptr || deviceId->empty() || type == nullptr || type->empty() || hlc == nullptr)
        return std::nullopt;
    if (seq == nullptr || !seq->is_number())
        return std::nullopt;
    const double seqValue = seq->get<double>();
    // A seq past 2^53 - 1 cannot be counted on from: the device's next
    // number would equal it and two events would share one identity.
    if (!std::isfinite(seqValue) || seqValue > static_cast<double>(maxSafeInteger))
        return std::nullopt;

    Event event;
    event.seq = seqValue;
    event.text = text != nullptr ? std::move(*text) : writeJson(object);
    const auto take = [owned](const std::string& from, std::string& to) {
        to = owned ? std::move(const_cast<std::string&>(from)) : from;
    };
    take(*deviceId, event.deviceId);
    take(*hlc, event.hlc);
    take(*type, event.type);
    if (const std::string* entityId = textField(object, "entity_id"))
        take(*entityId, event.entityId);
    const Json* payload = findField(object, "payload");
    if (payload != nullptr && payload->is_object())
        event.payload = owned ? std::move(const_cast<Json&>(*payload)) : *payload;
    else
        event.payload = Json::object();
    return event;
}

} // namespace

std::optional<Event> eventFromJson(const Json& object)
{
    return eventFrom(object, nullptr);
}

std::optional<Event> eventFromStoredText(std::string text, int maxDepth)
{
    const std::optional<Json> object = parseJson(text, maxDepth);
    if (!object)
        return std::nullopt;
    return eventFrom(*object, &text, true);
}

int compareEvents(const Event& a, const Event& b)
{
    // std::string compares as unsigned bytes: code-unit order, no locale.
    if (const int byStamp = a.hlc.compare(b.hlc); byStamp != 0)
        return byStamp;
    return a.deviceId.compare(b.deviceId);
}

HybridClock::HybridClock(std::string deviceId, const Clock& wallClock)
    : m_deviceId(std::move(deviceId)), m_wallClock(wallClock)
{
}

std::string HybridClock::now()
{
    const std::int64_t wall = m_wallClock.nowMillis();
    if (wall > m_millis) {
        m_millis = wall;
        m_counter = 0;
    } else {
        ++m_counter;
    }
    return formatStamp(m_millis, m_counter, m_deviceId);
}

void HybridClock::observe(std::string_view stamp)
{
    const std::size_t firstDash = stamp.find('-');
    if (firstDash == std::string_view::npos)
        return;
    const std::size_t secondDash = stamp.find('-', firstDash + 1);
    const std::string_view millisText = stamp.substr(0, firstDash);
    const std::string_view counterText =
        stamp.substr(firstDash + 1, secondDash == std::string_view::npos ? std::string_view::npos
                                                                         : secondDash - firstDash - 1);
    const std::int64_t millis = parseBase36(millisText);
    const std::int64_t counter = parseBase36(counterText);
    if (millis < 0 || counter < 0)
        return;
    if (millis > m_millis || (millis == m_millis && counter > m_counter)) {
        m_millis = millis;
        m_counter = counter;
    }
}

std::string formatStamp(std::int64_t millis, std::int64_t counter, std::string_view deviceId)
{
    std::string stamp = padStart(toBase36(millis), 9);
    stamp.push_back('-');
    stamp += padStart(toBase36(counter), 4);
    stamp.push_back('-');
    stamp += deviceId;
    return stamp;
}

std::string toBase36(std::int64_t value)
{
    if (value == 0)
        return "0";
    // Through the unsigned magnitude so that the smallest int64 has one too.
    std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::string digits;
    while (magnitude > 0) {
        digits.push_back(base36Digits[magnitude % 36]);
        magnitude /= 36;
    }
    if (value < 0)
        digits.push_back('-');
    return {digits.rbegin(), digits.rend()};
}

std::string newDeviceId(Random& random)
{
    std::string id = "dev-";
    for (int i = 0; i < 6; ++i) {
        auto index = static_cast<int>(std::floor(random.next() * 36));
        index = index < 0 ? 0 : (index > 35 ? 35 : index);
        id.push_back(base36Digits[index]);
    }
    return id;
}

} // namespace ht
