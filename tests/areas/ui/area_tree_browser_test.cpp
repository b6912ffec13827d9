/*
 * Drives the area tree through real key and mouse events over the demo farm and checks which rows
 * are left and which callbacks fire. Typed text travels from the filter box through its changed
 * signal into the browser, which rebuilds its rows; expectations then look node ids up in the
 * farm's state. Clicks are aimed with the browser's own row geometry, so they depend on the widget
 * having been shown and laid out first. The last test does without the fixture and builds the
 * browser with no store around it.
 */
#include "areas/ui/area_tree_browser.h"
#include "kit/components.h"
#include "support/demo_farm_fixture.h"

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ht {
namespace {

class TreeBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installStyle();
        provider.resize(257, 900);
        auto* content = new QWidget;
        provider.setContent(content);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // The content must already sit under the provider here, because the browser asks for its
        // store while being constructed and throws std::logic_error when there is none.
        browser = new AreaTreeBrowser(content);
        filterBox = new FilterBox(QStringLiteral("Filter areas & tasks…"), content);
        column->addWidget(filterBox);
        column->addWidget(browser);
        column->addStretch(1);
        QObject::connect(filterBox, &FilterBox::changed, browser, &AreaTreeBrowser::setFilter);
        provider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&provider));
    }

    // Names in drawn order, so comparing against a list checks order and nesting as well as
    // membership.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const TreeRow& row : browser->rows())
            out.push_back(farm.state().nodes.find(row.nodeId)->name);
        return out;
    }

    QPoint centreOf(const QRectF& rect) const { return rect.center().toPoint(); }
    // Aims at the name, clear of the chevron and "+", which take clicks of their own. Rows shift
    // as areas open and close, so take the point just before using it.
    QPoint rowPoint(const std::string& name) const
    {
        const int index = browser->rowOf(farm.idOf(name));
        EXPECT_GE(index, 0) << name;
        return centreOf(browser->rowGeometry(index).name);
    }

    // Declared before the provider, which is built from its store and clock and is destroyed
    // first.
    testing::DemoFarm farm;
    StoreProvider provider{farm.store, farm.clock};
    AreaTreeBrowser* browser = nullptr;
    FilterBox* filterBox = nullptr;
};

TEST_F(TreeBrowserTest, TypedFilterNarrowsTheTreeOrSaysNothingMatches)
{
    EXPECT_EQ(browser->rows().size(), 28u);
    filterBox->edit()->setFocus();
    QTest::keyClicks(filterBox->edit(), QStringLiteral("irrigation"));
    // Both matches are tasks, yet the areas above them stay so that each keeps its place: two
    // tasks plus four ancestors make six rows.
    EXPECT_EQ(names(), (std::vector<std::string>{"Greenhouses", "Greenhouse 1", "Irrigation check", "Orchard",
                                                 "Block B", "Irrigation repair"}));
    EXPECT_FALSE(browser->showsNothingMatches());

    filterBox->setText({});
    // Resets the browser directly too, so the next filter starts from the full tree whether or not
    // setText emits changed.
    browser->setFilter({});
    QTest::keyClicks(filterBox->edit(), QStringLiteral("xyz"));
    EXPECT_TRUE(browser->showsNothingMatches());
    EXPECT_EQ(browser->nothingMatchesText(), QStringLiteral("Nothing matches \"xyz\"."));
    EXPECT_TRUE(browser->rows().empty());
    // Grabbing forces a paint while there are no rows, covering the drawing of the message.
    EXPECT_FALSE(browser->grab().isNull());

    // The key goes to the edit, not the tree, so the rows return through the box's own changed
    // signal.
    QTest::keyClick(filterBox->edit(), Qt::Key_Escape);
    EXPECT_EQ(browser->rows().size(), 28u);

    browser->setIncludeTasks(false);
    browser->setFilter(QStringLiteral("pump"));
    EXPECT_TRUE(browser->showsNothingMatches());
}

TEST_F(TreeBrowserTest, ClicksSelectRowsToggleChevronsAndAddTasks)
{
    std::vector<std::pair<std::string, std::string>> selected;
    std::vector<std::string> added;
    QTest::mouseClick(browser, Qt::LeftButton, {}, rowPoint("Pruning"));
    EXPECT_TRUE(selected.empty()); // without onSelect clicks select nothing

    browser->setOnSelect(
        [&](const std::string& id, const std::string& kind) { selected.emplace_back(id, kind); });
    browser->setOnAddTask([&](const std::string& id) { added.push_back(id); });
    QTest::mouseClick(browser, Qt::LeftButton, {}, rowPoint("Pruning"));
    QTest::mouseClick(browser, Qt::LeftButton, {}, rowPoint("Block A"));
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0], std::make_pair(farm.idOf("Pruning"), std::string("task")));
    EXPECT_EQ(selected[1], std::make_pair(farm.idOf("Block A"), std::string("area")));

    const int packhouse = browser->rowOf(farm.idOf("Packhouse"));
    // One geometry serves both clicks below: the "+" callback only records an id, so no row moves
    // before the chevron is clicked.
    const AreaTreeBrowser::RowGeometry g = browser->rowGeometry(packhouse);
    ASSERT_FALSE(g.add.isNull());
    QTest::mouseClick(browser, Qt::LeftButton, {}, centreOf(g.add));
    EXPECT_EQ(added, std::vector<std::string>{farm.idOf("Packhouse")});

    const std::size_t before = browser->rows().size();
    QTest::mouseClick(browser, Qt::LeftButton, {}, centreOf(g.chevron));
    EXPECT_EQ(browser->rows().size(), before - 3); // its three tasks
    EXPECT_TRUE(browser->collapsedAreas().contains(farm.idOf("Packhouse")));
    EXPECT_EQ(selected.size(), 2u); // neither the chevron nor "+" selects
}

TEST_F(TreeBrowserTest, KeysMoveOpenCloseAndActivateRows)
{
    std::vector<std::pair<std::string, std::string>> activated;
    browser->setOnActivate(
        [&](const std::string& id, const std::string& kind) { activated.emplace_back(id, kind); });
    browser->setFocus(Qt::TabFocusReason);
    // Events are processed after each key so that work the browser has queued is done before the
    // next check.
    const auto key = [this](int k) {
        QTest::keyClick(browser, Qt::Key(k));
        QApplication::processEvents();
    };
    const auto current = [this] {
        return farm.state().nodes.find(browser->rows().at(std::size_t(browser->currentRow())).nodeId)->name;
    };
    ASSERT_EQ(current(), names().front());
    const std::string top = current();
    const std::size_t all = browser->rows().size();

    // Left closes the open area, Right opens it again, Right once more goes in.
    key(Qt::Key_Left);
    EXPECT_TRUE(browser->collapsedAreas().contains(farm.idOf(top)));
    EXPECT_LT(browser->rows().size(), all);
    EXPECT_EQ(current(), top);
    key(Qt::Key_Right);
    EXPECT_EQ(browser->rows().size(), all);
    key(Qt::Key_Right);
    EXPECT_EQ(browser->currentRow(), 1);

    // Down to Pruning; Left from a task goes up to its area; Up stops at the top.
    for (int i = 0; i < 40 && current() != "Pruning"; ++i)
        key(Qt::Key_Down);
    // The loop above gives up after 40 steps, more than the 28 rows, so a missing Pruning fails
    // here instead of hanging.
    ASSERT_EQ(current(), "Pruning");
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    const TreeRow& parent = browser->rows().at(std::size_t(browser->currentRow()));
    EXPECT_EQ(parent.kind, TreeRowKind::Area);
    EXPECT_EQ(parent.nodeId, *farm.state().nodes.find(farm.idOf("Pruning"))->parentId);
    key(Qt::Key_Space);
    // Return on the task and Space on its area give one entry each; the arrow keys in between add
    // none.
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[0], std::make_pair(farm.idOf("Pruning"), std::string("task")));
    EXPECT_EQ(activated[1], std::make_pair(parent.nodeId, std::string("area")));
    for (int i = 0; i < 60; ++i)
        key(Qt::Key_Up);
    // 60 presses exceed the number of rows, so the surplus ones land on the first row and must
    // neither wrap round nor leave it.
    EXPECT_EQ(browser->currentRow(), 0);
}

TEST_F(TreeBrowserTest, SelectingANodeReopensItsCollapsedAncestors)
{
    const QRectF chevron = browser->rowGeometry(browser->rowOf(farm.idOf("Greenhouses"))).chevron;
    QTest::mouseClick(browser, Qt::LeftButton, {}, centreOf(chevron));
    // Closing Greenhouses also hides what lies deeper, here a task inside Greenhouse 1; rowOf
    // answers -1 for a hidden node.
    ASSERT_EQ(browser->rowOf(farm.idOf("Irrigation check")), -1);
    browser->setSelectedId(farm.idOf("Irrigation check"));
    EXPECT_GE(browser->rowOf(farm.idOf("Irrigation check")), 0);
    // The ancestor is really reopened, not just shown for the selection: its id has left the
    // collapsed set.
    EXPECT_TRUE(browser->collapsedAreas().empty());
}

TEST_F(TreeBrowserTest, DefaultAreaCarriesTheTag)
{
    for (std::size_t i = 0; i < browser->rows().size(); ++i) {
        const bool isDefault = browser->rows()[i].nodeId == *farm.state().defaultAreaId;
        EXPECT_EQ(!browser->rowGeometry(int(i)).tag.isNull(), isDefault) << names()[i];
    }
}

TEST_F(TreeBrowserTest, DraggingATaskCarriesItsIdAsANodeDragToCopy)
{
    struct Started
    {
        QStringList formats;
        QByteArray data;
        Qt::DropActions actions;
    };
    std::vector<Started> drags;
    // Stands in for running the drag, which would otherwise enter the platform's drag loop and
    // wait for a drop. The payload is copied out at once, so nothing relies on the QDrag outliving
    // the call.
    browser->setDragRunner([&](QDrag* drag, Qt::DropActions actions) {
        drags.push_back({drag->mimeData()->formats(),
                         drag->mimeData()->data(QStringLiteral("application/x-ht-node")), actions});
    });
    const auto dragFrom = [this](const QPoint& from) {
        QTest::mousePress(browser, Qt::LeftButton, {}, from);
        // The move reports the left button as still held, as a drag needs. It covers 30 + 4 = 34
        // pixels, beyond Qt's default drag start distance of 10.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(30, 4)),
                         browser->mapToGlobal(QPointF(from + QPoint(30, 4))), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(browser, &move);
        QTest::mouseRelease(browser, Qt::LeftButton, {}, from + QPoint(30, 4));
    };

    dragFrom(rowPoint("Grading"));
    EXPECT_TRUE(drags.empty()); // tasks are not draggable unless asked

    browser->setDraggableTasks(true);
    dragFrom(rowPoint("Grading"));
    dragFrom(rowPoint("Packhouse")); // areas never drag
    ASSERT_EQ(drags.size(), 1u);
    // The node format is the sole one offered, so a target that takes plain text has nothing to
    // accept.
    EXPECT_EQ(drags[0].formats, QStringList{QStringLiteral("application/x-ht-node")});
    EXPECT_EQ(drags[0].data, QByteArray::fromStdString(farm.idOf("Grading")));
    EXPECT_EQ(drags[0].actions, Qt::CopyAction);
}

TEST(TreeBrowserOutsideProvider, RefusesToBuild)
{
    QWidget orphan;
    try {
        AreaTreeBrowser browser(&orphan);
        // Reached only if the constructor returns; an exception of another type escapes the
        // handler and fails the test as well.
        FAIL() << "built without a store";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "useStore outside StoreProvider");
    }
}

} // namespace
} // namespace ht
