#include "areas/node_picker.h"

#include "demo/demo_seed.h"
#include "log/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ht {
namespace {

using namespace std::chrono;
using Names = std::vector<std::string>;

// The demo farm's tree, built straight from its drafts.
struct DemoTree : ::testing::Test
{
    DemoTree()
    {
        for (const EventDraft& draft : demoFarmDrafts(clock))
            apply(draft);
    }
    void apply(const EventDraft& d) { applyEvent(state, d.type, d.entityId, d.payload); }
    void apply(const std::vector<EventDraft>& drafts)
    {
        for (const auto& d : drafts)
            apply(d);
    }
    std::string idOf(std::string_view name) const
    {
        for (const auto& [id, node] : state.nodes)
            if (node.name == name)
                return id;
        return {};
    }
    std::string nameOf(const std::optional<std::string>& id) const
    {
        const Node* node = id ? state.nodes.find(*id) : nullptr;
        return node ? node->name : "(none)";
    }
    Names optionNames(const PickerView& view) const
    {
        Names names;
        for (const auto& o : view.options)
            names.push_back(o.name);
        return names;
    }
    NodePickerModel typed(std::string text) const
    {
        NodePickerModel model;
        model.setState(state);
        model.setText(state, std::move(text));
        return model;
    }

    FixedClock clock{1'750'000'000'000, 2025y / June / 4d};
    FarmState state = emptyFarmState();
};

TEST_F(DemoTree, OptionsByTypedText)
{
    struct Case
    {
        const char* text;
        Names names;
    };
    const Case cases[] = {
        // Empty: the first eight open tasks, no areas.
        {"",
         {"Weekly humidity check", "Transplant seedlings", "Prune tomatoes", "Irrigation check",
          "Build tables", "Repair netting", "Pruning", "Weeding"}},
        // No slash: everything whose path holds the text, the area and its tasks.
        {"block a", {"Block A", "Pruning", "Weeding", "Spray programme"}},
        {"  PRUNE ", {"Prune tomatoes"}},
        // With a slash: names below the scope that hold the last segment.
        {"orch/b", {"Block A", "Block B"}},
        {"Orchard/Block B/", {"Thinning", "Irrigation repair"}},
        // A path through a missing area names a new task: nothing existing is offered.
        {"Nowhere/irrigation", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(optionNames(pickerView(state, c.text, std::nullopt)), c.names) << '"' << c.text << '"';

    const PickerView prune = pickerView(state, "prune", std::nullopt);
    ASSERT_EQ(prune.options.size(), 1u);
    EXPECT_EQ(prune.options[0].parentPath, "Greenhouses – Greenhouse 1");
    EXPECT_EQ(prune.options[0].path, "Greenhouses – Greenhouse 1 – Prune tomatoes");
    EXPECT_EQ(pickerView(state, "greenhouses", std::nullopt).options.at(0).parentPath, "top level");
}

TEST_F(DemoTree, ExactNameFirstThenNodeOrderAndNeverMoreThanEight)
{
    apply(EventDraft("task.added", "late", Json{{"parentId", idOf("Farm general")}, {"name", "Irrigation"}}));
    EXPECT_EQ(optionNames(pickerView(state, "irrigation", std::nullopt)),
              (Names{"Irrigation", "Irrigation check", "Irrigation repair"}));
    EXPECT_EQ(pickerView(state, "e", std::nullopt).options.size(), pickerOptionLimit);
}

TEST_F(DemoTree, DoneAndArchivedNodesAreNeverOfferedButTasksBelowAnArchivedAreaAre)
{
    apply(EventDraft("task.state", idOf("Pruning"), Json{{"state", "done"}}));
    apply(EventDraft("task.archived", idOf("Weeding"), Json{{"archived", true}}));
    apply(EventDraft("area.archived", idOf("Block B"), Json{{"archived", true}}));
    EXPECT_EQ(optionNames(pickerView(state, "orchard", std::nullopt)),
              (Names{"Orchard", "Block A", "Spray programme", "Thinning", "Irrigation repair"}));
    // The archived area no longer resolves as a path segment.
    EXPECT_TRUE(parsePickerPath(state, "Orchard/Block B/").broken);
}

TEST_F(DemoTree, ParsingPaths)
{
    const PickerPath orch = parsePickerPath(state, "orch/b");
    EXPECT_EQ(nameOf(orch.areaId), "Orchard");
    EXPECT_EQ(orch.query, "b");
    EXPECT_EQ(orch.segs, (Names{"orch", "b"}));
    EXPECT_EQ(orch.chain, Names{"Orchard"});
    EXPECT_FALSE(orch.broken);

    // Exact before prefix before substring, among the children of the previous segment.
    EXPECT_EQ(nameOf(parsePickerPath(state, "green/1/").areaId), "Greenhouse 1");
    EXPECT_EQ(nameOf(parsePickerPath(state, " ORCHARD / block a /x").areaId), "Block A");

    // From a segment that resolves nothing on, every segment is new, as
    // typed: "pack" is not the top-level Packhouse.
    const PickerPath broken = parsePickerPath(state, "Orchard/ Block C /pack/ x ");
    EXPECT_TRUE(broken.broken);
    EXPECT_FALSE(broken.areaId);
    EXPECT_EQ(broken.chain, (Names{"Orchard", "Block C", "pack"}));
    EXPECT_EQ(broken.query, " x ");

    // Empty segments are skipped; a leading slash alone gives no scope.
    const PickerView leading = pickerView(state, "/prune", std::nullopt);
    EXPECT_FALSE(leading.scope);
    EXPECT_EQ(optionNames(leading), Names{"Prune tomatoes"});

    EXPECT_EQ(nodeSlashPath(state, idOf("Prune tomatoes")), "Greenhouses/Greenhouse 1/Prune tomatoes");
    EXPECT_EQ(nodeSlashPath(state, "missing"), "");
}

TEST_F(DemoTree, ScopeLineAndTabCompletion)
{
    NodePickerModel model = typed("orch/b");
    EXPECT_EQ(nameOf(model.view().scope), "Orchard");
    EXPECT_EQ(model.view().scopeLabel, "Orchard");
    EXPECT_EQ(model.key(state, PickerKey::Tab), PickerAction{});
    EXPECT_EQ(model.text(), "Orchard/Block A");
    EXPECT_EQ(model.highlight(), 0);

    model = typed("orch/b");
    model.key(state, PickerKey::Down);
    model.key(state, PickerKey::Tab);
    EXPECT_EQ(model.text(), "Orchard/Block B");

    // A task highlighted: the first area among the options completes.
    model = typed("block a");
    model.key(state, PickerKey::Down);
    model.key(state, PickerKey::Tab);
    EXPECT_EQ(model.text(), "Orchard/Block A");
    // No area among the options: Tab changes nothing.
    model = typed("prune");
    model.key(state, PickerKey::Tab);
    EXPECT_EQ(model.text(), "prune");
}

TEST_F(DemoTree, CreateRowLabels)
{
    struct Case
    {
        const char* text;
        std::optional<PickerCreateRow> row;
    };
    using K = PickerCreateKind;
    const Case cases[] = {
        {"Orchard/Block C/", PickerCreateRow{K::Areas, "Block C", "Create area “Block C”", " in Orchard"}},
        {"Trellis/", PickerCreateRow{K::Areas, "Trellis", "Create area “Trellis”", ""}},
        {"Orchard/Block C/Stake vines",
         PickerCreateRow{K::TaskInPath, "Stake vines", "Create task “Stake vines”", " in Orchard – Block C"}},
        {"/Stake vines", PickerCreateRow{K::TaskInPath, "Stake vines", "Create task “Stake vines”", ""}},
        {" Stake vines ", PickerCreateRow{K::Task, "Stake vines", "Create “Stake vines”", ""}},
        {"prune tomatoes", std::nullopt}, // an option has that name
        {"orchard/block a/", PickerCreateRow{K::Areas, "Block A", "Create area “Block A”", " in Orchard"}},
        {"", std::nullopt},
        {"  /  ", std::nullopt},
    };
    const auto parent = initialCreateParent(state, std::nullopt);
    for (const Case& c : cases)
        EXPECT_EQ(pickerView(state, c.text, parent).create, c.row) << '"' << c.text << '"';
    // Without a parent area a task typed without a slash cannot be created.
    EXPECT_FALSE(pickerView(state, "Stake vines", std::nullopt).create);
}

TEST_F(DemoTree, CreatingAreasKeepsThePickerOpenAndCreatesOnlyWhatIsMissing)
{
    NodePickerModel model = typed("Orchard/Block C/");
    // A path through a missing area offers the create row alone.
    EXPECT_TRUE(model.view().options.empty());
    model.setHighlight(99);
    EXPECT_EQ(model.highlight(), 0);
    EXPECT_EQ(model.key(state, PickerKey::Enter), (PickerAction{PickerAction::Create, {}}));
    const PickerCreation creation = model.create(state, clock);
    EXPECT_FALSE(creation.taskId);
    ASSERT_EQ(creation.drafts.size(), 1u);
    EXPECT_EQ(creation.drafts[0].type, "area.added");
    EXPECT_EQ(creation.drafts[0].payload, (Json{{"parentId", idOf("Orchard")}, {"name", "Block C"}}));
    apply(creation.drafts);
    model.setState(state);
    EXPECT_EQ(model.text(), "Orchard/Block C/");
    EXPECT_EQ(model.highlight(), 0);
    // Now that it exists the path resolves, and creating again adds nothing.
    EXPECT_EQ(nameOf(model.view().scope), "Block C");
    EXPECT_TRUE(model.create(state, clock).drafts.empty());
}

TEST_F(DemoTree, EnterOnAPathThroughAMissingAreaCreatesExactlyThePathTyped)
{
    struct Case
    {
        const char* text;
        const char* created; // the new task's slash path
        int newAreas;
    };
    const Case cases[] = {
        // "Repair netting" of Greenhouse 2 is the first name match, never offered.
        {"North field/Fences/Repair", "North field/Fences/Repair", 2},
        // "gre" would match Greenhouses at the top level; below a new area it is new too.
        {"Nowhere/gre/Seed", "Nowhere/gre/Seed", 2},
        // An existing area, then a missing one: the rest goes under the existing one.
        {"Greenhouses/Tunnel 9/Repair", "Greenhouses/Tunnel 9/Repair", 1},
    };
    const FarmState demo = state;
    for (const Case& c : cases) {
        state = demo;
        NodePickerModel model = typed(c.text);
        EXPECT_TRUE(model.view().options.empty()) << c.text;
        ASSERT_EQ(model.view().rowCount(), 1) << c.text;
        EXPECT_EQ(model.highlight(), 0) << c.text;
        ASSERT_EQ(model.key(state, PickerKey::Enter), (PickerAction{PickerAction::Create, {}})) << c.text;
        const PickerCreation creation = model.create(state, clock);
        ASSERT_TRUE(creation.taskId) << c.text;
        EXPECT_EQ(int(creation.drafts.size()), c.newAreas + 1) << c.text;
        const std::size_t before = state.nodes.size();
        apply(creation.drafts);
        EXPECT_EQ(nodeSlashPath(state, *creation.taskId), c.created) << c.text;
        EXPECT_EQ(state.nodes.size(), before + std::size_t(c.newAreas) + 1) << c.text;
    }
}

TEST_F(DemoTree, CreatingATaskInAPathIsOneBatchThatPicksTheTask)
{
    NodePickerModel model = typed("Orchard/Block C/Stake vines");
    ASSERT_EQ(model.choose(model.view().rowCount() - 1), (PickerAction{PickerAction::Create, {}}));
    const PickerCreation creation = model.create(state, clock);
    ASSERT_EQ(creation.drafts.size(), 2u);
    ASSERT_TRUE(creation.taskId);
    apply(creation.drafts);
    EXPECT_EQ(nodeSlashPath(state, *creation.taskId), "Orchard/Block C/Stake vines");
    EXPECT_EQ(state.nodes.find(*creation.taskId)->kind, "task");
}

TEST_F(DemoTree, ATaskWithoutASlashGoesIntoTheChosenArea)
{
    NodePickerModel model = typed("Stake vines");
    EXPECT_EQ(nameOf(model.createParent()), "Farm general");                    // the farm's default area
    EXPECT_EQ(NodePickerModel(idOf("Packhouse")).createParent(), std::nullopt); // set with the state
    model.setCreateParent(idOf("Block B"));
    const PickerCreation creation = model.create(state, clock);
    ASSERT_EQ(creation.drafts.size(), 1u);
    apply(creation.drafts);
    EXPECT_EQ(nodeSlashPath(state, *creation.taskId), "Orchard/Block B/Stake vines");

    NodePickerModel given(idOf("Packhouse"));
    given.setState(state);
    EXPECT_EQ(nameOf(given.createParent()), "Packhouse");
}

TEST_F(DemoTree, ADefaultAreaThatNoLongerExistsIsPassedOver)
{
    // Deleted on another device and merged: a task under it would show
    // nowhere, so the picker falls back as if no default were set.
    state.defaultAreaId = "area-gone";
    const std::optional<std::string> parent = initialCreateParent(state, std::nullopt);
    ASSERT_TRUE(parent);
    EXPECT_EQ(state.nodes.find(*parent)->kind, "area");
    EXPECT_EQ(initialCreateParent(state, std::string("area-gone-too")), parent);
    EXPECT_EQ(initialCreateParent(state, idOf("Prune tomatoes")), parent) << "a task is no area";
    EXPECT_EQ(nameOf(initialCreateParent(state, idOf("Packhouse"))), "Packhouse");
}

TEST_F(DemoTree, KeysMoveTheHighlightWithinTheRowsAndEnterPicks)
{
    NodePickerModel model = typed("block a"); // four options, no create row ("Block A" exists)
    ASSERT_EQ(model.view().rowCount(), 4);
    for (int i = 0; i < 6; ++i)
        model.key(state, PickerKey::Down);
    EXPECT_EQ(model.highlight(), 3);
    model.key(state, PickerKey::Up);
    EXPECT_EQ(model.key(state, PickerKey::Enter), (PickerAction{PickerAction::Pick, idOf("Weeding")}));
    for (int i = 0; i < 5; ++i)
        model.key(state, PickerKey::Up);
    EXPECT_EQ(model.highlight(), 0);
    EXPECT_EQ(model.key(state, PickerKey::Escape), (PickerAction{PickerAction::Cancel, {}}));
    model.setText(state, "block");
    EXPECT_EQ(model.highlight(), 0);
}

TEST(NodePicker, ArrowDownWithNoRowsStaysAtZeroAndEnterDoesNothing)
{
    const FarmState empty = emptyFarmState();
    NodePickerModel model;
    model.setState(empty);
    model.setText(empty, "anything");
    ASSERT_EQ(model.view().rowCount(), 0);
    model.key(empty, PickerKey::Down);
    EXPECT_EQ(model.highlight(), 0);
    EXPECT_EQ(model.key(empty, PickerKey::Enter), PickerAction{});
}

TEST(NodePicker, EnsureAreaChainDescendsByNameAndDraftsTheRest)
{
    FixedClock clock(1'750'000'000'000);
    FarmState state = emptyFarmState();
    applyEvent(state, "area.added", "o", Json{{"name", "Orchard"}});
    applyEvent(state, "area.added", "gone", Json{{"name", "Old"}, {"parentId", "o"}});
    applyEvent(state, "area.archived", "gone", Json{{"archived", true}});

    EXPECT_EQ(ensureAreaChain(state, {}, clock).lastAreaId, std::nullopt);
    const AreaChain existing = ensureAreaChain(state, {" orchard ", ""}, clock);
    EXPECT_TRUE(existing.drafts.empty());
    EXPECT_EQ(existing.lastAreaId, "o");

    // An archived area with the name is not reused.
    const AreaChain fresh = ensureAreaChain(state, {"ORCHARD", "Old", "Row 3"}, clock);
    ASSERT_EQ(fresh.drafts.size(), 2u);
    EXPECT_EQ(fresh.drafts[0].payload, (Json{{"parentId", "o"}, {"name", "Old"}}));
    EXPECT_EQ(fresh.drafts[1].payload, (Json{{"parentId", fresh.drafts[0].entityId}, {"name", "Row 3"}}));
    EXPECT_EQ(fresh.lastAreaId, fresh.drafts[1].entityId);
    EXPECT_TRUE(fresh.drafts[0].entityId.starts_with("area-"));
}

} // namespace
} // namespace ht
