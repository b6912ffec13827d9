// Our strict JSON reader against simdjson 3.0.1 (Debian's libsimdjson-dev)
// on the stored event texts of a generated log of 100,000 events. Each
// benchmark is one pass over every text: read the envelope (device_id, seq,
// hlc, type, entity_id) with the rules eventFromStoredText applies, and the
// payload.
//
//   ninja -C build-rel json_reader_bench
//   build-rel/bench/json_reader_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true [log.sqlite3]   (one line)
//
// The log is the one log_scale_bench generates ($TMPDIR/ht-scale/100000/);
// make it with: ninja -C build-rel log_scale_bench && build-rel/bench/log_scale_bench 100000
//
// simdjson's DOM reader picks its kernel at run time; its On Demand reader is
// compiled into this file for the instruction set the compiler may use, so on
// a plain x86-64 build it is the scalar kernel ("fallback"). Configure with
// -DHT_JSON_BENCH_ARCH=haswell to measure On Demand with AVX2 (x86-64-v3 is
// not enough: simdjson also wants PCLMUL). Both kernels are printed in the
// context lines.
//
// What simdjson 3.0.1 does with the input our reader refuses or accepts
// (probed on this machine; "skipped" = inside a payload On Demand did not read,
// "walked" = every value read):
//
// | input                            | ours: parseJson   | DOM, max depth 256 | On Demand                |
// |----------------------------------|-------------------|--------------------|--------------------------|
// | invalid UTF-8 \xFF, \xED\xA0\x80 | refused           | refused            | refused, even if skipped |
// | raw NUL or control byte in text  | refused           | refused            | refused, even if skipped |
// | lone surrogate \ud800, \udc00,   | refused           | refused            | refused when walked,     |
// |   \ud800\u0041                   |                   |                    |   accepted when skipped  |
// | nesting deeper than 256          | refused           | refused, counted   | not checked: a walk of   |
// |                                  |                   |   as ours counts   |   100,000 levels ran     |
// |                                  |                   |                    |   past its depth buffer  |
// |                                  |                   |                    |   (SIGSEGV in one build) |
// | 1e400, -1e400                    | refused           | refused            | refused when walked,     |
// |                                  |                   |                    |   accepted when skipped  |
// | 1e-400, -1e-400                  | 0, -0 (written 0) | 0, -0              | 0, -0                    |
// | integer beyond 64 bits:          | read as a double  | refused            | read as a double         |
// |   18446744073709551616           |                   |                    |   (get_double)           |
// | repeated key {"b":1,"a":2,"b":3} | b=3, first place  | keeps both; a      | keeps both; a lookup     |
// |                                  |                   |   lookup finds b=1 |   finds b=1              |
// | escaped "\u0000" in a text       | accepted          | accepted           | accepted                 |
// | bytes after the value:           | refused           | refused            | not noticed unless the   |
// |   {"a":1} x, {"a":1} + NUL byte  |                   |                    |   caller checks the end  |
//
// So: the DOM reader validates the whole text and refuses what we refuse,
// except that it also refuses integers beyond 64 bits and a lookup returns
// the first of repeated keys (the readers below loop over the fields so the
// last one wins). On Demand validates only UTF-8 and control bytes up front;
// the rest only for what is read, and 3.0.1 does not hold its depth limit.

#include "log/event.h"
#include "log/json.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The On Demand kernel compiled into this file, as text.
#define HT_NAME_OF(x) #x
#define HT_TEXT_OF(x) HT_NAME_OF(x)

namespace {

constexpr int maxDepth = 256;
// Larger seqs cannot be counted on from (see eventFromStoredText).
constexpr double maxSafeInteger = 9007199254740991.0;

struct Corpus
{
    std::vector<std::string> texts;
    std::vector<simdjson::padded_string> padded; // the same texts with simdjson's padding
    std::size_t bytes = 0;
};

const Corpus* g_corpus = nullptr;

// What a reader takes out of one event text.
struct Envelope
{
    std::string deviceId;
    double seq = 0;
    std::string hlc;
    std::string type;
    std::string entityId;          // empty when missing or not a text
    ht::Json payload;              // our reader: the payload object moved out of the parse
    std::size_t payloadValues = 0; // simdjson readers that walk it: values read, nested ones included
    std::string_view payloadText;  // On Demand without the walk: where the payload is, unread
};

// The envelope as seen while looping over the fields; a repeated key replaces
// what an earlier one gave, as our reader keeps the last value.
struct EnvelopeFields
{
    std::optional<std::string_view> deviceId;
    std::optional<double> seq;
    std::optional<std::string_view> hlc;
    std::optional<std::string_view> type;
    std::optional<std::string_view> entityId;
};

// The rules of eventFromStoredText for the envelope.
bool finish(const EnvelopeFields& fields, Envelope& out)
{
    if (!fields.deviceId || fields.deviceId->empty() || !fields.type || fields.type->empty() || !fields.hlc)
        return false;
    if (!fields.seq || !std::isfinite(*fields.seq) || *fields.seq > maxSafeInteger)
        return false;
    out.deviceId = *fields.deviceId;
    out.seq = *fields.seq;
    out.hlc = *fields.hlc;
    out.type = *fields.type;
    if (fields.entityId)
        out.entityId = *fields.entityId;
    return true;
}

// ---- a) what we have: the strict reader into an ordered_json

const std::string* textField(const ht::Json& object, std::string_view key)
{
    const ht::Json* field = ht::findField(object, key);
    return field != nullptr && field->is_string() ? &field->get_ref<const std::string&>() : nullptr;
}

bool readWithOurReader(std::string_view text, Envelope& out)
{
    std::optional<ht::Json> object = ht::parseJson(text, maxDepth);
    if (!object || !object->is_object())
        return false;
    const std::string* deviceId = textField(*object, "device_id");
    const std::string* type = textField(*object, "type");
    const std::string* hlc = textField(*object, "hlc");
    const ht::Json* seq = ht::findField(*object, "seq");
    if (deviceId == nullptr || deviceId->empty() || type == nullptr || type->empty() || hlc == nullptr)
        return false;
    if (seq == nullptr || !seq->is_number())
        return false;
    const double seqValue = seq->get<double>();
    if (!std::isfinite(seqValue) || seqValue > maxSafeInteger)
        return false;
    out.seq = seqValue;
    out.deviceId = std::move(const_cast<std::string&>(*deviceId));
    out.hlc = std::move(const_cast<std::string&>(*hlc));
    out.type = std::move(const_cast<std::string&>(*type));
    if (const std::string* entityId = textField(*object, "entity_id"))
        out.entityId = std::move(const_cast<std::string&>(*entityId));
    const ht::Json* payload = ht::findField(*object, "payload");
    if (payload != nullptr && payload->is_object())
        out.payload = std::move(const_cast<ht::Json&>(*payload));
    else
        out.payload = ht::Json::object();
    return true;
}

std::size_t countValues(const ht::Json& value)
{
    std::size_t count = 1;
    if (value.is_structured())
        for (const ht::Json& child : value)
            count += countValues(child);
    return count;
}

// ---- b) the simdjson DOM reader (validates the whole text before anything is read)

std::size_t countDomValues(simdjson::dom::element value)
{
    std::size_t count = 1;
    simdjson::dom::object object;
    simdjson::dom::array array;
    if (!value.get_object().get(object)) {
        for (const simdjson::dom::key_value_pair field : object)
            count += countDomValues(field.value);
    } else if (!value.get_array().get(array)) {
        for (const simdjson::dom::element child : array)
            count += countDomValues(child);
    }
    return count;
}

std::optional<std::string_view> domText(simdjson::dom::element value)
{
    std::string_view text;
    if (value.get_string().get(text))
        return std::nullopt;
    return text;
}

// `copy`: the parser copies the text into its own padded buffer (a text as
// SQLite hands it out); otherwise `data` must be followed by simdjson's padding.
bool readWithDom(simdjson::dom::parser& parser, const char* data, std::size_t size, bool copy, Envelope& out)
{
    simdjson::dom::element root;
    if (parser.parse(data, size, copy).get(root))
        return false;
    simdjson::dom::object object;
    if (root.get_object().get(object))
        return false;
    EnvelopeFields fields;
    out.payloadValues = 0;
    for (const simdjson::dom::key_value_pair field : object) {
        if (field.key == "device_id") {
            fields.deviceId = domText(field.value);
        } else if (field.key == "seq") {
            double seq = 0;
            fields.seq = field.value.is_number() && !field.value.get_double().get(seq) ? std::optional(seq)
                                                                                       : std::nullopt;
        } else if (field.key == "hlc") {
            fields.hlc = domText(field.value);
        } else if (field.key == "type") {
            fields.type = domText(field.value);
        } else if (field.key == "entity_id") {
            fields.entityId = domText(field.value);
        } else if (field.key == "payload") {
            out.payloadValues = field.value.is_object() ? countDomValues(field.value) : 0;
        }
    }
    return finish(fields, out);
}

// ---- c) simdjson On Demand (validates UTF-8 up front, the rest only where it reads)

// Reads every value below `value`, which sits at `depth` (the event object is
// 1). On Demand 3.0.1 does not hold its depth limit while descending, so the
// walk keeps ours.
simdjson::error_code walkOnDemand(simdjson::ondemand::value value, int depth, std::size_t& values)
{
    using namespace simdjson;
    ondemand::json_type type;
    if (const error_code error = value.type().get(type))
        return error;
    ++values;
    switch (type) {
    case ondemand::json_type::array: {
        if (depth + 1 > maxDepth)
            return DEPTH_ERROR;
        ondemand::array array;
        if (const error_code error = value.get_array().get(array))
            return error;
        for (auto element : array) {
            ondemand::value child;
            if (error_code error = element.get(child);
                error || (error = walkOnDemand(child, depth + 1, values)))
                return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::object: {
        if (depth + 1 > maxDepth)
            return DEPTH_ERROR;
        ondemand::object object;
        if (const error_code error = value.get_object().get(object))
            return error;
        for (auto field : object) {
            std::string_view key;
            if (const error_code error = field.unescaped_key().get(key))
                return error;
            ondemand::value child;
            if (error_code error = field.value().get(child);
                error || (error = walkOnDemand(child, depth + 1, values)))
                return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::number: {
        double number = 0;
        return value.get_double().get(number);
    }
    case ondemand::json_type::string: {
        std::string_view text;
        return value.get_string().get(text);
    }
    case ondemand::json_type::boolean: {
        bool flag = false;
        return value.get_bool().get(flag);
    }
    case ondemand::json_type::null: {
        bool null = false;
        if (const error_code error = value.is_null().get(null))
            return error;
        return null ? SUCCESS : N_ATOM_ERROR;
    }
    }
    return SUCCESS;
}

// A text field: nullopt when the value is not a text (read through when
// `walk`), false when the value does not read.
bool onDemandText(simdjson::ondemand::value value, bool walk, std::optional<std::string_view>& out)
{
    using namespace simdjson;
    ondemand::json_type type;
    if (value.type().get(type))
        return false;
    out.reset();
    if (type != ondemand::json_type::string) {
        std::size_t values = 0;
        return !walk || !walkOnDemand(value, 1, values);
    }
    std::string_view text;
    if (value.get_string().get(text))
        return false;
    out = text;
    return true;
}

// `walk`: every value of the text is read, and so checked; otherwise the
// payload is only located and the unknown fields are skipped unchecked.
bool readWithOnDemand(simdjson::ondemand::parser& parser, const simdjson::padded_string& text, bool walk,
                      Envelope& out)
{
    using namespace simdjson;
    ondemand::document document;
    if (parser.iterate(text).get(document))
        return false;
    ondemand::object object;
    if (document.get_object().get(object))
        return false;
    EnvelopeFields fields;
    out.payloadValues = 0;
    out.payloadText = {};
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key))
            return false;
        ondemand::value value;
        if (field.value().get(value))
            return false;
        bool ok = true;
        if (key == "device_id") {
            ok = onDemandText(value, walk, fields.deviceId);
        } else if (key == "seq") {
            ondemand::json_type type;
            double seq = 0;
            std::size_t values = 0;
            ok = !value.type().get(type);
            if (ok && type == ondemand::json_type::number)
                ok = !value.get_double().get(seq);
            else if (ok && walk)
                ok = !walkOnDemand(value, 1, values);
            fields.seq = ok && type == ondemand::json_type::number ? std::optional(seq) : std::nullopt;
        } else if (key == "hlc") {
            ok = onDemandText(value, walk, fields.hlc);
        } else if (key == "type") {
            ok = onDemandText(value, walk, fields.type);
        } else if (key == "entity_id") {
            ok = onDemandText(value, walk, fields.entityId);
        } else if (key == "payload" && !walk) {
            ondemand::object payload;
            out.payloadText = {};
            if (!value.get_object().get(payload))
                ok = !payload.raw_json().get(out.payloadText);
        } else if (walk) {
            ondemand::json_type type = ondemand::json_type::null;
            std::size_t values = 0;
            ok = !value.type().get(type) && !walkOnDemand(value, 1, values);
            if (key == "payload")
                out.payloadValues = type == ondemand::json_type::object ? values : 0;
        }
        if (!ok)
            return false;
    }
    // On Demand does not look past the value on its own: anything left is trailing bytes.
    const char* rest = nullptr;
    if (!document.current_location().get(rest))
        return false;
    return finish(fields, out);
}

// ---- the passes

void setRates(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_corpus->bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * g_corpus->texts.size()));
}

void BM_OurReader(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& text : g_corpus->texts) {
            Envelope envelope;
            benchmark::DoNotOptimize(readWithOurReader(text, envelope));
            benchmark::DoNotOptimize(envelope);
        }
    }
    setRates(state);
}
BENCHMARK(BM_OurReader)->Unit(benchmark::kMillisecond);

void BM_SimdjsonDom(benchmark::State& state)
{
    simdjson::dom::parser parser;
    if (parser.allocate(simdjson::SIMDJSON_PADDING, maxDepth))
        state.SkipWithError("simdjson DOM parser: no memory");
    for (auto _ : state) {
        for (const simdjson::padded_string& text : g_corpus->padded) {
            Envelope envelope;
            benchmark::DoNotOptimize(readWithDom(parser, text.data(), text.size(), false, envelope));
            benchmark::DoNotOptimize(envelope);
        }
    }
    setRates(state);
}
BENCHMARK(BM_SimdjsonDom)->Unit(benchmark::kMillisecond);

// The same with the copy into the parser's padded buffer that a text straight
// from SQLite needs.
void BM_SimdjsonDomCopyingText(benchmark::State& state)
{
    simdjson::dom::parser parser;
    if (parser.allocate(simdjson::SIMDJSON_PADDING, maxDepth))
        state.SkipWithError("simdjson DOM parser: no memory");
    for (auto _ : state) {
        for (const std::string& text : g_corpus->texts) {
            Envelope envelope;
            benchmark::DoNotOptimize(readWithDom(parser, text.data(), text.size(), true, envelope));
            benchmark::DoNotOptimize(envelope);
        }
    }
    setRates(state);
}
BENCHMARK(BM_SimdjsonDomCopyingText)->Unit(benchmark::kMillisecond);

void onDemandPass(benchmark::State& state, bool walk)
{
    simdjson::ondemand::parser parser;
    if (parser.allocate(simdjson::SIMDJSON_PADDING, maxDepth))
        state.SkipWithError("simdjson On Demand parser: no memory");
    for (auto _ : state) {
        for (const simdjson::padded_string& text : g_corpus->padded) {
            Envelope envelope;
            benchmark::DoNotOptimize(readWithOnDemand(parser, text, walk, envelope));
            benchmark::DoNotOptimize(envelope);
        }
    }
    setRates(state);
}

// Envelope read, payload located but neither read nor checked.
void BM_SimdjsonOnDemand(benchmark::State& state)
{
    onDemandPass(state, false);
}
BENCHMARK(BM_SimdjsonOnDemand)->Unit(benchmark::kMillisecond);

// Every value read, so the text is checked as the DOM reader checks it.
void BM_SimdjsonOnDemandWalk(benchmark::State& state)
{
    onDemandPass(state, true);
}
BENCHMARK(BM_SimdjsonOnDemandWalk)->Unit(benchmark::kMillisecond);

// ---- d) the log's own reader since the compact events: one strict pass
// (scanJson) that checks the whole text and locates the envelope, then the
// event keeps the text and views into it; the payload is read at the fold.

void BM_ScanJsonEnvelope(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& text : g_corpus->texts) {
            auto members = ht::envelopeMembers();
            benchmark::DoNotOptimize(ht::scanJson(text, maxDepth, members));
            benchmark::DoNotOptimize(members);
        }
    }
    setRates(state);
}
BENCHMARK(BM_ScanJsonEnvelope)->Unit(benchmark::kMillisecond);

// The scan plus the compact event made of it, as the log does at start.
void BM_EventFromStoredText(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& text : g_corpus->texts)
            benchmark::DoNotOptimize(ht::eventFromStoredText(text, maxDepth));
    }
    setRates(state);
}
BENCHMARK(BM_EventFromStoredText)->Unit(benchmark::kMillisecond);

// ---- setup

bool loadTexts(const std::string& path, Corpus& corpus)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool ok =
        sqlite3_prepare_v2(db, "SELECT text FROM events ORDER BY id", -1, &statement, nullptr) == SQLITE_OK;
    int step = SQLITE_DONE;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
        corpus.texts.emplace_back(data != nullptr ? data : "", size);
        corpus.bytes += size;
    }
    ok = ok && step == SQLITE_DONE;
    if (!ok)
        std::fprintf(stderr, "cannot read the events of %s: %s\n", path.c_str(), sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    corpus.padded.reserve(corpus.texts.size());
    for (const std::string& text : corpus.texts)
        corpus.padded.emplace_back(text);
    return ok;
}

// What one reader made of the whole log; the readers must agree before their
// times mean anything.
struct Tally
{
    std::size_t accepted = 0;
    double seqSum = 0;
    std::size_t envelopeBytes = 0;
    std::size_t payloadValues = 0;

    bool operator==(const Tally&) const = default;
};

template <typename Read> Tally tally(const Corpus& corpus, Read read)
{
    Tally tally;
    for (std::size_t i = 0; i < corpus.texts.size(); ++i) {
        Envelope envelope;
        if (!read(i, envelope))
            continue;
        ++tally.accepted;
        tally.seqSum += envelope.seq;
        tally.envelopeBytes +=
            envelope.deviceId.size() + envelope.hlc.size() + envelope.type.size() + envelope.entityId.size();
        tally.payloadValues +=
            envelope.payload.is_object() ? countValues(envelope.payload) : envelope.payloadValues;
    }
    return tally;
}

bool readersAgree(const Corpus& corpus)
{
    simdjson::dom::parser dom;
    simdjson::ondemand::parser onDemand;
    if (dom.allocate(simdjson::SIMDJSON_PADDING, maxDepth) ||
        onDemand.allocate(simdjson::SIMDJSON_PADDING, maxDepth))
        return false;
    const Tally ours =
        tally(corpus, [&](std::size_t i, Envelope& e) { return readWithOurReader(corpus.texts[i], e); });
    const Tally fromDom = tally(corpus, [&](std::size_t i, Envelope& e) {
        return readWithDom(dom, corpus.padded[i].data(), corpus.padded[i].size(), false, e);
    });
    const Tally walked = tally(corpus, [&](std::size_t i, Envelope& e) {
        return readWithOnDemand(onDemand, corpus.padded[i], true, e);
    });
    Tally located = tally(corpus, [&](std::size_t i, Envelope& e) {
        return readWithOnDemand(onDemand, corpus.padded[i], false, e);
    });
    located.payloadValues = ours.payloadValues; // it does not read the payload
    const bool agree = ours == fromDom && ours == walked && ours == located;
    if (!agree || ours.accepted != corpus.texts.size())
        std::fprintf(
            stderr,
            "the readers disagree: accepted %zu / %zu / %zu / %zu of %zu, payload values %zu / %zu / %zu\n",
            ours.accepted, fromDom.accepted, walked.accepted, located.accepted, corpus.texts.size(),
            ours.payloadValues, fromDom.payloadValues, walked.payloadValues);
    return agree;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string path =
        argc > 1 ? argv[1]
                 : (std::filesystem::temp_directory_path() / "ht-scale" / "100000" / "harrowtally.sqlite3")
                       .string();
    if (!std::filesystem::exists(path)) {
        std::fprintf(stderr,
                     "no generated log at %s; make it with:\n"
                     "  ninja -C build-rel log_scale_bench && build-rel/bench/log_scale_bench 100000\n",
                     path.c_str());
        return 1;
    }
    static Corpus corpus;
    if (!loadTexts(path, corpus) || corpus.texts.empty())
        return 1;
    g_corpus = &corpus;
    if (!readersAgree(corpus))
        return 1;

    benchmark::AddCustomContext("events", std::to_string(corpus.texts.size()));
    benchmark::AddCustomContext("text bytes", std::to_string(corpus.bytes));
    benchmark::AddCustomContext("simdjson", std::to_string(simdjson::SIMDJSON_VERSION_MAJOR) + "." +
                                                std::to_string(simdjson::SIMDJSON_VERSION_MINOR) + "." +
                                                std::to_string(simdjson::SIMDJSON_VERSION_REVISION));
    benchmark::AddCustomContext("simdjson DOM kernel", simdjson::get_active_implementation()->name());
    benchmark::AddCustomContext("simdjson On Demand kernel", HT_TEXT_OF(SIMDJSON_BUILTIN_IMPLEMENTATION));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
