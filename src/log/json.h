#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// Every JSON value of the system keeps its keys in the order they were
// made or read in.
using Json = nlohmann::ordered_json;

// Writes a value as compact JSON text, exactly as JavaScript's
// JSON.stringify does: keys in order, numbers in their shortest round-trip
// form (whole numbers without a point, 1e+21 for large ones), only the
// escapes JSON requires. Invalid UTF-8 in a text is written as U+FFFD so
// that what is written can always be read back.
std::string writeJson(const Json& value);
void writeJson(const Json& value, std::string& out);

// A double as JavaScript's Number#toString writes it ("5", "2.25", "1e+21",
// "0" for -0, "null" for NaN and infinities as JSON.stringify does).
std::string formatNumber(double value);

// Reads JSON text without throwing. Refuses (nullopt) text that is not
// JSON, not valid UTF-8, nested deeper than maxDepth, holding a number too
// large for a double or a \u escape of a lone surrogate (neither has a
// value here). Numbers too small for a double read as 0.
std::optional<Json> parseJson(std::string_view text, int maxDepth = 256);

// Whether the bytes are well-formed UTF-8: no stray or missing continuation
// byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// JavaScript truthiness of a JSON value: false for null, false, 0, NaN and
// the empty text; true for everything else.
bool isTruthy(const Json& value);
// Truthiness of an object's field; a missing field is false.
bool fieldTruthy(const Json& object, std::string_view key);

// The field of an object, or nullptr when the value is not an object or
// lacks the field.
const Json* findField(const Json& object, std::string_view key);

// Where a member of an object's text stands: `begin` to `end` is its value.
struct JsonMemberSpan
{
    std::string_view name;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool found = false;
};

struct JsonScan
{
    bool valid = false;        // parseJson would read the text
    bool object = false;       // ... and it is an object
    bool repeatedKeys = false; // some object in it names a member twice
};

// Checks text as strictly as parseJson reads it, without building a value,
// so that a large log is checked at the speed of a copy. The outer object's
// members named in `members` are located (a repeated one at its last value).
// With `canonical`, the text is also written there as writeJson would write
// what parseJson reads (unless it has repeated keys, which that merges), and
// the member positions refer to that text.
JsonScan scanJson(std::string_view text, int maxDepth, std::span<JsonMemberSpan> members,
                  std::string* canonical = nullptr);

// Locates the outer object's members named in `members` (each named once; a repeated one at
// its last value) in text that scanJson found valid before, at the cost of
// finding where each value ends; it checks nothing else. False, with nothing
// to be relied on, when the text turns out to be no object after all, or
// names a member with escapes, which only scanJson compares.
bool locateMembers(std::string_view text, std::span<JsonMemberSpan> members);

// Readers of one value's text out of JSON that parseJson accepts.
enum class JsonKind { Null, Boolean, Number, Text, Array, Object };
JsonKind jsonKind(std::string_view raw);
// A text value with its escapes read; empty for anything else.
std::string jsonText(std::string_view raw);
double jsonNumber(std::string_view raw);
// JavaScript truthiness, as isTruthy.
bool jsonTruthy(std::string_view raw);

struct JsonMember
{
    std::string name;
    std::string_view value;
};
// The members of an object's text, a repeated name keeping its first place
// and its last value, as parseJson reads them.
void jsonMembers(std::string_view object, std::vector<JsonMember>& out);
// The same for an object's text without a backslash, whose names are then
// the bytes between their quotes, so that none is copied: a fold reads the
// payload of every event. False, with nothing in out to rely on, for text
// with a backslash, with many members, or no object's text: jsonMembers
// reads those.
struct JsonMemberView
{
    std::string_view name;
    std::string_view value;
};
bool plainMembers(std::string_view object, std::vector<JsonMemberView>& out);
void jsonElements(std::string_view array, std::vector<std::string_view>& out);

} // namespace ht
