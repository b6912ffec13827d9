#include "planning/board_fixture.h"

#include "planning/block_editing.h"
#include "state/store.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::describe;
using test::Farm;
using test::monday;
using Lines = std::vector<std::string>;

constexpr const char* tuesday = "2025-08-05";

struct BlockEditing : ::testing::Test
{
    BlockEditing() { farm.worker("w0", "Ann").worker("w1", "Bob"); }

    Lines plan(const std::string& worker, const std::string& node, std::vector<int> thirds)
    {
        return describe({planThirds(farm.s, monday, worker, node, thirds, clock)}, monday);
    }
    Lines move(const std::string& alloc, const std::string& worker, int third)
    {
        const auto draft = moveBlock(farm.s, monday, alloc, worker, third);
        return draft ? describe({*draft}, monday) : Lines{};
    }
    // A press on the edge of the given piece, dragged to the given third.
    static ResizeDrag resize(const std::string& alloc, int first, int last, bool leftEdge, int to)
    {
        ResizeDrag drag = startResize(alloc, "w0", first, last, leftEdge, 100, 300, {1, 1, 1});
        resizeHoverTo(drag, 100 + 100 * to + 50);
        return drag;
    }
    Lines release(const ResizeDrag& drag) { return describe(resizeRelease(farm.s, monday, drag), monday); }

    Farm farm;
    FixedClock clock = test::clockOn(2025, 8, 4);
};

TEST_F(BlockEditing, PlanThirdsMergesIntoTheWorkersAllocationOfTheNodeOnTheDay)
{
    farm.alloc("t0", monday, "w0", "T", {0})
        .alloc("u1", monday, "w0", "U", {1})
        .alloc("tb", monday, "w1", "T", {1})  // another worker
        .alloc("tt", tuesday, "w0", "T", {2}) // another day
        .alloc("t2", monday, "w0", "T", {2}); // a second allocation of T: the first one takes the plan
    struct Case
    {
        const char* what;
        std::string node;
        std::vector<int> thirds;
        Lines expected;
    };
    const Case cases[] = {
        {"next to its third: one block of two", "T", {1}, {"t0 planned w0 T [0,1]"}},
        {"one apart: one allocation, two blocks", "T", {2}, {"t0 planned w0 T [0,2]"}},
        {"a third it holds: unchanged", "T", {0}, {"t0 planned w0 T [0]"}},
        {"several thirds, unsorted", "T", {2, 1}, {"t0 planned w0 T [0,1,2]"}},
        {"a third held by U: U untouched, shared", "V", {1}, {"new1 planned w0 V [1]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plan("w0", c.node, c.thirds), c.expected) << c.what;
}

TEST_F(BlockEditing, MoveKeepsTheCountOfThirdsAndLandsAsOneRun)
{
    farm.alloc("all", monday, "w0", "T", {0, 1, 2})
        .alloc("two", monday, "w0", "U", {0, 1})
        .alloc("split", monday, "w0", "V", {0, 2})
        .alloc("one", monday, "w0", "W", {2})
        .alloc("done", monday, "w0", "X", {0}, 3.5, "carry")
        .alloc("held", monday, "w1", "T", {1});
    struct Case
    {
        const char* alloc;
        const char* worker;
        int third;
        Lines expected;
    };
    const Case cases[] = {
        {"all", "w0", 1, {"all planned w0 T [0,1,2]"}}, // three thirds cannot start later than 0
        {"two", "w0", 2, {"two planned w0 U [1,2]"}},   // pulled left to end at third 2
        {"two", "w0", 1, {"two planned w0 U [1,2]"}},
        {"split", "w0", 0, {"split planned w0 V [0,1]"}}, // the count moves, not the span
        {"one", "w0", 0, {"one planned w0 W [0]"}},
        {"one", "w1", 1, {"one planned w1 W [1]"}},     // shares w1's third 1, merges with nothing
        {"all", "w1", 2, {"all planned w1 T [0,1,2]"}}, // beside w1's own T: still its own allocation
        {"gone", "w0", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(move(c.alloc, c.worker, c.third), c.expected)
            << c.alloc << " to " << c.worker << '/' << c.third;
}

TEST_F(BlockEditing, MoveToAnotherRowKeepsActualAndDispositionInTheFold)
{
    farm.alloc("done", monday, "w0", "X", {0}, 3.5, "carry");
    const auto draft = moveBlock(farm.s, monday, "done", "w1", 2);
    ASSERT_TRUE(draft);
    // The fold keeps what the close-out wrote; the move writes neither.
    EXPECT_FALSE(draft->payload.contains("actual"));
    FarmState after = farm.s;
    applyEvent(after, draft->type, draft->entityId, draft->payload);
    const Allocation* moved = after.allocations.find("done");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->workerId, "w1");
    EXPECT_EQ(moved->thirds, (std::vector<int>{2}));
    EXPECT_EQ(moved->actual, 3.5);
    EXPECT_EQ(moved->disposition, "carry");
}

TEST_F(BlockEditing, ResizeHoverFollowsThePointerByTheRememberedGeometry)
{
    // Thirds of 2, 1 and 0 hours over a track from 100 to 400: 0–200, 200–300, never 2.
    ResizeDrag drag = startResize("a", "w0", 1, 1, false, 100, 300, {2, 1, 0});
    EXPECT_EQ(drag.anchor, 1);
    EXPECT_EQ(drag.hover, 1);
    EXPECT_FALSE(resizeHoverTo(drag, 350));
    EXPECT_TRUE(resizeHoverTo(drag, 150));
    EXPECT_EQ(drag.hover, 0);
    EXPECT_TRUE(resizeHoverTo(drag, 5000)); // beyond the track: clamped to its end
    EXPECT_EQ(drag.hover, 1);
    const ResizeDrag left = startResize("a", "w0", 0, 2, true, 0, 300, {1, 1, 1});
    EXPECT_EQ(std::pair(left.anchor, left.hover), std::pair(2, 0));
}

TEST_F(BlockEditing, ResizeReleaseTakesTheThirdsItGrowsOver)
{
    struct Case
    {
        const char* what;
        std::optional<double> uActual;
        ResizeDrag drag;
        Lines expected;
    };
    const auto& r = resize;
    const Case cases[] = {
        {"grow 0 to 2 over U without actual",
         {},
         r("t", 0, 0, false, 2),
         {"t planned w0 T [0,1,2]", "u removed"}},
        {"grow 0 to 2 over U with an actual",
         2.0,
         r("t", 0, 0, false, 2),
         {"t planned w0 T [0,1,2]", "u planned w0 U []"}},
        {"grow 0 to 1: U keeps 2",
         {},
         r("t", 0, 0, false, 1),
         {"t planned w0 T [0,1]", "u planned w0 U [2]"}},
        {"no change of hover", {}, r("t", 0, 0, false, 0), {"t planned w0 T [0]"}},
        {"dragged over the anchor to the other side",
         {},
         r("u", 1, 2, true, 0),
         {"u planned w0 U [0,1,2]", "t removed"}},
    };
    for (const Case& c : cases) {
        farm.alloc("t", monday, "w0", "T", {0})
            .alloc("u", monday, "w0", "U", {1, 2}, c.uActual)
            .alloc("v", monday, "w1", "U", {0, 1, 2}) // another row loses nothing
            .alloc("w", tuesday, "w0", "U", {0, 1, 2});
        if (c.drag.allocId == "u")
            farm.alloc("u", monday, "w0", "U", {1, 2});
        EXPECT_EQ(release(c.drag), c.expected) << c.what;
    }
}

TEST_F(BlockEditing, ResizeShrinksAndSplitsInAllocationOrder)
{
    farm.alloc("big", monday, "w0", "T", {0, 1, 2})
        .alloc("split", monday, "w0", "V", {0, 2})
        .alloc("mid", monday, "w0", "U", {1});
    // Shrinking 0–2 by its left edge to 2 leaves it on 2 and gives 0, 1 to nobody;
    // V loses third 2 and keeps 0.
    EXPECT_EQ(release(resize("big", 0, 2, true, 2)),
              (Lines{"big planned w0 T [2]", "split planned w0 V [0]"}));
    // Growing U over the middle leaves the others as they were.
    EXPECT_EQ(release(resize("mid", 1, 1, true, 1)),
              (Lines{"mid planned w0 U [1]", "big planned w0 T [0,2]"}));
    // A release on a piece of a split allocation without a change of hover
    // keeps that piece alone; the other one is gone.
    EXPECT_EQ(release(resize("split", 2, 2, false, 2)),
              (Lines{"split planned w0 V [2]", "big planned w0 T [0,1]"}));
    // A vanished allocation: nothing.
    EXPECT_TRUE(release(resize("gone", 0, 0, false, 2)).empty());
}

TEST_F(BlockEditing, ResizePreviewIsTheRowTheReleaseWouldLeave)
{
    farm.alloc("big", monday, "w0", "T", {0, 1}).alloc("mid", monday, "w0", "U", {1, 2});
    const std::vector<Allocation> row{*farm.s.allocations.find("big"), *farm.s.allocations.find("mid")};
    const std::vector<Allocation> preview = resizePreview(row, resize("mid", 1, 2, true, 0));
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0].thirds, std::vector<int>{});
    EXPECT_EQ(preview[1].thirds, (std::vector<int>{0, 1, 2}));
}

TEST_F(BlockEditing, EachGestureIsOneUndoStep)
{
    farm.alloc("t", monday, "w0", "T", {0}).alloc("u", monday, "w0", "U", {1, 2});
    const std::vector<EventDraft> batch = resizeRelease(farm.s, monday, resize("t", 0, 0, false, 2));
    EXPECT_EQ(batchLabel(batch), "block"); // one planned, one removed
    // The inverse puts back U exactly as it was, and T's single third.
    FarmState after = farm.s;
    for (const auto& d : batch)
        applyEvent(after, d.type, d.entityId, d.payload);
    for (const auto& d : inverseBatch(farm.s, batch))
        applyEvent(after, d.type, d.entityId, d.payload);
    EXPECT_EQ(after.allocations.find("t")->thirds, std::vector<int>{0});
    EXPECT_EQ(after.allocations.find("u")->thirds, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace ht
