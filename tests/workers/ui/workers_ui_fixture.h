/*
 * Gives widget tests a working Workers section without touching the platform: a log in memory, a
 * fixed clock, a seeded random source and scripted dialog answers. WorkersRig appends a farm,
 * shows the view in a provider and remembers how far this device's events had got. A test then
 * sets answers on the dialogs, clicks, and asks newEvents() what was written since.
 */
#pragma once

#include "demo/demo_seed.h"
#include "kit/components.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "state/store.h"
#include "state/ui/store_provider.h"
#include "support/demo_farm_fixture.h"
#include "workers/ui/workers_dialogs.h"
#include "workers/ui/workers_view.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>

namespace ht::test {

// A null point, which is also what (0, 0) counts as, means the widget's centre.
inline void click(QWidget* widget, QPoint at = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// Scripted answers in place of the platform's dialogs; records the questions.
class FakeDialogs final : public WorkersDialogs
{
public:
    QString savePath;
    // Used up from the front, one path per call; once empty, openFileName() returns a null string.
    std::deque<QString> openPaths;
    bool confirmAnswer = false;
    // No value stands for a cancelled prompt, which differs from an empty answer.
    std::optional<QString> promptAnswer;

    QString proposedName;
    QStringList questions;
    QStringList verbs;
    int opens = 0;

    QString saveFileName(QWidget*, const QString& proposed) override
    {
        proposedName = proposed;
        return savePath;
    }
    QString openFileName(QWidget*) override
    {
        ++opens;
        if (openPaths.empty())
            return {};
        QString path = openPaths.front();
        openPaths.pop_front();
        return path;
    }
    bool confirm(QWidget*, const Question& question) override
    {
        questions << question.message;
        verbs << question.verb + (question.destructive ? QStringLiteral(" (destructive)") : QString());
        return confirmAnswer;
    }
    std::optional<QString> prompt(QWidget*, const Question& question) override
    {
        // Joins message and starting text, as in "Rename worker: Ann".
        questions << question.message + QStringLiteral(": ") + question.text.value_or(QString());
        verbs << question.verb;
        return promptAnswer;
    }
};

// The real WorkersView over a real store and log, shown offscreen, with
// the events it appends counted.
struct WorkersRig
{
    // The order of these members matters: each is built from ones above it, the log from storage,
    // clock and random, the store from log and history.
    MemoryStore storage;
    FixedClock clock{ht::testing::DemoFarm::morningMillis(), ht::testing::DemoFarm::today};
    SeededRandom random{11};
    EventLog log{storage, clock, random};
    UndoHistory history{log};
    Store store{log, history};
    std::unique_ptr<StoreProvider> provider;
    WorkersView* view = nullptr;
    FakeDialogs dialogs;
    std::size_t baseline = 0;

    explicit WorkersRig(const std::vector<EventDraft>& farm, QSize size = {1320, 820})
    {
        ht::testing::installStyle();
        if (farm.empty())
            seedDemoFarm(log, clock);
        else
            log.append(farm);
        // Taken after the farm is appended, so newEvents() leaves the setup events out.
        baseline = ownHead();
        provider = std::make_unique<StoreProvider>(store, clock);
        view = new WorkersView(provider.get());
        view->setDialogs(&dialogs);
        provider->setContent(view);
        provider->resize(size);
        provider->show();
        // An ASSERT cannot be used in a constructor, so a window that fails to show is reported
        // but does not stop the test here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(provider.get()));
    }

    // Highest sequence number among this device's events, or 0 when it has none; events of other
    // devices are ignored.
    std::size_t ownHead() const
    {
        double head = 0;
        for (const Event& e : log.all())
            if (e.deviceId() == log.deviceId())
                head = std::max(head, e.seq());
        return std::size_t(head);
    }

    // This device's events appended since the rig was built (or since the
    // last call), in the order they were made.
    std::vector<Event> newEvents()
    {
        std::vector<Event> fresh;
        for (const Event& e : log.all())
            if (e.deviceId() == log.deviceId() && e.seq() > double(baseline))
                fresh.push_back(e);
        std::sort(fresh.begin(), fresh.end(),
                  [](const Event& a, const Event& b) { return a.seq() < b.seq(); });
        // Each call consumes what it returns: a second call with nothing written in between gives
        // an empty list.
        baseline = ownHead();
        return fresh;
    }
};

} // namespace ht::test
