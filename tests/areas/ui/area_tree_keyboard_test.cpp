// The area tree's keyboard place in the whole window over the demo farm, in
// a window short enough for the tree to scroll in its sidebar.
#include "areas/ui/area_tree_browser.h"
#include "areas/ui/areas_view.h"
#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "shell/ui/app_root.h"
#include "support/demo_window_fixture.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

class TreeKeyboardPlace : public ::testing::Test, protected testing::DemoWindow
{
protected:
    TreeKeyboardPlace() : DemoWindow(QSize(1200, 600)) {}

    void SetUp() override
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void open(const char* section)
    {
        QTest::mouseClick(root->rail()->button(QString::fromLatin1(section)), Qt::LeftButton);
        QApplication::processEvents();
        tree = root->section()->findChild<AreaTreeBrowser*>();
        auto* side = root->section()->findChild<Sidebar*>();
        ASSERT_TRUE(tree && side);
        list = side->scrollArea();
    }
    QScrollBar* bar() const { return list->verticalScrollBar(); }
    // Whether the whole row shows in the sidebar's list.
    bool inView(int row) const
    {
        const QRect r = tree->rowGeometry(row).row.toAlignedRect();
        const QRect shown(tree->mapTo(list->viewport(), r.topLeft()), r.size());
        return list->viewport()->rect().contains(shown);
    }
    // Pixels of the focus colour the tree draws on the row.
    int ringPixels(int row) const
    {
        const QRect r = tree->rowGeometry(row).row.toAlignedRect();
        const QImage image = tree->grab(r).toImage();
        const QColor focus = style::colour("focus");
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == focus)
                    ++count;
        return count;
    }
    AreaTreeBrowser* tree = nullptr;
    QScrollArea* list = nullptr;
};

// A click on a row far down the scrolled list: the list stays put, the row
// is the keyboard's (no ring yet), and the next arrow draws the cursor on
// the row below, in view. The click's focus used to scroll the list back to
// the former row, leaving the keyboard's row out of sight.
TEST_F(TreeKeyboardPlace, AClickInAScrolledTreePlacesTheKeyboardThere)
{
    // The Report's tree of areas alone is too short to scroll here.
    for (const char* section : {"planning", "areas"}) {
        SCOPED_TRACE(section);
        open(section);
        ASSERT_GT(bar()->maximum(), 0) << "the tree does not scroll";
        bar()->setValue(bar()->maximum());
        const int row = int(tree->rows().size()) - 2;
        ASSERT_TRUE(inView(row));

        QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowGeometry(row).name.center().toPoint());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), tree);
        EXPECT_EQ(bar()->value(), bar()->maximum()) << "the click scrolled the list";
        EXPECT_EQ(tree->currentRow(), row);
        EXPECT_FALSE(FocusRing::showsKeyboardFocus(tree)) << "a click rings the row";
        EXPECT_EQ(ringPixels(row), 0);
        if (auto* areas = qobject_cast<AreasView*>(root->section())) {
            EXPECT_EQ(areas->selection().nodeId, tree->rows()[std::size_t(row)].nodeId);
        }

        QTest::keyClick(tree, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(tree->currentRow(), row + 1);
        EXPECT_TRUE(FocusRing::showsKeyboardFocus(tree));
        EXPECT_TRUE(inView(row + 1));
        EXPECT_GT(ringPixels(row + 1), 100) << "the arrow shows no cursor";
    }
}

// An area added at the end of a long tree, and a task added under it from
// the page's field, each come into view as the keyboard's row.
TEST_F(TreeKeyboardPlace, ANewAreaOrTaskIsScrolledIntoViewAsTheCurrentRow)
{
    open("areas");
    auto* areas = qobject_cast<AreasView*>(root->section());
    ASSERT_NE(areas, nullptr);
    areas->setDialogs(
        {[](QWidget*, const Question&) { return std::optional<QString>(QStringLiteral("Hay shed")); },
         [](QWidget*, const Question&) { return true; }});
    ASSERT_EQ(bar()->value(), 0);

    QTest::mouseClick(areas->addAreaButton(), Qt::LeftButton);
    QApplication::processEvents();
    const int shedRow = tree->rowOf(farm.idOf("Hay shed"));
    ASSERT_EQ(shedRow, int(tree->rows().size()) - 1) << "a new top-level area comes last";
    EXPECT_EQ(tree->currentRow(), shedRow);
    EXPECT_TRUE(inView(shedRow)) << "the new area is out of view";

    bar()->setValue(0);
    QLineEdit* field = areas->newItemField();
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, QStringLiteral("Sweep the floor"));
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    const int taskRow = tree->rowOf(farm.idOf("Sweep the floor"));
    ASSERT_GT(taskRow, shedRow);
    EXPECT_EQ(tree->currentRow(), taskRow);
    EXPECT_TRUE(inView(taskRow)) << "the new task is out of view";
    EXPECT_EQ(QApplication::focusWidget(), field) << "the field keeps the keyboard for the next name";
}

} // namespace
} // namespace ht
