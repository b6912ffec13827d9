#include "log/json.h"
#include "log/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <new>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

namespace {

constexpr char replacementCharacter[] = "\xEF\xBF\xBD";

// One step of a UTF-8 decoder: the length of the well-formed sequence at
// `pos`, or, when it is ill-formed, the length of its maximal subpart, which
// stands for one U+FFFD (the rule text decoders follow).
struct Utf8Step
{
    std::size_t length;
    bool valid;
};

Utf8Step utf8Step(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return {1, true};
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0)
            lower = 0xA0;
        if (lead == 0xED)
            upper = 0x9F; // surrogates are not characters
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0)
            lower = 0x90;
        if (lead == 0xF4)
            upper = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        if (pos + i >= text.size())
            return {i, false};
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (byte < lower || byte > upper)
            return {i, false};
        lower = 0x80;
        upper = 0xBF;
    }
    return {needed + 1, true};
}

// Eight bytes at a time: a log is almost all ASCII, and these checks run
// over every byte of it at start.
std::uint64_t loadWord(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t repeatByte(unsigned char b)
{
    return 0x0101010101010101ull * b;
}

// A set high bit in each byte of the word that is below n (n <= 128).
constexpr std::uint64_t bytesBelow(std::uint64_t word, unsigned char n)
{
    return (word - repeatByte(n)) & ~word & repeatByte(0x80);
}

constexpr std::uint64_t bytesEqual(std::uint64_t word, unsigned char b)
{
    return bytesBelow(word ^ repeatByte(b), 1);
}

// How many bytes from pos hold no quote, backslash or control character.
std::size_t plainRun(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
#if defined(__SSE2__)
    // Sixteen at a time: most texts of a log end in the first block.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end + 16 <= text.size()) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end));
        // A byte is at least 0x20 exactly when the unsigned maximum leaves it as it is.
        const __m128i control = _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(block, space), block),
                                              _mm_set1_epi8(static_cast<char>(0xFF)));
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)), control);
        if (const int mask = _mm_movemask_epi8(stop); mask != 0)
            return end + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) - pos;
        end += 16;
    }
    if (text.size() >= 16 && end < text.size()) {
        // The last block of the text, without the bytes already passed.
        const std::size_t last = text.size() - 16;
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + last));
        const __m128i control = _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(block, space), block),
                                              _mm_set1_epi8(static_cast<char>(0xFF)));
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)), control);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop)) >> (end - last);
        return (mask != 0 ? end + static_cast<std::size_t>(__builtin_ctz(mask)) : text.size()) - pos;
    }
#endif
    while (end + 8 <= text.size()) {
        const std::uint64_t word = loadWord(text.data() + end);
        // A byte of 0x80 or above is never one of them, but bytesBelow
        // counts it; such words go byte by byte.
        if ((bytesBelow(word, 0x20) | bytesEqual(word, '"') | bytesEqual(word, '\\')) != 0)
            break;
        end += 8;
    }
    while (end < text.size()) {
        const auto b = static_cast<unsigned char>(text[end]);
        if (b < 0x20 || b == '"' || b == '\\')
            break;
        ++end;
    }
    return end - pos;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 8 <= text.size() && (loadWord(text.data() + pos) & repeatByte(0x80)) == 0) {
            pos += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Utf8Step step = utf8Step(text, pos);
        if (!step.valid)
            return false;
        pos += step.length;
    }
    return true;
}

namespace {

// The tokens of JSON text (RFC 8259), shared by the reader that builds
// values and the scanner that only checks them. Strings are copied in runs
// rather than byte by byte, so a line holding a text of a hundred megabytes
// reads in about the time it takes to copy.
class Lexer
{
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    struct Number
    {
        enum Kind { Signed, Unsigned, Double } kind = Double;
        std::int64_t signedValue = 0;
        std::uint64_t unsignedValue = 0;
        double doubleValue = 0;

        double asDouble() const
        {
            switch (kind) {
            case Signed:
                return static_cast<double>(signedValue);
            case Unsigned:
                return static_cast<double>(unsignedValue);
            case Double:
                break;
            }
            return doubleValue;
        }
    };

protected:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool hex4(std::uint32_t& out)
    {
        if (m_text.size() - m_pos < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(m_text[m_pos++]);
            if (digit < 0)
                return false;
            out = out * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // The text is known to be valid UTF-8, so only quotes, escapes and
    // control characters need a look.
    bool string(std::string& out)
    {
        ++m_pos; // "
        while (true) {
            const std::size_t plain = m_pos + plainRun(m_text, m_pos);
            out.append(m_text.substr(m_pos, plain - m_pos));
            m_pos = plain;
            if (atEnd())
                return false;
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\' || atEnd())
                return false; // a raw control character, NUL included
            switch (m_text[m_pos++]) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                std::uint32_t unit = 0;
                if (!hex4(unit))
                    return false;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return false; // a lone low surrogate has no UTF-8 form
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, static_cast<char32_t>(unit));
                break;
            }
            default:
                return false;
            }
        }
    }

    // What follows a member or an element: a comma, the closing bracket,
    // or anything else, which is an error.
    enum class After { Next, Close, Bad };
    After separator(char close)
    {
        skipSpace();
        if (atEnd())
            return After::Bad;
        const char c = m_text[m_pos++];
        if (c == close)
            return After::Close;
        return c == ',' ? After::Next : After::Bad;
    }

    // A string token as a view: into the text when it holds no escape (the
    // usual case, no copy), else into scratch, decoded.
    bool stringView(std::string_view& out, std::string& scratch)
    {
        const std::size_t begin = m_pos + 1;
        const std::size_t plain = begin + plainRun(m_text, begin);
        if (plain < m_text.size() && m_text[plain] == '"') {
            out = m_text.substr(begin, plain - begin);
            m_pos = plain + 1;
            return true;
        }
        scratch.clear();
        if (!string(scratch))
            return false;
        out = scratch;
        return true;
    }

    bool digits()
    {
        const std::size_t start = m_pos;
        while (!atEnd() && peek() >= '0' && peek() <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // A number token: whole ones that fit are kept as integers, as the usual
    // JSON libraries do.
    bool number(Number& out)
    {
        const std::size_t start = m_pos;
        const bool negative = !atEnd() && peek() == '-';
        if (negative)
            ++m_pos;
        const std::size_t intStart = m_pos;
        if (atEnd())
            return false;
        if (peek() == '0')
            ++m_pos;
        else if (!digits())
            return false;
        const std::size_t intEnd = m_pos;
        std::size_t fracStart = m_pos;
        std::size_t fracEnd = m_pos;
        bool whole = true;
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            fracStart = m_pos;
            if (!digits())
                return false;
            fracEnd = m_pos;
            whole = false;
        }
        long long exponent = 0;
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            bool negativeExponent = false;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                negativeExponent = m_text[m_pos++] == '-';
            const std::size_t expStart = m_pos;
            if (!digits())
                return false;
            for (std::size_t i = expStart; i < m_pos && exponent < 1000000000; ++i)
                exponent = exponent * 10 + (m_text[i] - '0');
            if (negativeExponent)
                exponent = -exponent;
            whole = false;
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        if (whole) {
            // Whole numbers are held as integers while they fit, as the
            // usual JSON libraries do; the writer turns them into doubles.
            if (negative) {
                std::int64_t integer = 0;
                if (std::from_chars(first, last, integer).ec == std::errc()) {
                    out = {Number::Signed, integer, 0, 0};
                    return true;
                }
            } else {
                std::uint64_t integer = 0;
                if (std::from_chars(first, last, integer).ec == std::errc()) {
                    out = {Number::Unsigned, 0, integer, 0};
                    return true;
                }
            }
        }
        double number = 0;
        const auto result = std::from_chars(first, last, number);
        if (result.ec == std::errc()) {
            out = {Number::Double, 0, 0, number};
            return true;
        }
        if (result.ec != std::errc::result_out_of_range)
            return false;
        // Out of range: too small reads as zero, as JavaScript has it; too
        // large has no double and the text is refused.
        long long magnitude = exponent;
        std::size_t firstDigit = intStart;
        while (firstDigit < intEnd && m_text[firstDigit] == '0')
            ++firstDigit;
        if (firstDigit < intEnd) {
            magnitude += static_cast<long long>(intEnd - firstDigit) - 1;
        } else {
            std::size_t firstFraction = fracStart;
            while (firstFraction < fracEnd && m_text[firstFraction] == '0')
                ++firstFraction;
            magnitude -= static_cast<long long>(firstFraction - fracStart) + 1;
        }
        if (magnitude > 0)
            return false;
        out = {Number::Double, 0, 0, negative ? -0.0 : 0.0};
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// A strict JSON reader. Objects with many keys are filled without a linear
// search per key; nesting is bounded, as the writers and copies after the
// reader recurse.
class Parser final : Lexer
{
public:
    Parser(std::string_view text, int maxDepth) : Lexer(text), m_maxDepth(maxDepth) {}

    bool parse(Json& out)
    {
        if (!value(out, 0))
            return false;
        skipSpace();
        return m_pos == m_text.size();
    }

private:
    bool value(Json& out, int depth)
    {
        skipSpace();
        if (atEnd())
            return false;
        switch (peek()) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            std::string text;
            if (!string(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = nullptr;
            return literal("null");
        default:
            return number(out);
        }
    }

    bool array(Json& out, int depth)
    {
        if (depth > m_maxDepth)
            return false;
        ++m_pos; // [
        out = Json::array();
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            return true;
        }
        while (true) {
            Json element;
            if (!value(element, depth))
                return false;
            out.push_back(std::move(element));
            if (const After after = separator(']'); after != After::Next)
                return after == After::Close;
        }
    }

    bool object(Json& out, int depth)
    {
        if (depth > m_maxDepth)
            return false;
        ++m_pos; // {
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        // Positions of the keys, built once an object grows past a few keys.
        std::unordered_map<std::string, std::size_t> index;
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            return true;
        }
        while (true) {
            skipSpace();
            if (atEnd() || peek() != '"')
                return false;
            std::string key;
            if (!string(key))
                return false;
            skipSpace();
            if (atEnd() || m_text[m_pos++] != ':')
                return false;
            Json element;
            if (!value(element, depth))
                return false;
            // A repeated key keeps its first place and takes the last value, as JSON.parse does.
            Json* existing = nullptr;
            if (members.size() < 16) {
                const auto it = members.find(key);
                if (it != members.end())
                    existing = &it->second;
            } else {
                if (index.empty()) {
                    for (auto it = members.begin(); it != members.end(); ++it)
                        index.emplace(it->first, static_cast<std::size_t>(it - members.begin()));
                }
                const auto it = index.find(key);
                if (it != index.end())
                    existing = &(members.begin() + static_cast<std::ptrdiff_t>(it->second))->second;
                else
                    index.emplace(key, members.size());
            }
            if (existing != nullptr)
                *existing = std::move(element);
            else
                members.Container::emplace_back(std::move(key), std::move(element));
            if (const After after = separator('}'); after != After::Next)
                return after == After::Close;
        }
    }

    bool number(Json& out)
    {
        Number number;
        if (!Lexer::number(number))
            return false;
        switch (number.kind) {
        case Number::Signed:
            out = number.signedValue;
            break;
        case Number::Unsigned:
            out = number.unsignedValue;
            break;
        case Number::Double:
            out = number.doubleValue;
            break;
        }
        return true;
    }

    int m_maxDepth;
};

void writeString(std::string_view text, std::string& out)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Plain ASCII goes out in runs; long texts are mostly that.
        std::size_t plain = pos;
        while (plain < text.size()) {
            const auto b = static_cast<unsigned char>(text[plain]);
            if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\')
                break;
            ++plain;
        }
        out.append(text.substr(pos, plain - pos));
        pos = plain;
        if (pos == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            const Utf8Step step = utf8Step(text, pos);
            if (step.valid)
                out.append(text.substr(pos, step.length));
            else
                out.append(replacementCharacter);
            pos += step.length;
            continue;
        }
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++pos;
    }
    out.push_back('"');
}

} // namespace

std::string formatNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    if (value == 0)
        return "0"; // also for -0
    // Whole numbers of up to 2^53 are most numbers written (seqs, thirds):
    // their shortest form is their digits.
    if (std::abs(value) <= 9007199254740992.0 && value == std::trunc(value)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value)).ptr;
        return std::string(digits, end);
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));

    // Shortest round-trip digits and exponent: "-d.ddde+xx".
    std::string out;
    std::size_t pos = 0;
    if (sci[pos] == '-') {
        out.push_back('-');
        ++pos;
    }
    std::string digits;
    while (pos < sci.size() && sci[pos] != 'e') {
        if (sci[pos] != '.')
            digits.push_back(sci[pos]);
        ++pos;
    }
    int exponent = 0;
    const char* expBegin = sci.data() + pos + 1;
    if (*expBegin == '+')
        ++expBegin;
    std::from_chars(expBegin, sci.data() + sci.size(), exponent);

    // Number#toString: value = 0.digits × 10^n with k digits.
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

void writeJson(const Json& value, std::string& out)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
        out.append("null");
        return;
    case Json::value_t::boolean:
        out.append(value.get<bool>() ? "true" : "false");
        return;
    case Json::value_t::number_integer:
        out.append(formatNumber(static_cast<double>(value.get<std::int64_t>())));
        return;
    case Json::value_t::number_unsigned:
        out.append(formatNumber(static_cast<double>(value.get<std::uint64_t>())));
        return;
    case Json::value_t::number_float:
        out.append(formatNumber(value.get<double>()));
        return;
    case Json::value_t::string:
        writeString(value.get_ref<const std::string&>(), out);
        return;
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out.push_back(',');
            first = false;
            writeJson(element, out);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeString(key, out);
            out.push_back(':');
            writeJson(element, out);
        }
        out.push_back('}');
        return;
    }
    }
}

std::string writeJson(const Json& value)
{
    std::string out;
    writeJson(value, out);
    return out;
}

std::optional<Json> parseJson(std::string_view text, int maxDepth)
{
    if (!isValidUtf8(text))
        return std::nullopt;
    try {
        Parser parser(text, maxDepth);
        Json value;
        if (!parser.parse(value))
            return std::nullopt;
        return value;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool isTruthy(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<std::uint64_t>() != 0;
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        return number != 0 && !std::isnan(number);
    }
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
        return true;
    }
    return false;
}

const Json* findField(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    for (const auto& [name, value] : object.items()) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

bool fieldTruthy(const Json& object, std::string_view key)
{
    const Json* field = findField(object, key);
    return field != nullptr && isTruthy(*field);
}

} // namespace ht

namespace ht {

namespace {

// Checks text exactly as Parser reads it without building a value. On the
// way it can write the text as writeJson would write what Parser reads, and
// it notes where the members of the outer object stand.
class Scanner final : Lexer
{
public:
    Scanner(std::string_view text, int maxDepth, std::span<JsonMemberSpan> members, std::string* canonical)
        : Lexer(text), m_maxDepth(maxDepth), m_members(members), m_out(canonical)
    {
    }

    JsonScan scan()
    {
        JsonScan result;
        skipSpace();
        result.object = !atEnd() && peek() == '{';
        result.valid = value(0);
        skipSpace();
        result.valid = result.valid && m_pos == m_text.size();
        result.repeatedKeys = m_repeatedKeys;
        return result;
    }

private:
    std::size_t here() const { return m_out != nullptr ? m_out->size() : m_pos; }
    void put(char c)
    {
        if (m_out != nullptr)
            m_out->push_back(c);
    }
    void put(std::string_view text)
    {
        if (m_out != nullptr)
            m_out->append(text);
    }

    bool value(int depth)
    {
        skipSpace();
        if (atEnd())
            return false;
        switch (peek()) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"': {
            std::string_view text;
            if (!stringView(text, m_string))
                return false;
            if (m_out != nullptr)
                writeString(text, *m_out);
            return true;
        }
        case 't':
            put("true");
            return literal("true");
        case 'f':
            put("false");
            return literal("false");
        case 'n':
            put("null");
            return literal("null");
        default: {
            Number number;
            if (!Lexer::number(number))
                return false;
            if (m_out != nullptr)
                m_out->append(formatNumber(number.asDouble()));
            return true;
        }
        }
    }

    bool array(int depth)
    {
        if (depth > m_maxDepth)
            return false;
        ++m_pos; // [
        put('[');
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            put(']');
            return true;
        }
        while (true) {
            if (!value(depth))
                return false;
            const After after = separator(']');
            if (after == After::Bad)
                return false;
            put(after == After::Close ? ']' : ',');
            if (after == After::Close)
                return true;
        }
    }

    bool object(int depth)
    {
        if (depth > m_maxDepth)
            return false;
        ++m_pos; // {
        put('{');
        // The names seen, to find a repeated one: the written form would
        // have to merge it, which only the full reader does. Kept on one
        // stack for all objects, so a small object costs no allocation.
        const std::size_t firstName = m_names.size();
        std::unordered_set<std::string_view> nameSet;
        const auto leave = [&] { m_names.resize(firstName); };
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            put('}');
            return true;
        }
        while (true) {
            skipSpace();
            if (atEnd() || peek() != '"')
                return false;
            std::string_view name;
            if (!stringView(name, m_nameScratch))
                return false;
            if (m_out != nullptr)
                writeString(name, *m_out);
            // The name is looked at now: scanning the value may reuse its buffer.
            JsonMemberSpan* member = nullptr;
            if (depth == 1)
                for (JsonMemberSpan& candidate : m_members)
                    if (candidate.name == name)
                        member = &candidate;
            if (m_out != nullptr && !m_repeatedKeys) {
                const auto first = m_names.begin() + static_cast<std::ptrdiff_t>(firstName);
                if (m_names.size() - firstName < 16) {
                    m_repeatedKeys = std::find(first, m_names.end(), name) != m_names.end();
                    m_names.emplace_back(name);
                } else {
                    // The set views names in a list, where they stay put
                    // while nested objects use the stack.
                    if (nameSet.empty())
                        for (auto it = first; it != m_names.end(); ++it)
                            nameSet.insert(m_extraNames.emplace_front(*it));
                    m_repeatedKeys = nameSet.contains(name);
                    nameSet.insert(m_extraNames.emplace_front(name));
                }
            }
            skipSpace();
            if (atEnd() || m_text[m_pos++] != ':')
                return false;
            put(':');
            skipSpace();
            const std::size_t begin = here();
            if (!value(depth))
                return false;
            if (member != nullptr) {
                member->found = true;
                member->begin = begin;
                member->end = here();
            }
            const After after = separator('}');
            if (after == After::Bad)
                return false;
            put(after == After::Close ? '}' : ',');
            if (after == After::Close) {
                leave();
                return true;
            }
        }
    }

    int m_maxDepth;
    std::span<JsonMemberSpan> m_members;
    std::string* m_out;
    std::string m_string;
    std::vector<std::string> m_names;
    std::string m_nameScratch;
    std::forward_list<std::string> m_extraNames; // of large objects; a list keeps views valid
    bool m_repeatedKeys = false;
};

// The end of the value that starts at pos in text already found valid.
std::size_t skipValue(std::string_view text, std::size_t pos)
{
    const char first = text[pos];
    if (first == '"') {
        ++pos;
        while (text[pos] != '"')
            pos += text[pos] == '\\' ? 2 : 1;
        return pos + 1;
    }
    if (first == '{' || first == '[') {
        int depth = 0;
        while (true) {
            const char c = text[pos];
            if (c == '"') {
                pos = skipValue(text, pos);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return pos + 1;
            ++pos;
        }
    }
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
            break;
        ++pos;
    }
    return pos;
}

std::size_t skipSpaceAt(std::string_view text, std::size_t pos)
{
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
    return pos;
}

// Reads one token of text already found valid.
class TokenReader final : Lexer
{
public:
    using Lexer::Lexer;
    bool readString(std::string& out) { return string(out); }
    double readNumber()
    {
        Number number;
        return Lexer::number(number) ? number.asDouble() : 0;
    }
};

} // namespace

JsonScan scanJson(std::string_view text, int maxDepth, std::span<JsonMemberSpan> members,
                  std::string* canonical)
{
    if (!isValidUtf8(text))
        return {};
    try {
        return Scanner(text, maxDepth, members, canonical).scan();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

namespace {

// The first quote, brace or bracket from pos, or the end of the text.
std::size_t nextStructural(std::string_view text, std::size_t pos)
{
#if defined(__SSE2__)
    while (pos + 16 <= text.size()) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
        // '[' and ']' differ from '{' and '}' only in bit 0x20.
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                          _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                                       _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
        if (const int mask = _mm_movemask_epi8(stop); mask != 0)
            return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        pos += 16;
    }
    if (text.size() >= 16 && pos < text.size()) {
        // The last block of the text, without the bytes already passed.
        const std::size_t last = text.size() - 16;
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + last));
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                          _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                                       _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop)) >> (pos - last);
        return mask != 0 ? pos + static_cast<std::size_t>(__builtin_ctz(mask)) : text.size();
    }
#endif
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"' || c == '{' || c == '}' || c == '[' || c == ']')
            return pos;
        ++pos;
    }
    return pos;
}

// The end of the text that starts at the quote at pos, or npos.
std::size_t stringEnd(std::string_view text, std::size_t pos)
{
    ++pos;
    while (true) {
        pos += plainRun(text, pos);
        if (pos >= text.size())
            return std::string_view::npos;
        if (text[pos] == '"')
            return pos + 1;
        pos += text[pos] == '\\' ? 2 : 1;
    }
}

// The end of the value at pos, or npos when the text ends first. Bounded, so
// that text that is not what it was taken for cannot make it read past the end.
std::size_t valueEnd(std::string_view text, std::size_t pos)
{
    const std::size_t size = text.size();
    if (pos >= size)
        return std::string_view::npos;
    const char first = text[pos];
    if (first == '"')
        return stringEnd(text, pos);
    if (first != '{' && first != '[') {
        // A number or literal.
        while (pos < size) {
            const char c = text[pos];
            if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                break;
            ++pos;
        }
        return pos;
    }
    int depth = 0;
    while (true) {
        pos = nextStructural(text, pos);
        if (pos >= size)
            return std::string_view::npos;
        const char c = text[pos];
        if (c == '"') {
            pos = stringEnd(text, pos);
            if (pos == std::string_view::npos)
                return pos;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (--depth == 0)
            return pos + 1;
        ++pos;
    }
}

// Names are a few bytes long: compared in place, without a call of memcmp
// for each member of every event.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

void noteMember(std::span<JsonMemberSpan> members, std::string_view name, std::size_t begin, std::size_t end)
{
    for (JsonMemberSpan& member : members) {
        // The first letter and the length tell most names apart at once.
        if (member.name.size() == name.size() && !name.empty() && member.name[0] == name[0] &&
            sameName(member.name, name)) {
            member.found = true;
            member.begin = begin;
            member.end = end;
            return;
        }
    }
}

// Where the quotes, backslashes and structural characters ({}[]:,) of one
// block of 64 bytes stand, a bit per byte.
struct BlockMasks
{
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t structural = 0;
};

BlockMasks blockMasks(const char* at)
{
    BlockMasks masks;
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
        // '[' and ']' differ from '{' and '}' only in bit 0x20.
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        const __m128i structural = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                                             _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))),
                                                _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(':')),
                                                             _mm_cmpeq_epi8(block, _mm_set1_epi8(','))));
        const auto bits = [i](__m128i found) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << (16 * i);
        };
        masks.quotes |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')));
        masks.backslashes |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
        masks.structural |= bits(structural);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const char c = at[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == '"')
            masks.quotes |= bit;
        else if (c == '\\')
            masks.backslashes |= bit;
        else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',')
            masks.structural |= bit;
    }
#endif
    return masks;
}

// Each bit set when an odd number of bits at or below it are set in x: with
// the quotes' mask, the bytes inside texts (opening quotes included).
std::uint64_t prefixXor(std::uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The outer members of an object's text that holds no backslash, found from
// where its structural characters stand outside texts, 64 bytes at a time:
// the fold reads every payload of the log at each start, and this takes
// little more than half the time of a walk through their values (for the
// longer envelopes, which locateMembers walks, it was no faster). Calls member(name, begin, end) for each
// member in order (the name as it stands between its quotes, the value from begin to end). False when the
// text has a backslash or turns out to be no object's text, possibly after some members were reported: the
// caller then asks the careful walk.
template <class Member> bool walkPlainObject(std::string_view text, Member&& member)
{
    constexpr std::size_t none = std::string_view::npos;
    const std::size_t size = text.size();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    int depth = 0;
    std::size_t last = none;  // the outer '{', or the ',' after the member before
    std::size_t colon = none; // the current member's ':'
    std::uint64_t inText = 0; // all ones while a text runs on from the block before
    char tail[64];
    for (std::size_t block = 0; block < size; block += 64) {
        const char* at = text.data() + block;
        if (size - block < 64) {
            // Padded with spaces, which are nothing to the masks.
            std::memset(tail, ' ', sizeof tail);
            std::memcpy(tail, at, size - block);
            at = tail;
        }
        const BlockMasks masks = blockMasks(at);
        if (masks.backslashes != 0)
            return false;
        const std::uint64_t inside = prefixXor(masks.quotes) ^ inText;
        inText = (inside >> 63) != 0 ? ~std::uint64_t{0} : 0;
        for (std::uint64_t bits = masks.structural & ~inside; bits != 0; bits &= bits - 1) {
            const std::size_t pos = block + static_cast<std::size_t>(__builtin_ctzll(bits));
            const char c = text[pos];
            if (c == '{' || c == '[') {
                if (depth == 0) {
                    // The outer object, with nothing but space before it.
                    if (c != '{' || last != none)
                        return false;
                    for (std::size_t i = 0; i < pos; ++i)
                        if (!isSpace(text[i]))
                            return false;
                    last = pos;
                }
                ++depth;
                continue;
            }
            if (depth == 0)
                return false;
            if (depth > 1) {
                if (c == '}' || c == ']')
                    --depth;
                continue;
            }
            if (c == ':') {
                if (colon != none)
                    return false;
                colon = pos;
                continue;
            }
            if (c == ']')
                return false;
            // ',' or the outer '}': the end of a member, or of an empty object.
            if (colon == none) {
                if (c == ',' || text[last] == ',')
                    return false;
                for (std::size_t i = last + 1; i < pos; ++i)
                    if (!isSpace(text[i]))
                        return false;
            } else {
                std::size_t nameBegin = last + 1;
                while (isSpace(text[nameBegin]))
                    ++nameBegin;
                std::size_t nameEnd = colon;
                while (nameEnd > nameBegin && isSpace(text[nameEnd - 1]))
                    --nameEnd;
                std::size_t valueBegin = colon + 1;
                while (valueBegin < pos && isSpace(text[valueBegin]))
                    ++valueBegin;
                std::size_t valueEnd = pos;
                while (valueEnd > valueBegin && isSpace(text[valueEnd - 1]))
                    --valueEnd;
                if (nameEnd - nameBegin < 2 || text[nameBegin] != '"' || text[nameEnd - 1] != '"' ||
                    valueEnd == valueBegin)
                    return false;
                member(text.substr(nameBegin + 1, nameEnd - nameBegin - 2), valueBegin, valueEnd);
            }
            if (c == '}') {
                for (std::size_t i = pos + 1; i < size; ++i)
                    if (!isSpace(text[i]))
                        return false;
                return true;
            }
            last = pos;
            colon = none;
        }
    }
    return false;
}

// The next quote from `at`, or nullptr; texts of a log are short, so a
// plain loop beats a call.
const char* quoteFrom(const char* at, const char* end)
{
    while (at < end && *at != '"')
        ++at;
    return at < end ? at : nullptr;
}

// locateMembers for compact text without a backslash, as this program
// writes every event: a text then ends at the next quote. False, with
// members possibly half noted, for any other text.
bool locateCompactMembers(std::string_view text, std::span<JsonMemberSpan> members)
{
    const char* data = text.data();
    const std::size_t size = text.size();
    const char* end = data + size;
    if (size < 2 || data[0] != '{' || std::memchr(data, '\\', size) != nullptr)
        return false;
    if (data[1] == '}')
        return size == 2;
    std::size_t pos = 1;
    while (true) {
        if (pos >= size || data[pos] != '"')
            return false;
        const char* quote = quoteFrom(data + pos + 1, end);
        if (quote == nullptr)
            return false;
        const auto nameEnd = static_cast<std::size_t>(quote - data);
        const std::string_view name = text.substr(pos + 1, nameEnd - pos - 1);
        pos = nameEnd + 1;
        if (pos + 1 >= size || data[pos] != ':')
            return false;
        const std::size_t begin = ++pos;
        const char first = data[pos];
        if (first == '"') {
            quote = quoteFrom(data + pos + 1, end);
            if (quote == nullptr)
                return false;
            pos = static_cast<std::size_t>(quote - data) + 1;
        } else if (first == '{' || first == '[') {
            int depth = 0;
            while (true) {
                if (pos >= size)
                    return false;
                const char c = data[pos];
                if (c == '"') {
                    quote = quoteFrom(data + pos + 1, end);
                    if (quote == nullptr)
                        return false;
                    pos = static_cast<std::size_t>(quote - data) + 1;
                    continue;
                }
                ++pos;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    break;
            }
        } else {
            // A number or literal; space after it is for the careful walk.
            while (pos < size && data[pos] != ',' && data[pos] != '}') {
                const char c = data[pos];
                if (c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                    return false;
                ++pos;
            }
        }
        if (pos == begin)
            return false;
        noteMember(members, name, begin, pos);
        if (pos >= size)
            return false;
        if (data[pos] == '}')
            return pos + 1 == size;
        if (data[pos] != ',')
            return false;
        ++pos;
    }
}

} // namespace

bool locateMembers(std::string_view text, std::span<JsonMemberSpan> members)
{
    if (locateCompactMembers(text, members))
        return true;
    for (JsonMemberSpan& member : members)
        member.found = false;
    std::size_t pos = skipSpaceAt(text, 0);
    if (pos >= text.size() || text[pos] != '{')
        return false;
    pos = skipSpaceAt(text, pos + 1);
    if (pos < text.size() && text[pos] == '}')
        return skipSpaceAt(text, pos + 1) == text.size();
    while (pos < text.size()) {
        if (text[pos] != '"')
            return false;
        const std::size_t nameBegin = pos + 1;
        const std::size_t nameEnd = nameBegin + plainRun(text, nameBegin);
        if (nameEnd >= text.size() || text[nameEnd] != '"')
            return false;
        const std::string_view name = text.substr(nameBegin, nameEnd - nameBegin);
        pos = skipSpaceAt(text, nameEnd + 1);
        if (pos >= text.size() || text[pos] != ':')
            return false;
        pos = skipSpaceAt(text, pos + 1);
        const std::size_t end = valueEnd(text, pos);
        if (end == std::string_view::npos || end == pos)
            return false;
        noteMember(members, name, pos, end);
        pos = skipSpaceAt(text, end);
        if (pos >= text.size())
            return false;
        if (text[pos] == '}')
            return skipSpaceAt(text, pos + 1) == text.size();
        if (text[pos] != ',')
            return false;
        pos = skipSpaceAt(text, pos + 1);
    }
    return false;
}

namespace {

// Reads a text value into out. Most texts hold no escape: their content is
// then the text itself, and the reader is spared.
void readText(std::string_view raw, std::string& out)
{
    if (raw.size() >= 2 && raw.back() == '"' && plainRun(raw, 1) == raw.size() - 2) {
        out.assign(raw.substr(1, raw.size() - 2));
        return;
    }
    out.clear();
    TokenReader(raw).readString(out);
}

// Numbers of up to fifteen digits without an exponent, which are nearly all
// of a log's: the digits and the power of ten are then exact doubles, so one
// division rounds as the full conversion does. False for any other text.
bool shortNumber(std::string_view raw, double& out)
{
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !raw.empty() && raw.front() == '-';
    std::size_t pos = negative ? 1 : 0;
    // A leading zero must stand alone, as JSON has it; anything else is for the full reader.
    if (raw.size() > pos + 1 && raw[pos] == '0' && raw[pos + 1] != '.')
        return false;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1; // digits after the point; -1 without one
    for (; pos < raw.size(); ++pos) {
        const char c = raw[pos];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++count;
            fraction += fraction >= 0 ? 1 : 0;
        } else if (c == '.' && fraction < 0 && count > 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (count == 0 || count > 15 || fraction == 0)
        return false;
    if (fraction < 0) {
        // As the full reader holds whole numbers: as integers, so "-0" is 0.
        out =
            negative ? static_cast<double>(-static_cast<std::int64_t>(digits)) : static_cast<double>(digits);
        return true;
    }
    out = static_cast<double>(digits) / powersOfTen[fraction];
    if (negative)
        out = -out;
    return true;
}

} // namespace

std::string jsonText(std::string_view raw)
{
    std::string out;
    if (!raw.empty() && raw.front() == '"')
        readText(raw, out);
    return out;
}

double jsonNumber(std::string_view raw)
{
    if (double value = 0; shortNumber(raw, value))
        return value;
    return TokenReader(raw).readNumber();
}

JsonKind jsonKind(std::string_view raw)
{
    if (raw.empty())
        return JsonKind::Null;
    switch (raw.front()) {
    case '"':
        return JsonKind::Text;
    case '{':
        return JsonKind::Object;
    case '[':
        return JsonKind::Array;
    case 't':
    case 'f':
        return JsonKind::Boolean;
    case 'n':
        return JsonKind::Null;
    default:
        return JsonKind::Number;
    }
}

bool jsonTruthy(std::string_view raw)
{
    switch (jsonKind(raw)) {
    case JsonKind::Null:
        return false;
    case JsonKind::Boolean:
        return raw.front() == 't';
    case JsonKind::Number: {
        const double number = jsonNumber(raw);
        return number != 0 && !std::isnan(number);
    }
    case JsonKind::Text:
        return raw.size() > 2;
    case JsonKind::Array:
    case JsonKind::Object:
        return true;
    }
    return false;
}

namespace {

// The members of an object without escapes and with at most 16 members, a
// repeated name keeping its first place and taking the last value; false
// (out partly filled) for any other object.
template <typename Member> bool fewPlainMembers(std::string_view object, std::vector<Member>& out)
{
    out.clear();
    constexpr std::size_t fewMembers = 16;
    bool few = true;
    const bool plain =
        walkPlainObject(object, [&](std::string_view name, std::size_t begin, std::size_t end) {
            if (!few)
                return;
            const std::string_view value = object.substr(begin, end - begin);
            for (Member& member : out) {
                if (member.name == name) {
                    member.value = value;
                    return;
                }
            }
            if (out.size() == fewMembers)
                few = false;
            else
                out.push_back({decltype(Member::name)(name), value});
        });
    return plain && few;
}

} // namespace

void jsonMembers(std::string_view object, std::vector<JsonMember>& out)
{
    // Most objects read are payloads: a few members without escapes.
    if (fewPlainMembers(object, out))
        return;
    out.clear();
    std::size_t pos = skipSpaceAt(object, 0);
    if (pos >= object.size() || object[pos] != '{')
        return;
    pos = skipSpaceAt(object, pos + 1);
    std::unordered_map<std::string, std::size_t> index; // once there are many
    while (pos < object.size() && object[pos] == '"') {
        const std::size_t nameEnd = skipValue(object, pos);
        const std::string_view rawName = object.substr(pos, nameEnd - pos);
        pos = skipSpaceAt(object, nameEnd);
        pos = skipSpaceAt(object, pos + 1); // :
        const std::size_t valueEnd = skipValue(object, pos);
        const std::string_view value = object.substr(pos, valueEnd - pos);
        pos = skipSpaceAt(object, valueEnd);
        if (pos < object.size() && object[pos] == ',')
            pos = skipSpaceAt(object, pos + 1);

        std::string name;
        readText(rawName, name);
        // A repeated name keeps its first place and takes the last value.
        JsonMember* existing = nullptr;
        if (out.size() < 16 && index.empty()) {
            for (JsonMember& member : out)
                if (member.name == name)
                    existing = &member;
        } else {
            if (index.empty())
                for (std::size_t i = 0; i < out.size(); ++i)
                    index.emplace(out[i].name, i);
            const auto [it, fresh] = index.emplace(name, out.size());
            if (!fresh)
                existing = &out[it->second];
        }
        if (existing != nullptr)
            existing->value = value;
        else
            out.push_back({std::move(name), value});
    }
}

bool plainMembers(std::string_view object, std::vector<JsonMemberView>& out)
{
    return fewPlainMembers(object, out);
}

void jsonElements(std::string_view array, std::vector<std::string_view>& out)
{
    out.clear();
    std::size_t pos = skipSpaceAt(array, 0);
    if (pos >= array.size() || array[pos] != '[')
        return;
    pos = skipSpaceAt(array, pos + 1);
    while (pos < array.size() && array[pos] != ']') {
        const std::size_t end = skipValue(array, pos);
        out.push_back(array.substr(pos, end - pos));
        pos = skipSpaceAt(array, end);
        if (pos < array.size() && array[pos] == ',')
            pos = skipSpaceAt(array, pos + 1);
    }
}

} // namespace ht
