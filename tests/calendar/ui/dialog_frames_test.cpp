// The program's dialogs inside a window manager's frame (run under one by
// CTest; without a manager, as headless, there is no frame and it skips).
#include "calendar/ui/go_to_date.h"
#include "kit/components.h"
#include "support/demo_farm_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ht {
namespace {

// The frame the manager put around the shown window; none when it has
// framed nothing within half a minute (a busy machine is slow to frame).
QMargins frameOf(QWidget& window)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    (void)QTest::qWaitFor([&] { return window.windowHandle()->frameMargins().top() > 0; }, 30000);
    return window.windowHandle()->frameMargins();
}

// A manager gives a window it may resize a handle along its bottom edge, a
// strip in the manager's colours under the dialog's own paper; the
// program's dialogs keep their size, so their frame's bottom is as thin as
// its sides.
TEST(DialogFrames, NoResizeHandleAlongTheBottom)
{
    testing::installStyle();
    QWidget window;
    window.resize(900, 700);
    // The manager may start after the test: it frames the main window first.
    if (frameOf(window).top() == 0) {
        ASSERT_FALSE(qEnvironmentVariableIsSet("HT_EXPECT_WINDOW_MANAGER")) << "no window manager came";
        GTEST_SKIP() << "no window manager frames the windows here";
    }
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"question",
         [&] {
             return std::make_unique<QuestionDialog>(
                 Question{QStringLiteral("Archive Block A? Its hours stay in the report."),
                          QStringLiteral("Archive")},
                 &window);
         }},
        {"go to date", [&] { return std::make_unique<GoToDateDialog>("2025-08-06", &window); }},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QDialog> dialog = c.make();
        const QMargins frame = frameOf(*dialog);
        ASSERT_GT(frame.top(), 0) << "the manager framed no " << c.what << " dialog";
        EXPECT_LE(frame.bottom(), frame.left()) << c.what;
    }
}

} // namespace
} // namespace ht
