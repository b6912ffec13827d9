/*
 * Exercises the NodePicker widget over the demo farm: where it places itself, how typed paths
 * narrow and complete, and how it creates nodes or closes. open() builds a picker whose callbacks
 * note the picked id or count a cancellation and then let go of the widget. After either outcome
 * the fixture's picker is therefore null, and a test has to call open() again before typing. Keys
 * go to the picker's text field, while clicks are aimed at row rectangles in the picker's own
 * coordinates.
 */
#include "areas/ui/node_picker.h"
#include "support/demo_farm_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace ht {
namespace {

// The picker opened on an element of a window over the demo farm, with what
// it reported.
class PickerWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installStyle();
        // The placement checks are worked out from this window size of 900 by 600.
        provider.resize(900, 600);
        content = new QWidget;
        provider.setContent(content);
        provider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&provider));
    }

    NodePicker* open(const QRectF& element, std::optional<std::string> defaultAreaId = std::nullopt)
    {
        NodePicker::Props props;
        // Runs while the picker is still handling the key or click, so the widget is released and
        // left to deleteLater(); deleting it on the spot would destroy an object whose code is
        // still running.
        props.onPick = [this](const std::string& id) {
            picked.push_back(id);
            picker.release()->deleteLater();
        };
        props.onCancel = [this] {
            ++cancels;
            picker.release()->deleteLater();
        };
        props.defaultAreaId = std::move(defaultAreaId);
        // A picker left open by an earlier call is destroyed here.
        picker.reset(new NodePicker(content, element, std::move(props)));
        return picker.get();
    }
    void type(const QString& text) { QTest::keyClicks(picker->textField(), text); }
    void key(Qt::Key k) { QTest::keyClick(picker->textField(), k); }
    // Lists the options alone; a create row is not among them, although the model's rowCount()
    // includes it.
    std::vector<std::string> optionNames() const
    {
        std::vector<std::string> names;
        for (const auto& o : picker->model().view().options)
            names.push_back(o.name);
        return names;
    }

    testing::DemoFarm farm;
    // Built from the farm's store and clock, so it has to be declared after the farm.
    StoreProvider provider{farm.store, farm.clock};
    QWidget* content = nullptr;
    // Declared after the provider so that it is destroyed first. The picker is made with content
    // as its parent, and a parent that went first would delete it a second time.
    std::unique_ptr<NodePicker> picker;
    std::vector<std::string> picked;
    int cancels = 0;
};

TEST_F(PickerWidgetTest, PlacedBelowTheElementOrAboveNearTheBottomAndKeptInsideTheWindow)
{
    NodePicker* p = open({100, 50, 120, 40});
    // The left edges line up and the top sits 4 px below the element: 50 + 40 + 4 = 94.
    EXPECT_EQ(p->pos(), QPoint(100, 94));
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->textField()->hasFocus());
    EXPECT_EQ(p->textField()->placeholderText(), QStringLiteral("Task, or Area/Task…"));
    EXPECT_EQ(p->width(), 300);

    // Near the bottom: above the element.
    p->setElement({100, 520, 120, 40});
    // Below the element the picker would start at 520 + 40 + 4 = 564, leaving 36 px of the 600, so
    // it goes above with the same 4 px gap.
    EXPECT_EQ(p->y(), 520 - 4 - p->height());
    // Near the right edge: at most window width − 308.
    p->setElement({800, 50, 60, 20});
    // 308 is the picker's 300 px width plus an 8 px margin, so x is held at 592 instead of 800.
    EXPECT_EQ(p->x(), 900 - 308);
    // Never above 8 px from the top, never left of 8 px.
    p->setElement({-30, 580, 60, 10});
    EXPECT_EQ(p->pos(), QPoint(8, std::max(8, 580 - 4 - p->height())));

    // Recomputed when the window is resized.
    p->setElement({650, 50, 60, 20});
    // The element asks for 650, but the limit is still 592. Once the window is 1000 wide the limit
    // becomes 692 and the wanted 650 fits.
    EXPECT_EQ(p->x(), 592);
    provider.resize(1000, 600);
    // Lets pending resize events reach the picker before its position is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(provider.width(), 1000);
    EXPECT_EQ(p->x(), 650);
}

TEST_F(PickerWidgetTest, TypingScopesTabCompletesAndEnterPicks)
{
    open({10, 10, 100, 30});
    // The part before the slash settles the area, "orch" standing for Orchard, and the part after
    // it filters what lies inside.
    type(QStringLiteral("orch/b"));
    EXPECT_EQ(optionNames(), (std::vector<std::string>{"Block A", "Block B"}));
    EXPECT_EQ(picker->scopeText(), QStringLiteral("in Orchard · Tab completes · / descends"));
    EXPECT_FALSE(picker->scopeRect().isNull());
    // Completion writes the full path of the highlighted option, the first one here, in place of
    // the typed shorthand.
    key(Qt::Key_Tab);
    EXPECT_EQ(picker->textField()->text(), QStringLiteral("Orchard/Block A"));
    EXPECT_TRUE(picker->textField()->hasFocus()); // Tab moved no focus
    // Appended to the completed text, so the field holds "Orchard/Block A/spr" and the search goes
    // one level deeper.
    type(QStringLiteral("/spr"));
    EXPECT_EQ(optionNames(), std::vector<std::string>{"Spray programme"});
    key(Qt::Key_Return);
    EXPECT_EQ(picked, std::vector<std::string>{farm.idOf("Spray programme")});
    // The pick callback has released the widget.
    EXPECT_FALSE(picker);
}

TEST_F(PickerWidgetTest, ClickingAnOptionPicksAndHoverHighlights)
{
    open({10, 10, 100, 30});
    type(QStringLiteral("block a"));
    ASSERT_EQ(picker->model().view().rowCount(), 4);
    // Hovering moves the same highlight that the keyboard uses, and the click then picks that row.
    QTest::mouseMove(picker.get(), picker->rowRect(2).center().toPoint());
    EXPECT_EQ(picker->model().highlight(), 2);
    QTest::mouseClick(picker.get(), Qt::LeftButton, {}, picker->rowRect(2).center().toPoint());
    EXPECT_EQ(picked, std::vector<std::string>{farm.idOf("Weeding")});
    EXPECT_EQ(cancels, 0); // a press inside is no dismissal
}

TEST_F(PickerWidgetTest, AClickOnTheFirstOptionPicksIt)
{
    // Near its top edge and at its middle, with the pointer arriving from above.
    for (const qreal dy : {1.5, 0.0}) {
        // The previous round's picker is gone after its pick, so each round starts with a new one
        // and an empty list.
        picked.clear();
        open({10, 10, 100, 30});
        type(QStringLiteral("block a"));
        ASSERT_GE(picker->model().view().options.size(), 2u);
        // Copied before the click, because the picker and its model are released by the pick.
        const std::string first = picker->model().view().options[0].id;
        const QRectF row = picker->rowRect(0);
        // The first round aims 1.5 px below the row's top edge, the second at its centre.
        const QPoint at =
            dy > 0 ? QPointF(row.center().x(), row.top() + dy).toPoint() : row.center().toPoint();
        // Starts 12 px higher, so the pointer enters the row from above before pressing.
        QTest::mouseMove(picker.get(), at - QPoint(0, 12));
        QTest::mouseMove(picker.get(), at);
        QTest::mouseClick(picker.get(), Qt::LeftButton, {}, at);
        EXPECT_EQ(picked, std::vector<std::string>{first}) << dy;
    }
}

TEST_F(PickerWidgetTest, CreateRowWithTheAreaDropDown)
{
    open({10, 10, 100, 30});
    type(QStringLiteral("Stake vines"));
    EXPECT_EQ(picker->createText(), QStringLiteral("Create “Stake vines”"));
    ASSERT_TRUE(picker->parentBox()->isVisible());
    // With no area in the typed text, the new task would go to Farm general unless another parent
    // is chosen.
    EXPECT_EQ(picker->parentBox()->currentText(), QStringLiteral("Farm general"));
    const int blockB = picker->parentBox()->findText(QStringLiteral("Orchard – Block B"));
    ASSERT_GE(blockB, 0);
    picker->parentBox()->setCurrentIndex(blockB);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the signal is sent by hand.
    Q_EMIT picker->parentBox()->activated(blockB);
    // Enter on the create row: it is the only row.
    key(Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1u);
    // The picked id is that of the task just created, so it can be looked up in the state.
    const Node* task = farm.state().nodes.find(picked[0]);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->name, "Stake vines");
    EXPECT_EQ(task->parentId, farm.idOf("Block B"));
    EXPECT_FALSE(farm.store.undoLabel()); // creations are no undo step
}

TEST_F(PickerWidgetTest, CreatingAreasKeepsThePickerOpen)
{
    open({10, 10, 100, 30});
    type(QStringLiteral("Orchard/Block C/"));
    EXPECT_EQ(picker->createText(), QStringLiteral("Create area “Block C” in Orchard"));
    // The log's length shows how many events each step adds: one for creating the area, none for
    // pressing Enter again.
    const std::size_t before = farm.log.all().size();
    // The create row comes last, hence rowCount() - 1.
    QTest::mouseClick(picker.get(), Qt::LeftButton, {},
                      picker->rowRect(picker->model().view().rowCount() - 1).center().toPoint());
    ASSERT_TRUE(picker);
    EXPECT_EQ(farm.log.all().size(), before + 1);
    // The text is unchanged, but its path now leads to an existing area, so the scope moves into
    // Block C.
    EXPECT_EQ(picker->textField()->text(), QStringLiteral("Orchard/Block C/"));
    EXPECT_EQ(picker->scopeText(), QStringLiteral("in Orchard – Block C · Tab completes · / descends"));
    EXPECT_TRUE(picked.empty());
    // The new area is empty; choosing the row again creates nothing more.
    EXPECT_TRUE(picker->model().view().options.empty());
    key(Qt::Key_Return);
    EXPECT_EQ(farm.log.all().size(), before + 1);
    ASSERT_TRUE(picker);
    // With nothing to list and nothing to create the list says so.
    picker->textField()->clear();
    type(QStringLiteral("  /  "));
    // A slash with nothing but blanks around it narrows nothing, and the list is filled up to its
    // limit.
    EXPECT_EQ(picker->model().view().rowCount(), int(pickerOptionLimit));
}

TEST_F(PickerWidgetTest, EscapeAnywhereOrAPressOutsideCancelsOnce)
{
    // Placed well away from the picker, which opens near the top left, so that a press on it
    // counts as outside.
    auto* other = new QPushButton(QStringLiteral("elsewhere"), content);
    other->setGeometry(600, 400, 100, 30);
    other->show();
    int clicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++clicks; });

    open({10, 10, 100, 30});
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(clicks, 1); // the press then acted as usual
    EXPECT_FALSE(picker);

    open({10, 10, 100, 30});
    // The key is sent to the other button, so the picker has to notice Escape without having been
    // given the key itself.
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(picked.empty());
}

} // namespace
} // namespace ht
