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

// The items lie flat under the tree, one per drawn row: the desktop bridge
// makes each a table cell, and a screen reader reads a cell holding others
// as their names (an open area as its tasks) instead of its own.
TEST_F(TreeAccessibleTest, EveryRowIsAnItemOfTheTreeNamedByItself)
{
    ASSERT_EQ(tree()->role(), QAccessible::Tree);
    EXPECT_EQ(tree()->text(QAccessible::Name), QStringLiteral("Areas and tasks"));

    const std::vector<TreeRow>& rows = browser->rows();
    ASSERT_EQ(tree()->childCount(), int(rows.size()));
    for (int i = 0; i < tree()->childCount(); ++i) {
        QAccessibleInterface* child = tree()->child(i);
        EXPECT_EQ(child->role(), QAccessible::TreeItem);
        EXPECT_EQ(child->text(QAccessible::Name),
                  QString::fromStdString(farm.state().nodes.find(rows[std::size_t(i)].nodeId)->name));
        EXPECT_EQ(child->parent(), tree());
        EXPECT_EQ(child->childCount(), 0);
        EXPECT_EQ(tree()->indexOfChild(child), i);
    }

    // The kind, and for a nested row the area it lies in, stand in for the depth.
    QAccessibleInterface* packhouse = item("Packhouse");
    ASSERT_NE(packhouse, nullptr);
    EXPECT_EQ(packhouse->text(QAccessible::Description), QStringLiteral("area"));
    EXPECT_TRUE(packhouse->state().expandable);
    EXPECT_TRUE(packhouse->state().expanded);
    const int row = browser->rowOf(farm.idOf("Packhouse"));
    QAccessibleInterface* task = tree()->child(row + 1);
    EXPECT_TRUE(task->text(QAccessible::Description).startsWith(QStringLiteral("task in Packhouse")))
        << task->text(QAccessible::Description).toStdString();
    EXPECT_FALSE(task->state().expandable);
    EXPECT_TRUE(packhouse->rect().isValid());

    // Closed with its chevron, it says so through an item of its own (the
    // bridge tells no state change, a new focused item is read again); the
    // open one is gone, and so are its hidden tasks.
    const int before = tree()->childCount();
    QTest::mouseClick(browser, Qt::LeftButton, {}, browser->rowGeometry(row).chevron.center().toPoint());
    QAccessibleInterface* closed = item("Packhouse");
    ASSERT_NE(closed, nullptr);
    EXPECT_NE(closed, packhouse);
    EXPECT_FALSE(packhouse->isValid());
    EXPECT_TRUE(closed->state().collapsed);
    EXPECT_FALSE(closed->state().expanded);
    EXPECT_EQ(tree()->childCount(), before - 3);
    EXPECT_FALSE(task->isValid()) << "a hidden task has no place in the tree";
    // Opened again, it answers as before.
    QTest::mouseClick(browser, Qt::LeftButton, {}, browser->rowGeometry(row).chevron.center().toPoint());
    EXPECT_EQ(item("Packhouse"), packhouse);
    EXPECT_TRUE(packhouse->isValid());
}

TEST_F(TreeAccessibleTest, TheFigureAndTheSelectionAreRead)
{
    browser->setBadge([this](const std::string& id) -> std::optional<QString> {
        if (id == farm.idOf("Packhouse"))
            return QStringLiteral("12.5 h");
        return std::nullopt;
    });
    browser->setOnSelect([](const std::string&, const std::string&) {});
    browser->setSelectedId(farm.idOf("Pruning"));
    QApplication::processEvents();
    EXPECT_EQ(item("Packhouse")->text(QAccessible::Description), QStringLiteral("area, 12.5 h"));
    EXPECT_EQ(item("Pruning")->text(QAccessible::Description), QStringLiteral("task in Block A"));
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

// Opening and closing, by key and by the item's own action, is told as the
// area's state change, and by key the focus goes to the area's item of its
// new state; a reader can open and close it.
TEST_F(TreeAccessibleTest, OpeningAndClosingAnAreaIsToldAndOffered)
{
    browser->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_NE(item("Packhouse"), nullptr);
    const auto toldFor = [&](const AccessibleEvents& events) {
        int n = 0;
        for (const AccessibleEvents::Seen& s : events.of(QAccessible::StateChanged)) {
            EXPECT_EQ(s.name, QStringLiteral("Packhouse"));
            EXPECT_EQ(s.iface, item("Packhouse")) << "told of the item that now stands for it";
            EXPECT_TRUE(s.changed.expanded);
            EXPECT_TRUE(s.changed.collapsed);
            ++n;
        }
        return n;
    };
    const auto focusedLast = [](const AccessibleEvents& events) {
        const std::vector<AccessibleEvents::Seen> focus = events.of(QAccessible::Focus);
        return focus.empty() ? nullptr : focus.back().iface;
    };

    // Keys: Left on the open area closes it, Right opens it again.
    while (currentName() != "Packhouse")
        QTest::keyClick(browser, Qt::Key_Down);
    {
        AccessibleEvents events;
        QTest::keyClick(browser, Qt::Key_Left);
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(item("Packhouse")->state().collapsed);
        EXPECT_EQ(focusedLast(events), item("Packhouse"));
        EXPECT_TRUE(item("Packhouse")->state().focused);
        ASSERT_EQ(currentName(), "Packhouse");
    }
    {
        AccessibleEvents events;
        QTest::keyClick(browser, Qt::Key_Right);
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(item("Packhouse")->state().expanded);
        EXPECT_EQ(focusedLast(events), item("Packhouse"));
    }
    {
        // A move that opens or closes nothing tells nothing.
        AccessibleEvents events;
        QTest::keyClick(browser, Qt::Key_Down);
        EXPECT_EQ(toldFor(events), 0);
        QTest::keyClick(browser, Qt::Key_Up);
    }

    // The action: areas toggle and press, tasks only press.
    const auto actions = [&] { return item("Packhouse")->actionInterface(); };
    ASSERT_NE(actions(), nullptr);
    EXPECT_EQ(actions()->actionNames(), (QStringList{QAccessibleActionInterface::toggleAction(),
                                                     QAccessibleActionInterface::pressAction()}));
    const auto firstTask = [&] { return tree()->child(browser->rowOf(farm.idOf("Packhouse")) + 1); };
    ASSERT_NE(firstTask()->actionInterface(), nullptr);
    EXPECT_EQ(firstTask()->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    const int shown = tree()->childCount();
    {
        AccessibleEvents events;
        actions()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(item("Packhouse")->state().collapsed);
        EXPECT_EQ(tree()->childCount(), shown - 3);
    }
    {
        AccessibleEvents events;
        actions()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(toldFor(events), 1);
        EXPECT_TRUE(item("Packhouse")->state().expanded);
        EXPECT_EQ(tree()->childCount(), shown);
    }

    // Press chooses the row as a click on it does.
    std::string chosen;
    browser->setOnSelect([&](const std::string& id, const std::string&) { chosen = id; });
    QAccessibleInterface* task = firstTask();
    const std::string taskName = task->text(QAccessible::Name).toStdString();
    task->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(farm.state().nodes.find(chosen)->name, taskName);
}

// Tabbing into the tree, the toolkit tells of the tree widget itself as
// setFocus returns, after the tree's focus handler has run (headless, its
// own events cannot be seen). The keyboard's row must be told after that,
// or a screen reader stays on the tree and never reads the row.
TEST_F(TreeAccessibleTest, TabbingInTellsTheRowOnceTheToolkitHasToldOfTheTree)
{
    AccessibleEvents events;
    browser->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(events.of(QAccessible::Focus).empty()) << "told before the toolkit's own word on the tree";
    QApplication::processEvents();
    const std::vector<AccessibleEvents::Seen> focus = events.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus.back().role, QAccessible::TreeItem);
    EXPECT_EQ(focus.back().name, QString::fromStdString(currentName()));
    EXPECT_TRUE(focus.back().iface->state().focused);
}

} // namespace
} // namespace ht
