/*
 * Drives the main window over a seeded demo farm and compares what the user sees with the route
 * and the event log behind it. Most tests share a fixture in which farm, window and root belong
 * together: a change emitted into farm.store reaches the banners of root before the next line
 * runs. Two tests go without it, since one needs a log that is damaged before it is opened and the
 * other a widget with no store above it.
 */
#include "demo/demo_seed.h"
#include "kit/components.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"
#include "support/question_answers.h"
#include "workers/settings_data.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ht {
namespace {

class AppRootTest : public ::testing::Test, protected testing::DemoWindow
{
protected:
    // Reads the name off the section widget on display, not off the route. The two can differ:
    // after navigate("nowhere") the route stays "nowhere" while this gives "planning".
    QString shownSection() const { return root->section()->property("section").toString(); }
    // Gathers every lit button in place of looking for one, so comparing with a one-entry list
    // also proves that the item lit before has gone out.
    QStringList activeItems() const
    {
        QStringList active;
        for (RailButton* button : root->rail()->buttons())
            if (button->isActive())
                active << button->id();
        return active;
    }
};

TEST_F(AppRootTest, WindowOpensOnPlanning)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("harrowtally"));
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.minimumSize(), QSize(1100, 640));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(root->currentRoute(), QStringLiteral("planning"));
    EXPECT_EQ(shownSection(), QStringLiteral("planning"));
    EXPECT_EQ(activeItems(), QStringList{QStringLiteral("planning")});
    EXPECT_FALSE(root->banner()->isVisible());
}

TEST_F(AppRootTest, RailSwitchesSectionsAndIgnoresTheActiveItem)
{
    // The spy is attached before the first click, so the count of 1 at the end covers both clicks:
    // one change for the first, none for the second.
    QSignalSpy changes(root, &AppRoot::routeChanged);
    RailButton* workers = root->rail()->button(QStringLiteral("workers"));
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(workers->toolTip(), QStringLiteral("Workers"));
    QTest::mouseClick(workers, Qt::LeftButton);
    EXPECT_EQ(root->currentRoute(), QStringLiteral("workers"));
    EXPECT_EQ(shownSection(), QStringLiteral("workers"));
    EXPECT_EQ(activeItems(), QStringList{QStringLiteral("workers")});

    // Comparing the widget's address shows that the second click did not rebuild the section,
    // which would have thrown away what the user had typed or selected there.
    QWidget* shown = root->section();
    QTest::mouseClick(workers, Qt::LeftButton);
    EXPECT_EQ(root->section(), shown);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AppRootTest, RoutesBeyondTheRail)
{
    const struct
    {
        const char* route;
        const char* section;
        QStringList active;
    } cases[] = {
        {"areas/area-x/anything", "areas", {QStringLiteral("areas")}},
        {"nowhere", "planning", {}},
        {"report", "report", {QStringLiteral("report")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // All cases run on the same window, each starting where the last one ended. "report" after
        // "nowhere" thus also shows that the rail lights up again after a route that lit nothing.
        root->navigate(QString::fromLatin1(c.route));
        EXPECT_EQ(root->currentRoute(), QString::fromLatin1(c.route));
        EXPECT_EQ(shownSection(), QString::fromLatin1(c.section));
        EXPECT_EQ(activeItems(), c.active);
    }
}

TEST_F(AppRootTest, ASectionStartsAfreshOnEveryVisit)
{
    root->navigate(QStringLiteral("areas"));
    auto* filter = root->section()->findChild<FilterBox*>();
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter->edit(), QStringLiteral("orchard"));
    root->navigate(QStringLiteral("planning"));
    root->navigate(QStringLiteral("areas"));
    // The earlier pointer belongs to the section that was left, so the box has to be looked up
    // again in the new one before its text says anything about this visit.
    filter = root->section()->findChild<FilterBox*>();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->text().isEmpty());
}

TEST_F(AppRootTest, FailedWritesShowUntilAWriteSucceeds)
{
    // The same draft serves for both emits. It names an existing worker, and the second emit
    // matters only as a write that succeeds.
    const EventDraft rename{"worker.renamed", farm.state().workerOrder.front(), Json{{"name", "Bongani S."}}};
    farm.storage.setFailing(true);
    farm.store.emit({rename});
    ASSERT_TRUE(farm.log.persistError().has_value());
    EXPECT_TRUE(root->banner()->isVisible());
    const QString text = root->banner()->note()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Changes are not being saved: "))) << text.toStdString();
    // The reason is compared with what the log holds and not with a fixed text, so the wording of
    // the store's error can change freely.
    EXPECT_TRUE(text.contains(QString::fromStdString(*farm.log.persistError())));

    farm.storage.setFailing(false);
    farm.store.emit({rename});
    EXPECT_FALSE(root->banner()->isVisible());
}

// The untouched demo says so, and its button asks before it wipes: backing
// out keeps the demo; going ahead leaves the normal day alone, and the
// banner goes with the demo. All by keyboard once the button is pressed.
TEST_F(AppRootTest, TheDemoBannerLeadsToAnEmptyFarm)
{
    DemoBanner* banner = root->demoBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->note()->text(), QStringLiteral("This is a demo farm."));
    EXPECT_EQ(banner->startButton()->text(), QStringLiteral("Start my own farm\u2026"));
    // The policy is a set of bits, and Qt::StrongFocus contains Qt::TabFocus, so the test masks
    // the one bit it needs in place of comparing whole values.
    EXPECT_NE(banner->startButton()->focusPolicy() & Qt::TabFocus, 0);
    const std::size_t demoEvents = farm.log.all().size();

    // One handler for each dialog, in the order in which they open: the first backs out, the
    // second goes ahead. They are set up before any key is pressed because an answer must be ready
    // when the dialog appears.
    testing::QuestionAnswers answers({
        [](QuestionDialog& dialog) {
            EXPECT_TRUE(style::hasVariant(dialog.verbButton(), QStringLiteral("danger")));
            testing::QuestionAnswers::press(dialog, Qt::Key_Return); // Enter stays on Cancel
        },
        [](QuestionDialog& dialog) {
            // Focus starts on Cancel, so Tab moves it to the verb button and Return then confirms.
            testing::QuestionAnswers::press(dialog, Qt::Key_Tab);
            testing::QuestionAnswers::press(dialog, Qt::Key_Return);
        },
    });
    banner->startButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(banner->startButton(), Qt::Key_Space);
    EXPECT_EQ(farm.log.all().size(), demoEvents);
    EXPECT_TRUE(banner->isVisible());

    QTest::keyClick(banner->startButton(), Qt::Key_Space);
    const QString question = QString::fromUtf8(emptyFarmQuestion.data(), qsizetype(emptyFarmQuestion.size()));
    EXPECT_EQ(answers.messages(), (QStringList{question, question}));
    // Starting empty replaces the log and does not add to it: of all the demo events one new event
    // remains. That is why no worker is left and there is nothing to undo.
    ASSERT_EQ(farm.log.all().size(), 1u);
    EXPECT_EQ(farm.log.all().front().type(), "settings.normal_day");
    EXPECT_TRUE(farm.state().workerOrder.empty());
    EXPECT_EQ(farm.store.undoLabel(), std::nullopt);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(AppRootTest, TheDemoBannerGoesWithTheFirstChange)
{
    ASSERT_TRUE(root->demoBanner()->isVisible());
    farm.store.emit({{"task.state", farm.idOf("Pruning"), Json{{"state", "done"}}}});
    EXPECT_FALSE(root->demoBanner()->isVisible());
    // Undone, the farm looks as seeded but has been changed: no banner.
    ASSERT_TRUE(farm.store.undo().has_value());
    EXPECT_FALSE(root->demoBanner()->isVisible());
}

// A landed log that cannot be read is kept aside and a demo farm seeded in
// its place; the window says so, not only the diagnostic output.
TEST(PersistBannerTest, AnUnreadableLandedLogIsToldInTheWindow)
{
    using namespace std::chrono;
    MemoryStore storage;
    // The JSON array breaks off after its first fields, so it cannot be parsed. It must be in the
    // store before the EventLog is constructed, because the constructor is what reads it.
    storage.set(eventsKey, "[{\"device_id\": \"dev-1\", \"seq\": 1,");
    const FixedClock clock(1'749'000'000'000, 2025y / June / 4d);
    SeededRandom random(7);
    ::testing::internal::CaptureStderr();
    EventLog log(storage, clock, random);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("event log unreadable"), std::string::npos);
    // The unreadable text counts as no events, so seeding goes ahead. The backup key has to
    // survive the seeding, since the banner takes it from the log.
    seedIfEmpty(log, clock);
    ASSERT_TRUE(log.unreadableBackupKey().has_value());

    PersistBanner banner(log);
    // A new widget stays hidden until something shows it, and the test never calls show(), so the
    // banner has decided by itself from the state of the log.
    EXPECT_FALSE(banner.isHidden());
    const QString text = banner.note()->text();
    EXPECT_EQ(text,
              QStringLiteral("The stored event log could not be read. It is kept unchanged in the store "
                             "file under \u201c%1\u201d, and a demo farm was seeded in its place.")
                  .arg(QString::fromStdString(*log.unreadableBackupKey())));
    EXPECT_EQ(banner.accessibleName(), text);
    // Where the program knows its file, the banner names it.
    banner.setStoreFile(QStringLiteral("/home/ann/.local/share/harrowtally/harrowtally.sqlite3"));
    // Only the start is compared, up to the backup key: that is where the path takes the place of
    // "the store file".
    EXPECT_TRUE(banner.note()->text().startsWith(
        QStringLiteral("The stored event log could not be read. It is kept unchanged in "
                       "/home/ann/.local/share/harrowtally/harrowtally.sqlite3 under \u201c%1\u201d")
            .arg(QString::fromStdString(*log.unreadableBackupKey()))))
        << banner.note()->text().toStdString();
}

TEST(StoreProviderTest, ViewsOutsideAProviderAreRefused)
{
    QWidget orphan;
    try {
        useStore(&orphan);
        // Reached only if the call above did not throw; FAIL then returns from the test, so a
        // missing error cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "useStore outside StoreProvider");
    }
    // AppRoot needs the store while it is being constructed, so creating one under the same bare
    // widget is refused too.
    EXPECT_THROW(AppRoot{&orphan}, std::logic_error);
}

} // namespace
} // namespace ht
