#include "areas/ui/area_tree_browser.h"
#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "planning/ui/planning_view.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ht {
namespace {

class FocusRingTest : public ::testing::Test, protected testing::DemoWindow
{
protected:
    void SetUp() override
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_NE(FocusRing::instance(), nullptr);
    }
    void tab()
    {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &window, Qt::Key_Tab);
        QApplication::processEvents();
    }
    QImage shot() { return window.grab().toImage(); }

    // Pixels of the ring's colour anywhere in the rectangle.
    static int focusPixels(const QImage& image, const QRect& rect)
    {
        const QColor focus = style::colour("focus");
        int count = 0;
        const QRect inside = rect.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (QColor(image.pixel(x, y)) == focus)
                    ++count;
        return count;
    }
    QRect inWindow(const QWidget* widget, QRect rect = {}) const
    {
        if (rect.isNull())
            rect = widget->rect();
        return rect.translated(widget->mapTo(&window, QPoint(0, 0)));
    }

    // Pixels of the ring's colour along its top and bottom edges (corners are rounded).
    static int ringPixels(const QImage& image, const QRect& ringInWindow)
    {
        const QColor focus = style::colour("focus");
        int count = 0;
        for (int x = ringInWindow.left(); x <= ringInWindow.right(); ++x)
            for (int y : {ringInWindow.top(), ringInWindow.bottom()})
                if (QColor(image.pixel(x, y)) == focus)
                    ++count;
        return count;
    }
};

TEST_F(FocusRingTest, TabMovesAVisibleRing)
{
    FocusRing* ring = FocusRing::instance();
    QImage before = shot();
    QWidget* previous = nullptr;
    for (int i = 0; i < 6; ++i) {
        tab();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "Tab " << i;
        EXPECT_NE(focus, previous) << "Tab " << i << " did not move the focus";
        EXPECT_EQ(ring->target(), focus) << "Tab " << i;
        ASSERT_NE(ring->ringWidget(), nullptr);
        // The ring encloses the focused control (cut only where the parent ends).
        EXPECT_TRUE(
            FocusRing::ringRect(focus).contains(focus->geometry().intersected(focus->parentWidget()->rect())))
            << "Tab " << i;
        // Each press changes what is on screen, and the change is the ring.
        const QImage after = shot();
        EXPECT_NE(after, before) << "Tab " << i << " left the window pixel-identical";
        const QRect inWindow(ring->ringWidget()->mapTo(&window, QPoint(0, 0)), ring->ringWidget()->size());
        EXPECT_GT(ringPixels(after, inWindow), inWindow.width() / 3) << "Tab " << i;
        before = after;
        previous = focus;
    }
}

// The window opens with the keyboard on the board's first cell, drawn from
// the first key on: before it, no ring anywhere.
TEST_F(FocusRingTest, TheWindowOpensWithoutARingAndTheFirstKeyShowsIt)
{
    auto* planning = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(planning, nullptr);
    QWidget* board = planning->boardFocus();
    ASSERT_EQ(QApplication::focusWidget(), board);
    EXPECT_FALSE(planning->showsCursor());
    EXPECT_EQ(FocusRing::instance()->target(), nullptr);
    EXPECT_EQ(focusPixels(shot(), window.rect()), 0) << "a ring shows before any key";

    QTest::keyClick(board, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_TRUE(planning->showsCursor());
    EXPECT_GT(focusPixels(shot(), inWindow(board)), 100) << "the first key shows no cursor";
}

// Each control of a section is one stop of the Tab chain: the list or board
// around a control is none, the filter comes before the tree it filters, and
// Tab lands on the tree and the board with their cursor drawn at once.
TEST_F(FocusRingTest, EachControlIsOneTabStopWithItsCursorDrawnAtOnce)
{
    for (const char* section : {"planning", "areas", "report"}) {
        SCOPED_TRACE(section);
        QTest::mouseClick(root->rail()->button(QString::fromLatin1(section)), Qt::LeftButton);
        QApplication::processEvents();
        QWidget* view = root->section();
        auto* tree = view->findChild<AreaTreeBrowser*>();
        auto* side = view->findChild<Sidebar*>();
        ASSERT_TRUE(tree && side);
        auto* planning = qobject_cast<PlanningView*>(view);

        std::vector<QWidget*> chain;
        for (int i = 0; i < 80; ++i) {
            tab();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (!chain.empty() && focus == chain.front())
                break;
            chain.push_back(focus);
            EXPECT_NE(focus, static_cast<QWidget*>(side->scrollArea()))
                << "a stop on the sidebar's list itself";
            if (planning) {
                EXPECT_NE(focus, static_cast<QWidget*>(planning->rowScroll()))
                    << "a stop on the board's area";
            }
            if (focus == tree) {
                EXPECT_TRUE(FocusRing::showsKeyboardFocus(tree));
                const QRect row = tree->rowGeometry(tree->currentRow()).row.toAlignedRect();
                EXPECT_GT(focusPixels(shot(), inWindow(tree, row)), 100) << "no cursor on the tree's row";
            }
            if (planning && focus == planning->boardFocus()) {
                EXPECT_TRUE(planning->showsCursor());
                EXPECT_GT(focusPixels(shot(), inWindow(focus)), 100) << "no cursor on the board";
            }
        }
        const auto at = [&chain](const QWidget* w) { return std::find(chain.begin(), chain.end(), w); };
        ASSERT_NE(at(tree), chain.end()) << "Tab never reached the tree";
        for (QWidget* w : chain)
            EXPECT_EQ(std::count(chain.begin(), chain.end(), w), 1) << w->metaObject()->className();
        if (FilterBox* filter = side->filterBox()) {
            EXPECT_EQ(at(filter->edit()) + 1, at(tree)) << "the filter does not come just before its tree";
        }
    }
}

TEST_F(FocusRingTest, OnlyKeyboardFocusShowsTheRing)
{
    FocusRing* ring = FocusRing::instance();
    auto* planning = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(planning, nullptr);
    QPushButton* today = planning->todayButton();

    // A click focuses the button, but shows no ring.
    QTest::mouseClick(today, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), today);
    EXPECT_EQ(ring->target(), nullptr);
    const QImage clicked = shot();

    // The keyboard brings it back on the next control.
    tab();
    ASSERT_NE(QApplication::focusWidget(), today);
    EXPECT_EQ(ring->target(), QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), today);
    EXPECT_NE(shot(), clicked) << "the same focus by keyboard looks like the click";

    // A press anywhere ends the keyboard's ring.
    QTest::mouseClick(planning->filterBox()->edit(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), nullptr);
}

// A click that closes the section holding a keyboard-ringed control: Qt
// passes the focus on "by Tab", which must not ring an unrelated control.
TEST_F(FocusRingTest, AClickThatClosesTheFocusedSectionLeavesNoRing)
{
    FocusRing* ring = FocusRing::instance();
    auto* planning = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(planning, nullptr);
    planning->todayButton()->setFocus(Qt::OtherFocusReason);
    tab();
    QWidget* ringed = QApplication::focusWidget();
    ASSERT_TRUE(planning->isAncestorOf(ringed));
    ASSERT_EQ(ring->target(), ringed);

    QTest::mouseClick(root->rail()->button(QStringLiteral("areas")), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(qobject_cast<PlanningView*>(root->section()), planning);
    EXPECT_EQ(ring->target(), nullptr)
        << "a ring was left on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_TRUE(!ring->ringWidget() || !ring->ringWidget()->isVisible());

    // The keyboard brings it back at once (a painted tree draws its own).
    tab();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(ring->target() == focus || FocusRing::showsKeyboardFocus(focus));
}

// A ringed control that goes away while the keyboard is in use takes its
// ring with it; the control that gets the focus is not ringed for it.
TEST_F(FocusRingTest, AFocusedControlThatGoesAwayTakesItsRing)
{
    FocusRing* ring = FocusRing::instance();
    auto* planning = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(planning, nullptr);
    auto* doomed = new QPushButton(QStringLiteral("Doomed"), planning->frame()->topbar());
    doomed->show();
    planning->todayButton()->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 40 && QApplication::focusWidget() != doomed; ++i)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), doomed);
    ASSERT_EQ(ring->target(), doomed);
    // Enter pressed on it closes it, as a button that ends its panel does.
    QTest::keyClick(doomed, Qt::Key_Space);
    doomed->hide();
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), doomed);
    EXPECT_EQ(ring->target(), nullptr);
    delete doomed;
    QApplication::processEvents();
    EXPECT_EQ(ring->target(), nullptr);
}

} // namespace
} // namespace ht
