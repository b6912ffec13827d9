#include "kit/accessible_parts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <utility>

namespace ht {
namespace {

// Tab into a field with text: its caret and selection do not move while
// the focus arrives (the toolkit tells of the focus only after that, and a
// screen reader that hears the caret first never reads the field), and the
// text is selected, as Tab always selects it, once the focus is told.
TEST(AccessibleFieldTest, TabSelectsTheTextOnlyOnceTheFocusIsTold)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* field = new QLineEdit(QStringLiteral("Orchard"), &window);
    field->setCursorPosition(0);
    column->addWidget(before);
    column->addWidget(field);
    installTextFieldFocusFirst(); // as the program does with its style, for every field
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Forward from the button, and backward from it round the window's chain.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Tab, Qt::NoModifier}, std::pair{Qt::Key_Backtab, Qt::ShiftModifier}}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
        before->setFocus(Qt::OtherFocusReason);
        field->deselect();
        field->setCursorPosition(0);
        QApplication::processEvents();
        int moves = 0;
        const auto selection = QObject::connect(field, &QLineEdit::selectionChanged, [&] { ++moves; });
        const auto caret = QObject::connect(field, &QLineEdit::cursorPositionChanged, [&] { ++moves; });
        QTest::keyClick(before, key, modifiers);
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(moves, 0) << "the caret moved as the focus arrived";
        QApplication::processEvents();
        EXPECT_EQ(field->selectedText(), QStringLiteral("Orchard"));
        QObject::disconnect(selection);
        QObject::disconnect(caret);
    }
}

} // namespace
} // namespace ht
