#include "areas/ui/node_picker.h"
#include "support/accessible_events.h"
#include "support/demo_farm_fixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace ht {
namespace {

using test::AccessibleEvents;

// The picker over the demo farm as a screen reader reads it: the field
// keeps the keyboard, the highlighted match takes the reader's focus.
class PickerAccessibleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installStyle();
        provider.resize(900, 600);
        content = new QWidget;
        provider.setContent(content);
        provider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&provider));
        NodePicker::Props props;
        props.title = QStringLiteral("Task for Mandla Shabalala, Start → tea");
        props.onPick = [this](const std::string& id) { picked = id; };
        picker = std::make_unique<NodePicker>(content, QRectF(100, 50, 120, 40), std::move(props));
    }

    void type(const QString& text) { QTest::keyClicks(picker->textField(), text); }
    void key(Qt::Key k) { QTest::keyClick(picker->textField(), k); }
    QAccessibleInterface* list() const
    {
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(picker.get());
        for (int i = 0; i < panel->childCount(); ++i)
            if (panel->child(i)->role() == QAccessible::List)
                return panel->child(i);
        return nullptr;
    }
    // The names of the reader's focus moves, in order.
    static std::vector<QString> focusNames(const AccessibleEvents& events)
    {
        std::vector<QString> names;
        for (const AccessibleEvents::Seen& s : events.of(QAccessible::Focus))
            names.push_back(s.name);
        return names;
    }

    testing::DemoFarm farm;
    StoreProvider provider{farm.store, farm.clock};
    QWidget* content = nullptr;
    std::unique_ptr<NodePicker> picker;
    std::string picked;
};

TEST_F(PickerAccessibleTest, TheFieldSaysWhatThePickerPlans)
{
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker->textField())->text(QAccessible::Name),
              QStringLiteral("Task for Mandla Shabalala, Start → tea"));
}

TEST_F(PickerAccessibleTest, TheListHoldsTheMatchesAndTheCreateRow)
{
    type(QStringLiteral("thinn"));
    QAccessibleInterface* matches = list();
    ASSERT_NE(matches, nullptr);
    const PickerView& view = picker->model().view();
    ASSERT_EQ(matches->childCount(), view.rowCount());
    QAccessibleInterface* first = matches->child(0);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), QString::fromStdString(view.options.at(0).name));
    EXPECT_EQ(first->text(QAccessible::Description),
              QStringLiteral("task, in ") + QString::fromStdString(view.options.at(0).parentPath));
    EXPECT_EQ(first->parent(), matches);
    EXPECT_TRUE(first->state().selected);
    EXPECT_TRUE(first->rect().isValid());
    ASSERT_TRUE(view.create);
    QAccessibleInterface* create = matches->child(view.rowCount() - 1);
    EXPECT_EQ(create->text(QAccessible::Name), picker->createText());
    EXPECT_FALSE(create->state().selected);
}

// Typing, Down and Up move the reader's focus to the highlighted row each
// time it shows something else; the same row is not told twice.
TEST_F(PickerAccessibleTest, TheHighlightedRowIsToldAsItChanges)
{
    AccessibleEvents events;
    type(QStringLiteral("thinn"));
    const PickerView& view = picker->model().view();
    ASSERT_GE(view.rowCount(), 2);
    const QString top = QString::fromStdString(view.options.at(0).name);
    std::vector<QString> told = focusNames(events);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), top);
    EXPECT_TRUE(events.of(QAccessible::Focus).back().iface->state().focused);

    events.clear();
    key(Qt::Key_Down);
    ASSERT_EQ(focusNames(events).size(), 1u);
    EXPECT_EQ(focusNames(events).back(), list()->child(1)->text(QAccessible::Name));
    key(Qt::Key_Up);
    EXPECT_EQ(focusNames(events).back(), top);
    const std::size_t before = focusNames(events).size();
    key(Qt::Key_Up); // already at the top
    EXPECT_EQ(focusNames(events).size(), before);

    // Enter picks what was last told.
    picker->textField()->clear();
    type(QStringLiteral("thinn"));
    key(Qt::Key_Return);
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(QString::fromStdString(farm.state().nodes.find(picked)->name), top);
}

// The first Down or Up tells the highlighted row even where it does not
// move it, as nothing was told when the picker opened.
TEST_F(PickerAccessibleTest, AnArrowRightAfterOpeningTellsTheRow)
{
    AccessibleEvents events;
    key(Qt::Key_Up);
    ASSERT_EQ(focusNames(events).size(), 1u);
    EXPECT_EQ(focusNames(events).back(), QString::fromStdString(picker->model().view().options.at(0).name));
}

} // namespace
} // namespace ht
