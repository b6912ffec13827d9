/*
 * Pins down to the byte how JSON is written and read, with JavaScript as the measure for numbers,
 * escapes and truthiness. The same texts go through several readers: parseJson builds the full
 * value, scanJson checks a text and can write a canonical copy, and jsonMembers, plainMembers,
 * locateMembers and the small value readers work on raw text. parseJson or scanJson serves as the
 * reference, and the quicker readers have to agree with it or refuse. The tests share no state.
 */
#include "log/json.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace ht {
namespace {

// Golden pairs taken from JSON.stringify in a JavaScript engine.
TEST(JsonWriter, NumbersAsJavaScriptWritesThem)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Plain digits serve from 1e-6 to just below 1e21 and an exponent outside that range, so 25e-7
    // is 0.0000025 while 1.5e-7 keeps its exponent. The digits are the fewest that read back as
    // the same double: -99999999999999984 needs only 9999999999999998, and a zero fills the last
    // place. Minus zero loses its sign.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-5, "-5"},
        {2.25, "2.25"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {4.35, "4.35"},
        {1234.5678, "1234.5678"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e-6, "0.000001"},
        {0.000001234, "0.000001234"},
        {25e-7, "0.0000025"},
        {123e-20, "1.23e-18"},
        {1e100, "1e+100"},
        {-1.5e300, "-1.5e+300"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {9007199254740992.0, "9007199254740992"},
        // Negative whole numbers of 16 and 17 digits keep every digit and the sign.
        {-9007199254740992.0, "-9007199254740992"},
        {-1234567890123456.0, "-1234567890123456"},
        {-12345678901234568.0, "-12345678901234568"},
        {-10000000000000000.0, "-10000000000000000"},
        {-99999999999999984.0, "-99999999999999980"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.text) << c.text;
        EXPECT_EQ(writeJson(Json(c.value)), c.text) << c.text;
    }
}

TEST(JsonWriter, IntegersAreWrittenAsTheDoubleTheyBecome)
{
    // 9007199254740993 is 2^53 + 1 and has no double of its own; the tie goes to the even
    // neighbour, 2^53.
    EXPECT_EQ(writeJson(Json(std::int64_t{9007199254740993})), "9007199254740992");
    // The largest value rounds up to 2^63, 9223372036854775808. The sixteen digits
    // 9223372036854776 are enough to name that double, and zeros fill the rest.
    EXPECT_EQ(writeJson(Json(std::numeric_limits<std::int64_t>::max())), "9223372036854776000");
    EXPECT_EQ(writeJson(Json(std::numeric_limits<std::int64_t>::min())), "-9223372036854776000");
    EXPECT_EQ(writeJson(Json(std::numeric_limits<std::uint64_t>::max())), "18446744073709552000");
    EXPECT_EQ(writeJson(*parseJson("123456789012345678901234")), "1.2345678901234569e+23");
}

TEST(JsonWriter, CompactWithKeysInTheirOrder)
{
    // The keys are set in an order that is not alphabetical, so a container that sorts them would
    // show in the output.
    Json value = Json::object();
    value["zeta"] = 1;
    value["alpha"] = Json::array({1, "x", nullptr, true, false});
    value["mid"] = Json::object();
    value["empty"] = Json::array();
    EXPECT_EQ(writeJson(value), R"({"zeta":1,"alpha":[1,"x",null,true,false],"mid":{},"empty":[]})");

    const std::string read = R"({"b":1,"a":{"y":[],"x":2.5},"c":"d"})";
    EXPECT_EQ(writeJson(*parseJson(read)), read);
}

TEST(JsonWriter, TextsWithOnlyTheRequiredEscapes)
{
    struct Case
    {
        std::string text;
        std::string json;
    };
    // Only quotes, backslashes and control characters below 0x20 are escaped; the slash, 0x7F and
    // U+2028 pass through. For invalid bytes the count matters: E2 82 is a good start cut short
    // and gives one U+FFFD, while ED A0 80 gives three because A0 can never follow ED. Some
    // literals are split because a hex escape would swallow a following b or A as one more digit.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"\"quoted\" \\ /", R"("\"quoted\" \\ /")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", "\"\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
        // Invalid UTF-8: one U+FFFD for each maximal ill-formed part, as text decoders do.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},
        {"\xC3(", "\"\xEF\xBF\xBD(\""},
        {"\xE2\x82"
         "A",
         "\"\xEF\xBF\xBD"
         "A\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeJson(Json(c.text)), c.json) << c.json;
        // Keys are texts too.
        Json object = Json::object();
        object[c.text] = 0;
        EXPECT_EQ(writeJson(object), "{" + c.json + ":0}") << c.json;
        // What is written always reads back.
        EXPECT_TRUE(parseJson(c.json).has_value()) << c.json;
    }
}

TEST(JsonReader, RefusesWhatIsNotSoundJson)
{
    // deepClosed is well formed and refused for its depth alone, and deepInObject puts the same
    // nesting inside an object. A reader that recurses without a limit could exhaust the stack on
    // them.
    const std::string deep(100000, '[');
    const std::string deepClosed = deep + std::string(100000, ']');
    const std::string deepInObject = R"({"a":)" + deepClosed + "}";
    // Texts with a NUL are given a length, as a plain literal would be cut there. 1e400 is refused
    // because no finite double holds it, the vertical tab and the no-break space because JSON does
    // not count them as white space. A high surrogate fails alone and also before an escape that
    // is not its low half.
    const std::string cases[] = {
        "",
        "   ",
        "{",
        "[1,]",
        "{\"a\":1} x",
        "nul",
        "'text'",
        "{\"a\":\"\xFF\"}",
        "\"\xED\xA0\x80\"",
        "\"\\ud800\"",
        std::string("{\"a\":\"x\0y\"}", 11),
        std::string("\0\0\0\0", 4),
        std::string("{\"a\":1}\0", 8),
        std::string("[1]\0garbage", 11),
        "1e400",
        "[-1e400]",
        deep,
        deepClosed,
        deepInObject,
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "0x10",
        "NaN",
        "[\v1]",
        "\xC2\xA0"
        "1",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{a:1}",
        "[1 2]",
        "tru",
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(parseJson(text).has_value()) << text.substr(0, 40);
        // The scanner that checks the stored log must refuse exactly the same.
        std::string canonical;
        EXPECT_FALSE(scanJson(text, 256, {}, &canonical).valid) << text.substr(0, 40);
    }
}

TEST(JsonReader, ReadsAtTheDepthLimitAndBracketsInsideTexts)
{
    // Both helpers give sound JSON, so a refusal below can only come from the depth.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const auto nestedObjects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(depth, '}');
    };
    using Reader = std::function<bool(const std::string&, int)>;
    const Reader readers[] = {
        [](const std::string& text, int depth) { return parseJson(text, depth).has_value(); },
        [](const std::string& text, int depth) { return scanJson(text, depth, {}).valid; },
    };
    for (const Reader& reads : readers) {
        // The limit itself is allowed: 256 levels pass and 257 do not. The number inside the
        // innermost object is no level of its own, so nestedObjects(3) is three deep.
        EXPECT_TRUE(reads(nested(256), 256));
        EXPECT_FALSE(reads(nested(257), 256));
        EXPECT_TRUE(reads(nested(3), 3));
        EXPECT_FALSE(reads(nested(4), 3));
        EXPECT_TRUE(reads(nestedObjects(3), 3));
        EXPECT_FALSE(reads(nestedObjects(4), 3));
        // Brackets and escaped quotes inside a text do not count as nesting.
        EXPECT_TRUE(reads(R"(["[[[[\"[[[[", {"k":"{{{{"}])", 2));
    }

    // An escaped NUL is sound JSON, unlike the raw byte refused in the test above, and the text
    // must keep its full length of 3.
    const std::optional<Json> withNul = parseJson(R"({"a":"x\u0000y"})");
    ASSERT_TRUE(withNul.has_value());
    EXPECT_EQ((*withNul)["a"].get<std::string>(), std::string("x\0y", 3));
}

TEST(JsonReader, ReadsValuesAsJavaScriptDoes)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    // 1e-400 is too small for a double and becomes 0, where 1e400 is refused. 18446744073709551616
    // is 2^64, one more than an unsigned 64-bit integer holds, so it is read as a double. The
    // repeated b keeps its first place and takes its last value, 3.
    const Case cases[] = {
        {" \t\r\n[ 1 , -0 , 2.50 , 1E2 , 1e-400 , -1e-400 , 18446744073709551616 ] ",
         "[1,0,2.5,100,0,0,18446744073709552000]"},
        {R"("\u00e9\ud83d\ude00\/\"\\\b")", "\"\xC3\xA9\xF0\x9F\x98\x80/\\\"\\\\\\b\""},
        {R"({"b":1,"a":2,"b":3})", R"({"b":3,"a":2})"},
        {R"({"k":{}, "l":[[]], "m":null, "n":true, "o":false})",
         R"({"k":{},"l":[[]],"m":null,"n":true,"o":false})"},
    };
    for (const Case& c : cases) {
        const std::optional<Json> value = parseJson(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(writeJson(*value), c.written) << c.text;
        // The scanner writes the same, or says it cannot: only the full
        // reader merges a repeated key.
        std::string canonical;
        const JsonScan scan = scanJson(c.text, 256, {}, &canonical);
        EXPECT_TRUE(scan.valid) << c.text;
        if (!scan.repeatedKeys) {
            EXPECT_EQ(canonical, c.written) << c.text;
        }
        // A new case with a repeated key has to start with b as 1 too, or this expectation fails.
        EXPECT_EQ(scan.repeatedKeys, std::string_view(c.text).starts_with(R"({"b":1)")) << c.text;
    }

    // Many keys, one repeated far apart: last value, first place, and no quadratic slowdown.
    std::string many = "{";
    for (int i = 0; i < 200000; ++i)
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += "\"k5\":\"again\"}";
    const std::optional<Json> object = parseJson(many);
    ASSERT_TRUE(object.has_value());
    // The 200,001 members written collapse to 200,000, and k5 is still the sixth.
    EXPECT_EQ(object->size(), 200000u);
    EXPECT_EQ(*findField(*object, "k5"), "again");
    EXPECT_EQ(std::next(object->begin(), 5).key(), "k5");
}

TEST(JsonTruthiness, FollowsJavaScript)
{
    struct Case
    {
        const char* json;
        bool truthy;
    };
    // A text is false only when it is empty, so "0" and "false" are true, and empty arrays and
    // objects are true as well.
    const Case cases[] = {
        {"null", false}, {"false", false},    {"0", false}, {"-0", false}, {"0.0", false},
        {"\"\"", false}, {"true", true},      {"1", true},  {"-1", true},  {"0.5", true},
        {"\"0\"", true}, {"\"false\"", true}, {"[]", true}, {"{}", true},  {"18446744073709551615", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTruthy(*parseJson(c.json)), c.truthy) << c.json;
        const Json object = *parseJson(std::string(R"({"f":)") + c.json + "}");
        EXPECT_EQ(fieldTruthy(object, "f"), c.truthy) << c.json;
        EXPECT_EQ(jsonTruthy(c.json), c.truthy) << c.json;
    }
    // NaN has no JSON text, so it is built in code.
    EXPECT_FALSE(isTruthy(Json(std::nan(""))));
    // A missing field and a value that is not an object both count as false; findField answers
    // nullptr for a text instead of failing.
    EXPECT_FALSE(fieldTruthy(*parseJson(R"({"f":1})"), "g"));
    EXPECT_FALSE(fieldTruthy(*parseJson("[1]"), "f"));
    EXPECT_EQ(findField(*parseJson("\"f\""), "f"), nullptr);
}

TEST(JsonMembers, ReadAnObjectsTextAsTheFullReaderDoes)
{
    // Spaces, an escaped name, a nested value holding brackets and quotes,
    // and a repeated name: first place, last value.
    const std::string text = R"( { "b" : 1 , "\u0061" : {"x":"}]\"{"} , "c":[1,[2]], "b":"two" } )";
    std::vector<JsonMember> members;
    // The same without escapes, past 64 bytes, is read by another walk.
    const std::string plain =
        R"( { "b" : 1 , "a" : {"x":"}][{:,)" + std::string(50, 'x') + R"("} , "c":[1,[2]], "b":"two" } )";
    // members is used again for the second text, so jsonMembers has to replace what it holds;
    // appending would give six entries instead of three.
    for (const std::string& object : {text, plain}) {
        jsonMembers(object, members);
        const Json value = *parseJson(object);
        ASSERT_EQ(members.size(), value.size()) << object;
        std::size_t i = 0;
        for (const auto& [name, member] : value.items()) {
            EXPECT_EQ(members[i].name, name) << object;
            // Member values are raw text, so they are parsed before they are compared.
            EXPECT_EQ(*parseJson(members[i].value), member) << object << " member " << name;
            ++i;
        }
    }
    // The reader of plain text sees the same members, and leaves text with
    // an escape to jsonMembers.
    std::vector<JsonMemberView> views;
    ASSERT_TRUE(plainMembers(plain, views));
    jsonMembers(plain, members);
    ASSERT_EQ(views.size(), members.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i].name, members[i].name);
        EXPECT_EQ(views[i].value, members[i].value);
    }
    // Refused for its escapes, and the next text because its outer value is not an object.
    EXPECT_FALSE(plainMembers(text, views));
    EXPECT_FALSE(plainMembers("[1]", views));
    jsonMembers(text, members);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "b");
    EXPECT_EQ(jsonText(members[0].value), "two");
    EXPECT_EQ(members[1].name, "a");
    // The value is the text as it was written, so the quote inside it stays escaped.
    EXPECT_EQ(members[1].value, R"({"x":"}]\"{"})");
    EXPECT_EQ(members[2].name, "c");
    std::vector<std::string_view> elements;
    // Only the outer array is split; [2] stays one element with its brackets.
    jsonElements(members[2].value, elements);
    EXPECT_EQ(elements, (std::vector<std::string_view>{"1", "[2]"}));

    // The same picture as the full reader's, member by member.
    const Json value = *parseJson(text);
    std::size_t i = 0;
    for (const auto& [name, member] : value.items()) {
        EXPECT_EQ(members[i].name, name);
        EXPECT_EQ(*parseJson(members[i].value), member) << name;
        ++i;
    }

    EXPECT_EQ(jsonNumber("-1e-400"), 0);
    EXPECT_EQ(jsonNumber("18446744073709551616"), 18446744073709551616.0);
    EXPECT_EQ(jsonText(R"("a\nb")"), "a\nb");
}

// The value readers take short cuts for the usual texts and numbers; each
// must read exactly what the full reader reads, to the last bit.
TEST(JsonValueReaders, ReadNumbersAndTextsAsTheFullReaderDoes)
{
    // The list crosses the places where a short cut may stop being exact: a whole number of 15
    // digits always fits a double, 9007199254740993 is one above 2^53 and does not, and
    // 2.2250738585072014e-308 is the smallest normal double.
    const std::string numbers[] = {
        "0",
        "-0",
        "7",
        "-7",
        "7.5",
        "-7.25",
        "0.1",
        "0.30000000000000004",
        "100",
        "0.000001",
        "-0.0",
        "0.125",
        "2.675",
        "1E-2",
        "1.5e3",
        "3.14159265358979",
        "123456789012345",
        "-999999999999999",
        "1234567890123456",
        "9007199254740993",
        "99999999999999.99",
        "0.1234567890123456",
        "12345678901234567890",
        "-1e-400",
        "2.2250738585072014e-308",
    };
    for (const std::string& raw : numbers) {
        const double full = parseJson(raw)->get<double>();
        // The bits are compared because == would accept 0 for -0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(jsonNumber(raw)), std::bit_cast<std::uint64_t>(full)) << raw;
    }

    // A backslash in these raw literals is a character of the JSON text, so the readers themselves
    // have to decode the escapes.
    const std::string texts[] = {
        R"("")",
        R"("wrk-k2m9qa")",
        R"("2026-07-28")",
        R"("a\nb")",
        R"("\"quoted\"")",
        R"("Zo\u00eb Zoë")",
        R"("a longer text that runs past the sixteen bytes of one block")",
    };
    for (const std::string& raw : texts)
        EXPECT_EQ(jsonText(raw), parseJson(raw)->get<std::string>()) << raw;
}

TEST(JsonMembers, ARepeatedEarlyKeyInALargeObjectTakesTheLastValueInEveryReader)
{
    // Beyond 16 keys the readers switch to an index; an early key repeated
    // after that point must still keep its place and take the last value.
    std::string text = "{";
    // k0 and k3 are met before the switch to the index and k19 after it, so the repeats below
    // reach keys from both stages.
    for (int i = 0; i < 20; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The new values differ in kind from the first ones; null has to replace 19, not pass for a
    // missing value.
    text += R"("k0":"last","k3":[3],"k19":null})";

    const Json value = *parseJson(text);
    ASSERT_EQ(value.size(), 20u);
    EXPECT_EQ(value.items().begin().key(), "k0");
    EXPECT_EQ(value["k0"], "last");
    EXPECT_EQ(value["k3"], Json::array({3}));
    EXPECT_EQ(value["k19"], nullptr);
    EXPECT_EQ(value["k1"], 1);

    std::vector<JsonMemberView> views;
    EXPECT_FALSE(plainMembers(text, views)); // too many for its walk

    std::vector<JsonMember> members;
    jsonMembers(text, members);
    ASSERT_EQ(members.size(), 20u);
    std::size_t i = 0;
    for (const auto& [name, member] : value.items()) {
        EXPECT_EQ(members[i].name, name);
        EXPECT_EQ(*parseJson(members[i].value), member) << name;
        ++i;
    }

    // Only k0 is asked for. Its begin and end count in canonical, since a written copy is
    // requested.
    std::array<JsonMemberSpan, 1> k0{JsonMemberSpan{"k0"}};
    std::string canonical;
    const JsonScan scan = scanJson(text, 256, k0, &canonical);
    ASSERT_TRUE(scan.valid);
    EXPECT_TRUE(scan.repeatedKeys);
    EXPECT_EQ(canonical.substr(k0[0].begin, k0[0].end - k0[0].begin), R"("last")");
}

TEST(JsonScan, LocatesTheOuterMembersAtTheirLastValue)
{
    // Each span carries the name to look for. z is not in the text, and the b nested under "in"
    // must not be taken for the outer one.
    std::array<JsonMemberSpan, 3> members{JsonMemberSpan{"a"}, JsonMemberSpan{"b"}, JsonMemberSpan{"z"}};
    const std::string text = R"({"a":1, "in":{"b":"nested"}, "b" : [ 2 ], "a":"last"})";
    std::string canonical;
    const JsonScan scan = scanJson(text, 256, members, &canonical);
    ASSERT_TRUE(scan.valid);
    EXPECT_TRUE(scan.repeatedKeys);
    // Cuts a member out of the written copy, where the spaces are gone and [ 2 ] has become [2].
    const auto at = [&](const JsonMemberSpan& m) { return canonical.substr(m.begin, m.end - m.begin); };
    EXPECT_EQ(at(members[0]), R"("last")");
    EXPECT_EQ(at(members[1]), "[2]");
    EXPECT_FALSE(members[2].found);

    // Without the written copy the positions are the text's own.
    members = {JsonMemberSpan{"a"}, JsonMemberSpan{"b"}, JsonMemberSpan{"z"}};
    ASSERT_TRUE(scanJson(text, 256, members).valid);
    EXPECT_EQ(text.substr(members[1].begin, members[1].end - members[1].begin), "[ 2 ]");
}

// The quick locator must find exactly what the strict scan finds in any
// text the scan accepts, and refuse rather than guess where it cannot.
TEST(JsonLocate, FindsTheMembersTheScanFinds)
{
    const std::string longText(40, 'x');
    // The outer names are free of escapes, while values may hold escapes, brackets inside texts or
    // nested members of the same name. In the text with 55 x, six bytes come before them, so the
    // characters }],:{[ take offsets 61 to 66 and lie across the 64-byte border.
    const std::vector<std::string> texts = {
        R"({"a":1,"b":"two","z":null})",
        R"({ "a" : -1.5e3 , "b" : [ 1, { "a": 2 } ] , "z":true })",
        R"({"b":{"s":"}]{[","t":"\"quoted\" and \\","u":[[],{}]},"a":{}})",
        R"({"a":"first","a":"last","b":[]})",
        R"({"in":{"a":"nested","b":"nested"},"a":false})",
        R"({"a":")" + longText + R"(","b":{"deep":")" + longText + R"("},"z":")" + longText + R"("})",
        R"({"a":"Zo\u00eb caf\u00e9 Zoë","b":"\ud83d\ude00"})",
        R"({})",
        // Without escapes, a text that holds structural characters across the 64th byte.
        R"({"a":")" + std::string(55, 'x') + R"(}],:{[",  "b" : { "c" : [ "d", {"e":"f"} ] } ,"z":  0.5 })",
        "\n{\t\"z\" :\r\n[ ]\n, \"a\":{ } }\n",
    };
    for (const std::string& text : texts) {
        std::array<JsonMemberSpan, 3> scanned{JsonMemberSpan{"a"}, JsonMemberSpan{"b"}, JsonMemberSpan{"z"}};
        // Copied before the scan runs, so the locator starts from unset spans and cannot pass off
        // the scan's results as its own.
        std::array<JsonMemberSpan, 3> located = scanned;
        ASSERT_TRUE(scanJson(text, 256, scanned).valid) << text;
        ASSERT_TRUE(locateMembers(text, located)) << text;
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            EXPECT_EQ(located[i].found, scanned[i].found) << text << " member " << scanned[i].name;
            EXPECT_EQ(text.substr(located[i].begin, located[i].end - located[i].begin),
                      text.substr(scanned[i].begin, scanned[i].end - scanned[i].begin))
                << text << " member " << scanned[i].name;
        }
    }

    // The array, the bare text and the object with an escaped name are sound JSON that the locator
    // still turns down, so false does not prove a text broken. The others are malformed: {"a":[1},
    // for one, closes an array with a brace.
    const std::string refused[] = {
        R"([1,2])",   R"("a")", R"({"a":"open)", R"({"a":{"b":1})", R"({"\u0061":1})", R"({"a":1,})",
        R"({"a" 1})", "",       R"({"a":1}x)",   R"({,})",          R"({"a":})",       R"({"a":[1})",
    };
    for (const std::string& text : refused) {
        std::array<JsonMemberSpan, 1> members{JsonMemberSpan{"a"}};
        EXPECT_FALSE(locateMembers(text, members)) << text;
    }
}

} // namespace
} // namespace ht
