#include "demo/demo_seed.h"
#include "kit/components.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "shell/ui/app_root.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <gtest/gtest.h>

#include <chrono>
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
