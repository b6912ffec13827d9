/*
 * Checks that a failed save is announced as an accessibility event and not only drawn. An event
 * log on a memory store feeds the banner, while a recorder notes the events raised during one
 * append that works and two that fail.
 */
#include "demo/demo_seed.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "shell/ui/app_root.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <gtest/gtest.h>

#include <chrono>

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

    // Recording starts after the banner exists, so the list holds only what the appends cause.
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
    // Qt keeps one interface for each widget, so equal pointers prove that the alert came from
    // this banner.
    EXPECT_EQ(alerts[0].iface, iface);
    EXPECT_TRUE(alerts[0].name.startsWith(QStringLiteral("Changes are not being saved")));
}

} // namespace
} // namespace ht
