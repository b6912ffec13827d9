#include "areas/ui/areas_view.h"
#include "report/ui/report_view.h"
#include "support/demo_farm_fixture.h"
#include "support/screens.h"

#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

// The Areas and Report sections in their other states over the demo farm,
// rendered to PNG files for comparing with the style tables; run with
// HT_SCREENS_DIR set (scripts/screens renders the sections' first states).
TEST(Screens, AreasAndReportStates)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::installStyle();
    testing::DemoFarm farm;
    const auto save = [&](QWidget& widget, const char* name) {
        QTest::qWait(50); // the posted layouts of the page shown
        testing::saveScreen(widget, dir, QString::fromLatin1(name));
    };

    // A view of the farm in a window of its own, shown.
    const auto show = [](StoreProvider& provider, QWidget* view) {
        provider.setContent(view);
        provider.resize(1366, 900);
        provider.show();
        return QTest::qWaitForWindowExposed(&provider);
    };

    {
        StoreProvider provider(farm.store, farm.clock);
        auto* areas = new AreasView(&provider);
        ASSERT_TRUE(show(provider, areas));
        areas->selectAll();
        save(provider, "areas-all");
        areas->select(farm.idOf("Block A"));
        farm.store.emit({{"task.archived", farm.idOf("Weeding"), Json{{"archived", true}}}});
        areas->showArchivedBox()->setChecked(true);
        save(provider, "areas-archived");
    }
    {
        StoreProvider provider(farm.store, farm.clock);
        auto* report = new ReportView(&provider);
        ASSERT_TRUE(show(provider, report));
        report->select(farm.idOf("Orchard"));
        report->setPeriod(ReportPeriod::Month);
        save(provider, "report-month");
        report->step(2);
        save(provider, "report-empty");
        // A week across the new year names both years.
        report->setPeriod(ReportPeriod::Week);
        report->step(17);
        save(provider, "report-week-new-year");
    }
    {
        // The demo farm looked at from the next year: its dates name 2026.
        farm.clock.setToday(std::chrono::year{2027} / std::chrono::January / 12);
        StoreProvider provider(farm.store, farm.clock);
        auto* areas = new AreasView(&provider);
        ASSERT_TRUE(show(provider, areas));
        areas->selectAll();
        save(provider, "areas-all-next-year");
    }
}

} // namespace
} // namespace ht
