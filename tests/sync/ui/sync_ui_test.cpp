#include "kit/components.h"
#include "kit/style.h"
#include "planning/ui/board_accessible.h"
#include "planning/ui/board_footer.h"
#include "state/device.h"
#include "support/question_answers.h"
#include "support/screens.h"
#include "support/temp_folder.h"
#include "sync/ui/sync_controller.h"
#include "sync/ui/sync_mark.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/workers_ui_fixture.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ht {
namespace {

namespace fs = std::filesystem;

using test::readFile;

// Waits for the condition while the event loop runs, at most the time-out;
// asserted by the caller. (Qt's QTRY_ checks return from a GoogleTest test
// unseen: it would pass, with the checks after it skipped.)
template <typename Condition> [[nodiscard]] bool waitFor(Condition condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Scripted answers: a folder to choose, and one answer per question in turn.
class SyncDialogs final : public WorkersDialogs
{
public:
    QString folder;
    std::deque<bool> answers;
    QStringList questions;
    QStringList cancels;
    std::deque<QString> openPaths;

    QString saveFileName(QWidget*, const QString&) override { return {}; }
    QString openFileName(QWidget*) override
    {
        if (openPaths.empty())
            return {};
        QString path = openPaths.front();
        openPaths.pop_front();
        return path;
    }
    QString folderName(QWidget*) override { return folder; }
    bool confirm(QWidget*, const Question& question) override
    {
        questions << question.message;
        cancels << question.cancel;
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<QString> prompt(QWidget*, const Question&) override { return std::nullopt; }
};

// The device's store for the sync settings, which can be made to throw
// when they are kept, as a store whose disk has gone may, or to refuse.
class FlakySettings final : public KeyValueStore
{
public:
    explicit FlakySettings(KeyValueStore& store) : m_store(store) {}
    std::optional<std::string> get(std::string_view key) override { return m_store.get(key); }
    bool set(std::string_view key, std::string_view value) override
    {
        if (throwing)
            throw std::runtime_error("disk I/O error");
        if (refusing)
            return false;
        return m_store.set(key, value);
    }
    std::string lastError() const override { return refusing ? "database is locked" : m_store.lastError(); }
    bool throwing = false;
    bool refusing = false;

private:
    KeyValueStore& m_store;
};

// The Workers view of one device, with the window's sync, on the Settings &
// data pane; the folder is a temporary one that another device shares.
struct SyncRig : test::WorkersRig
{
    test::TempFolder temp{"ht-sync-ui"};
    SyncDialogs answers;
    FlakySettings settings{storage};
    SyncController* sync = nullptr;

    // No farm: the demo farm, as a fresh installation has it.
    explicit SyncRig(const std::vector<EventDraft>& farm = {{"worker.added", "w1", Json{{"name", "Ann"}}}})
        : WorkersRig(farm)
    {
        sync = new SyncController(store, clock, provider.get());
        sync->begin(settings);
        answers.folder = QString::fromStdString(temp.path().string());
        view->setDialogs(&answers);
        view->select(WorkersSelection::settings());
    }
    ~SyncRig()
    {
        // The views and the controller go before the store they read.
        provider.reset();
    }
    SettingsPane* pane() const { return view->settingsPane(); }
    fs::path ownFile() const { return temp.path() / ownFileName(log.deviceId()); }

    // Presses Tab until the widget has the focus, as a person would.
    static void tabTo(QWidget* widget)
    {
        for (int i = 0; i < 60 && QApplication::focusWidget() != widget; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : widget->window(),
                            Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
    void chooseByKeyboard()
    {
        tabTo(pane()->chooseFolderButton());
        QTest::keyClick(pane()->chooseFolderButton(), Qt::Key_Space);
    }
};

// Another installation on the same folder, run by the core alone.
struct OtherDevice
{
    explicit OtherDevice(const fs::path& folder) : sync(device.memory, device.clock)
    {
        sync.setFolder(folder.string(), "Packshed");
    }
    // Its clock keeps the same time as this device's.
    test::Device device{"dev-packsh", testing::DemoFarm::morningMillis()};
    SyncFolder sync;
};

TEST(SyncCard, AFolderChosenByKeyboardGetsTheWholeFarmAndTheCardSaysWhereItStands)
{
    SyncRig rig;
    ASSERT_FALSE(rig.pane()->syncCard()->isHidden());
    EXPECT_EQ(rig.pane()->syncStatusLabel()->text(),
              QStringLiteral("No folder. The farm stays on this device."));
    EXPECT_TRUE(rig.pane()->leaveFolderButton()->isHidden());

    rig.chooseByKeyboard();
    ASSERT_TRUE(rig.sync->active());
    EXPECT_EQ(rig.pane()->syncFolderLabel()->text(), rig.answers.folder);
    EXPECT_FALSE(rig.pane()->leaveFolderButton()->isHidden());
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));
    EXPECT_EQ(EventLog::parseJsonl(readFile(rig.ownFile())).events.size(), rig.log.all().size());
    EXPECT_EQ(rig.pane()->syncStatusLabel()->text(),
              QStringLiteral("No other device has written to the folder yet"));

    // The other device's change reaches this farm within a second of its
    // file changing: the folder's notification, not the periodic look.
    OtherDevice other(rig.temp.path());
    other.device.store.emit({{"worker.added", "w9", Json{{"name", "Pia"}}}});
    other.sync.syncNow(other.device.store);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(waitFor([&] { return rig.store.state().workers.contains("w9"); }, 1000));
    EXPECT_LT(waited.elapsed(), SyncController::periodMs);
    const QString at = QDateTime::fromMSecsSinceEpoch(testing::DemoFarm::morningMillis())
                           .toLocalTime()
                           .toString(QStringLiteral("HH:mm"));
    ASSERT_TRUE(waitFor([&] {
        return rig.pane()->syncStatusLabel()->text() ==
               QStringLiteral("Synced with 1 device \u00b7 last change from Packshed at %1").arg(at);
    })) << (rig.pane()->syncStatusLabel()->text()).toStdString();
    EXPECT_EQ(rig.pane()->syncStatusLabel()->variant(), QStringLiteral("green"));

    // And this device's change reaches its own file shortly after.
    rig.store.emit({{"worker.added", "w5", Json{{"name", "Eve"}}}});
    ASSERT_TRUE(waitFor([&] { return readFile(rig.ownFile()).find("\"w5\"") != std::string::npos; }));
    other.sync.syncNow(other.device.store);
    EXPECT_TRUE(other.device.store.state().workers.contains("w5"));
}

// The folder stands in the card's layout under its title; a long path gives
// up its middle, and the whole path is its tooltip and what a screen reader
// reads.
TEST(SyncCard, TheFolderStandsUnderTheTitleAndALongPathGivesUpItsMiddle)
{
    SyncRig rig;
    const fs::path folder = rig.temp.path() / "a-rather-long-name-of-the-shared-drive" / "Syncthing" /
                            "farm-shared-between-the-office-and-the-packshed-laptop";
    fs::create_directories(folder);
    rig.answers.folder = QString::fromStdString(folder.string());
    rig.chooseByKeyboard();
    ASSERT_TRUE(rig.sync->active());
    QApplication::processEvents();

    auto* card = qobject_cast<Card*>(rig.pane()->syncCard());
    ASSERT_NE(card, nullptr);
    FolderPathLabel* path = rig.pane()->syncFolderLabel();
    EXPECT_GE(card->body()->indexOf(path), 0);
    const Label* title = nullptr;
    for (const Label* label : card->findChildren<Label*>())
        if (label->text() == QStringLiteral("Sync folder"))
            title = label;
    ASSERT_NE(title, nullptr);
    EXPECT_GT(path->y(), title->geometry().bottom());
    EXPECT_TRUE(card->rect().adjusted(18, 16, -18, -16).contains(path->geometry()));

    const QString shown = path->shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(rig.answers.folder.left(5))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("packshed-laptop"))) << shown.toStdString();
    EXPECT_LE(style::textWidth(shown, path->look().text), path->width());
    EXPECT_EQ(path->text(), rig.answers.folder);
    EXPECT_EQ(path->toolTip(), rig.answers.folder);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Description), rig.answers.folder);

    // A short path shows whole.
    path->setPath(QStringLiteral("/srv/farm"));
    EXPECT_EQ(path->shownText(), QStringLiteral("/srv/farm"));
}

TEST(SyncCard, AMissingFolderIsSaidInRedOnTheCardAndOnTheFootersMark)
{
    SyncRig rig;
    installBoardAccessible(); // the footer reads as the program's does
    auto* footer = new BoardFooterWidget(rig.provider.get());
    footer->resize(900, 36);
    footer->setContent({QStringLiteral("2/3 rows planned \u00b7 16 h"),
                        QStringLiteral("0/3 closed out"),
                        {},
                        {},
                        QStringLiteral("Drag a task onto a worker's third"),
                        {}});
    footer->show();
    EXPECT_TRUE(footer->syncMark()->isHidden()); // no folder: no mark

    rig.chooseByKeyboard();
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && !footer->syncMark()->isHidden(); }));
    EXPECT_EQ(footer->syncMark()->status().mark, QStringLiteral("Synced"));
    // The card's line reads as what it says, not only as its name.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(rig.pane()->syncStatusLabel())->text(QAccessible::Description),
        rig.pane()->syncStatusLabel()->text());
    EXPECT_EQ(footer->syncMark()->accessibleName(), QStringLiteral("Sync"));
    const BoardFooterWidget::Layout layout = footer->layoutFor(footer->width());
    EXPECT_LE(layout.hint.right(), layout.sync.left());
    EXPECT_EQ(footer->syncMark()->geometry(), layout.sync.toAlignedRect());

    fs::remove_all(rig.temp.path());
    rig.sync->lookNow();
    const QString missing = QStringLiteral("The folder %1 is missing.").arg(rig.answers.folder);
    ASSERT_TRUE(waitFor([&] { return rig.pane()->syncStatusLabel()->text() == missing; }))
        << (rig.pane()->syncStatusLabel()->text()).toStdString();
    EXPECT_EQ(rig.pane()->syncStatusLabel()->variant(), QStringLiteral("red"));
    EXPECT_EQ(footer->syncMark()->status().mark, QStringLiteral("Sync folder missing"));
    EXPECT_EQ(footer->syncMark()->accessibleDescription(), missing);
    // A screen reader reaches the mark through the footer's status line.
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(footer);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->childCount(), 1);
    EXPECT_EQ(line->child(0)->text(QAccessible::Name), QStringLiteral("Sync"));
    EXPECT_EQ(line->child(0)->text(QAccessible::Description), missing);
    EXPECT_EQ(line->indexOfChild(line->child(0)), 0);
    EXPECT_EQ(line->child(0)->parent()->object(), footer);

    // Back again: the own file is written whole once more.
    fs::create_directories(rig.temp.path());
    rig.sync->lookNow();
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));
    ASSERT_TRUE(waitFor([&] { return footer->syncMark()->status().mark == QStringLiteral("Synced"); }))
        << (footer->syncMark()->status().mark).toStdString();
}

// Another device whose clock is two days ahead: its changes wait, and the
// card and the footer's mark name it, in red, until this device's clock
// reaches them.
TEST(SyncCard, ADeviceWhoseClockIsAheadIsNamedWithTheChangesThatWait)
{
    SyncRig rig;
    auto* footer = new BoardFooterWidget(rig.provider.get());
    footer->resize(900, 36);
    footer->show();
    rig.chooseByKeyboard();
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));

    constexpr std::int64_t day = 24 * 60 * 60 * 1000;
    OtherDevice other(rig.temp.path());
    other.device.clock.advance(2 * day);
    other.device.store.emit({{"worker.added", "w9", Json{{"name", "Pia"}}}});
    other.device.store.emit({{"worker.added", "w10", Json{{"name", "Quinn"}}}});
    other.sync.syncNow(other.device.store);
    rig.sync->lookNow();
    const QString waiting = QStringLiteral(
        "Synced with 1 device. The clock of Packshed is 2 days ahead: 2 of its changes wait until then.");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.sync->idle() && rig.pane()->syncStatusLabel()->text() == waiting; }, 5000))
        << rig.pane()->syncStatusLabel()->text().toStdString();
    EXPECT_EQ(rig.pane()->syncStatusLabel()->variant(), QStringLiteral("red"));
    EXPECT_EQ(footer->syncMark()->status().mark, QStringLiteral("Packshed's clock is ahead"));
    EXPECT_FALSE(rig.store.state().workers.contains("w9"));

    rig.clock.advance(2 * day - maxAheadMillis);
    rig.sync->lookNow();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.sync->idle() && rig.store.state().workers.contains("w10"); }, 5000));
    EXPECT_TRUE(rig.pane()->syncStatusLabel()->text().startsWith(
        QStringLiteral("Synced with 1 device \u00b7 last change from Packshed at ")));
    EXPECT_EQ(rig.pane()->syncStatusLabel()->variant(), QStringLiteral("green"));
    EXPECT_EQ(footer->syncMark()->status().mark, QStringLiteral("Synced"));
}

// Without a folder, events a restore held are told of on the card and
// merged once they are due, with no look to merge them.
TEST(SyncCard, WithoutAFolderHeldEventsAreToldOfAndMergedWhenDue)
{
    SyncRig rig;
    constexpr std::int64_t hours = 60 * 60 * 1000;
    Json event = Json::object();
    event["device_id"] = "dev-barn00";
    event["seq"] = 1;
    event["hlc"] = formatStamp(rig.clock.nowMillis() + 30 * hours, 0, "dev-barn00");
    event["type"] = "worker.added";
    event["entity_id"] = "w9";
    event["payload"] = Json{{"name", "Pia"}};
    ASSERT_EQ(rig.log.importJsonl(writeJson(event)).held, 1u);
    EXPECT_EQ(rig.pane()->syncStatusLabel()->text(),
              QStringLiteral("No folder. The farm stays on this device. The clock of dev-barn00 is 30 hours "
                             "ahead: 1 of its changes waits until then."));

    rig.clock.advance(30 * hours);
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.store.state().workers.contains("w9"); },
                                2 * SyncController::periodMs));
    EXPECT_TRUE(rig.log.held().empty());
    EXPECT_EQ(rig.pane()->syncStatusLabel()->text(),
              QStringLiteral("No folder. The farm stays on this device."));
}

TEST(SyncCard, ResetAsksToLeaveTheFolderFirstAndLeavingByKeyboardStopsTheSync)
{
    SyncRig rig;
    rig.chooseByKeyboard();
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));

    // Reset confirmed, folder kept: the sync goes on with the new farm.
    rig.answers.answers = {true, false};
    SyncRig::tabTo(rig.pane()->resetButton());
    QTest::keyClick(rig.pane()->resetButton(), Qt::Key_Space);
    ASSERT_EQ(rig.answers.questions.size(), 2);
    EXPECT_TRUE(rig.answers.questions[1].contains(QStringLiteral("Leave the folder first?")));
    EXPECT_EQ(rig.answers.cancels[1], QStringLiteral("Keep the folder"));
    EXPECT_TRUE(rig.sync->active());

    // Restore, folder left first.
    rig.answers.answers = {true};
    SyncRig::tabTo(rig.pane()->restoreButton());
    QTest::keyClick(rig.pane()->restoreButton(), Qt::Key_Space);
    EXPECT_EQ(rig.answers.questions.size(), 3);
    EXPECT_FALSE(rig.sync->active());
    EXPECT_EQ(rig.pane()->syncStatusLabel()->text(),
              QStringLiteral("No folder. The farm stays on this device."));

    // Without a folder nothing is asked.
    SyncRig::tabTo(rig.pane()->restoreButton());
    QTest::keyClick(rig.pane()->restoreButton(), Qt::Key_Space);
    EXPECT_EQ(rig.answers.questions.size(), 3);

    rig.chooseByKeyboard();
    ASSERT_TRUE(rig.sync->active());
    SyncRig::tabTo(rig.pane()->leaveFolderButton());
    QTest::keyClick(rig.pane()->leaveFolderButton(), Qt::Key_Space);
    EXPECT_FALSE(rig.sync->active());
    EXPECT_TRUE(fs::exists(rig.ownFile())); // the files stay for the others
}

TEST(SyncCard, TheDevicesNameIsTypedAndReachesTheOtherDevice)
{
    SyncRig rig;
    EXPECT_EQ(rig.pane()->deviceNameField()->text(), SyncController::defaultDeviceName());
    rig.chooseByKeyboard();
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));

    SyncRig::tabTo(rig.pane()->deviceNameField());
    rig.pane()->deviceNameField()->selectAll();
    QTest::keyClicks(rig.pane()->deviceNameField(), QStringLiteral("Office PC"));
    QTest::keyClick(rig.pane()->deviceNameField(), Qt::Key_Return);
    EXPECT_EQ(rig.sync->folder()->settings().deviceName, "Office PC");
    ASSERT_TRUE(waitFor(
        [&] { return rig.sync->idle() && readFile(rig.ownFile()).find("Office PC") != std::string::npos; }));

    OtherDevice other(rig.temp.path());
    other.sync.syncNow(other.device.store);
    EXPECT_EQ(other.sync.devices().at(rig.log.deviceId()), "Office PC");
}

// A fresh installation (the demo farm, untouched) chooses a folder that holds
// the office's farm: it is asked first, by the program's own question
// answered at the keyboard. Enter joins the office's farm alone, the
// alternative merges the demo in on both devices, Escape changes nothing.
TEST(SyncJoin, AFreshDeviceIsAskedWhetherItsDemoFarmJoinsTheFolder)
{
    using Dialog = QuestionDialog;
    struct Case
    {
        const char* what;
        testing::QuestionAnswers::Answer answer;
        bool joins;
        std::size_t workersHere; // the demo's twelve, the office's one
    };
    const Case cases[] = {
        {"Enter", [](Dialog& d) { testing::QuestionAnswers::press(d, Qt::Key_Return); }, true, 1},
        {"the alternative",
         [](Dialog& d) {
             QTest::keyClick(d.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
             ASSERT_EQ(d.focusWidget(), d.alternativeButton());
             testing::QuestionAnswers::press(d, Qt::Key_Space);
         },
         true, 13},
        {"Escape", [](Dialog& d) { testing::QuestionAnswers::press(d, Qt::Key_Escape); }, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncRig rig(std::vector<EventDraft>{}); // the demo farm
        ASSERT_EQ(rig.store.state().workerOrder.size(), 12u);
        OtherDevice office(rig.temp.path());
        office.device.store.emit({{"worker.added", "w-ann", Json{{"name", "Ann Real"}}}});
        office.sync.syncNow(office.device.store);

        QStringList texts;
        testing::QuestionAnswers answers({[&](Dialog& d) {
            texts << d.windowTitle() << d.verbButton()->text()
                  << (d.alternativeButton() ? d.alternativeButton()->text() : QString())
                  << d.cancelButton()->text();
            EXPECT_EQ(d.focusWidget(), d.verbButton());
            c.answer(d);
        }});
        rig.chooseByKeyboard();
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Join the farm in this folder?"),
                                      QStringLiteral("Join with the folder's farm"),
                                      QStringLiteral("Merge the demo farm in"), QStringLiteral("Cancel")}));
        EXPECT_EQ(rig.sync->active(), c.joins);
        if (c.joins) {
            ASSERT_TRUE(
                waitFor([&] { return rig.sync->idle() && rig.store.state().workers.contains("w-ann"); }));
        }
        EXPECT_EQ(rig.store.state().workerOrder.size(), c.workersHere);
        if (c.workersHere == 1) {
            EXPECT_EQ(rig.store.state().workerOrder, std::vector<std::string>{"w-ann"});
        }
        if (!c.joins) {
            EXPECT_FALSE(fs::exists(rig.ownFile()));
        }

        // What the office sees once this device has written its file.
        if (c.joins) {
            ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));
            office.sync.syncNow(office.device.store);
            EXPECT_EQ(office.device.store.state().workerOrder.size(), c.workersHere);
        }
    }
}

// Once the farm is the person's own, or the folder holds no other device's
// event, choosing it asks nothing, as before.
TEST(SyncJoin, NothingIsAskedOfAChangedFarmOrForAFolderWithoutOthers)
{
    for (const bool changed : {false, true}) {
        SyncRig rig(std::vector<EventDraft>{}); // the demo farm
        if (changed) {
            OtherDevice office(rig.temp.path());
            office.device.store.emit({{"worker.added", "w-ann", Json{{"name", "Ann Real"}}}});
            office.sync.syncNow(office.device.store);
            rig.store.emit({{"worker.added", "w-own", Json{{"name", "Own One"}}}});
        }
        testing::QuestionAnswers answers({});
        rig.chooseByKeyboard();
        EXPECT_TRUE(answers.messages().isEmpty()) << changed;
        EXPECT_TRUE(rig.sync->active());
        ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));
        EXPECT_EQ(rig.store.state().workerOrder.size(), changed ? 14u : 12u);
    }
}

// What stands in the folder: the other device's changes still come in, and
// the card and the footer's mark say "Synced" only when this device's file
// was written and the look found nothing wrong.
TEST(SyncCard, TheMarkSaysSyncedOnlyWhenTheWriteWentThroughAndTheLookFoundNothingWrong)
{
    struct Case
    {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& own)> spoil;
        bool writes;
    };
    const Case cases[] = {
        {"a folder in the own file's place",
         [](const fs::path&, const fs::path& own) { fs::create_directories(own / "inside"); }, false},
        {"a pipe at the temporary's old name",
         [](const fs::path& folder, const fs::path& own) {
             ASSERT_EQ(::mkfifo((folder / ("." + own.filename().string() + ".tmp")).c_str(), 0600), 0);
         },
         true},
        // Its name kept in the settings ended the program once.
        {"another device's file named in bytes that are not UTF-8",
         [](const fs::path& folder, const fs::path&) {
             OtherDevice shed(folder);
             shed.device.store.emit({{"worker.added", "w-shed", Json{{"name", "Shed"}}}});
             shed.sync.syncNow(shed.device.store);
             fs::rename(folder / ownFileName("dev-packsh"), folder / "dev-\xff\xfe.jsonl");
         },
         true},
    };
    installBoardAccessible();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncRig rig;
        auto* footer = new BoardFooterWidget(rig.provider.get());
        footer->show();
        c.spoil(rig.temp.path(), rig.ownFile());
        OtherDevice other(rig.temp.path());
        other.device.store.emit({{"worker.added", "w9", Json{{"name", "Pia"}}}});
        other.sync.syncNow(other.device.store);

        rig.chooseByKeyboard();
        ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && rig.store.state().workers.contains("w9"); }));
        const SyncStatus status = rig.sync->status();
        if (c.writes) {
            EXPECT_EQ(status.kind, SyncStatus::Kind::Synced) << status.text.toStdString();
            EXPECT_EQ(footer->syncMark()->status().mark, QStringLiteral("Synced"));
            EXPECT_EQ(EventLog::parseJsonl(readFile(rig.ownFile())).events.size(), rig.log.all().size());
        } else {
            EXPECT_EQ(status.kind, SyncStatus::Kind::Problem);
            EXPECT_TRUE(
                status.text.startsWith(QStringLiteral("Cannot write this device's file in the folder: ")))
                << status.text.toStdString();
            EXPECT_EQ(footer->syncMark()->status().mark, QStringLiteral("Sync file not written"));
            EXPECT_EQ(rig.pane()->syncStatusLabel()->text(), status.text);
            EXPECT_EQ(rig.pane()->syncStatusLabel()->variant(), QStringLiteral("red"));
            // Cleared away: the next look writes the file and says so.
            fs::remove_all(rig.ownFile());
            rig.sync->lookNow();
            ASSERT_TRUE(waitFor([&] {
                return footer->syncMark()->status().mark == QStringLiteral("Synced");
            })) << footer->syncMark()->status().text.toStdString();
            EXPECT_TRUE(fs::is_regular_file(rig.ownFile()));
        }
        // And this device's next change reaches the other device.
        rig.store.emit({{"worker.added", "w5", Json{{"name", "Eve"}}}});
        ASSERT_TRUE(waitFor([&] { return readFile(rig.ownFile()).find("\"w5\"") != std::string::npos; }));
        other.sync.syncNow(other.device.store);
        EXPECT_TRUE(other.device.store.state().workers.contains("w5"));
    }
}

// What a step run from the event loop throws (here: the settings' store,
// when the merge keeps how far it read) is said as the sync's problem and
// never reaches Qt's event loop; the next look that goes well clears it.
TEST(SyncCard, AFaultInAQueuedStepIsToldAndTheSyncGoesOn)
{
    SyncRig rig;
    rig.chooseByKeyboard();
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));

    rig.settings.throwing = true;
    OtherDevice other(rig.temp.path());
    other.device.store.emit({{"worker.added", "w9", Json{{"name", "Pia"}}}});
    other.sync.syncNow(other.device.store);
    ASSERT_TRUE(waitFor([&] { return rig.sync->status().kind == SyncStatus::Kind::Problem; }))
        << rig.sync->status().text.toStdString();
    EXPECT_EQ(rig.sync->status().text, QStringLiteral("The sync stopped on an error: disk I/O error"));
    EXPECT_EQ(rig.pane()->syncStatusLabel()->text(), rig.sync->status().text);

    rig.settings.throwing = false;
    other.device.store.emit({{"worker.added", "w10", Json{{"name", "Rob"}}}});
    other.sync.syncNow(other.device.store);
    ASSERT_TRUE(waitFor([&] {
        return rig.sync->idle() && rig.sync->status().kind == SyncStatus::Kind::Synced &&
               rig.store.state().workers.contains("w10");
    })) << rig.sync->status().text.toStdString();
    EXPECT_TRUE(rig.store.state().workers.contains("w9"));

    // A store that refuses to keep the positions is said too.
    rig.settings.refusing = true;
    other.device.store.emit({{"worker.added", "w11", Json{{"name", "Sam"}}}});
    other.sync.syncNow(other.device.store);
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && rig.store.state().workers.contains("w11"); }));
    EXPECT_EQ(rig.sync->status().kind, SyncStatus::Kind::Problem);
    EXPECT_EQ(rig.sync->status().text,
              QStringLiteral("Cannot keep this device's sync settings: database is locked"));
    rig.settings.refusing = false;

    // The quit's last write with the store throwing: the window goes all the same.
    rig.settings.throwing = true;
    rig.store.emit({{"worker.added", "w7", Json{{"name", "Tumi"}}}});
    rig.provider.reset();
    EXPECT_NE(readFile(rig.ownFile()).find("\"w7\""), std::string::npos);
}

// A folder chosen in an earlier run is taken up at the start, and looked at
// every period with nothing changing in it and no notification.
TEST(SyncStart, AFolderChosenInAnEarlierRunIsLookedAtEveryPeriod)
{
    SyncRig rig;
    OtherDevice other(rig.temp.path());
    other.device.store.emit({{"worker.added", "w9", Json{{"name", "Pia"}}}});
    other.sync.syncNow(other.device.store);
    {
        // The earlier run: the folder chosen, this device's file written.
        SyncFolder earlier(rig.storage, rig.clock);
        earlier.setFolder(rig.temp.path().string(), "Office PC");
        earlier.syncNow(rig.store);
    }
    ASSERT_TRUE(rig.store.state().workers.contains("w9"));
    rig.store.emit({{"worker.added", "w5", Json{{"name", "Eve"}}}});

    auto* started = new SyncController(rig.store, rig.clock, rig.provider.get());
    int looks = 0;
    QObject::connect(started, &SyncController::changed, [&] { ++looks; });
    started->begin(rig.settings);
    EXPECT_TRUE(started->active());
    // The start's first look writes what the file lacks.
    ASSERT_TRUE(waitFor(
        [&] { return started->idle() && readFile(rig.ownFile()).find("\"w5\"") != std::string::npos; }));
    QTest::qWait(SyncController::fileDebounceMs * 3); // the notification of that write
    ASSERT_TRUE(waitFor([&] { return started->idle(); }));
    const int before = looks;
    ASSERT_TRUE(waitFor([&] { return looks >= before + 2; }, SyncController::periodMs * 3))
        << looks - before << " looks";
    EXPECT_EQ(started->status().kind, SyncStatus::Kind::Synced);
}

// Renders the card and the footer's mark to PNG files, for looking at; runs
// only with HT_SCREENS_DIR set.
// The quit writes what the own file lacks on the sync thread and waits for
// it: a change made just before it is in the file, and the next start
// finds the file whole.
TEST(SyncQuit, AChangeMadeJustBeforeTheQuitReachesTheOwnFile)
{
    SyncRig rig;
    rig.chooseByKeyboard();
    ASSERT_TRUE(waitFor([&] { return rig.sync->idle() && fs::exists(rig.ownFile()); }));
    rig.store.emit({{"worker.added", "w7", Json{{"name", "Tumi"}}}});
    rig.provider.reset(); // the window goes before the change's debounce is over
    EXPECT_NE(readFile(rig.ownFile()).find("\"w7\""), std::string::npos);
    SyncFolder next(rig.storage, rig.clock);
    EXPECT_FALSE(next.prepareWrite(rig.log).has_value());
}

// A folder that hangs (here: a write of the own file held until the test
// lets it go, as a network share that is gone holds it) holds the quit no
// longer than its bound.
TEST(SyncQuit, AFolderThatHangsHoldsTheQuitNoLongerThanItsBound)
{
    SyncRig rig;
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        bool entered = false;
    };
    const auto gate = std::make_shared<Gate>();
    rig.sync->setFileWriter([gate](const OwnWrite& write) {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->opened.wait(lock, [&] { return gate->open; });
        return writeOwnFile(write);
    });
    rig.chooseByKeyboard();
    ASSERT_TRUE(waitFor([&] {
        const std::lock_guard lock(gate->mutex);
        return gate->entered;
    }));
    ASSERT_FALSE(rig.sync->idle());
    ASSERT_FALSE(fs::exists(rig.ownFile()));

    QElapsedTimer quit;
    quit.start();
    rig.provider.reset();
    EXPECT_LT(quit.elapsed(), SyncController::quitWaitMs + 1000);

    // The write left behind ends once it is let go; it tells no one.
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    ASSERT_TRUE(waitFor([&] { return fs::exists(rig.ownFile()); }));
    QTest::qWait(100);
}

TEST(Screens, SyncCardAndMark)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    SyncRig rig;
    auto* footer = new BoardFooterWidget(rig.provider.get());
    footer->setContent({QStringLiteral("2/3 rows planned \u00b7 16 h"),
                        QStringLiteral("0/3 closed out"),
                        {},
                        {},
                        QStringLiteral("Drag a task onto a worker's third"),
                        {}});
    footer->setGeometry(0, 784, 1320, 36);
    footer->show();
    const auto save = [&](const char* name) {
        testing::saveScreen(*rig.provider, dir, QStringLiteral("sync-%1").arg(QString::fromLatin1(name)));
    };
    save("off");
    rig.chooseByKeyboard();
    OtherDevice other(rig.temp.path());
    other.device.store.emit({{"worker.added", "w9", Json{{"name", "Pia"}}}});
    other.sync.syncNow(other.device.store);
    ASSERT_TRUE(waitFor([&] { return rig.store.state().workers.contains("w9"); }));
    save("synced");
    fs::remove_all(rig.temp.path());
    rig.sync->lookNow();
    ASSERT_TRUE(waitFor([&] { return rig.sync->status().kind == SyncStatus::Kind::Problem; }));
    save("missing");

    // The question a fresh device meets when it joins a farm.
    SyncRig fresh(std::vector<EventDraft>{});
    OtherDevice office(fresh.temp.path());
    office.sync.syncNow(office.device.store);
    office.device.store.emit({{"worker.added", "w9", Json{{"name", "Pia"}}}});
    office.sync.syncNow(office.device.store);
    testing::QuestionAnswers answers({[&](QuestionDialog& d) {
        EXPECT_TRUE(d.grab().save(QDir(dir).filePath(QStringLiteral("sync-join-question.png"))));
        testing::QuestionAnswers::press(d, Qt::Key_Escape);
    }});
    fresh.chooseByKeyboard();
    EXPECT_EQ(answers.messages().size(), 1);
}

} // namespace
} // namespace ht
