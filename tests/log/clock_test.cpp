#include "log/clock.h"
#include "log/event.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ht {
namespace {

constexpr std::int64_t july2026 = 1785218400000; // 2026-07-28T06:00:00.000Z

TEST(ClockStamp, FixedWidthBase36Fields)
{
    EXPECT_EQ(formatStamp(71, 5, "dev-k2m9qa"), "00000001z-0005-dev-k2m9qa");
    EXPECT_EQ(formatStamp(101559956668415, 1679615, "dev-a"), "zzzzzzzzz-zzzz-dev-a"); // 36^9 - 1, 36^4 - 1

    struct Case
    {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {35, "z"},
        {36, "10"},
        {71, "1z"},
        {july2026, "ms48xxc0"},
        {-71, "-1z"},
        {std::numeric_limits<std::int64_t>::max(), "1y2p0ij32e8e7"},
        {std::numeric_limits<std::int64_t>::min(), "-1y2p0ij32e8e8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toBase36(c.value), c.text) << c.value;
}

TEST(HybridClock, CountsWithinOneMillisecondAndWhenTheWallClockGoesBack)
{
    FixedClock wall(july2026);
    HybridClock clock("dev-aaaaaa", wall);
    const std::string first = clock.now();
    const std::string second = clock.now();
    const std::string third = clock.now();
    EXPECT_EQ(first, "0ms48xxc0-0000-dev-aaaaaa");
    EXPECT_EQ(second, "0ms48xxc0-0001-dev-aaaaaa");
    EXPECT_EQ(third, "0ms48xxc0-0002-dev-aaaaaa");

    wall.advance(-3600 * 1000);
    const std::string afterSetBack = clock.now();
    EXPECT_EQ(afterSetBack, "0ms48xxc0-0003-dev-aaaaaa");
    EXPECT_GT(afterSetBack, third);

    wall.setMillis(july2026 + 1);
    EXPECT_EQ(clock.now(), "0ms48xxc1-0000-dev-aaaaaa");
}

TEST(HybridClock, ObservedStampsCarryTheNextLocalStampPastThem)
{
    FixedClock wall(july2026);
    HybridClock clock("dev-local1", wall);
    clock.observe("0zzzzzzzz-0003-dev-abcdef");
    EXPECT_EQ(clock.now(), "0zzzzzzzz-0004-dev-local1");

    // Older stamps change nothing; the same millis with a higher counter raises the counter only.
    clock.observe("0ms48xxc0-0009-dev-abcdef");
    clock.observe("0zzzzzzzz-0002-dev-abcdef");
    EXPECT_EQ(clock.millis(), 2821109907455);
    EXPECT_EQ(clock.counter(), 4);
    clock.observe("0zzzzzzzz-000a-dev-abcdef");
    EXPECT_EQ(clock.millis(), 2821109907455);
    EXPECT_EQ(clock.counter(), 10);
}

// Stamps of other widths (rows an older build took in) are read by where
// their dashes stand, also when a dash stands where ours have one; a counter
// beyond four digits is taken as the full one.
TEST(HybridClock, StampsOfOtherWidthsAreReadByTheirDashes)
{
    struct Case
    {
        const char* stamp;
        std::int64_t millis;
        std::int64_t counter;
    };
    const Case cases[] = {
        {"1-0-dev-x", 1, 0},
        {"zz-12345-dev-x", 36 * 36 - 1, maxStampCounter},
        {"zz-0zzzz-dev-x", 36 * 36 - 1, maxStampCounter},
        {"0ms48x-c0-0002-dev-x", 38263425, 12 * 36},
        {"000000001-2-a-b-dev-x", 1, 2},
        {"000000001-0002-dev-x", 1, 2},
    };
    FixedClock wall(0);
    for (const Case& c : cases) {
        HybridClock clock("dev-aaaaaa", wall);
        clock.observe(c.stamp);
        EXPECT_EQ(clock.millis(), c.millis) << c.stamp;
        EXPECT_EQ(clock.counter(), c.counter) << c.stamp;
    }
}

TEST(HybridClock, MalformedStampsChangeNothing)
{
    const char* cases[] = {
        "",
        "0ms48xxc0",
        "-0001-dev-x",
        "0ms48xxc0--dev-x",
        "0ms48xx!0-0001-dev-x",
        "0ms48xxc0-00 1-dev-x",
        "0ms48xxc0-+001-dev-x",
        "0ms48xxc0-\xC3\xA9-dev-x",
        // Beyond 2^53: would overflow the counter or lose exactness.
        "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz-0001-dev-x",
        "0ms48xxc1-zzzzzzzzzzzzzzzzzzzzzzzz-dev-x",
        "2gosa7pa2gw-0000-dev-x",
        // Beyond nine digits, or in their last millisecond: no stamp of the
        // layout would be left to follow.
        "2gosa7pa2gv-0000-dev-x",
        "1000000000-0000-dev-x",
        "zzzzzzzzz-0000-dev-x",
        "zzzzzzzzz-zzzz-dev-zzzzzz",
    };
    FixedClock wall(0);
    for (const char* stamp : cases) {
        HybridClock clock("dev-aaaaaa", wall);
        clock.observe("0ms48xxc0-0001-dev-b");
        clock.observe(stamp);
        EXPECT_EQ(clock.millis(), july2026) << stamp;
        EXPECT_EQ(clock.counter(), 1) << stamp;
    }
}

// Every stamp the clock makes has the layout and sorts after the one before
// it and after every stamp it observed: a full counter moves the time on a
// millisecond, whatever the wall clock says.
TEST(HybridClock, EveryStampKeepsToTheLayoutAndFollowsWhatCameBefore)
{
    struct Case
    {
        std::int64_t wall;
        const char* observed; // nullptr: none
        std::vector<std::string> stamps;
    };
    const Case cases[] = {
        {july2026,
         "0ms48xxc0-zzzy-dev-b",
         {"0ms48xxc0-zzzz-dev-aaaaaa", "0ms48xxc1-0000-dev-aaaaaa", "0ms48xxc1-0001-dev-aaaaaa"}},
        {july2026, "0ms48xxc0-zzzz-dev-b", {"0ms48xxc1-0000-dev-aaaaaa", "0ms48xxc1-0001-dev-aaaaaa"}},
        // Ahead of the wall clock, which catches up with it later.
        {july2026 - 5, "0ms48xxc0-zzzz-dev-b", {"0ms48xxc1-0000-dev-aaaaaa"}},
        {july2026, "0ms48xxc0-12345-dev-b", {"0ms48xxc1-0000-dev-aaaaaa"}},
        // The largest stamp a clock can follow within the layout.
        {july2026, "zzzzzzzzy-zzzz-dev-zzzzzz", {"zzzzzzzzz-0000-dev-aaaaaa", "zzzzzzzzz-0001-dev-aaaaaa"}},
        // One it cannot follow is not taken: the clock goes on with the wall.
        {july2026, "zzzzzzzzz-zzzz-dev-zzzzzz", {"0ms48xxc0-0000-dev-aaaaaa"}},
        // A wall clock beyond the layout counts as its last millisecond.
        {maxStampMillis + 1000, nullptr, {"zzzzzzzzz-0000-dev-aaaaaa", "zzzzzzzzz-0001-dev-aaaaaa"}},
    };
    for (const Case& c : cases) {
        FixedClock wall(c.wall);
        HybridClock clock("dev-aaaaaa", wall);
        std::string last;
        if (c.observed != nullptr) {
            clock.observe(c.observed);
            if (isStamp(c.observed))
                last = c.observed;
        }
        for (const std::string& expected : c.stamps) {
            const std::string stamp = clock.now();
            EXPECT_EQ(stamp, expected) << (c.observed ? c.observed : "wall");
            EXPECT_TRUE(isStamp(stamp)) << stamp;
            if (std::string_view(c.observed ? c.observed : "") != "zzzzzzzzz-zzzz-dev-zzzzzz") {
                EXPECT_GT(stamp, last);
            }
            last = stamp;
        }
    }

    // A counter run to its end by the clock itself moves on the same way.
    FixedClock wall(july2026);
    HybridClock clock("dev-aaaaaa", wall);
    std::string last;
    for (std::int64_t i = 0; i <= maxStampCounter; ++i)
        last = clock.now();
    EXPECT_EQ(last, "0ms48xxc0-zzzz-dev-aaaaaa");
    EXPECT_EQ(clock.now(), "0ms48xxc1-0000-dev-aaaaaa");
}

TEST(EventOrder, StampThenDeviceInCodeUnitOrder)
{
    using test::eventOf;
    struct Case
    {
        Event a;
        Event b;
        int sign;
    };
    const Case cases[] = {
        {eventOf("dev-b", 1, "0ms48xxc0-0000-dev-b"), eventOf("dev-a", 1, "0ms48xxc0-0001-dev-a"), -1},
        {eventOf("dev-a", 1, "0ms48xxc1-0000-dev-a"), eventOf("dev-b", 1, "0ms48xxc0-zzzz-dev-b"), 1},
        // Equal stamps (possible for stamps that were not made here): device id decides.
        {eventOf("dev-a", 9, "s"), eventOf("dev-b", 1, "s"), -1},
        {eventOf("dev-a", 1, "s"), eventOf("dev-a", 2, "s"), 0},
        // A prefix sorts first; capitals before lower case; bytes above ASCII after it.
        {eventOf("dev-a", 1, "0ms48xxc0"), eventOf("dev-a", 2, "0ms48xxc0-"), -1},
        {eventOf("dev-a", 1, "A"), eventOf("dev-a", 2, "a"), -1},
        {eventOf("dev-a", 1, "\xC3\xA9"), eventOf("dev-a", 2, "z"), 1},
    };
    for (const Case& c : cases) {
        const int forward = compareEvents(c.a, c.b);
        const int backward = compareEvents(c.b, c.a);
        EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.a.hlc() << " vs " << c.b.hlc();
        EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.a.hlc() << " vs " << c.b.hlc();
    }
}

TEST(DeviceId, DevAndSixBase36Digits)
{
    test::ScriptedRandom random({0.0, 0.999999, 0.5, 1.0 / 36, 10.0 / 36, 1.0});
    EXPECT_EQ(newDeviceId(random), "dev-0zi1az");

    SystemRandom system;
    for (int i = 0; i < 50; ++i) {
        const std::string id = newDeviceId(system);
        ASSERT_EQ(id.size(), 10u);
        EXPECT_EQ(id.substr(0, 4), "dev-");
        EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 4), std::string::npos) << id;
    }
}

TEST(EventRecord, ReadFromJsonOnlyWithItsEnvelope)
{
    const Event event = test::eventFrom(
        R"({"device_id":"dev-k2m9qa","seq":17,"hlc":"h","type":"alloc.planned","extra":[1],"payload":{"b":1,"a":2}})");
    EXPECT_EQ(event.identityKey(), "dev-k2m9qa/17");
    EXPECT_EQ(event.entityId(), "");
    EXPECT_EQ(writeJson(event.payload()), R"({"b":1,"a":2})");
    EXPECT_EQ(
        event.text(),
        R"({"device_id":"dev-k2m9qa","seq":17,"hlc":"h","type":"alloc.planned","extra":[1],"payload":{"b":1,"a":2}})");
    EXPECT_EQ(identityKey("dev-a", 2.5), "dev-a/2.5");

    const char* refused[] = {
        R"([1])",
        R"({"seq":1,"hlc":"h","type":"t"})",
        R"({"device_id":"","seq":1,"hlc":"h","type":"t"})",
        R"({"device_id":7,"seq":1,"hlc":"h","type":"t"})",
        R"({"device_id":"d","seq":"1","hlc":"h","type":"t"})",
        R"({"device_id":"d","hlc":"h","type":"t"})",
        R"({"device_id":"d","seq":1,"type":"t"})",
        R"({"device_id":"d","seq":1,"hlc":5,"type":"t"})",
        R"({"device_id":"d","seq":1,"hlc":"h","type":""})",
        R"({"device_id":"d","seq":1,"hlc":"h","type":true})",
        R"({"device_id":"d","seq":9007199254740992,"hlc":"h","type":"t"})",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(eventFromJson(*parseJson(text)).has_value()) << text;
        EXPECT_FALSE(eventFromStoredText(text).has_value()) << text;
        EXPECT_FALSE(eventFromLine(text).has_value()) << text;
    }
    Json nonFinite = *parseJson(R"({"device_id":"d","seq":1,"hlc":"h","type":"t"})");
    nonFinite["seq"] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(eventFromJson(nonFinite).has_value());
}

TEST(EventRecord, EnvelopeTextsWithEscapesAndRepeatedNames)
{
    // The envelope is read as the full reader reads it; the stored text stays
    // as it was, a line of a file is kept in the written form.
    const std::string text =
        R"({"device_id":"dev-\u0061", "seq":2,"hlc":"h\"1","type":"x","type":"t\/u","entity_id":"e\\1",)"
        R"("payload":{"k":"v"}})";
    const std::optional<Event> stored = eventFromStoredText(text);
    ASSERT_TRUE(stored.has_value());
    const Event copy = *stored; // a copy keeps the decoded texts
    for (const Event* event : {&*stored, &copy}) {
        EXPECT_EQ(event->deviceId(), "dev-a");
        EXPECT_EQ(event->hlc(), "h\"1");
        EXPECT_EQ(event->type(), "t/u");
        EXPECT_EQ(event->entityId(), "e\\1");
        EXPECT_EQ(event->payloadText(), R"({"k":"v"})");
        EXPECT_EQ(event->text(), text);
    }

    // A line must have the record's form, read with its escapes.
    EXPECT_FALSE(eventFromLine(text).has_value());
    const std::string recordText =
        R"({"device_id":"dev-\u0061bcdef", "seq":2,"hlc":"0ms48xxc0-0000-dev-abcde\u0066","type":"x",)"
        R"("type":"t\/u","entity_id":"e\\1","payload":{"k":"v"}})";
    const std::optional<Event> line = eventFromLine(recordText);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->text(), writeJson(*parseJson(recordText)));
    EXPECT_EQ(line->type(), "t/u");
    EXPECT_EQ(line->hlc(), "0ms48xxc0-0000-dev-abcdef");
    EXPECT_EQ(line->identityKey(), "dev-abcdef/2");

    // A payload that is not an object reads as an empty one.
    const std::optional<Event> listPayload =
        eventFromStoredText(R"({"device_id":"d","seq":1,"hlc":"h","type":"t","payload":[1]})");
    ASSERT_TRUE(listPayload.has_value());
    EXPECT_EQ(listPayload->payloadText(), "{}");
}

// An event holds its text on the heap, or in an arena that owns it; an
// assignment frees a heap text it replaces and never an arena's (a leak or
// a double free shows under the address sanitizer's run of these tests).
TEST(EventRecord, AssignmentsFreeTheHeapTextTheyReplace)
{
    const std::string laidOut = R"({"device_id":"dev-k2m9qa","seq":7,"hlc":"0k4vyqdc0-000u-dev-k2m9qa",)"
                                R"("type":"alloc.planned","v":1,"entity_id":"alc-1","payload":{"n":1}})";
    const std::string other = R"({"device_id":"dev-k2m9qb","seq":8,"hlc":"0k4vyqdc0-000v-dev-k2m9qb",)"
                              R"("type":"t","entity_id":"e","payload":{}})";
    TextArena arena;
    const auto onHeap = [&](const std::string& text) { return *eventFromStoredText(text); };
    const auto inArena = [&] { return *eventFromWrittenText(laidOut, 256, nullptr, &arena); };

    Event heap = onHeap(laidOut);
    heap = onHeap(other); // a heap text over a heap text
    EXPECT_EQ(heap.text(), other);
    heap = inArena(); // an arena's text over a heap text
    EXPECT_EQ(heap.text(), laidOut);
    heap = onHeap(other); // a heap text over an arena's
    EXPECT_EQ(heap.text(), other);

    Event copy = onHeap(laidOut);
    copy = heap; // copied onto the heap, over a heap text
    EXPECT_EQ(copy.text(), other);
    Event fromArena = inArena();
    copy = fromArena; // a copy of an arena's text is its own
    arena.clear();
    EXPECT_EQ(copy.text(), laidOut);

    Event moved = onHeap(laidOut);
    Event target = onHeap(other);
    target = std::move(moved);
    EXPECT_EQ(target.text(), laidOut);
    moved = onHeap(other); // a moved-from event takes a text again
    EXPECT_EQ(moved.text(), other);
    std::swap(moved, target);
    EXPECT_EQ(moved.text(), laidOut);
    EXPECT_EQ(target.text(), other);
}

// Envelope texts are held by where they stand when they lie in the first
// 64 KiB of a text and are shorter than that; any other is held apart, and
// every way of reading an event reads it whole.
TEST(EventRecord, EnvelopeTextsFarIntoALongTextReadWhole)
{
    const std::string longId(70000, 'e');
    const std::string longNote = std::string(R"({"note":")") + std::string(70000, 'n') + R"("})";
    struct Case
    {
        std::string text;
        std::string_view deviceId, hlc, type, entityId;
    };
    const std::string d = "dev-dddddd";
    const std::string h = "0ms48xxc0-0000-dev-dddddd";
    const Case cases[] = {
        {R"({"device_id":")" + d + R"(","seq":1,"hlc":")" + h + R"(","type":"t","v":1,"entity_id":")" +
             longId + R"(","payload":{}})",
         d, h, "t", longId},
        // Members after a long payload, in an order another program may write.
        {R"({"payload":)" + longNote + R"(,"device_id":")" + d + R"(","seq":1,"hlc":")" + h +
             R"(","type":"t","entity_id":"e"})",
         d, h, "t", "e"},
        {R"({"device_id":")" + d + R"(","payload":)" + longNote + R"(,"seq":1,"hlc":")" + h +
             R"(","type":"t\/u","entity_id":"e"})",
         d, h, "t/u", "e"},
    };
    for (const Case& c : cases) {
        const std::optional<Event> stored = eventFromStoredText(c.text);
        const std::optional<Event> written = eventFromWrittenText(c.text);
        const std::optional<Event> line = eventFromLine(c.text);
        ASSERT_TRUE(stored && written && line) << c.text.substr(0, 80);
        const Event copy = *stored;
        for (const Event* event : {&*stored, &*written, &*line, &copy}) {
            EXPECT_EQ(event->deviceId(), c.deviceId);
            EXPECT_EQ(event->hlc(), c.hlc);
            EXPECT_EQ(event->type(), c.type);
            EXPECT_EQ(event->entityId(), c.entityId);
        }
        EXPECT_EQ(stored->text(), c.text);
        EXPECT_EQ(written->payloadText(), stored->payloadText());
    }
}

// Rows the store vouches for are read by where their quotes stand when they
// are laid out as append writes them; every text must read as the strict
// reader reads it, whichever way it is taken, and be written back as it was.
TEST(EventRecord, AWrittenTextReadsAsTheStrictReaderReadsIt)
{
    const std::string envelope = R"({"device_id":"dev-k2m9qa","seq":7,"hlc":"0k4vyqdc0-000u-dev-k2m9qa",)"
                                 R"("type":"alloc.planned","v":1,"entity_id":)";
    const std::string longId(90, 'x');
    struct Case
    {
        std::string text;
        bool laidOut; // taken by its quotes alone
    };
    const Case cases[] = {
        {envelope + R"("alc-1","payload":{"date":"2020-01-06","thirds":[0,1,2]}})", true},
        {envelope + R"("alc-1","payload":{}})", true},
        // Quotes and brackets past the first 64 bytes, and inside texts.
        {envelope + R"(")" + longId + R"(","payload":{"a":"}]{[","b":[{"c":[]},"]"],"d":{"e":{}}}})", true},
        {R"({"device_id":"d","seq":2.5,"hlc":"","type":"t","v":null,"entity_id":"","payload":{"k":true}})",
         true},
        {envelope + R"("alc-1","payload":{"a":1,"b":[2],"a":"3"}})", true},
        // Anything else goes the general way.
        {envelope + R"("alc-1","payload":{"a":1},"later":{"b":2}})", false},
        {envelope + R"("alc-1","payload":{"a":"say \"hi\""}})", false},
        {envelope + R"(null,"payload":{"a":1}})", false},
        {envelope + R"("alc-1","payload":[1]})", false},
        {R"({"device_id":"d","seq":1,"hlc":"h","type":"t","v":{"major":2},"entity_id":"e","payload":{}})",
         false},
        {R"({"seq":1,"device_id":"d","hlc":"h","type":"t","v":1,"entity_id":"e","payload":{}})", false},
        {envelope + R"("alc-1","payload":{"note":")" + std::string(5000, 'n') + R"("}})", false},
    };
    for (const Case& c : cases) {
        const std::optional<Event> strict = eventFromStoredText(c.text);
        const std::optional<Event> written = eventFromWrittenText(c.text);
        ASSERT_TRUE(strict.has_value()) << c.text;
        ASSERT_TRUE(written.has_value()) << c.text;
        EXPECT_EQ(eventFromAppendLayout(c.text).has_value(), c.laidOut) << c.text;
        EXPECT_EQ(written->deviceId(), strict->deviceId()) << c.text;
        EXPECT_EQ(written->seq(), strict->seq()) << c.text;
        EXPECT_EQ(written->hlc(), strict->hlc()) << c.text;
        EXPECT_EQ(written->type(), strict->type()) << c.text;
        EXPECT_EQ(written->entityId(), strict->entityId()) << c.text;
        EXPECT_EQ(written->payloadText(), strict->payloadText()) << c.text;
        // Written back byte for byte, also by a copy, however it is held.
        const Event copy = *written;
        for (const Event* event : {&*written, &copy}) {
            EXPECT_EQ(event->text(), c.text);
            EXPECT_EQ(event->textSize(), c.text.size());
            std::string after = "[";
            event->appendText(after);
            EXPECT_EQ(after, "[" + c.text);
            EXPECT_EQ(event->payloadText(), strict->payloadText());
        }

        // The payload's members found on the way are those the fold would read.
        const auto named = [](const std::vector<JsonMemberView>& members) {
            std::vector<std::pair<std::string, std::string>> out;
            for (const JsonMemberView& member : members)
                out.emplace_back(member.name, member.value);
            return out;
        };
        std::vector<JsonMemberView> handed;
        const std::optional<Event> reading = eventFromWrittenText(c.text, 256, &handed);
        ASSERT_TRUE(reading.has_value());
        std::vector<JsonMemberView> plain;
        if (c.laidOut && plainMembers(reading->payloadText(), plain))
            EXPECT_EQ(named(handed), named(plain)) << c.text;
        else
            EXPECT_TRUE(handed.empty()) << c.text;
    }

    // Laid out as append writes them, and still no events.
    for (
        const char* text : {
            R"({"device_id":"","seq":1,"hlc":"h","type":"t","v":1,"entity_id":"e","payload":{}})",
            R"({"device_id":"d","seq":1,"hlc":"h","type":"","v":1,"entity_id":"e","payload":{}})",
            R"({"device_id":"d","seq":9007199254740992,"hlc":"h","type":"t","v":1,"entity_id":"e","payload":{}})",
        })
        EXPECT_FALSE(eventFromWrittenText(text).has_value()) << text;
}

} // namespace
} // namespace ht
