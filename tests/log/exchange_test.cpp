/*
 * Checks how an event log is written out as JSON Lines text and taken back in, on the same device,
 * on another one or after a reset. Each test builds one or more Device bundles, appends drafts,
 * and passes text from exportJsonl, or lines written by hand, to importJsonl or to its two halves,
 * parseJsonl and importParsed. The counts in the result are then compared with the merged order,
 * the identities and the stamps of events appended later. Wall clock and random source are
 * scripted, so ids such as dev-000000 and exact times can stand in the expected text. Tests share
 * no device; some start a second log on the same store to see what was really kept.
 */
#include "log/event_log.h"
#include "log/memory_store.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string_view>

namespace ht {
namespace {

using test::identities;

constexpr std::int64_t july2026 = 1785218400000; // 2026-07-28T06:00:00.000Z

// One device: its own store, wall clock and device id.
struct Device
{
    // The random value settles the device id: 0.0 gives dev-000000 and 0.5 gives dev-iiiiii, which
    // the expected identities below rely on. Two devices in one test need different values, or
    // their events would share identities.
    explicit Device(double randomValue) : random({randomValue}), log(store, wall, random) {}

    // Members are built in the order they are declared, and log is handed the other three, so it
    // has to stay last. Destruction runs the other way round, which keeps the store and both
    // sources alive until the log is gone.
    MemoryStore store;
    FixedClock wall{july2026};
    test::ScriptedRandom random;
    EventLog log;
};

// Takes the text by value and edits that copy, so the caller's string is untouched. The text
// searched for must not be empty, since an empty one matches at every position and the loop would
// not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the text just put in. Turning "\n" into "\r\n" depends on this:
    // the replacement itself holds a "\n", and looking again from the same position would find it
    // forever.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

TEST(Exchange, ExportWritesTheHeaderThenEveryEventOnItsOwnLine)
{
    Device device(0.0);
    EXPECT_EQ(device.log.exportJsonl(), R"({"_meta":true,"format":"harrowtally.eventlog","version":1,)"
                                        R"("exported_at":"2026-07-28T06:00:00.000Z","heads":{}})"
                                        "\n");

    // The name holds quotes and a line break. Both have to be escaped in the event's text, because
    // a raw line break would split the event over two lines of the export.
    device.log.append({EventDraft("worker.added", "wrk-1", Json{{"name", "Ann \"Jr\"\n"}})});
    // The wall clock is moved back from July to January before the second event. The header's
    // exported_at must show this wall time, 7 ms into 2026, and not the later time the log has
    // already stamped with.
    device.wall.setMillis(1767225600007);
    device.log.append({EventDraft("worker.added", "wrk-2")});
    const std::vector<Event>& events = device.log.all();
    EXPECT_EQ(device.log.exportJsonl(),
              R"({"_meta":true,"format":"harrowtally.eventlog","version":1,)"
              R"("exported_at":"2026-01-01T00:00:00.007Z","heads":{"dev-000000":2}})"
              "\n" +
                  std::string(events[0].text()) + "\n" + std::string(events[1].text()) + "\n");
}

TEST(Exchange, FileNameAndMomentUseTheUtcDate)
{
    struct Case
    {
        std::int64_t millis;
        const char* name;
    };
    // The last case is one millisecond before 1970. Rounding the negative value toward zero would
    // land on 1970-01-01, so the day has to be rounded down.
    const Case cases[] = {
        {july2026, "harrowtally-2026-07-28.jsonl"},
        // 01:30 on the 28th in a zone two hours ahead of UTC.
        {1785195000000, "harrowtally-2026-07-27.jsonl"},
        {1798761599999, "harrowtally-2026-12-31.jsonl"},
        {-1, "harrowtally-1969-12-31.jsonl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventLog::exportFileName(c.millis), c.name);

    // Without an argument the name comes from the device's own wall clock. The last millisecond of
    // the year shows that neither the name nor the header rounds up into 2027.
    Device device(0.0);
    device.wall.setMillis(1798761599999);
    EXPECT_EQ(device.log.exportFileName(), "harrowtally-2026-12-31.jsonl");
    EXPECT_NE(device.log.exportJsonl().find(R"("exported_at":"2026-12-31T23:59:59.999Z")"),
              std::string::npos);
}

// Events are matched by device id and seq, so a file that holds only known events changes nothing.
// Such an import still writes to the store once and notifies once, and known events count as
// events, not as skipped.
TEST(Exchange, RestoringOnTheSameDeviceAddsNothing)
{
    Device device(0.0);
    device.log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2")});
    const std::string file = device.log.exportJsonl();
    int notified = 0;
    // The function that subscribe returns is dropped here, and the listener stays registered: it
    // counts both rounds.
    device.log.subscribe([&] { ++notified; });
    for (int round = 1; round <= 2; ++round) {
        // Read afresh in each round, so the check below measures the single write of this import
        // and not those before it.
        const int writes = device.store.writes();
        const ImportResult result = device.log.importJsonl(file);
        EXPECT_EQ(result.added, 0u);
        EXPECT_EQ(result.skipped, 0u);
        EXPECT_EQ(result.events, 2u); // events all the same, only none of them new
        EXPECT_EQ(device.store.writes(), writes + 1);
        EXPECT_EQ(notified, round);
    }
    EXPECT_EQ(device.log.all().size(), 2u);
}

TEST(Exchange, MergesAnotherDevicesFileWithEitherLineEnding)
{
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        Device a(0.0);
        Device b(0.5);
        // One minute behind is enough to sort b.first ahead of all three of A's events, although
        // B's file is the one merged into.
        b.wall.setMillis(july2026 - 60000); // B's wall clock is behind A's
        b.log.append({EventDraft("b.first", "1")});
        a.log.append({EventDraft("a.one", "1"), EventDraft("a.two", "2")});
        a.wall.advance(10);
        a.log.append({EventDraft("a.three", "3")});

        const ImportResult result = b.log.importJsonl(replaceAll(a.log.exportJsonl(), "\n", lineEnd));
        EXPECT_EQ(result.added, 3u) << "line end " << lineEnd.size();
        EXPECT_EQ(result.skipped, 0u);
        EXPECT_EQ(identities(b.log.all()),
                  (std::vector<std::string>{"dev-iiiiii/1", "dev-000000/1", "dev-000000/2", "dev-000000/3"}));
        // B's own id stands first although dev-000000 would come first by alphabet, so the
        // expected text is tied to the order of the heads and not just to their values.
        EXPECT_EQ(writeJson(b.log.headsMap()), R"({"dev-iiiiii":1,"dev-000000":3})");
        // Taken in as they were made, byte for byte.
        EXPECT_EQ(b.log.all()[3].text(), a.log.all()[2].text());

        // Two things are checked at once. B numbers only its own events, so the next seq is 2 and
        // not 5. Its wall clock is still a minute behind A's, yet the new event sorts last,
        // because taking in A's stamps moved B's clock past them.
        const Event next = b.log.append({EventDraft("b.second", "2")}).front();
        EXPECT_EQ(next.seq(), 2);
        EXPECT_EQ(b.log.all().back().identityKey(), next.identityKey());
    }
}

TEST(Exchange, ImportSkipsMalformedLinesAndIgnoresHeaders)
{
    const std::string ok1 =
        R"({"device_id":"dev-xxxxxx","seq":1,"hlc":"000000001-0000-dev-xxxxxx","type":"t"})";
    const std::string ok2 =
        R"({"device_id":"dev-xxxxxx","seq":2,"hlc":"000000002-0000-dev-xxxxxx","type":"t"})";
    // Version 9 differs from the 1 that the export writes. The events around such a header are
    // taken all the same.
    const std::string header = R"({"_meta":true,"format":"harrowtally.eventlog","version":9})";
    struct Case
    {
        std::string line;
        std::size_t skipped;
        const char* what;
    };
    // Only lines that should have been events count as skipped; blank lines, headers and repeats
    // do not. A truthy _meta makes a header even of a line that is otherwise a complete event, so
    // seq 3 never shows up. In the byte-order mark case the total of added events would be 2
    // either way, and it is the skipped count of 0 that proves the mark was passed over.
    const Case cases[] = {
        {"", 0, "blank"},
        {"   \t\r", 0, "white space only"},
        {header, 0, "header in the middle"},
        {R"({"_meta":1,"device_id":"dev-xxxxxx","seq":3,"hlc":"000000003-0000-dev-xxxxxx","type":"t"})", 0,
         "truthy _meta"},
        {ok1, 0, "the same event again"},
        {"\xEF\xBB\xBF" + ok2, 0, "byte-order mark before a line"},
        {"not json", 1, "not JSON"},
        {"[1,2]", 1, "not an object"},
        {R"({"_meta":false,"device_id":"dev-xxxxxx","seq":4,"type":"t"})", 1, "false _meta and no hlc"},
        {R"({"device_id":"dev-xxxxxx","seq":"5","hlc":"000000003-0000-dev-xxxxxx","type":"t"})", 1,
         "seq as text"},
        {R"({"device_id":"dev-xxxxxx","hlc":"000000003-0000-dev-xxxxxx","type":"t"})", 1, "seq missing"},
        {R"({"device_id":"dev-xxxxxx","seq":6,"type":"t"})", 1, "hlc missing"},
        {R"({"device_id":"dev-xxxxxx","seq":7,"hlc":null,"type":"t"})", 1, "hlc not a text"},
        {R"({"device_id":"","seq":8,"hlc":"000000003-0000-dev-xxxxxx","type":"t"})", 1, "empty device id"},
        {R"({"device_id":42,"seq":9,"hlc":"000000003-0000-dev-xxxxxx","type":"t"})", 1,
         "device id not a text"},
        {R"({"device_id":"dev-xxxxxx","seq":10,"hlc":"000000003-0000-dev-xxxxxx","type":0})", 1,
         "type falsy"},
        {R"({"device_id":"dev-xxxxxx","seq":1e300,"hlc":"000000003-0000-dev-xxxxxx","type":"t"})", 1,
         "seq beyond exact whole numbers"},
    };
    for (const Case& c : cases) {
        Device device(0.0);
        // The line under test sits between two good events, so a reader that gave up at a bad line
        // would lose ok2 and add 1 instead of 2.
        const ImportResult result = device.log.importJsonl(header + "\n" + ok1 + "\n" + c.line + "\n" + ok2);
        EXPECT_EQ(result.skipped, c.skipped) << c.what;
        EXPECT_EQ(result.added, 2u) << c.what;
        EXPECT_EQ(identities(device.log.all()), (std::vector<std::string>{"dev-xxxxxx/1", "dev-xxxxxx/2"}))
            << c.what;
    }

    Device device(0.0);
    // "garbage" and "{}" are the two skipped lines. The empty line between them is not counted.
    const ImportResult nothing = device.log.importJsonl("garbage\n\n{}\n");
    EXPECT_EQ(nothing.added, 0u);
    EXPECT_EQ(nothing.skipped, 2u);
    EXPECT_EQ(nothing.events, 0u);
}

// A line whose envelope is out of the record's form is no event: a stamp
// that sorts after every real one would freeze its entity, a seq of 100.5
// under this device's own id would have it number on at 101.5. Each line
// below is this device's own event with one member changed; only those the
// record allows are taken, and the device numbers and stamps on as before.
TEST(Exchange, EnvelopesOutOfTheRecordsFormAreSkippedAndTheDeviceGoesOnSoundly)
{
    // The id is the one a Device built with 0.0 gives itself. The changed lines therefore claim to
    // come from the importing device, which has not made any event yet.
    const std::string own =
        R"({"device_id":"dev-000000","seq":3,"hlc":"000000003-0000-dev-000000","type":"t",)"
        R"("v":1,"entity_id":"e","payload":{}})";
    // The own line with one member's value replaced, or the member (none of
    // them the last) dropped.
    const auto with = [&own](std::string_view name, std::optional<std::string_view> value) {
        std::string line = own;
        // Searching for the name with its quotes and colon keeps "v" from matching inside "dev".
        // The 3 added next stands for those two quotes and the colon: "seq" is found at 26, so its
        // value begins at 26 + 3 + 3 = 32 and ends at 33.
        const std::size_t at = line.find("\"" + std::string(name) + "\":");
        const std::size_t begin = at + name.size() + 3;
        // This end is right for a bare number. For a text or an object it is replaced below by the
        // position behind the closing quote or brace, which works because the own line has no
        // escaped quotes and no nested objects.
        std::size_t end = line.find_first_of(",}", begin);
        if (line[begin] == '"')
            end = line.find('"', begin + 1) + 1;
        else if (line[begin] == '{')
            end = line.find('}', begin) + 1;
        // Replacing swaps only the value, while erasing runs from the opening quote of the name
        // through the comma behind the value. Both calls give a reference to the local line, but
        // the lambda's deduced return type is a plain string, so the caller gets its own copy.
        if (value)
            return line.replace(begin, end - begin, *value);
        return line.erase(at, end - at + 1);
    };
    // Good events of another device placed before and after the line under test. They are added in
    // every case, which is why the expected count is 2 for a refused line and 3 for one taken.
    const std::string neighbours[] = {
        R"({"device_id":"dev-xxxxxx","seq":1,"hlc":"0ms48xxbz-0000-dev-xxxxxx","type":"t","entity_id":"e"})",
        R"({"device_id":"dev-xxxxxx","seq":2,"hlc":"0ms48xxbz-0001-dev-xxxxxx","type":"t","entity_id":"e"})",
    };
    struct Case
    {
        std::string line;
        bool taken;
    };
    const Case cases[] = {
        {own, true},
        {with("seq", "0"), false},
        {with("seq", "-1"), false},
        {with("seq", "-0"), false},
        {with("seq", "1.5"), false},
        {with("seq", "100.5"), false},
        {with("seq", "9007199254740992"), false},
        {with("seq", "1e300"), false},
        {with("seq", R"("7")"), false},
        {with("seq", "3.0"), true}, // a whole number, written as one when taken in
        {with("hlc", R"("~")"), false},
        {with("hlc", R"("")"), false},
        {with("hlc", R"("000000003-0000")"), false},
        {with("hlc", R"("000000003-00000-dev-000000")"), false},
        {with("hlc", R"("000000003-000-dev-000000")"), false},
        {with("hlc", R"("00000003-0000-dev-000000")"), false},
        {with("hlc", R"("0000000003-0000-dev-000000")"), false},
        {with("hlc", R"("00000000A-0000-dev-000000")"), false},
        {with("hlc", R"("000000003-000A-dev-000000")"), false},
        {with("hlc", R"("000000003-0000-DEV-000000")"), false},
        {with("hlc", R"("000000003_0000_dev-000000")"), false},
        {with("hlc", R"("000000003-0000-dev-00000")"), false},
        {with("hlc", R"("000000003-0000-dev-0000000")"), false},
        {with("hlc", R"("000000003-0000-dev-000000 ")"), false},
        {with("hlc", "3"), false},
        {with("hlc", R"("000000003-0000-dev-\u0030\u0030\u0030\u0030\u0030\u0030")"), true},
        // A repeated member counts at its last value, which the full reader reads.
        {with("hlc", R"("000000003-0000-dev-000000","hlc":"~")"), false},
        {with("hlc", R"("~","hlc":"000000003-0000-dev-000000")"), true},
        {with("device_id", R"("dev-00000")"), false},
        {with("device_id", R"("dev-0000000")"), false},
        {with("device_id", R"("DEV-000000")"), false},
        {with("device_id", R"("dev-00000A")"), false},
        {with("device_id", R"("dev_000000")"), false},
        {with("device_id", R"("dev-00000\u00e9")"), false},
        {with("device_id", R"("dev-00000\u0030")"), true},
        {with("type", "7"), false},
        {with("type", "null"), false},
        {with("type", R"("")"), false},
        {with("entity_id", "7"), false},
        {with("entity_id", "null"), false},
        {with("entity_id", "{}"), false},
        // What stored files hold beyond the record's form is taken as before.
        {with("entity_id", std::nullopt), true},
        {with("v", R"({"major":2})"), true},
        {with("v", std::nullopt), true},
        {with("payload", "[1]"), true},
    };
    for (const Case& c : cases) {
        Device device(0.0);
        // Kept from before the import, because a line that is taken makes the device change its
        // id.
        const std::string ownId = device.log.deviceId();
        const ImportResult result =
            device.log.importJsonl(neighbours[0] + "\n" + c.line + "\n" + neighbours[1] + "\n");
        EXPECT_EQ(result.skipped, c.taken ? 0u : 1u) << c.line;
        EXPECT_EQ(result.added, c.taken ? 3u : 2u) << c.line;
        // A line taken is an event of this id that the device never made:
        // another writer's, so the device goes on under an id of its own.
        const Event next = device.log.append({EventDraft("a.b", "e")}).front();
        // The seq is 1 in both outcomes: a refused line leaves the device at its first event, and
        // a line taken moves it to a new id that starts counting at 1. Going on from the foreign
        // seq 3 would give 4.
        EXPECT_EQ(next.seq(), 1) << c.line;
        EXPECT_EQ(next.deviceId() != ownId, c.taken) << c.line;
        EXPECT_TRUE(isStamp(next.hlc())) << next.hlc();
        EXPECT_EQ(device.log.all().back().identityKey(), next.identityKey()) << c.line;
        // Whatever was taken in reads back at the next start.
        test::ScriptedRandom random({0.0});
        EventLog restarted(device.store, device.wall, random);
        EXPECT_EQ(identities(restarted.all()), identities(device.log.all())) << c.line;
    }
}

// A stamp of the layout that the clock cannot follow within it (its last
// millisecond, in the year 5188) is taken as any stamp of the layout is, and
// the device's stamps stay of the layout; one just before it is followed.
// The wall clocks stand near it, so that neither stamp is far ahead.
TEST(Exchange, AStampAtTheLayoutsEndLeavesTheDevicesStampsInTheirLayout)
{
    Device device(0.0);
    // This puts the wall clock at the millisecond written zzzzzzzzy, the same one the imported
    // stamp carries.
    device.wall.setMillis(maxStampMillis - 1);
    ASSERT_EQ(
        device.log
            .importJsonl(R"({"device_id":"dev-xxxxxx","seq":1,"hlc":"zzzzzzzzy-zzzz-dev-xxxxxx","type":"t"})")
            .added,
        1u);
    // The imported counter zzzz is full, so the next stamp has to carry into the millisecond:
    // zzzzzzzzy-zzzz is followed by zzzzzzzzz-0000. It still sorts last.
    const std::string followed{device.log.append({EventDraft("a.b", "e")}).front().hlc()};
    EXPECT_EQ(followed, "zzzzzzzzz-0000-dev-000000");
    EXPECT_EQ(device.log.all().back().hlc(), followed);

    Device other(0.0);
    other.wall.setMillis(maxStampMillis - 1);
    ASSERT_EQ(
        other.log
            .importJsonl(R"({"device_id":"dev-xxxxxx","seq":1,"hlc":"zzzzzzzzz-zzzz-dev-xxxxxx","type":"t"})")
            .added,
        1u);
    // After zzzzzzzzz-zzzz there is nothing left to carry into, so the stamp is made from the wall
    // clock with a counter of 0000. This event sorts before the imported one, and for that reason
    // no check for the last place follows here.
    const std::string next{other.log.append({EventDraft("a.b", "e")}).front().hlc()};
    EXPECT_EQ(next, "zzzzzzzzy-0000-dev-000000");
}

// The reading half runs apart from any log and tells how far it got; the
// merge of what it read lands as importJsonl would, in one notification.
TEST(Exchange, ReadingApartThenMergingMatchesAnImportAndReportsRisingProgress)
{
    Device source(0.1);
    for (int i = 0; i < 9000; ++i)
        source.log.append({{"worker.renamed", "w1", Json{{"name", "n" + std::to_string(i)}}}});
    // The text has 9002 lines: the header, which is counted nowhere, 9000 events and one line that
    // is no event.
    const std::string text = source.log.exportJsonl() + "not an event\n";

    std::vector<std::size_t> reports;
    // Progress is given in bytes of the text, not in lines, so the last report equals the size of
    // the text.
    ParsedLines parsed = EventLog::parseJsonl(text, [&reports, &text](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, text.size());
        reports.push_back(done);
    });
    EXPECT_EQ(parsed.events.size(), 9000u);
    EXPECT_EQ(parsed.skipped, 1u);
    ASSERT_GE(reports.size(), 3u); // one every few thousand lines, and the end
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // The first report has to come before the end; a reader that reported only when finished would
    // be of no use for showing progress.
    EXPECT_LT(reports.front(), text.size());
    EXPECT_EQ(reports.back(), text.size());

    Device target(0.2);
    int notifications = 0;
    const auto unsubscribe = target.log.subscribe([&notifications] { ++notifications; });
    // The parsed lines are moved into the merge and must not be read afterwards, so their counts
    // are checked above. The skipped count travels with them into the result.
    const ImportResult result = target.log.importParsed(std::move(parsed));
    unsubscribe();
    EXPECT_EQ(result.added, 9000u);
    EXPECT_EQ(result.skipped, 1u);
    EXPECT_EQ(result.events, 9000u);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(identities(target.log.all()), identities(source.log.all()));
}

TEST(Exchange, FileExportedBeforeAResetMergesBackInFull)
{
    Device device(0.0);
    device.log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2"), EventDraft("a.b", "3")});
    const std::string backup = device.log.exportJsonl();

    device.log.reset();
    device.wall.advance(5);
    // Numbering goes on at 4 and 5 after the reset. If it began again at 1, these two events would
    // share identities with the first two in the backup, and the import would take those as
    // already known and add 1 instead of 3.
    device.log.append({EventDraft("seed.again", "1"), EventDraft("seed.again", "2")});

    const ImportResult result = device.log.importJsonl(backup);
    EXPECT_EQ(result.added, 3u);
    EXPECT_EQ(result.skipped, 0u);
    const std::vector<std::string> keys = identities(device.log.all());
    EXPECT_EQ(keys, (std::vector<std::string>{"dev-000000/1", "dev-000000/2", "dev-000000/3", "dev-000000/4",
                                              "dev-000000/5"}));
    // A set drops repeats, so equal sizes mean that no identity was given out twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

TEST(Exchange, HostileLinesAreSkippedWithoutHarm)
{
    const std::string ok =
        R"({"device_id":"dev-xxxxxx","seq":1,"hlc":"000000001-0000-dev-xxxxxx","type":"t"})";
    std::string withNul =
        R"({"device_id":"dev-xxxxxx","seq":4,"hlc":"000000001-0004-dev-xxxxxx","type":"t"})";
    // Overwrites the quote that opens the hlc name, which puts a zero byte in the middle of an
    // otherwise good line.
    withNul[withNul.find("\"hlc")] = '\0';
    // Of these eight lines only the second is taken; together with the good first line that makes
    // 2 added and 7 skipped. 1e400 is beyond the range of a double and spoils the line even inside
    // the payload, where the envelope itself is in order.
    const std::string lines[] = {
        std::string(100000, '[') + std::string(100000, ']'),
        // Accepted: braces inside a text are no nesting.
        R"({"device_id":"dev-xxxxxx","seq":2,"hlc":"000000001-0002-dev-xxxxxx","type":"t","payload":{"a":")" +
            std::string(100000, '{') + R"("}})",
        "{\"device_id\":\"dev-xxxxx\xFF\",\"seq\":3,\"hlc\":\"000000001-0003-dev-xxxxxx\",\"type\":\"t\"}",
        withNul,
        std::string("\0\0\0\0", 4),
        R"({"device_id":"dev-xxxxxx","seq":5,"hlc":"000000001-0005-dev-xxxxxx","type":"t","payload":{"n":1e400}})",
        R"({"device_id":"dev-xxxxxx","seq":1e400,"hlc":"000000001-0006-dev-xxxxxx","type":"t"})",
        // A stamp too large to count on, and not of the stamp's layout.
        R"({"device_id":"dev-xxxxxx","seq":6,"hlc":"0zzzzzzzzzzzzzzzzzzzzzzzzzz-0000-x","type":"t"})",
    };
    std::string file = ok + "\n";
    // Joined as std::string, so the zero bytes stay in the text instead of ending it.
    for (const std::string& line : lines)
        file += line + "\n";
    Device device(0.0);
    const ImportResult result = device.log.importJsonl(file);
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.skipped, 7u);
    // Both events taken carry millisecond 1, and the log's clock stands exactly there. The
    // oversized stamp in the last line has not moved it, nor has the import drawn on the wall
    // clock.
    EXPECT_EQ(device.log.clock().millis(), 1);
    // Whatever was taken in reads back at the next start.
    test::ScriptedRandom random({0.0});
    EventLog restarted(device.store, device.wall, random);
    EXPECT_EQ(identities(restarted.all()), identities(device.log.all()));
}

TEST(Exchange, OneHundredMegabyteLine)
{
    const std::string note(100 * 1000 * 1000, 'a');
    Device device(0.0);
    const auto start = std::chrono::steady_clock::now();
    // The note's closing quote is missing, so the reader goes through all 100 million characters
    // before it can refuse the line. The next import uses the same id and seq, and is added only
    // because the refused line left nothing behind.
    const ImportResult junk =
        device.log.importJsonl(R"({"device_id":"dev-xxxxxx","seq":1,"note":")" + note + "\n");
    EXPECT_EQ(junk.skipped, 1u);
    const ImportResult big = device.log.importJsonl(
        R"({"device_id":"dev-xxxxxx","seq":1,"hlc":"000000001-0000-dev-xxxxxx","type":"t","payload":{"note":")" +
        note + "\"}}\n");
    EXPECT_EQ(big.added, 1u);
    // Compares the length through a reference to the stored text, without another copy of 100 MB.
    EXPECT_EQ(device.log.all().front().payload()["note"].get_ref<const std::string&>().size(), note.size());
    // One limit for both imports together. It is wide enough for slow machines and is there to
    // catch reading time that grows much faster than the length of the line.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

} // namespace
} // namespace ht
