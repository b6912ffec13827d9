// The main window's size and place on the screen it opens on, and their
// return at the next start.

#include "shell/ui/main_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace ht {
namespace {

TEST(WindowFit, BoundsTheDesignedSizeAndMinimumByTheScreen)
{
    const struct
    {
        const char* screen;
        QRect available;
        QMargins frame;
        WindowFit expected;
    } cases[] = {
        {"roomy", {0, 0, 1920, 1080}, {}, {{1440, 900}, {1100, 640}, {240, 90}}},
        {"roomy, framed", {0, 0, 1280, 1024}, {0, 30, 0, 0}, {{1280, 900}, {1100, 640}, {0, 47}}},
        {"the minimum exactly", {0, 0, 1100, 640}, {}, {{1100, 640}, {1100, 640}, {0, 0}}},
        // The title bar and borders come off the content, or the footer is cut.
        {"the minimum, framed", {0, 0, 1100, 640}, {1, 30, 1, 1}, {{1098, 609}, {1098, 609}, {0, 0}}},
        {"small, right of another, under a panel",
         {1920, 40, 1024, 560},
         {},
         {{1024, 560}, {1024, 560}, {1920, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const WindowFit fit = fitWindow(designedWindowSize, designedMinimumSize, c.available, c.frame);
        EXPECT_EQ(fit.size, c.expected.size);
        EXPECT_EQ(fit.minimum, c.expected.minimum);
        EXPECT_EQ(fit.position, c.expected.position);
        EXPECT_TRUE(c.available.contains(QRect(fit.position, fit.size.grownBy(c.frame))));
    }
}

// The window placed from settings in a file of the test's own, never the
// user's configuration.
class WindowPlacement : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // A window placed from the settings and shown, as at a start.
    std::unique_ptr<MainWindow> start()
    {
        auto window = std::make_unique<MainWindow>();
        m_settings = std::make_unique<QSettings>(m_folder.filePath(QStringLiteral("window.conf")),
                                                 QSettings::IniFormat);
        window->place(*m_settings);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    static QRect available(const QWidget& window) { return window.screen()->availableGeometry(); }
    // The room for the content: the screen's available area less the
    // window's frame, as the platform draws it.
    static QSize room(const QWidget& window)
    {
        const QRect frame = window.frameGeometry();
        const QRect content = window.geometry();
        return available(window).size() - (frame.size() - content.size());
    }

    // The whole window on its screen, and the minimum no larger than the
    // room there.
    static void expectOnItsScreen(const QWidget& window)
    {
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(available(window).contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(window.minimumSize(), designedMinimumSize.boundedTo(room(window)));
    }

    void saveBytes(const QByteArray& geometry)
    {
        QSettings file(m_folder.filePath(QStringLiteral("window.conf")), QSettings::IniFormat);
        file.setValue(QStringLiteral("window/geometry"), geometry);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<QSettings> m_settings;
};

TEST_F(WindowPlacement, FirstStartOpensAtTheDesignedSizeFittedToTheScreen)
{
    const auto window = start();
    EXPECT_EQ(window->size(), designedWindowSize.boundedTo(room(*window)));
    expectOnItsScreen(*window);
}

TEST_F(WindowPlacement, NextStartRestoresSizePositionAndMaximizedState)
{
    QRect placed;
    {
        const auto window = start();
        // Other than the first start's: at the minimum, in the bottom right
        // corner of the screen.
        const QSize spare = room(*window) - window->minimumSize();
        const QPoint frameCorner = window->geometry().topLeft() - window->frameGeometry().topLeft();
        placed = QRect(available(*window).topLeft() + frameCorner + QPoint(spare.width(), spare.height()),
                       window->minimumSize());
        if (placed == window->geometry())
            GTEST_SKIP() << "the screen has room for the window in one place only";
        window->setGeometry(placed);
        QApplication::processEvents();
        window->close();
    }
    {
        const auto window = start();
        EXPECT_EQ(window->geometry(), placed);
        EXPECT_FALSE(window->isMaximized());
        window->showMaximized();
        QApplication::processEvents();
        window->close();
    }
    const auto window = start();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->normalGeometry(), placed);
}

TEST_F(WindowPlacement, AnUnusableSavedGeometryGivesWayToTheScreen)
{
    const auto savedFrom = [](const QRect& geometry) {
        QWidget other;
        other.setGeometry(geometry);
        return other.saveGeometry();
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char* saved;
        QByteArray geometry;
    } cases[] = {
        {"no geometry at all", QByteArrayLiteral("not a window's geometry")},
        {"off every screen", savedFrom(QRect(screen.right() + 4000, screen.bottom() + 3000, 600, 400))},
        {"on a larger screen than this", savedFrom(QRect(screen.topLeft(), screen.size() * 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        saveBytes(c.geometry);
        const auto window = start();
        expectOnItsScreen(*window);
    }
}

// A screen reader tracks the active window by the role a window has, and
// tells its title when it comes to it.
TEST(MainWindowAccessible, ReadsAsAWindowNamedByItsTitle)
{
    MainWindow window;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("harrowtally"));
}

} // namespace
} // namespace ht
