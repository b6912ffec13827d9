#pragma once

#include "kit/focus_ring.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace ht::testing {

// The program's whole window over the demo farm, shown offscreen, as a user
// meets it at start: the Planning section of the fixed weekday.
struct DemoWindow
{
    DemoFarm farm;
    MainWindow window;
    AppRoot* root = nullptr;

    // At the window's own size, or resized to the given one.
    explicit DemoWindow(QSize size = {})
    {
        installStyle();
        // A fresh start, whatever an earlier test did: the keyboard not used yet.
        delete FocusRing::instance();
        FocusRing::install();
        root = window.buildContent(farm.store, farm.clock);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (size.isValid()) {
            window.resize(size);
            QApplication::processEvents();
        }
    }
    // The views go before the store they read.
    ~DemoWindow() { window.clearContent(); }
    DemoWindow(const DemoWindow&) = delete;
    DemoWindow& operator=(const DemoWindow&) = delete;
};

} // namespace ht::testing
