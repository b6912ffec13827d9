#include "log/json.h"
#include "log/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>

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

bool isValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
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

// A strict JSON reader (RFC 8259). Strings are copied in runs rather than
// byte by byte, so a line holding a text of a hundred megabytes reads in
// about the time it takes to copy; objects with many keys are filled without
// a linear search per key; nesting is bounded, as the writers and copies
// after the reader recurse.
class Parser final
{
public:
    Parser(std::string_view text, int maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    bool parse(Json& out)
    {
        if (!value(out, 0))
            return false;
        skipSpace();
        return m_pos == m_text.size();
    }

private:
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
            skipSpace();
            if (atEnd())
                return false;
            const char c = m_text[m_pos++];
            if (c == ']')
                return true;
            if (c != ',')
                return false;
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
            skipSpace();
            if (atEnd())
                return false;
            const char c = m_text[m_pos++];
            if (c == '}')
                return true;
            if (c != ',')
                return false;
        }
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
            std::size_t plain = m_pos;
            while (plain < m_text.size()) {
                const auto b = static_cast<unsigned char>(m_text[plain]);
                if (b < 0x20 || b == '"' || b == '\\')
                    break;
                ++plain;
            }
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

    bool digits()
    {
        const std::size_t start = m_pos;
        while (!atEnd() && peek() >= '0' && peek() <= '9')
            ++m_pos;
        return m_pos > start;
    }

    bool number(Json& out)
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
                    out = integer;
                    return true;
                }
            } else {
                std::uint64_t integer = 0;
                if (std::from_chars(first, last, integer).ec == std::errc()) {
                    out = integer;
                    return true;
                }
            }
        }
        double number = 0;
        const auto result = std::from_chars(first, last, number);
        if (result.ec == std::errc()) {
            out = number;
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
        out = negative ? -0.0 : 0.0;
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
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
