/*
 * Puts the area tree of the demo farm in a shown window and checks what Qt's accessibility layer
 * tells a screen reader about it. The fixture reaches the items through the interfaces alone,
 * starting at the widget's own, and compares them with the browser's rows and the farm state.
 * Names, nesting and states are read directly, while notifications are caught by a recorder
 * created just before the step whose events it should hold. Several tests keep an item's interface
 * across a step and go on using it, so its identity is part of what is checked.
 */
#include "areas/ui/area_tree_browser.h"
#include "support/accessible_events.h"
#include "support/demo_farm_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ht {
namespace {

using test::AccessibleEvents;

// The demo farm's tree as a screen reader reads it.
class TreeAccessibleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installStyle();
        provider.resize(257, 900);
        auto* content = new QWidget;
        provider.setContent(content);
        auto* column = new QVBoxLayout(content);
        browser = new AreaTreeBrowser(content);
        column->addWidget(browser);
        // The stretch takes the height left over, so the tree is not pulled to fill the window.
        column->addStretch(1);
        provider.show();
        // Clicks and keys need a window on screen. A fatal failure here makes gtest skip the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&provider));
    }

    // Qt keeps one interface per object, so repeated calls give the same pointer and comparing
    // with tree() is meaningful.
    QAccessibleInterface* tree() const { return QAccessible::queryAccessibleInterface(browser); }
    // The item of a node, found by walking the tree as a reader would.
    QAccessibleInterface* item(const std::string& name) const
    {
        const QString wanted = QString::fromStdString(name);
        // Taken from the back, so the walk goes depth first with the last child first; of two
        // siblings with the same name the later one is returned. Tasks of a closed area are not
        // found, because the area then reports no children.
        std::vector<QAccessibleInterface*> queue{tree()};
        while (!queue.empty()) {
            QAccessibleInterface* at = queue.back();
            queue.pop_back();
            // The root is passed over, so that a node can never be mistaken for the tree by its
            // name.
            if (at != tree() && at->text(QAccessible::Name) == wanted)
                return at;
            for (int i = 0; i < at->childCount(); ++i)
                queue.push_back(at->child(i));
        }
        return nullptr;
    }
    std::string currentName() const
    {
        // Needs a current row: a negative one would become a huge index and at() would throw.
        return farm.state().nodes.find(browser->rows().at(std::size_t(browser->currentRow())).nodeId)->name;
    }

    // Declared before the provider, which is given its store and clock, and so destroyed after it.
    testing::DemoFarm farm;
    StoreProvider provider{farm.store, farm.clock};
    AreaTreeBrowser* browser = nullptr;
};

TEST_F(TreeAccessibleTest, AreasAndTasksNestAsDrawnWithTheirKindAndOpenState)
{
    ASSERT_EQ(tree()->role(), QAccessible::Tree);
    EXPECT_EQ(tree()->text(QAccessible::Name), QStringLiteral("Areas and tasks"));

    // The top level holds the rows drawn at depth 0, in order.
    std::vector<std::string> top;
    for (const TreeRow& row : browser->rows())
        if (row.depth == 0)
            top.push_back(farm.state().nodes.find(row.nodeId)->name);
    // Fatal, because the loop below indexes top by the child's position.
    ASSERT_EQ(tree()->childCount(), int(top.size()));
    for (int i = 0; i < tree()->childCount(); ++i) {
        QAccessibleInterface* child = tree()->child(i);
        EXPECT_EQ(child->role(), QAccessible::TreeItem);
        EXPECT_EQ(child->text(QAccessible::Name), QString::fromStdString(top[std::size_t(i)]));
        EXPECT_EQ(child->parent(), tree());
        // child(), parent() and indexOfChild() must agree, or a reader loses its place when it
        // steps between siblings.
        EXPECT_EQ(tree()->indexOfChild(child), i);
    }

    // Packhouse holds its three tasks; a task reads as one, under its area.
    QAccessibleInterface* packhouse = item("Packhouse");
    ASSERT_NE(packhouse, nullptr);
    // Only the start is compared, since a figure may follow the kind, as in "area, 12.5 h".
    EXPECT_TRUE(packhouse->text(QAccessible::Description).startsWith(QStringLiteral("area")));
    EXPECT_TRUE(packhouse->state().expandable);
    EXPECT_TRUE(packhouse->state().expanded);
    ASSERT_EQ(packhouse->childCount(), 3);
    QAccessibleInterface* task = packhouse->child(0);
    EXPECT_EQ(task->parent(), packhouse);
    EXPECT_TRUE(task->text(QAccessible::Description).startsWith(QStringLiteral("task")));
    EXPECT_FALSE(task->state().expandable);
    EXPECT_TRUE(packhouse->rect().isValid());

    // Closed with its chevron, it says so and holds nothing; the same
    // interface answers before and after.
    const int row = browser->rowOf(farm.idOf("Packhouse"));
    QTest::mouseClick(browser, Qt::LeftButton, {}, browser->rowGeometry(row).chevron.center().toPoint());
    // item() walks the tree afresh, so equal pointers show that closing did not replace the area's
    // interface.
    EXPECT_EQ(item("Packhouse"), packhouse);
    EXPECT_TRUE(packhouse->state().collapsed);
    EXPECT_FALSE(packhouse->state().expanded);
    EXPECT_EQ(packhouse->childCount(), 0);
    // The pointer is still held here and may be asked whether it is valid, but it stands for no
    // row while the area is closed.
    EXPECT_FALSE(task->isValid()) << "a hidden task has no place in the tree";
}

TEST_F(TreeAccessibleTest, TheFigureAndTheSelectionAreRead)
{
    // Only Packhouse gets a figure; for the other nodes the empty optional means there is none to
    // read.
    browser->setBadge([this](const std::string& id) -> std::optional<QString> {
        if (id == farm.idOf("Packhouse"))
            return QStringLiteral("12.5 h");
        return std::nullopt;
    });
    // An empty handler will do, as the selection is set by the next call and not by a click.
    browser->setOnSelect([](const std::string&, const std::string&) {});
    browser->setSelectedId(farm.idOf("Pruning"));
    QApplication::processEvents();
    EXPECT_EQ(item("Packhouse")->text(QAccessible::Description), QStringLiteral("area, 12.5 h"));
    EXPECT_TRUE(item("Pruning")->state().selected);
    EXPECT_FALSE(item("Packhouse")->state().selected);
}

TEST_F(TreeAccessibleTest, TheKeyboardsRowIsReportedFocused)
{
    browser->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Created after the focus has settled, so it records what the key press causes and not the
    // tree gaining focus.
    AccessibleEvents events;
    QTest::keyClick(browser, Qt::Key_Down);
    QApplication::processEvents();
    const std::vector<AccessibleEvents::Seen> focus = events.of(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    // The last focus event counts, since that is where the reader ends up; earlier ones are
    // allowed.
    EXPECT_EQ(focus.back().role, QAccessible::TreeItem);
    EXPECT_EQ(focus.back().name, QString::fromStdString(currentName()));
    EXPECT_TRUE(focus.back().iface->state().focused);
    EXPECT_EQ(tree()->focusChild(), focus.back().iface);
}

// Opening and closing, by key, by chevron and by the item's own action,
// is told as the area's state change; a reader can open and close it.
TEST_F(TreeAccessibleTest, OpeningAndClosingAnAreaIsToldAndOffered)
{
    browser->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QAccessibleInterface* packhouse = item("Packhouse");
    ASSERT_NE(packhouse, nullptr);
    // Counts the state changes recorded and checks each on the way: it must concern Packhouse and
    // flag both expanded and collapsed, because opening or closing flips the two together. With
    // nothing recorded the loop does not run and the count is 0.
    const auto toldFor = [&](const AccessibleEvents& events) {
        int n = 0;
        for (const AccessibleEvents::Seen& s : events.of(QAccessible::StateChanged)) {
            EXPECT_EQ(s.iface, packhouse) << s.name.toStdString();
            EXPECT_TRUE(s.changed.expanded);
            EXPECT_TRUE(s.changed.collapsed);
            ++n;
        }
        return n;
    };

    // Keys: Left on the open area closes it, Right opens it again.
    while (currentName() != "Packhouse")
        QTest::keyClick(browser, Qt::Key_Down);
    {
        // Each step has its own block and recorder, so a count of 1 belongs to that step alone.
        AccessibleEvents events;
        QTest::keyClick(browser, Qt::Key_Left);
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(packhouse->state().collapsed);
        // Closing must leave the keyboard on Packhouse, or the Right key below would act on
        // another row.
        ASSERT_EQ(currentName(), "Packhouse");
    }
    {
        AccessibleEvents events;
        QTest::keyClick(browser, Qt::Key_Right);
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(packhouse->state().expanded);
    }
    {
        // A move that opens or closes nothing tells nothing.
        AccessibleEvents events;
        QTest::keyClick(browser, Qt::Key_Down);
        EXPECT_EQ(toldFor(events), 0);
        // Goes back up after the count has been taken.
        QTest::keyClick(browser, Qt::Key_Up);
    }

    // The action: areas toggle and press, tasks only press.
    QAccessibleActionInterface* actions = packhouse->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::toggleAction(),
                                                   QAccessibleActionInterface::pressAction()}));
    // Fatal, because child(0) is used next.
    ASSERT_EQ(packhouse->childCount(), 3);
    QAccessibleInterface* task = packhouse->child(0);
    ASSERT_NE(task->actionInterface(), nullptr);
    EXPECT_EQ(task->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    {
        AccessibleEvents events;
        // The action works without the keyboard or mouse and must have the same effects as they
        // do: one notification, the new state, and the children gone.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(packhouse->state().collapsed);
        EXPECT_EQ(packhouse->childCount(), 0);
    }
    {
        AccessibleEvents events;
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(packhouse->state().expanded);
        EXPECT_EQ(packhouse->childCount(), 3);
    }

    // Press chooses the row as a click on it does.
    std::string chosen;
    browser->setOnSelect([&](const std::string& id, const std::string&) { chosen = id; });
    // Fetched again, because closing the area in between took away the row that the earlier
    // interface stood for.
    task = packhouse->child(0);
    const std::string taskName = task->text(QAccessible::Name).toStdString();
    task->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Stops here if no row was chosen, since the lookup of an empty id would give no node to read
    // a name from.
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(farm.state().nodes.find(chosen)->name, taskName);
}

} // namespace
} // namespace ht
