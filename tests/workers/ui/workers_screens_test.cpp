#include "support/screens.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/workers_ui_fixture.h"

#include <QDir>

namespace ht {
namespace {

// Renders the Workers section's panes over the demo farm to PNG files, for
// looking at; runs only with HT_SCREENS_DIR set.
TEST(Screens, WorkersPanes)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    test::WorkersRig rig({}, {1366, 900});
    const auto save = [&](const char* name) {
        testing::saveScreen(*rig.provider, dir, QStringLiteral("workers-%1").arg(QString::fromLatin1(name)));
    };
    save("roster");
    const std::string first = rig.store.state().workerOrder.front();
    rig.view->select(WorkersSelection::worker(first));
    save("history");
    rig.view->setFilterText(QStringLiteral("an"));
    rig.view->select(WorkersSelection::settings());
    rig.view->settingsPane()->setMessage(
        DataMessage{QStringLiteral("Restored: 1 new event merged, 1 line ignored. "
                                   "Restoring the same file again changes nothing."),
                    false});
    save("settings");
    rig.provider->resize(1100, 700);
    save("settings-narrow");

    // Looked at from the next year, every last date names its year.
    rig.provider->resize(1366, 900);
    rig.view->setFilterText({});
    rig.clock.setToday(std::chrono::year{2027} / std::chrono::January / 12);
    rig.view->select(WorkersSelection::all());
    save("roster-next-year");
    rig.view->select(WorkersSelection::worker(first));
    save("history-next-year");
}

} // namespace
} // namespace ht
