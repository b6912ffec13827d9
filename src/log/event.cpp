#include "log/event.h"

#include "log/clock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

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
    // Ten digits stay below 36^10, far below the limit: a stamp's parts,
    // read for every event at start, need no check per digit.
    const bool small = text.size() <= 10;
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
        if (!small && value > (maxSafeInteger - digit) / 36)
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
    return ht::identityKey(deviceId(), m_seq);
}

Event::Event(const Event& other)
    : m_text(other.m_textSize > 0 ? std::make_unique_for_overwrite<char[]>(other.m_textSize) : nullptr),
      m_textSize(other.m_textSize), m_deviceId(other.m_deviceId), m_hlc(other.m_hlc), m_type(other.m_type),
      m_entityId(other.m_entityId), m_payload(other.m_payload), m_seq(other.m_seq),
      m_decoded(other.m_decoded ? std::make_unique<Decoded>(*other.m_decoded) : nullptr)
{
    if (m_textSize > 0)
        std::memcpy(m_text.get(), other.m_text.get(), m_textSize);
}

Event& Event::operator=(const Event& other)
{
    if (this != &other)
        *this = Event(other);
    return *this;
}

std::string_view Event::payloadText() const
{
    if (m_payload.size == 0)
        return "{}";
    return text().substr(m_payload.begin, m_payload.size);
}

Json Event::payload() const
{
    std::optional<Json> value = parseJson(payloadText());
    return value ? std::move(*value) : Json::object();
}

std::array<JsonMemberSpan, envelopeMemberCount> envelopeMembers()
{
    return {JsonMemberSpan{"device_id"}, JsonMemberSpan{"seq"},       JsonMemberSpan{"hlc"},
            JsonMemberSpan{"type"},      JsonMemberSpan{"entity_id"}, JsonMemberSpan{"payload"}};
}

std::optional<Event> eventFromScannedText(std::string_view text, std::span<const JsonMemberSpan> members,
                                          bool escapes)
{
    enum { DeviceId, Seq, Hlc, Type, EntityId, Payload };
    const auto raw = [&](int index) -> std::string_view {
        const JsonMemberSpan& member = members[static_cast<std::size_t>(index)];
        return member.found ? text.substr(member.begin, member.end - member.begin) : std::string_view();
    };
    const auto isText = [&](int index) { return !raw(index).empty() && raw(index).front() == '"'; };
    // Texts of events are far below 4 GiB; anything larger is no event of ours.
    if (text.size() > UINT32_MAX)
        return std::nullopt;
    if (!isText(DeviceId) || raw(DeviceId).size() <= 2 || !isText(Type) || raw(Type).size() <= 2 ||
        !isText(Hlc))
        return std::nullopt;
    if (raw(Seq).empty() || jsonKind(raw(Seq)) != JsonKind::Number)
        return std::nullopt;
    const double seq = jsonNumber(raw(Seq));
    // A seq past 2^53 - 1 cannot be counted on from: the device's next
    // number would equal it and two events would share one identity.
    if (!std::isfinite(seq) || seq > static_cast<double>(maxSafeInteger))
        return std::nullopt;

    Event event;
    event.m_seq = seq;
    event.m_textSize = static_cast<std::uint32_t>(text.size());
    event.m_text = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(event.m_text.get(), text.data(), text.size());
    const auto textField = [&](int index, int slot, Event::Span& span) {
        const std::string_view value = raw(index);
        if (value.empty() || value.front() != '"')
            return;
        if (!escapes || value.find('\\') == std::string_view::npos) {
            span.begin = static_cast<std::uint32_t>(value.data() - text.data() + 1);
            span.size = static_cast<std::uint32_t>(value.size() - 2);
            return;
        }
        if (!event.m_decoded)
            event.m_decoded = std::make_unique<Event::Decoded>();
        event.m_decoded->fields[slot] = jsonText(value);
        event.m_decoded->present |= static_cast<std::uint8_t>(1u << slot);
    };
    textField(DeviceId, 0, event.m_deviceId);
    textField(Hlc, 1, event.m_hlc);
    textField(Type, 2, event.m_type);
    textField(EntityId, 3, event.m_entityId);
    if (const std::string_view payload = raw(Payload); jsonKind(payload) == JsonKind::Object) {
        event.m_payload.begin = static_cast<std::uint32_t>(payload.data() - text.data());
        event.m_payload.size = static_cast<std::uint32_t>(payload.size());
    }
    return event;
}

std::optional<Event> eventFromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const std::string text = writeJson(object);
    auto members = envelopeMembers();
    if (!scanJson(text, INT_MAX, members).valid)
        return std::nullopt;
    return eventFromScannedText(text, members);
}

std::optional<Event> eventFromStoredText(std::string_view text, int maxDepth)
{
    auto members = envelopeMembers();
    const JsonScan scan = scanJson(text, maxDepth, members);
    if (!scan.valid || !scan.object)
        return std::nullopt;
    return eventFromScannedText(text, members);
}

std::optional<Event> eventFromWrittenText(std::string_view text, int maxDepth)
{
    auto members = envelopeMembers();
    if (!locateMembers(text, members))
        return eventFromStoredText(text, maxDepth);
    // One look over the whole text instead of one per field.
    return eventFromScannedText(text, members, text.find('\\') != std::string_view::npos);
}

std::optional<Event> eventFromLine(std::string_view line, int maxDepth, bool* header)
{
    std::array<JsonMemberSpan, envelopeMemberCount + 1> members;
    const auto envelope = envelopeMembers();
    std::copy(envelope.begin(), envelope.end(), members.begin());
    members.back().name = "_meta";
    // One buffer for every line of an import: the event copies what it keeps.
    thread_local std::string canonical;
    canonical.clear();
    const JsonScan scan = scanJson(line, maxDepth, members, &canonical);
    if (!scan.valid || !scan.object)
        return std::nullopt;
    if (scan.repeatedKeys) {
        // Only the full reader merges a repeated key.
        const std::optional<Json> value = parseJson(line, maxDepth);
        if (header != nullptr)
            *header = fieldTruthy(*value, "_meta");
        return eventFromJson(*value);
    }
    const JsonMemberSpan& meta = members.back();
    if (header != nullptr)
        *header =
            meta.found && jsonTruthy(std::string_view(canonical).substr(meta.begin, meta.end - meta.begin));
    return eventFromScannedText(canonical, std::span(members).first(envelopeMemberCount));
}

int compareEvents(const Event& a, const Event& b)
{
    // std::string compares as unsigned bytes: code-unit order, no locale.
    if (const int byStamp = a.hlc().compare(b.hlc()); byStamp != 0)
        return byStamp;
    return a.deviceId().compare(b.deviceId());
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
    // The stamps this system makes have their dashes at fixed places; a
    // start reads one for every event of the log.
    if (stamp.size() > 14 && stamp[9] == '-' && stamp[14] == '-') {
        // Digits only between them: the dashes are the first two.
        const std::int64_t millis = parseBase36(stamp.substr(0, 9));
        const std::int64_t counter = parseBase36(stamp.substr(10, 4));
        if (millis >= 0 && counter >= 0) {
            observeParts(millis, counter);
            return;
        }
    }
    const std::size_t firstDash = stamp.find('-');
    if (firstDash == std::string_view::npos)
        return;
    const std::size_t secondDash = stamp.find('-', firstDash + 1);
    const std::string_view millisText = stamp.substr(0, firstDash);
    const std::string_view counterText =
        stamp.substr(firstDash + 1, secondDash == std::string_view::npos ? std::string_view::npos
                                                                         : secondDash - firstDash - 1);
    observeParts(parseBase36(millisText), parseBase36(counterText));
}

void HybridClock::observeParts(std::int64_t millis, std::int64_t counter)
{
    if (millis < 0 || counter < 0)
        return;
    if (millis > m_millis || (millis == m_millis && counter > m_counter)) {
        m_millis = millis;
        m_counter = counter;
    }
}

std::optional<std::int64_t> stampMillis(std::string_view stamp)
{
    const std::int64_t millis = parseBase36(stamp.substr(0, stamp.find('-')));
    if (millis < 0)
        return std::nullopt;
    return millis;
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
