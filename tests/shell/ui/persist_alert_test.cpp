#include "demo/demo_seed.h"
#include "kit/components.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "log/sqlite_store.h"
#include "shell/ui/app_root.h"
#include "support/accessible_events.h"
#include "support/temp_folder.h"

#include <QAccessible>
#include <QEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace ht {
namespace {

using test::AccessibleEvents;

// A save that fails is told to assistive technology at once, as an alert,
// and once: the next failing change says nothing new.
TEST(PersistAlertTest, AFailedSaveRaisesOneAlert)
{
    using namespace std::chrono;
    MemoryStore storage;
    const FixedClock clock(1'749'000'000'000, 2025y / June / 4d);
    SeededRandom random(7);
    EventLog log(storage, clock, random);
    PersistBanner banner(log);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&banner);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);

    // What the alert says at the moment it shows: a reader reads it then.
    struct NameWhenShown final : QObject
    {
        QString name;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                name = static_cast<QWidget*>(watched)->accessibleName();
            return false;
        }
    } shown;
    banner.installEventFilter(&shown);

    AccessibleEvents events;
    log.append({EventDraft("a.b", "1")});
    EXPECT_TRUE(events.of(QAccessible::Alert).empty()) << "a save that works is not an alert";

    storage.setFailing(true);
    ::testing::internal::CaptureStderr();
    log.append({EventDraft("a.b", "2")});
    log.append({EventDraft("a.b", "3")});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(log.persistError().has_value());
    const std::vector<AccessibleEvents::Seen> alerts = events.of(QAccessible::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].iface, iface);
    EXPECT_TRUE(alerts[0].name.startsWith(QStringLiteral("Changes are not being saved")));
    EXPECT_EQ(shown.name, alerts[0].name) << "the alert is named before it shows";
}

// A store whose file was replaced under it refuses every write until the
// program starts again: the banner must not promise that the next change
// saves what failed.
TEST(PersistAlertTest, AStoreFileReplacedUnderTheProgramIsNotSaidToBeSavedLater)
{
    using namespace std::chrono;
    const test::TempFolder folder("persist-replaced");
    const std::filesystem::path file = folder.path() / "harrowtally.sqlite3";
    const FixedClock clock(1'749'000'000'000, 2025y / June / 4d);
    SeededRandom random(7);
    SqliteStore storage(file.string());
    EventLog log(storage, clock, random);
    PersistBanner banner(log);
    log.append({EventDraft("a.b", "1")});
    ASSERT_FALSE(log.persistError().has_value());

    {
        SqliteStore other((folder.path() / "other.sqlite3").string());
        ASSERT_TRUE(other.set("k", "v"));
    }
    std::filesystem::rename(folder.path() / "other.sqlite3", file);
    ::testing::internal::CaptureStderr();
    log.append({EventDraft("a.b", "2")});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(log.persistError().has_value());
    EXPECT_TRUE(log.persistRefusedUntilRestart());
    const QString text = banner.note()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Changes are not being saved: the store file ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("start harrowtally again"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("written again with the next change"))) << text.toStdString();
}

// A new device id is told once, as an alert, in plain words, until the
// user dismisses it with the keyboard or the pointer; then never again.
TEST(PersistAlertTest, ANewDeviceIdIsToldOnceUntilDismissed)
{
    using namespace std::chrono;
    MemoryStore storage;
    const FixedClock clock(1'749'000'000'000, 2025y / June / 4d);
    SeededRandom random(7);
    auto log = std::make_unique<EventLog>(storage, clock, random);
    const std::string id = log->deviceId();
    auto banner = std::make_unique<IdentityBanner>(*log);
    EXPECT_TRUE(banner->isHidden());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(banner.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);

    AccessibleEvents events;
    ::testing::internal::CaptureStderr();
    // Another program's event under this device's id, merged from a file.
    Json theirs =
        Json{{"device_id", id},      {"seq", 4},         {"hlc", formatStamp(1'749'000'000'000, 0, id)},
             {"type", "task.state"}, {"entity_id", "t"}, {"payload", {{"state", "done"}}}};
    log->importJsonl(writeJson(theirs) + "\n");
    log->append({EventDraft("a.b", "1")});
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(log->deviceId(), id);
    EXPECT_FALSE(banner->isHidden());
    const std::vector<AccessibleEvents::Seen> alerts = events.of(QAccessible::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].iface, iface);
    EXPECT_TRUE(alerts[0].name.contains(QString::fromStdString(log->deviceId())));
    EXPECT_TRUE(alerts[0].name.contains(QStringLiteral("Nothing was lost")));
    EXPECT_TRUE(banner->dismissButton()->focusPolicy() & Qt::TabFocus);

    // Shown again at the next start until dismissed; dismissed, not again.
    banner.reset();
    log = std::make_unique<EventLog>(storage, clock, random);
    banner = std::make_unique<IdentityBanner>(*log);
    EXPECT_FALSE(banner->isHidden());
    banner->dismissButton()->click();
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(banner->accessibleName().isEmpty());
    banner.reset();
    log = std::make_unique<EventLog>(storage, clock, random);
    EXPECT_FALSE(log->identityNotice());
}

} // namespace
} // namespace ht
