#include "log/event.h"

#include "log/clock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // A digit's value by its byte, -1 for every other byte: one load a digit.
    static constexpr auto digits = [] {
        std::array<std::int8_t, 256> table{};
        table.fill(-1);
        for (int i = 0; i < 10; ++i)
            table['0' + i] = static_cast<std::int8_t>(i);
        for (int i = 0; i < 26; ++i) {
            table['a' + i] = static_cast<std::int8_t>(10 + i);
            table['A' + i] = static_cast<std::int8_t>(10 + i);
        }
        return table;
    }();
    std::int64_t value = 0;
    for (const char c : text) {
        const int digit = digits[static_cast<unsigned char>(c)];
        if (digit < 0)
            return -1;
        if (!small && value > (maxSafeInteger - digit) / 36)
            return -1;
        value = value * 36 + digit;
    }
    return value;
}

// Whether every byte is a lower-case base-36 digit, as the stamp's parts
// and the id's characters are.
bool allBase36(std::string_view text)
{
    static constexpr auto lower = [] {
        std::array<bool, 256> table{};
        for (int i = 0; i < 10; ++i)
            table['0' + i] = true;
        for (int i = 0; i < 26; ++i)
            table['a' + i] = true;
        return table;
    }();
    bool all = true;
    for (const char c : text)
        all &= lower[static_cast<unsigned char>(c)];
    return all;
}

std::string padStart(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

} // namespace

bool isDeviceId(std::string_view text)
{
    return text.size() == 10 && text.starts_with("dev-") && allBase36(text.substr(4));
}

bool isStamp(std::string_view text)
{
    return text.size() == 25 && text[9] == '-' && text[14] == '-' && allBase36(text.substr(0, 9)) &&
           allBase36(text.substr(10, 4)) && isDeviceId(text.substr(15));
}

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

char* TextArena::allocate(std::size_t size)
{
    // Blocks below the allocator's threshold for a mapping of their own, so
    // that they come from the heap and its huge pages.
    constexpr std::size_t blockSize = 64 * 1024;
    if (size > m_left) {
        const std::size_t bytes = std::max(blockSize, size);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        m_next = m_blocks.back().get();
        m_left = bytes;
    }
    char* room = m_next;
    m_next += size;
    m_left -= size;
    return room;
}

void TextArena::clear()
{
    m_blocks.clear();
    m_next = nullptr;
    m_left = 0;
}

char* Event::makeRoom(std::size_t size, TextArena* arena)
{
    char* room = nullptr;
    if (size > 0)
        room = arena != nullptr ? arena->allocate(size) : new char[size];
    if (m_ownsText)
        delete[] m_text;
    m_text = room;
    m_textSize = static_cast<std::uint32_t>(size);
    m_ownsText = arena == nullptr && room != nullptr;
    return room;
}

void Event::keepText(std::string_view text, TextArena* arena)
{
    if (char* room = makeRoom(text.size(), arena))
        std::memcpy(room, text.data(), text.size());
}

namespace {

// What append writes around the values of an event, one before each value
// and the closing brace.
constexpr std::string_view layoutParts[] = {R"({"device_id":")", R"(","seq":)",      R"(,"hlc":")",
                                            R"(","type":")",     R"(","v":)",        R"(,"entity_id":")",
                                            R"(","payload":)",   "}"};

constexpr std::size_t layoutBytes()
{
    std::size_t bytes = 0;
    for (const std::string_view part : layoutParts)
        bytes += part.size();
    return bytes;
}

} // namespace

std::size_t Event::textSize() const
{
    return m_bare ? m_textSize + layoutBytes() : m_textSize;
}

void Event::appendText(std::string& out) const
{
    if (!m_bare) {
        out.append(m_text, m_textSize);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + textSize());
    char* to = out.data() + at;
    // The values follow each other: each ends where the next begins. The
    // layout's parts are copied by their fixed sizes, a value at a time.
    const std::size_t ends[] = {m_deviceId.size,
                                m_hlc.begin,
                                std::size_t{m_hlc.begin} + m_hlc.size,
                                m_type.begin + std::size_t{m_type.size},
                                m_entityId.begin,
                                m_entityId.begin + std::size_t{m_entityId.size},
                                m_textSize};
    const auto part = [&to](std::string_view text) {
        std::memcpy(to, text.data(), text.size());
        to += text.size();
    };
    std::size_t from = 0;
    const auto value = [&](std::size_t end) {
        std::memcpy(to, m_text + from, end - from);
        to += end - from;
        from = end;
    };
    part(layoutParts[0]);
    value(ends[0]);
    part(layoutParts[1]);
    value(ends[1]);
    part(layoutParts[2]);
    value(ends[2]);
    part(layoutParts[3]);
    value(ends[3]);
    part(layoutParts[4]);
    value(ends[4]);
    part(layoutParts[5]);
    value(ends[5]);
    part(layoutParts[6]);
    value(ends[6]);
    part(layoutParts[7]);
}

std::string Event::text() const
{
    std::string out;
    out.reserve(textSize());
    appendText(out);
    return out;
}

Event::Event(const Event& other)
    : m_bare(other.m_bare), m_deviceId(other.m_deviceId), m_hlc(other.m_hlc), m_type(other.m_type),
      m_entityId(other.m_entityId), m_payload(other.m_payload), m_seq(other.m_seq),
      m_decoded(other.m_decoded ? std::make_unique<Decoded>(*other.m_decoded) : nullptr)
{
    keepText(other.held());
}

Event::Event(Event&& other) noexcept
    : m_text(std::exchange(other.m_text, nullptr)), m_textSize(std::exchange(other.m_textSize, 0)),
      m_ownsText(std::exchange(other.m_ownsText, false)), m_bare(std::exchange(other.m_bare, false)),
      m_deviceId(other.m_deviceId), m_hlc(other.m_hlc), m_type(other.m_type), m_entityId(other.m_entityId),
      m_payload(other.m_payload), m_seq(other.m_seq), m_decoded(std::move(other.m_decoded))
{
}

Event& Event::operator=(Event&& other) noexcept
{
    if (this != &other) {
        if (m_ownsText)
            delete[] m_text;
        m_text = std::exchange(other.m_text, nullptr);
        m_textSize = std::exchange(other.m_textSize, 0);
        m_ownsText = std::exchange(other.m_ownsText, false);
        m_bare = std::exchange(other.m_bare, false);
        m_deviceId = other.m_deviceId;
        m_hlc = other.m_hlc;
        m_type = other.m_type;
        m_entityId = other.m_entityId;
        m_payload = other.m_payload;
        m_seq = other.m_seq;
        m_decoded = std::move(other.m_decoded);
    }
    return *this;
}

Event::~Event()
{
    if (m_ownsText)
        delete[] m_text;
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
    return held().substr(m_payload.begin, m_payload.size);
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
                                          bool escapes, Envelope form)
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
    // A device numbers its events 1, 2, 3...: one taken with 100.5 under
    // the own id would have the device go on at 101.5.
    const bool record = form == Envelope::Record;
    if (record && (seq < 1 || seq != std::floor(seq) || (!raw(EntityId).empty() && !isText(EntityId))))
        return std::nullopt;

    Event event;
    event.m_seq = seq;
    event.keepText(text);
    const auto textField = [&](int index, int slot, Event::ShortSpan& span) {
        const std::string_view value = raw(index);
        if (value.empty() || value.front() != '"')
            return;
        if ((!escapes || value.find('\\') == std::string_view::npos) &&
            span.set(static_cast<std::size_t>(value.data() - text.data() + 1), value.size() - 2))
            return;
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
    // Read as the fields are, escapes and all. A stamp of another layout
    // would sort by its text where no stamp of ours can follow it ("~"),
    // and would freeze what it changes.
    if (record && (!isDeviceId(event.deviceId()) || !isStamp(event.hlc())))
        return std::nullopt;
    return event;
}

namespace {

// Where the quotes of a text stand, a bit per byte, 64 bytes a word. Events
// are a few hundred bytes; longer texts take the general way.
struct QuoteMasks
{
    static constexpr std::size_t maxWords = 64;
    std::uint64_t words[maxWords];
    std::size_t count = 0;

    static constexpr std::size_t none = std::string_view::npos;

    // The first quote at or after pos, or none.
    std::size_t next(std::size_t pos) const
    {
        std::size_t word = pos >> 6;
        if (word >= count)
            return none;
        std::uint64_t bits = words[word] & (~std::uint64_t{0} << (pos & 63));
        while (bits == 0) {
            if (++word == count)
                return none;
            bits = words[word];
        }
        return (word << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
};

struct ByteMasks
{
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
};

ByteMasks byteMasks(const char* at)
{
    ByteMasks masks;
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
        const auto bits = [i](__m128i found) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << (16 * i);
        };
        masks.quotes |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
        masks.backslashes |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    }
#else
    for (int i = 0; i < 64; ++i) {
        masks.quotes |= static_cast<std::uint64_t>(at[i] == '"') << i;
        masks.backslashes |= static_cast<std::uint64_t>(at[i] == '\\') << i;
    }
#endif
    return masks;
}

// Fills the masks; false when the text holds a backslash (a quote may then
// be part of a text), is too long for them or shorter than one block.
bool maskQuotes(std::string_view text, QuoteMasks& masks)
{
    const std::size_t size = text.size();
    if (size > QuoteMasks::maxWords * 64 || size < 64)
        return false;
    std::uint64_t backslashes = 0;
    std::size_t block = 0;
    for (; block + 64 <= size; block += 64) {
        const ByteMasks found = byteMasks(text.data() + block);
        masks.words[masks.count++] = found.quotes;
        backslashes |= found.backslashes;
    }
    if (block < size) {
        // The last 64 bytes, shifted past those already seen.
        const ByteMasks found = byteMasks(text.data() + size - 64);
        const std::size_t seen = block + 64 - size;
        masks.words[masks.count++] = found.quotes >> seen;
        backslashes |= found.backslashes >> seen;
    }
    return backslashes == 0;
}

// Whether the text holds `open` (4 to 16 bytes) at pos: two overlapping
// loads a side instead of a call.
template <std::size_t N> bool holdsAt(std::string_view text, std::size_t pos, const char (&open)[N])
{
    constexpr std::size_t size = N - 1;
    static_assert(size >= 4 && size <= 16);
    if (pos + size > text.size())
        return false;
    const char* at = text.data() + pos;
    using Word = std::conditional_t<(size >= 8), std::uint64_t, std::uint32_t>;
    Word a[2], b[2];
    std::memcpy(&a[0], at, sizeof(Word));
    std::memcpy(&a[1], at + size - sizeof(Word), sizeof(Word));
    std::memcpy(&b[0], open, sizeof(Word));
    std::memcpy(&b[1], open + size - sizeof(Word), sizeof(Word));
    return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
}

// Where the number or literal at pos ends in compact text: at the ',' or
// '}' after it; none when a byte of another value comes first.
std::size_t scalarEnd(std::string_view text, std::size_t pos)
{
    const std::size_t begin = pos;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == ',' || c == '}')
            return pos > begin ? pos : QuoteMasks::none;
        if (c == '"' || c == '{' || c == '[' || c == ']' || c == ':' || c == ' ')
            return QuoteMasks::none;
    }
    return QuoteMasks::none;
}

// Where the value at pos ends in compact text without a backslash; none
// when it cannot tell.
std::size_t compactValueEnd(std::string_view text, std::size_t pos, const QuoteMasks& masks)
{
    constexpr std::size_t none = QuoteMasks::none;
    if (pos >= text.size())
        return none;
    const char first = text[pos];
    if (first == '"') {
        const std::size_t close = masks.next(pos + 1);
        return close == none ? none : close + 1;
    }
    if (first != '{' && first != '[')
        return scalarEnd(text, pos);
    int depth = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            if (pos = masks.next(pos + 1); pos == none)
                return none;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return pos + 1;
        }
        ++pos;
    }
    return none;
}

// The text member opened just before pos, up to its closing quote, into
// span; pos then stands on that quote.
template <class Span>
[[gnu::always_inline]] inline bool closeText(const QuoteMasks& masks, std::size_t& pos, Span& span)
{
    const std::size_t close = masks.next(pos);
    if (close == QuoteMasks::none || !span.set(pos, close - pos))
        return false;
    pos = close;
    return true;
}

} // namespace

std::optional<Event> eventFromAppendLayout(std::string_view text, std::vector<JsonMemberView>* payloadMembers,
                                           TextArena* arena)
{
    // What append writes; a vouched text was valid JSON when it was stored,
    // so only where each member stands is left to find.
    constexpr std::size_t none = QuoteMasks::none;
    if (payloadMembers != nullptr)
        payloadMembers->clear();
    QuoteMasks masks;
    if (!holdsAt(text, 0, R"({"device_id":")") || !maskQuotes(text, masks))
        return std::nullopt;
    std::size_t pos = 14;
    const auto opens = [&](const auto& open) {
        if (!holdsAt(text, pos, open))
            return false;
        pos += sizeof open - 1;
        return true;
    };

    Event event;
    if (!closeText(masks, pos, event.m_deviceId) || event.m_deviceId.size == 0 || !opens(R"(","seq":)"))
        return std::nullopt;
    const std::size_t seqBegin = pos;
    // A device numbers its events 1, 2, 3...: digits alone are read here.
    std::uint64_t digits = 0;
    std::size_t seqEnd = pos;
    while (seqEnd < pos + 15 && seqEnd < text.size() && text[seqEnd] >= '0' && text[seqEnd] <= '9')
        digits = digits * 10 + static_cast<std::uint64_t>(text[seqEnd++] - '0');
    if (seqEnd > pos && seqEnd < text.size() && text[seqEnd] == ',' &&
        (text[pos] != '0' || seqEnd == pos + 1)) {
        event.m_seq = static_cast<double>(digits);
    } else {
        seqEnd = scalarEnd(text, pos);
        const std::string_view seq(text.data() + pos, seqEnd == none ? 0 : seqEnd - pos);
        if (seqEnd == none || jsonKind(seq) != JsonKind::Number)
            return std::nullopt;
        event.m_seq = jsonNumber(seq);
    }
    pos = seqEnd;
    // Beyond 2^53 - 1 a device's next number would equal it (see eventFromScannedText).
    if (!std::isfinite(event.m_seq) || event.m_seq > static_cast<double>(maxSafeInteger))
        return std::nullopt;
    if (!opens(R"(,"hlc":")") || !closeText(masks, pos, event.m_hlc) || !opens(R"(","type":")") ||
        !closeText(masks, pos, event.m_type) || event.m_type.size == 0 || !opens(R"(","v":)"))
        return std::nullopt;
    const std::size_t vBegin = pos;
    if (pos = scalarEnd(text, pos); pos == none)
        return std::nullopt;
    const std::size_t vEnd = pos;
    if (!opens(R"(,"entity_id":")") || !closeText(masks, pos, event.m_entityId) || !opens(R"(","payload":{)"))
        return std::nullopt;

    // The payload's members, each `"name":value`, up to the brace that
    // closes it, which must be the last but one byte: nothing may follow
    // the payload in the envelope.
    const std::size_t payloadBegin = pos - 1;
    struct Located
    {
        std::size_t name, nameSize, value, valueSize;
    };
    constexpr std::size_t fewMembers = 16;
    Located located[fewMembers];
    std::size_t count = 0;
    bool few = true;
    if (pos >= text.size())
        return std::nullopt;
    if (text[pos] != '}') {
        while (true) {
            if (pos >= text.size() || text[pos] != '"')
                return std::nullopt;
            const std::size_t nameEnd = masks.next(pos + 1);
            if (nameEnd == none || nameEnd + 1 >= text.size() || text[nameEnd + 1] != ':')
                return std::nullopt;
            const std::size_t valueBegin = nameEnd + 2;
            const std::size_t valueEnd = compactValueEnd(text, valueBegin, masks);
            if (valueEnd == none || valueEnd >= text.size())
                return std::nullopt;
            if (few) {
                // A repeated name keeps its first place and takes the last value, as jsonMembers reads it.
                const char* name = text.data() + pos + 1;
                const std::size_t nameSize = nameEnd - pos - 1;
                Located* same = nullptr;
                for (std::size_t i = 0; i < count && same == nullptr; ++i)
                    if (located[i].nameSize == nameSize && nameSize > 0 && text[located[i].name] == name[0] &&
                        std::memcmp(text.data() + located[i].name, name, nameSize) == 0)
                        same = &located[i];
                if (same != nullptr) {
                    same->value = valueBegin;
                    same->valueSize = valueEnd - valueBegin;
                } else if (count == fewMembers) {
                    few = false;
                } else {
                    located[count++] = {pos + 1, nameSize, valueBegin, valueEnd - valueBegin};
                }
            }
            pos = valueEnd;
            if (text[pos] == '}')
                break;
            if (text[pos] != ',')
                return std::nullopt;
            ++pos;
        }
    }
    if (pos + 2 != text.size() || text.back() != '}')
        return std::nullopt;
    // Only the values are kept; the text is the layout around them. They
    // are gathered 16 bytes a step, reading and writing past the end of
    // each but the payload, which at least 15 bytes of layout follow.
    const std::size_t payloadEnd = pos + 1;
    char bare[QuoteMasks::maxWords * 64 + 16];
    std::size_t at = 0;
    const auto gather = [&](std::size_t from, std::size_t to) {
        const std::size_t start = at;
        char* out = bare + at;
        const char* in = text.data() + from;
        std::memcpy(out, in, 16);
        for (std::size_t i = 16; i < to - from; i += 16)
            std::memcpy(out + i, in + i, 16);
        at += to - from;
        return start;
    };
    const auto spanEnd = [](const Event::ShortSpan& span) { return std::size_t{span.begin} + span.size; };
    const std::size_t deviceId = gather(event.m_deviceId.begin, spanEnd(event.m_deviceId));
    gather(seqBegin, seqEnd);
    const std::size_t hlc = gather(event.m_hlc.begin, spanEnd(event.m_hlc));
    const std::size_t type = gather(event.m_type.begin, spanEnd(event.m_type));
    gather(vBegin, vEnd);
    const std::size_t entityId = gather(event.m_entityId.begin, spanEnd(event.m_entityId));
    const std::size_t payload = at;
    std::memcpy(bare + at, text.data() + payloadBegin, payloadEnd - payloadBegin);
    at += payloadEnd - payloadBegin;
    char* room = event.makeRoom(at, arena);
    std::memcpy(room, bare, at);
    // Each fits, being no longer nor further in than in the text.
    event.m_deviceId.set(deviceId, event.m_deviceId.size);
    event.m_hlc.set(hlc, event.m_hlc.size);
    event.m_type.set(type, event.m_type.size);
    event.m_entityId.set(entityId, event.m_entityId.size);
    event.m_payload.begin = static_cast<std::uint32_t>(payload);
    event.m_payload.size = static_cast<std::uint32_t>(payloadEnd - payloadBegin);
    event.m_bare = true;
    if (payloadMembers != nullptr && few) {
        // Views into the event's own copy of the payload.
        const auto own = [&](std::size_t pos) { return room + payload + (pos - payloadBegin); };
        for (std::size_t i = 0; i < count; ++i)
            payloadMembers->push_back({{own(located[i].name), located[i].nameSize},
                                       {own(located[i].value), located[i].valueSize}});
    }
    return event;
}

std::optional<Event> eventFromJson(const Json& object, Envelope form)
{
    if (!object.is_object())
        return std::nullopt;
    const std::string text = writeJson(object);
    auto members = envelopeMembers();
    if (!scanJson(text, INT_MAX, members).valid)
        return std::nullopt;
    return eventFromScannedText(text, members, true, form);
}

std::optional<Event> eventFromStoredText(std::string_view text, int maxDepth)
{
    auto members = envelopeMembers();
    const JsonScan scan = scanJson(text, maxDepth, members);
    if (!scan.valid || !scan.object)
        return std::nullopt;
    return eventFromScannedText(text, members);
}

std::optional<Event> eventFromWrittenText(std::string_view text, int maxDepth,
                                          std::vector<JsonMemberView>* payloadMembers, TextArena* arena)
{
    if (std::optional<Event> event = eventFromAppendLayout(text, payloadMembers, arena))
        return event;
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
        return eventFromJson(*value, Envelope::Record);
    }
    const JsonMemberSpan& meta = members.back();
    if (header != nullptr)
        *header =
            meta.found && jsonTruthy(std::string_view(canonical).substr(meta.begin, meta.end - meta.begin));
    return eventFromScannedText(canonical, std::span(members).first(envelopeMemberCount), true,
                                Envelope::Record);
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
    const std::int64_t wall = std::min(m_wallClock.nowMillis(), maxStampMillis);
    if (wall > m_millis) {
        m_millis = wall;
        m_counter = 0;
    } else if (m_counter < maxStampCounter) {
        ++m_counter;
    } else if (m_millis < maxStampMillis) {
        // Four digits are full: the next stamp moves on a millisecond, ahead of the wall clock.
        ++m_millis;
        m_counter = 0;
    }
    // Past the layout's last stamp none can follow: it is given again.
    // observe() never leads there, only a wall clock beyond the year 5188.
    return formatStamp(m_millis, m_counter, m_deviceId);
}

void HybridClock::observe(std::string_view stamp)
{
    // The stamps this system makes have their dashes at fixed places; a
    // start reads one for every event of the log.
    if (stamp.size() > 14 && stamp[9] == '-' && stamp[14] == '-') {
        // Digits only between them: the dashes are the first two.
        const std::int64_t millis = parseBase36({stamp.data(), 9});
        const std::int64_t counter = parseBase36({stamp.data() + 10, 4});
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
    // Stamps of the layout come through here, the others only from rows an
    // older build stored; the clock keeps to the layout either way.
    if (millis < 0 || counter < 0 || millis >= maxStampMillis)
        return;
    counter = std::min(counter, maxStampCounter);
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
