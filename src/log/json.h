#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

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

// JavaScript truthiness of a JSON value: false for null, false, 0, NaN and
// the empty text; true for everything else.
bool isTruthy(const Json& value);
// Truthiness of an object's field; a missing field is false.
bool fieldTruthy(const Json& object, std::string_view key);

// The field of an object, or nullptr when the value is not an object or
// lacks the field.
const Json* findField(const Json& object, std::string_view key);

} // namespace ht
