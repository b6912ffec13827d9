#pragma once

#include "log/json.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

inline constexpr std::string_view eventsKey = "harrowtally.events.v1";
inline constexpr std::string_view deviceKey = "harrowtally.device.v1";
// Which of this device's numbers the demo farm was seeded with.
inline constexpr std::string_view seedKey = "harrowtally.seed.v1";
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

// Room for the texts of many events read together, cut from large blocks
// instead of one allocation each. An event whose text was placed here
// refers to it, so it must outlive every such event; copies of the event
// hold their own text.
class TextArena final
{
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Room for `size` bytes, where they stay until clear().
    char* allocate(std::size_t size);
    void clear();

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// One immutable record of the log: its compact JSON text, exactly as it was
// made or read (every key, also unknown ones, in its original order, so the
// event is written back unchanged), and where in that text its envelope
// fields stand. A log keeps a million of these, so nothing is held twice:
// the fields are views into the text and the payload is read from it when
// the fold asks.
class Event final
{
public:
    Event() = default;
    Event(const Event& other);
    Event& operator=(const Event& other);
    Event(Event&& other) noexcept;
    Event& operator=(Event&& other) noexcept;
    ~Event();

    std::string_view deviceId() const { return field(m_deviceId, 0); }
    // A JSON number; whole and >= 1 for events this system makes.
    double seq() const { return m_seq; }
    std::string_view hlc() const { return field(m_hlc, 1); }
    std::string_view type() const { return field(m_type, 2); }
    // Empty when the record has none or it is not a text.
    std::string_view entityId() const { return field(m_entityId, 3); }
    // The payload object's text; "{}" when the record has none or it is not an object.
    std::string_view payloadText() const;
    // The payload as a value, read from the text on each call.
    Json payload() const;
    // The event's text, byte for byte as it was made or read.
    std::string text() const;
    std::size_t textSize() const;
    void appendText(std::string& out) const;

    // device_id "/" seq, the event's identity on every device.
    std::string identityKey() const;

private:
    friend std::optional<Event> eventFromScannedText(std::string_view text,
                                                     std::span<const JsonMemberSpan> members, bool escapes);
    friend std::optional<Event> eventFromAppendLayout(std::string_view text,
                                                      std::vector<JsonMemberView>* payloadMembers,
                                                      TextArena* arena);

    struct Span
    {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    // An envelope text: short, and near the start of an event's text. One
    // that starts past 64 KiB or is longer is kept in Decoded instead, so
    // that a log of a million events holds 16 bytes less per event.
    struct ShortSpan
    {
        std::uint16_t begin = 0;
        std::uint16_t size = 0;
        // False when the text at `begin` of `size` bytes does not fit.
        bool set(std::size_t at, std::size_t bytes)
        {
            if (at > UINT16_MAX || bytes > UINT16_MAX)
                return false;
            begin = static_cast<std::uint16_t>(at);
            size = static_cast<std::uint16_t>(bytes);
            return true;
        }
    };
    // Envelope texts written with escapes, or beyond a ShortSpan, read once.
    struct Decoded
    {
        std::string fields[4];
        std::uint8_t present = 0; // bit i: fields[i] stands for the text span
    };

    std::string_view field(ShortSpan span, int index) const
    {
        if (m_decoded && (m_decoded->present & (1u << index)) != 0)
            return m_decoded->fields[index];
        return {m_text + span.begin, span.size};
    }

    // Room for `size` bytes of text of its own, or in the arena when given.
    char* makeRoom(std::size_t size, TextArena* arena = nullptr);
    // Copies the text into storage of its own, or into the arena when given.
    void keepText(std::string_view text, TextArena* arena = nullptr);
    std::string_view held() const { return {m_text, m_textSize}; }

    // The text held: the event's text, or, when `m_bare`, only the values of
    // an event laid out as append writes it (device id, seq, stamp, type, v,
    // entity id and payload, one after the other), without the member names
    // and punctuation every such event repeats, two fifths of its bytes.
    const char* m_text = nullptr;
    std::uint32_t m_textSize = 0;
    bool m_ownsText = false; // else it lies in a TextArena
    bool m_bare = false;
    ShortSpan m_deviceId;
    ShortSpan m_hlc;
    ShortSpan m_type;
    ShortSpan m_entityId;
    Span m_payload;
    double m_seq = 0;
    std::unique_ptr<Decoded> m_decoded;
};

// Builds an event from a JSON object read from the store or an exchange file.
// Refuses (nullopt) a value that is not an object, lacks a non-empty text
// `device_id` or `type`, a finite number `seq` up to 2^53 - 1, or a text `hlc`.
std::optional<Event> eventFromJson(const Json& object);
// The same for one event's text as the log wrote it: the text is kept as it
// is, not written again.
std::optional<Event> eventFromStoredText(std::string_view text, int maxDepth = 256);
// The same for a stored event's text that the store vouches is exactly as
// it was written (and so was checked then): its members are only located,
// which takes a fraction of the full check; text in which they cannot be
// located gets the full check after all. `payloadMembers`, when given, is
// filled as plainMembers fills it, with views into the event's text, when
// the members were found on the way (else left empty).
// With `arena`, the text of an event laid out as append writes it is kept there.
std::optional<Event> eventFromWrittenText(std::string_view text, int maxDepth = 256,
                                          std::vector<JsonMemberView>* payloadMembers = nullptr,
                                          TextArena* arena = nullptr);
// The same for a vouched text laid out exactly as append writes an event
// (those members in that order, compact, no backslash): its fields are found
// from where its quotes stand. nullopt for any other text, which is no
// refusal: eventFromWrittenText then takes the general way.
std::optional<Event> eventFromAppendLayout(std::string_view text,
                                           std::vector<JsonMemberView>* payloadMembers = nullptr,
                                           TextArena* arena = nullptr);
// The same for a line of an exchange file: the text kept is the line as
// writeJson writes what it holds. `header`, when given, tells whether the
// line is an object with a truthy "_meta": the file's header, no event.
std::optional<Event> eventFromLine(std::string_view line, int maxDepth = 256, bool* header = nullptr);
// The envelope members eventFromScannedText needs located in an event's text.
inline constexpr std::size_t envelopeMemberCount = 6;
std::array<JsonMemberSpan, envelopeMemberCount> envelopeMembers();
// An event from text scanJson found valid with envelopeMembers located.
// `escapes` false promises that the text holds no backslash, so that no
// field is looked over for one.
std::optional<Event> eventFromScannedText(std::string_view text, std::span<const JsonMemberSpan> members,
                                          bool escapes = true);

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
    // Stamps made from now on name this device id (a device that took a new one).
    void setDeviceId(std::string deviceId) { m_deviceId = std::move(deviceId); }

private:
    // Takes the parts of a stamp; a negative one (malformed) changes nothing.
    void observeParts(std::int64_t millis, std::int64_t counter);

    std::string m_deviceId;
    const Clock& m_wallClock;
    std::int64_t m_millis = 0;
    std::int64_t m_counter = 0;
};

// The stamp text of a clock reading: 9 base-36 digits, "-", 4 digits, "-", device id.
std::string formatStamp(std::int64_t millis, std::int64_t counter, std::string_view deviceId);

// The wall-clock part of a stamp (milliseconds since the epoch, UTC), or
// none when its first piece is not a base-36 number.
std::optional<std::int64_t> stampMillis(std::string_view stamp);

// Lower-case base 36 without leading zeros ("0" for 0); negative numbers get a "-".
std::string toBase36(std::int64_t value);

class Random;
// "dev-" and six random base-36 digits.
std::string newDeviceId(Random& random);

} // namespace ht
