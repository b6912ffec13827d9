/*
 * Drives the settings pane by simulated clicks and keystrokes, then compares the event log, the
 * farm state derived from it, the shown message and the files on disk. The rig's dialogs stand in
 * for the file choosers and confirmations, so their paths and answers have to be set before the
 * click that uses them. A restore reads a file into events, may ask whether they replace the demo
 * farm, and merges them into the log; an export goes the other way. Larger files are read off the
 * window's thread, and those tests wait until the pane stops restoring before they look at the
 * result. The UTF-8 and restart tests call the reading and restoring functions directly, without
 * the pane.
 */
#include "kit/components.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "log/sqlite_store.h"
#include "state/device.h"
#include "support/question_answers.h"
#include "workers/timesheet.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/workers_ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <set>

namespace ht {
namespace {

using test::click;
using test::WorkersRig;

// The small farm most tests here start from. Later payloads refer to these ids: plans need w1 and
// t1, the sick day belongs to w2, and the large files rename w1. Ids such as w9 and w11 are absent
// on purpose, so finding them later proves that a file's event was merged.
std::vector<EventDraft> twoWorkers()
{
    // Each draft holds the event type, the entity id and the payload; device, sequence number and
    // stamp are not part of it.
    return {{"worker.added", "w1", Json{{"name", "Ann"}}},
            {"worker.added", "w2", Json{{"name", "Ben"}}},
            {"task.added", "t1", Json{{"name", "Dig"}}}};
}

// Writes the bytes unchanged, so tests can plant carriage returns and malformed UTF-8. The file is
// closed when the function returns, which puts the content on disk before a restore reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opened without QIODevice::Text: on Windows that flag would turn each \n into \r\n and alter
    // the bytes under test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A workers window already switched to its settings pane, with shortcuts to the pane's message.
// Passing an empty list of drafts gives the demo farm instead of the two workers, which the reset,
// empty-farm and replace tests depend on.
struct SettingsRig : WorkersRig
{
    explicit SettingsRig(const std::vector<EventDraft>& farm = twoWorkers()) : WorkersRig(farm)
    {
        // Selected here so that pane() has the settings pane to return from the first line of a
        // test.
        view->select(WorkersSelection::settings());
    }
    SettingsPane* pane() const { return view->settingsPane(); }
    QString message() const
    {
        // A hidden label counts as no message, whatever text it still holds. isHidden() asks about
        // the label's own flag; isVisible() would also be false whenever a parent is not on
        // screen.
        return pane()->messageLabel()->isHidden() ? QString() : pane()->messageLabel()->text();
    }
    // Reads the style variant and not the visibility, so it is best paired with a check of
    // message().
    bool messageIsRed() const { return pane()->messageLabel()->variant() == QStringLiteral("red"); }
};

// The time part of a stamp a minute after the clock's: later than the farm's
// own events, yet near enough to be merged at once.
QString laterStamp(const Clock& clock)
{
    // The first nine characters are the time, ahead of the counter and the device:
    // "0mppy1i4g-0000-dev-other1" gives "0mppy1i4g". Callers append their own counter and device
    // id. One minute stays below the five-minute limit beyond which events are held back.
    return QString::fromStdString(formatStamp(clock.nowMillis() + 60'000, 0, "").substr(0, 9));
}

// Replaces a field's text key by key, as a person would, so the field passes through the empty
// text and each partial time on the way. Typing "10:00" shows it "1", "10", "10:" and "10:0"
// first. setText() would skip these steps and would not emit textEdited().
void retype(QLineEdit* field, const QString& value)
{
    field->setFocus();
    field->selectAll();
    // Clears the selection explicitly, so that an empty value leaves an empty field; keyClicks()
    // with no characters would otherwise leave the old text standing.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, value);
}

// Follows one edit from the keyboard to the event, the state, the preview and the label.
// newEvents() hands out what was added since its previous call, so each count below belongs to the
// typing just before it.
TEST(SettingsPane, ATimeFieldEmitsOneEventPerCompleteTimeAndThePreviewFollows)
{
    SettingsRig rig;
    EXPECT_EQ(rig.view->frame()->titleLabel()->text(), QStringLiteral("Settings & data"));
    QLineEdit* teaTo = rig.pane()->timeField("teaEnd");
    ASSERT_NE(teaTo, nullptr);
    EXPECT_EQ(teaTo->text(), QStringLiteral("09:45"));
    // Box 1 is the work between tea and lunch, 09:45 to 12:00 at first. Its width has to be taken
    // before the edit, because the later comparison is relative and does not depend on pixel
    // sizes.
    const qreal middleBefore = rig.pane()->preview()->boxRects()[1].width();

    retype(teaTo, QStringLiteral("10:00"));
    const std::vector<Event> events = rig.newEvents();
    // Five characters were typed but one event came out: the partial texts on the way to "10:00"
    // are not complete times.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type(), "settings.normal_day");
    EXPECT_EQ(events[0].entityId(), "settings");
    // The payload carries just the changed time, so merging it cannot overwrite another time of
    // the day that was set elsewhere.
    EXPECT_EQ(events[0].payload(), (Json{{"teaEnd", "10:00"}}));
    EXPECT_EQ(rig.store.state().normalDay.teaStart, "09:30"); // the other times stay
    EXPECT_EQ(rig.pane()->preview()->boxes()[1].line, "10:00\u201312:00 \u00b7 2 h");
    EXPECT_LT(rig.pane()->preview()->boxRects()[1].width(), middleBefore);
    // Tea now lasts from 09:30 to 10:00 instead of to 09:45. The extra 15 minutes come off a day
    // of 8 hours, which leaves 7.75.
    EXPECT_EQ(rig.pane()->normalDayLabel()->text(), QStringLiteral("Normal day = 7.75 working hours."));
    // A changed setting does not enter the undo history.
    EXPECT_EQ(rig.history.undoLabel(), std::nullopt);

    // Emptied: nothing emitted, shown as invalid, and it stays so when the
    // focus leaves, until a time reads again.
    retype(teaTo, QString());
    // Moving the focus to another field ends the edit. The empty field must neither emit now nor
    // jump back to the stored time.
    rig.pane()->timeField("start")->setFocus();
    EXPECT_TRUE(rig.newEvents().empty());
    EXPECT_TRUE(style::hasVariant(teaTo, QStringLiteral("invalid")));
    EXPECT_EQ(rig.store.state().normalDay.teaEnd, "10:00");
    // "9:5" has too few digits to be a complete time, so the field stays silent and the state
    // keeps 10:00.
    retype(teaTo, QStringLiteral("9:5"));
    EXPECT_TRUE(rig.newEvents().empty());
    retype(teaTo, QStringLiteral("09:50"));
    // Again a single event, for "09:50" as a whole, and the invalid mark goes with it.
    EXPECT_EQ(rig.newEvents().size(), 1u);
    EXPECT_FALSE(style::hasVariant(teaTo, QStringLiteral("invalid")));
}

// Picks the same file twice and then closes the chooser, to show that a restore is idempotent:
// events already in the log are recognised and not added again. The counts in the message switch
// between singular and plural.
TEST(SettingsPane, RestoreMergesReportsWithPluralsAndEmptiesTheUndoHistory)
{
    SettingsRig rig;
    // A planned allocation can be undone, so it fills the history; without it the later check for
    // an empty history would pass without proving anything.
    rig.store.emit({{"alloc.planned", "x1",
                     Json{{"date", "2026-07-28"}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0}}}}});
    ASSERT_TRUE(rig.store.undoLabel().has_value());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.jsonl"));
    // Of these four lines one is an event and one is counted as ignored. The header and the blank
    // line are neither, and the \r before each line end does no harm.
    writeFile(path,
              QByteArrayLiteral(
                  "{\"_meta\":true,\"format\":\"harrowtally.eventlog\",\"version\":1}\r\n"
                  "{\"device_id\":\"dev-other1\",\"seq\":1,\"hlc\":\"0mppy1i4g-0000-dev-other1\","
                  "\"type\":\"worker.added\",\"v\":1,\"entity_id\":\"w9\",\"payload\":{\"name\":\"Zed\"}}\r\n"
                  "not json\r\n\r\n"));
    const std::size_t before = rig.log.all().size();
    // Each click on restore takes the next path. After these two the list is used up, and the
    // third click acts like a chooser closed without a choice.
    rig.dialogs.openPaths = {path, path};
    const QString tail = QStringLiteral(". Restoring the same file again changes nothing.");

    click(rig.pane()->restoreButton());
    EXPECT_EQ(rig.message(), QStringLiteral("Restored: 1 new event merged, 1 line ignored") + tail);
    EXPECT_FALSE(rig.messageIsRed());
    EXPECT_EQ(rig.log.all().size(), before + 1);
    EXPECT_NE(rig.store.state().workers.find("w9"), nullptr);
    // After the merge there is nothing left to undo, not even the local plan made before it.
    EXPECT_EQ(rig.store.undoLabel(), std::nullopt);
    // The first word of the chip is the number of events in the log, so it must have grown by the
    // one merged event.
    EXPECT_EQ(rig.view->chip()->text().section(QLatin1Char(' '), 0, 0), QString::number(before + 1));

    // The same file picked again at once restores again and adds nothing.
    click(rig.pane()->restoreButton());
    EXPECT_EQ(rig.message(), QStringLiteral("Restored: 0 new events merged, 1 line ignored") + tail);
    EXPECT_EQ(rig.log.all().size(), before + 1);

    // Closing the chooser leaves the message; the message lives on across panes.
    click(rig.pane()->restoreButton());
    // Three openings confirm that the last click did reach the chooser, so the unchanged message
    // comes from the cancelled choice and not from a dead button.
    EXPECT_EQ(rig.dialogs.opens, 3);
    EXPECT_EQ(rig.message(), QStringLiteral("Restored: 0 new events merged, 1 line ignored") + tail);
    rig.view->select(WorkersSelection::all());
    rig.view->select(WorkersSelection::settings());
    EXPECT_EQ(rig.message(), QStringLiteral("Restored: 0 new events merged, 1 line ignored") + tail);
}

// Events stamped well ahead of this device's clock wait, and the message
// says so; picked again, the file holds none of them twice.
TEST(SettingsPane, ARestoreSaysHowManyEventsWaitForThisDevicesClock)
{
    SettingsRig rig;
    const auto line = [&rig](int seq, std::int64_t ahead) {
        Json event = Json::object();
        event["device_id"] = "dev-ahead0";
        event["seq"] = seq;
        event["hlc"] = formatStamp(rig.clock.nowMillis() + ahead, 0, "dev-ahead0");
        event["type"] = "worker.added";
        event["entity_id"] = "w" + std::to_string(seq + 10);
        event["payload"] = Json{{"name", "Zed"}};
        return QByteArray::fromStdString(writeJson(event) + "\n");
    };
    constexpr std::int64_t day = 24 * 60 * 60 * 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ahead.jsonl"));
    // Two days ahead and one millisecond past the limit both have to wait; one day in the past
    // merges at once. The third line pins the limit to the millisecond.
    writeFile(path, line(1, 2 * day) + line(2, -day) + line(3, maxAheadMillis + 1));
    rig.dialogs.openPaths = {path, path};
    const std::size_t before = rig.log.all().size();

    click(rig.pane()->restoreButton());
    EXPECT_EQ(rig.message(), QStringLiteral("Restored: 1 new event merged; 2 events are stamped more than 5 "
                                            "minutes ahead of this device's clock and wait until then. "
                                            "Restoring the same file again changes nothing."));
    EXPECT_FALSE(rig.messageIsRed());
    EXPECT_EQ(rig.log.all().size(), before + 1);
    // Held events are kept apart from the log: they are missing from all() and from the state,
    // which is why w11 cannot be found yet.
    EXPECT_EQ(rig.log.held().size(), 2u);
    EXPECT_EQ(rig.store.state().workers.find("w11"), nullptr);

    click(rig.pane()->restoreButton());
    // The waiting events are already held, so the second restore counts them neither as new nor as
    // waiting, and the held list stays at two.
    EXPECT_EQ(
        rig.message(),
        QStringLiteral("Restored: 0 new events merged. Restoring the same file again changes nothing."));
    EXPECT_EQ(rig.log.held().size(), 2u);
}

// Covers three ways in which reading fails: a folder, bytes that are not UTF-8, and a missing
// file. Each must leave the log and the undo history alone, since reading comes before any change.
TEST(SettingsPane, AFileThatCannotBeReadShowsWhyInRedAndChangesNothing)
{
    SettingsRig rig;
    rig.store.emit({{"alloc.planned", "x1",
                     Json{{"date", "2026-07-28"}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0}}}}});
    QTemporaryDir dir;
    const QString latin1 = dir.filePath(QStringLiteral("latin1.jsonl"));
    // The byte E9 is é in Latin-1. In UTF-8 it would open a three-byte sequence, and the quote
    // that follows is no continuation byte.
    writeFile(latin1, QByteArrayLiteral("{\"device_id\":\"d\",\"seq\":1,\"type\":\"worker.added\","
                                        "\"payload\":{\"name\":\"Ren\xe9\"}}\n"));
    const std::size_t before = rig.log.all().size();

    // Pairs a path with a piece of the expected message. For the missing file that piece is its
    // own name, because the wording of the system's reason can differ between platforms.
    const std::pair<QString, QString> cases[] = {
        {dir.path(), QStringLiteral("it is a folder")},
        {latin1, QStringLiteral("not UTF-8")},
        {dir.filePath(QStringLiteral("missing.jsonl")), QStringLiteral("missing.jsonl")},
    };
    for (const auto& [path, reason] : cases) {
        rig.dialogs.openPaths = {path};
        click(rig.pane()->restoreButton());
        EXPECT_TRUE(rig.message().startsWith(QStringLiteral("Could not read")))
            << rig.message().toStdString() << " / " << path.toStdString();
        EXPECT_TRUE(rig.message().contains(reason)) << rig.message().toStdString();
        EXPECT_TRUE(rig.messageIsRed());
        EXPECT_EQ(rig.log.all().size(), before);
        EXPECT_TRUE(rig.store.undoLabel().has_value()); // nothing was restored, so the history stays
    }
}

// The file is checked for UTF-8 in place; the check must take what a
// decoder takes and refuse what it refuses, also past a run of ASCII and at
// the very end of the file.
TEST(SettingsPane, ReadingAFileTakesUtf8AndRefusesEveryMalformedSequence)
{
    QTemporaryDir dir;
    // With 21 bytes, two steps of eight cover 16 and five remain. The sequences appended after it
    // therefore start at offset 21, away from a step boundary.
    const QByteArray ascii(21, 'a'); // longer than one eight-byte step, not a multiple of it
    const std::pair<QByteArray, bool> cases[] = {
        {ascii, true},
        {ascii + "\xC3\xA9" + ascii, true},         // é
        {ascii + "\xE2\x80\xA6", true},             // …, at the end
        {ascii + "\xF0\x9F\x8C\xBE" + ascii, true}, // U+1F33E
        {"\xEF\xBB\xBF" + ascii, true},             // a byte-order mark
        {ascii + "\xE9" + ascii, false},            // Latin-1
        {ascii + "\xC3", false},                    // cut short at the end
        {ascii + "\xC0\xAF", false},                // overlong
        {ascii + "\xE0\x80\xAF", false},            // overlong
        {ascii + "\xED\xA0\x80", false},            // a surrogate
        {ascii + "\xF4\x90\x80\x80", false},        // above U+10FFFF
        {ascii + "\xF5\x80\x80\x80", false},
        {ascii + "\x80" + ascii, false}, // a stray continuation byte
        {ascii + "\xE2\x28\xA1", false}, // a missing continuation byte
    };
    int index = 0;
    for (const auto& [bytes, valid] : cases) {
        // A new name for each case, so no case can read what an earlier one left behind.
        const QString path = dir.filePath(QStringLiteral("case-%1.jsonl").arg(index++));
        writeFile(path, bytes);
        const FileText file = readLogFile(path);
        EXPECT_EQ(file.text.has_value(), valid) << bytes.toHex().toStdString();
        if (file.text) {
            // The text must come back byte for byte, except that a leading byte-order mark is
            // dropped: 24 bytes go in and the 21 letters come out. Left in place, the mark would
            // stand before the first line's brace and spoil its JSON.
            EXPECT_EQ(*file.text,
                      bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3).toStdString() : bytes.toStdString());
        }
    }
}

// Covers a save that works, one into a folder that does not exist, and a cancelled one. The file
// must equal the log's own export, since the restore tests rely on an export holding the whole
// farm.
TEST(SettingsPane, ExportWritesTheLogUnderTheProposedNameOrSaysWhyNot)
{
    SettingsRig rig;
    QTemporaryDir dir;
    rig.dialogs.savePath = dir.filePath(QStringLiteral("backup.jsonl"));
    click(rig.pane()->exportButton());
    // The proposed name carries the date of the rig's fixed clock, not that of the machine running
    // the test.
    EXPECT_EQ(rig.dialogs.proposedName, QStringLiteral("harrowtally-2026-07-28.jsonl"));
    QFile file(rig.dialogs.savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), rig.log.exportJsonl());
    EXPECT_EQ(rig.message(), QStringLiteral("Exported %1 events.").arg(rig.log.all().size()));
    // Exporting only reads: it adds no event of its own, so the count in the message is also the
    // count in the file.
    EXPECT_TRUE(rig.newEvents().empty());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("backup.jsonl")});

    // The parent folder is missing, so the file cannot be created. The message names the file
    // without its path.
    rig.dialogs.savePath = dir.filePath(QStringLiteral("no-such-folder/backup.jsonl"));
    click(rig.pane()->exportButton());
    EXPECT_TRUE(rig.message().startsWith(QStringLiteral("Could not export to backup.jsonl")))
        << rig.message().toStdString();
    EXPECT_TRUE(rig.messageIsRed());
    EXPECT_FALSE(QFile::exists(rig.dialogs.savePath));

    // A cancelled save dialog changes nothing.
    rig.dialogs.savePath.clear();
    const QString last = rig.message();
    click(rig.pane()->exportButton());
    EXPECT_EQ(rig.message(), last);
}

// Exports two months whose rows do not overlap, so a row from the wrong month would show up as the
// wrong worker's name. The timesheet has a message label of its own, apart from the one the log
// export and restore use.
TEST(SettingsPane, TimesheetExportWritesTheShownMonthAtomicallyOrSaysWhyNot)
{
    std::vector<EventDraft> farm = twoWorkers();
    // Ann gets a planned day with 8.5 booked hours and a closed row on 2 July; Ben gets a sick day
    // on 15 June. Nothing else is dated, so each month's file has one person in it.
    farm.push_back(
        {"alloc.planned", "a1",
         Json{{"date", "2026-07-02"}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0, 1, 2}}}});
    farm.push_back({"alloc.actual", "a1", Json{{"hours", 8.5}}});
    farm.push_back({"day.row_closed", "2026-07-02/w1", Json::object()});
    farm.push_back({"attendance.marked", "2026-06-15/w2", Json{{"kind", "sick"}}});
    SettingsRig rig(farm);
    SettingsPane* pane = rig.pane();
    QTemporaryDir dir;
    const auto readAll = [](const QString& path) {
        QFile file(path);
        // The marker text makes a file that cannot be opened differ from an empty one in the
        // failure output.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(unreadable)");
    };

    // The pane opens on the month of the rig's clock, which stands at 28 July 2026.
    EXPECT_EQ(pane->monthLabel()->text(), QStringLiteral("July 2026"));
    rig.dialogs.savePath = dir.filePath(QStringLiteral("july.csv"));
    click(pane->exportTimesheetButton());
    EXPECT_EQ(rig.dialogs.proposedName, QStringLiteral("harrowtally-timesheet-2026-07.csv"));
    const std::string july = readAll(rig.dialogs.savePath);
    // The range includes both end days, so the expected text is built from the first to the last
    // of the month.
    EXPECT_EQ(july, timesheetCsv(rig.store.state(), "2026-07-01", "2026-07-31"));
    // The columns are date, worker, hours on site, booked, overtime, absence, absence hours and
    // note; the three trailing commas stand for the last three being empty. Lines end in \r\n.
    EXPECT_NE(july.find("2026-07-02,Ann,9,8.5,0.5,,,\r\n"), std::string::npos) << july;
    EXPECT_EQ(july.find("Ben"), std::string::npos) << july;
    EXPECT_EQ(pane->timesheetMessageLabel()->text(),
              QStringLiteral("Exported the timesheet for July 2026 to july.csv."));
    EXPECT_EQ(pane->timesheetMessageLabel()->variant(), QStringLiteral("green"));
    EXPECT_TRUE(rig.newEvents().empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("july.csv")});

    // The month before holds only Ben's sick day.
    click(pane->previousMonthButton());
    EXPECT_EQ(pane->monthLabel()->text(), QStringLiteral("June 2026"));
    rig.dialogs.savePath = dir.filePath(QStringLiteral("june.csv"));
    click(pane->exportTimesheetButton());
    EXPECT_EQ(rig.dialogs.proposedName, QStringLiteral("harrowtally-timesheet-2026-06.csv"));
    const std::string june = readAll(rig.dialogs.savePath);
    // A sick day has no hours on site or booked and counts 8 absence hours, the length of the
    // normal day this farm starts with.
    EXPECT_NE(june.find("2026-06-15,Ben,0,0,0,sick,8,\r\n"), std::string::npos) << june;
    EXPECT_EQ(june.find("Ann"), std::string::npos) << june;

    // A save that cannot be made says so in red and leaves no file.
    rig.dialogs.savePath = dir.filePath(QStringLiteral("no-such-folder/t.csv"));
    click(pane->exportTimesheetButton());
    EXPECT_TRUE(pane->timesheetMessageLabel()->text().startsWith(QStringLiteral("Could not export to t.csv")))
        << pane->timesheetMessageLabel()->text().toStdString();
    EXPECT_EQ(pane->timesheetMessageLabel()->variant(), QStringLiteral("red"));
    EXPECT_FALSE(QFile::exists(rig.dialogs.savePath));

    // Back to July; a cancelled dialog changes nothing.
    click(pane->nextMonthButton());
    EXPECT_EQ(pane->monthLabel()->text(), QStringLiteral("July 2026"));
    rig.dialogs.savePath.clear();
    const QString last = pane->timesheetMessageLabel()->text();
    click(pane->exportTimesheetButton());
    EXPECT_EQ(pane->timesheetMessageLabel()->text(), last);
}

// Runs export, refused reset, confirmed reset and restore in that order. It shows that a reset
// does not make an earlier export useless: its events count as new to the re-seeded log and all of
// them come back.
TEST(SettingsPane, ResetAsksFirstReseedsAndAFileExportedBeforeMergesInFull)
{
    SettingsRig rig(std::vector<EventDraft>{}); // the demo farm
    rig.store.emit({{"worker.added", "w-extra", Json{{"name", "Extra"}}}});
    // Changes a task that the demo farm already has, so the exported file also holds an event
    // about a seeded entity, not just the added worker.
    rig.store.emit({{"task.state", rig.store.state().nodeOrder.back(), Json{{"state", "done"}}}});
    ASSERT_TRUE(rig.store.undoLabel().has_value());
    QTemporaryDir dir;
    rig.dialogs.savePath = dir.filePath(QStringLiteral("before.jsonl"));
    click(rig.pane()->exportButton());
    const std::size_t exported = rig.log.all().size();

    // Refusing the question must leave both the log and the earlier export message untouched.
    rig.dialogs.confirmAnswer = false;
    click(rig.pane()->resetButton());
    EXPECT_EQ(rig.dialogs.questions,
              QStringList{QStringLiteral("Wipe this device and re-seed the demo farm?")});
    EXPECT_EQ(rig.dialogs.verbs, QStringList{QStringLiteral("Reset (destructive)")});
    EXPECT_EQ(rig.log.all().size(), exported);
    EXPECT_EQ(rig.message(), QStringLiteral("Exported %1 events.").arg(exported));

    rig.dialogs.confirmAnswer = true;
    click(rig.pane()->resetButton());
    EXPECT_EQ(rig.message(), QStringLiteral("Re-seeded the demo farm."));
    EXPECT_EQ(rig.store.state().workers.find("w-extra"), nullptr);
    // The demo farm has 12 workers; the extra one is gone along with the undo history.
    EXPECT_EQ(rig.store.state().workerOrder.size(), 12u);
    EXPECT_EQ(rig.store.undoLabel(), std::nullopt);
    const std::size_t seeded = rig.log.all().size();
    EXPECT_EQ(rig.view->chip()->text().section(QLatin1Char(' '), 0, 0), QString::number(seeded));

    // The farm re-seeded is the untouched demo, so the restore asks; merged
    // in on purpose, the message says the demo stays.
    rig.dialogs.openPaths = {rig.dialogs.savePath};
    // Answers the coming question with the alternative button, which merges. It must exist before
    // the click, because the question opens during the restore. Inside ht, the name testing means
    // ht::testing and not GoogleTest's namespace.
    testing::QuestionAnswers answers({[](QuestionDialog& d) { click(d.alternativeButton()); }});
    click(rig.pane()->restoreButton());
    EXPECT_EQ(answers.messages().size(), 1);
    // The plain sum shows that no exported event was taken for one of the newly seeded ones,
    // although both logs began as the same demo farm.
    EXPECT_EQ(rig.log.all().size(), seeded + exported);
    EXPECT_EQ(rig.message(),
              QStringLiteral("The demo farm's workers, areas and plans stay beside the file's. "
                             "Restored: %1 new events merged. Restoring the same file again "
                             "changes nothing.")
                  .arg(exported));
    EXPECT_NE(rig.store.state().workers.find("w-extra"), nullptr);
}

// "Start an empty farm" asks first, naming what goes; then the farm is the
// normal day alone, and a file exported before merges back in full.
TEST(SettingsPane, AnEmptyFarmAsksFirstAndKeepsEarlierExportsWhole)
{
    SettingsRig rig(std::vector<EventDraft>{}); // the demo farm
    Button* button = rig.pane()->emptyFarmButton();
    EXPECT_EQ(button->text(), QStringLiteral("Start an empty farm"));
    EXPECT_TRUE(style::hasVariant(button, QStringLiteral("danger")));
    rig.store.emit({{"worker.added", "w-extra", Json{{"name", "Extra"}}}});
    QTemporaryDir dir;
    rig.dialogs.savePath = dir.filePath(QStringLiteral("before.jsonl"));
    click(rig.pane()->exportButton());
    const std::size_t exported = rig.log.all().size();

    // The refusal comes first, so the question's wording can be examined while the log is still
    // whole.
    rig.dialogs.confirmAnswer = false;
    click(button);
    ASSERT_EQ(rig.dialogs.questions.size(), 1);
    EXPECT_TRUE(
        rig.dialogs.questions[0].startsWith(QStringLiteral("Wipe this device and start an empty farm?")));
    // The question must name each kind of thing that will be lost, so nobody agrees to it
    // unawares.
    for (const char* wiped : {"worker", "area", "task", "plan", "booked hour"})
        EXPECT_TRUE(rig.dialogs.questions[0].contains(QString::fromLatin1(wiped))) << wiped;
    EXPECT_EQ(rig.dialogs.verbs, QStringList{QStringLiteral("Start empty farm (destructive)")});
    EXPECT_EQ(rig.log.all().size(), exported);

    rig.dialogs.confirmAnswer = true;
    click(button);
    EXPECT_EQ(rig.message(), QStringLiteral("Started an empty farm."));
    EXPECT_FALSE(rig.messageIsRed());
    // The one event left sets the normal day. The log is therefore not empty, and the time fields
    // still have something to show.
    ASSERT_EQ(rig.log.all().size(), 1u);
    EXPECT_EQ(rig.log.all().front().type(), "settings.normal_day");
    EXPECT_TRUE(rig.store.state().workerOrder.empty());
    EXPECT_TRUE(rig.store.state().nodeOrder.empty());
    EXPECT_EQ(rig.store.undoLabel(), std::nullopt);
    EXPECT_EQ(rig.view->chip()->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("1"));
    EXPECT_EQ(rig.pane()->timeField("teaEnd")->text(), QStringLiteral("09:45"));

    rig.dialogs.openPaths = {rig.dialogs.savePath};
    // No answer is prepared here, as an emptied farm is not the untouched demo and the restore
    // asks nothing. The total is the one event of the empty farm plus all the exported ones.
    click(rig.pane()->restoreButton());
    EXPECT_EQ(rig.log.all().size(), 1 + exported);
    EXPECT_NE(rig.store.state().workers.find("w-extra"), nullptr);
}

// A file in which no line is an event (a CSV picked by mistake, an empty
// file) is refused in red, naming it, and changes nothing.
TEST(SettingsPane, AFileWithoutEventsIsRefusedInRed)
{
    SettingsRig rig;
    // Gives the undo history an entry, so that its survival below shows that the refused file did
    // not reach the merge.
    rig.store.emit({{"alloc.planned", "x1",
                     Json{{"date", "2026-07-28"}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0}}}}});
    QTemporaryDir dir;
    // Three kinds of file without events: lines that are no JSON, no lines at all, and a valid
    // header with nothing after it. The last shows that being in the right format is not enough.
    const std::pair<QString, QByteArray> files[] = {
        {QStringLiteral("harrowtally-timesheet-2026-07.csv"),
         QByteArrayLiteral("date,worker,on site,booked,overtime,absence,absence hours,note\r\n"
                           "2026-07-02,Ann,9,8.5,0.5,,,\r\n")},
        {QStringLiteral("empty.jsonl"), QByteArray()},
        {QStringLiteral("header-only.jsonl"),
         QByteArrayLiteral("{\"_meta\":true,\"format\":\"harrowtally.eventlog\",\"version\":1}\n")},
    };
    const std::size_t before = rig.log.all().size();
    for (const auto& [name, bytes] : files) {
        writeFile(dir.filePath(name), bytes);
        rig.dialogs.openPaths = {dir.filePath(name)};
        click(rig.pane()->restoreButton());
        EXPECT_EQ(rig.message(), QStringLiteral("No events in %1: nothing was merged.").arg(name));
        EXPECT_TRUE(rig.messageIsRed()) << name.toStdString();
        EXPECT_EQ(rig.log.all().size(), before);
        EXPECT_TRUE(rig.store.undoLabel().has_value()) << name.toStdString();
    }
}

// A file large enough to be read off the window's thread shows its progress
// on the card, keeps the log as it was until the merge, and lands in one step.
TEST(SettingsPane, ALargeFileRestoresInOneStep)
{
    SettingsRig rig;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.jsonl"));
    const QString soon = laterStamp(rig.clock);
    QByteArray text;
    // A line is 173 to 179 bytes long, so 4000 of them make about 700 KB: above the 256 KB checked
    // below and under the megabyte at which a file is read in halves. The sequence number also
    // serves as the stamp's counter, padded to four digits, so later lines have later stamps and
    // the last name wins.
    for (int seq = 1; seq <= 4000; ++seq)
        text += QStringLiteral("{\"device_id\":\"dev-bigbig\",\"seq\":%1,\"hlc\":\"%3-%2-dev-bigbig\","
                               "\"type\":\"worker.renamed\",\"v\":1,\"entity_id\":\"w1\",\"payload\":"
                               "{\"name\":\"Ann the %1th of a long line of names\"}}\n")
                    .arg(seq)
                    .arg(seq, 4, 10, QLatin1Char('0'))
                    .arg(soon)
                    .toUtf8();
    ASSERT_GT(text.size(), 256 * 1024);
    writeFile(path, text);
    int notifications = 0;
    // Subscribed after the rig is set up, so the events of the starting farm are not counted. It
    // is declared after the rig and so goes away before the log it listens to.
    StoreSubscription counting(rig.log, [&notifications] { ++notifications; });
    rig.dialogs.openPaths = {path};
    const std::size_t before = rig.log.all().size();
    click(rig.pane()->restoreButton());
    // The checks up to the wait look at the time between the click and the merge: the progress
    // shows, the button is disabled, and the log has not grown.
    EXPECT_TRUE(rig.pane()->restoring());
    EXPECT_FALSE(rig.pane()->progressLabel()->isHidden());
    EXPECT_TRUE(rig.pane()->progressLabel()->text().endsWith(QStringLiteral(" %")));
    EXPECT_FALSE(rig.pane()->restoreButton()->isEnabled());
    EXPECT_EQ(rig.log.all().size(), before);
    // A second pick while the first runs starts nothing.
    click(rig.pane()->restoreButton());
    // Waiting runs the event loop, which lets the finished read reach the window's thread. It ends
    // as soon as the pane stops restoring, with ten seconds as the upper bound.
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return !rig.pane()->restoring(); }, 10000));
    EXPECT_EQ(
        rig.message(),
        QStringLiteral("Restored: 4000 new events merged. Restoring the same file again changes nothing."));
    // One notification for 4000 events: they are appended as a single batch. Notifying for each
    // would have every listener refresh 4000 times.
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(rig.pane()->progressLabel()->isHidden());
    EXPECT_TRUE(rig.pane()->restoreButton()->isEnabled());
    EXPECT_EQ(rig.store.state().workers.find("w1")->name, "Ann the 4000th of a long line of names");
}

// A file of more than a megabyte is read in two halves at once: every line
// is counted once whichever half it falls in, the bad ones included.
TEST(SettingsPane, AFileReadInTwoHalvesCountsEveryLineOnce)
{
    SettingsRig rig;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("halves.jsonl"));
    const QString soon = laterStamp(rig.clock);
    // One bad line opens the file and another closes it, so each half has one to count. A half
    // that lost its count, or a line counted on both sides of the cut, would change the total of
    // two.
    QByteArray text = "not an event\n";
    // At up to 179 bytes a line, 9000 lines come to about 1.6 MB, past the 1,048,576 bytes checked
    // below. The number also still fits the four digits of the stamp's counter.
    const int count = 9000;
    for (int seq = 1; seq <= count; ++seq)
        text += QStringLiteral("{\"device_id\":\"dev-bigbig\",\"seq\":%1,\"hlc\":\"%3-%2-dev-bigbig\","
                               "\"type\":\"worker.renamed\",\"v\":1,\"entity_id\":\"w1\",\"payload\":"
                               "{\"name\":\"Ann the %1th of a long line of names\"}}\n")
                    .arg(seq)
                    .arg(seq, 4, 10, QLatin1Char('0'))
                    .arg(soon)
                    .toUtf8();
    text += "{broken\n";
    ASSERT_GT(text.size(), 1 << 20);
    writeFile(path, text);
    rig.dialogs.openPaths = {path};
    click(rig.pane()->restoreButton());
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return !rig.pane()->restoring(); }, 20000));
    EXPECT_EQ(rig.message(), QStringLiteral("Restored: %1 new events merged, 2 lines ignored. Restoring the "
                                            "same file again changes nothing.")
                                 .arg(count));
    // The last rename stands in the second half, so the order of the stamps must hold whichever
    // half is finished first.
    EXPECT_EQ(rig.store.state().workers.find("w1")->name, "Ann the 9000th of a long line of names");
}

// The farm of another machine, as its export file holds it: one worker and
// its own normal day; with `renames`, enough further events to make the file
// large enough to be read off the window's thread.
struct OfficeFile
{
    // Its clock stands one hour (3,600,000 ms) before the demo farm's morning, so none of its
    // events is ahead of the restoring device and has to wait.
    test::Device office{"dev-office", ht::testing::DemoFarm::morningMillis() - 3'600'000};
    QTemporaryDir dir;
    // Initialised from dir, so it has to stay declared after it: members are set up in the order
    // of their declaration.
    QString path = dir.filePath(QStringLiteral("harrowtally-2026-07-27.jsonl"));

    explicit OfficeFile(int renames = 0)
    {
        office.store.emit({{"worker.added", "w-ann", Json{{"name", "Ann Real"}}}});
        office.store.emit({{"settings.normal_day", "settings", Json{{"start", "06:30"}}}});
        std::vector<EventDraft> names;
        for (int i = 1; i <= renames; ++i)
            names.push_back({"worker.renamed", "w-ann",
                             Json{{"name", "Ann Real, the " + std::to_string(i) + "th of a long line"}}});
        // Appended to the log as one batch instead of thousands of single steps through the store.
        if (!names.empty())
            office.log.append(names);
        // Written last, so the file holds all that the office log holds, and numbers() can serve
        // as the expected content after a restore.
        writeFile(path, QByteArray::fromStdString(office.log.exportJsonl()));
    }
    // The identities of the events in the file: the pair of device id and sequence number, which
    // tells events apart across machines.
    std::set<std::pair<std::string, double>> numbers() const { return numbersOf(office.log); }
    // Static, so the same measure works for the log of any rig. Comparing these sets shows which
    // events are present, which a bare count could not: a replaced farm might happen to have the
    // same size.
    static std::set<std::pair<std::string, double>> numbersOf(const EventLog& log)
    {
        std::set<std::pair<std::string, double>> all;
        for (const Event& e : log.all())
            all.emplace(std::string(e.deviceId()), e.seq());
        return all;
    }
};

// A new machine (the demo farm, untouched) restores the farm's export: it is
// asked first, by the program's own question answered at the keyboard, both
// for a file read at once and for one read off the window's thread. Enter
// replaces the demo with the file's farm alone, the alternative merges both
// and says so, Escape changes nothing.
TEST(SettingsPane, RestoringOntoTheUntouchedDemoAsksWhetherTheFileReplacesIt)
{
    using Dialog = QuestionDialog;
    // What the log should be afterwards: the file's events alone, those of both farms, or the
    // demo's as before.
    enum class Outcome { Replaced, Merged, Unchanged };
    struct Case
    {
        const char* what;
        testing::QuestionAnswers::Answer answer;
        Outcome outcome;
    };
    const Case cases[] = {
        {"Enter", [](Dialog& d) { testing::QuestionAnswers::press(d, Qt::Key_Return); }, Outcome::Replaced},
        {"the alternative",
         [](Dialog& d) {
             // The focus starts on the replace button and the alternative comes before it in the
             // tab order, hence Shift+Tab. Space then presses the button that has the focus.
             QTest::keyClick(d.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
             ASSERT_EQ(d.focusWidget(), d.alternativeButton());
             testing::QuestionAnswers::press(d, Qt::Key_Space);
         },
         Outcome::Merged},
        {"Escape", [](Dialog& d) { testing::QuestionAnswers::press(d, Qt::Key_Escape); }, Outcome::Unchanged},
    };
    // Two file sizes times three answers give six runs, each on a new rig. The question has to
    // behave the same whether the read ended within the click or later on.
    for (const bool large : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (large ? ", a large file" : ", a small file"));
            SettingsRig rig(std::vector<EventDraft>{}); // the demo farm
            // The question is asked only on an untouched demo, so a rig that failed this would
            // make the rest meaningless.
            ASSERT_TRUE(isUntouchedDemo(rig.log));
            // Puts up an earlier message, so the Escape case can show that it stays and the other
            // two that it is replaced.
            rig.pane()->setMessage(DataMessage{QStringLiteral("Exported 1 events."), false});
            const OfficeFile file(large ? 3000 : 0);
            // Guards the choice of 3000 renames: the file must pass 262,144 bytes, about 88 for
            // each rename, or the large case would quietly take the path of the small one.
            ASSERT_EQ(QFileInfo(file.path).size() > 256 * 1024, large);
            const auto demo = OfficeFile::numbersOf(rig.log);
            const std::size_t demoWorkers = rig.store.state().workerOrder.size();

            QStringList texts;
            // Runs while the question is open. It gathers the texts for a check after the restore
            // and then gives the answer of the case, which closes the dialog.
            testing::QuestionAnswers answers({[&](Dialog& d) {
                texts << d.windowTitle() << d.verbButton()->text()
                      << (d.alternativeButton() ? d.alternativeButton()->text() : QString())
                      << d.cancelButton()->text();
                EXPECT_EQ(d.focusWidget(), d.verbButton());
                // Asked once the file is read, with the log still as it was.
                EXPECT_EQ(OfficeFile::numbersOf(rig.log), demo);
                c.answer(d);
            }});
            rig.dialogs.openPaths = {file.path};
            click(rig.pane()->restoreButton());
            // For a small file the restore has usually ended by now and the wait returns at once;
            // for a large one it also lets the question open and be answered.
            ASSERT_TRUE(QTest::qWaitFor([&rig] { return !rig.pane()->restoring(); }, 20000));
            ASSERT_EQ(answers.messages().size(), 1);
            EXPECT_EQ(texts,
                      (QStringList{QStringLiteral("Replace the demo farm with the farm in this file?"),
                                   QStringLiteral("Replace the demo farm"),
                                   QStringLiteral("Merge the demo farm in"), QStringLiteral("Cancel")}));
            EXPECT_TRUE(rig.pane()->restoreButton()->isEnabled());
            EXPECT_TRUE(rig.pane()->progressLabel()->isHidden());

            const QString restored =
                QStringLiteral(
                    "Restored: %1 new events merged. Restoring the same file again changes nothing.")
                    .arg(file.office.log.all().size());
            auto both = demo;
            // The two devices have different ids, so no pair occurs twice and the union holds all
            // events of both farms.
            both.merge(file.numbers());
            switch (c.outcome) {
            case Outcome::Replaced:
                // Equal sets mean that none of the demo's events is left in the log, not merely
                // that its workers are hidden from the state.
                EXPECT_EQ(OfficeFile::numbersOf(rig.log), file.numbers());
                EXPECT_EQ(rig.store.state().workerOrder, std::vector<std::string>{"w-ann"});
                EXPECT_EQ(rig.store.state().normalDay.start, "06:30");
                EXPECT_EQ(rig.message(),
                          QStringLiteral("Replaced the demo farm with the file's farm. ") + restored);
                break;
            case Outcome::Merged:
                EXPECT_EQ(OfficeFile::numbersOf(rig.log), both);
                // The office file brings one worker with an id of its own, so the merged farm has
                // the demo's workers and one more.
                EXPECT_EQ(rig.store.state().workerOrder.size(), demoWorkers + 1);
                EXPECT_EQ(
                    rig.message(),
                    QStringLiteral("The demo farm's workers, areas and plans stay beside the file's. ") +
                        restored);
                break;
            case Outcome::Unchanged:
                EXPECT_EQ(OfficeFile::numbersOf(rig.log), demo);
                EXPECT_EQ(rig.message(), QStringLiteral("Exported 1 events."));
                break;
            }
            EXPECT_FALSE(rig.messageIsRed());
            // The demo banner follows this: gone once the file's farm came in.
            EXPECT_EQ(isUntouchedDemo(rig.log), c.outcome == Outcome::Unchanged);
            EXPECT_EQ(rig.view->chip()->text().section(QLatin1Char(' '), 0, 0),
                      QString::number(rig.log.all().size()));

            // Picked again, the farm is no longer the untouched demo: nothing
            // is asked and nothing is added.
            if (c.outcome != Outcome::Unchanged) {
                const auto now = OfficeFile::numbersOf(rig.log);
                // Prepared without any answer: it is there to record a question, and its list of
                // messages must stay empty.
                testing::QuestionAnswers none({});
                rig.dialogs.openPaths = {file.path};
                click(rig.pane()->restoreButton());
                ASSERT_TRUE(QTest::qWaitFor([&rig] { return !rig.pane()->restoring(); }, 20000));
                EXPECT_TRUE(none.messages().isEmpty());
                EXPECT_EQ(OfficeFile::numbersOf(rig.log), now);
                EXPECT_TRUE(rig.message().startsWith(QStringLiteral("Restored: 0 new events merged")));
            }
        }
    }
}

// A demo farm with a change of its own is the person's farm: the file merges
// into it unasked, as before. A file without events on the untouched demo
// asks nothing either and is refused, the demo left as seeded.
TEST(SettingsPane, NothingIsAskedOfAChangedFarmOrForAFileWithoutEvents)
{
    // Shared by both halves of the test; the second also puts its own file into this folder.
    const OfficeFile file;
    {
        // The inner block ends this rig before the second one is built, so the two farms do not
        // exist side by side.
        SettingsRig rig(std::vector<EventDraft>{}); // the demo farm
        // A single event beyond the seeding is enough for the farm to count as the person's own.
        rig.store.emit({{"worker.added", "w-own", Json{{"name", "Own One"}}}});
        const std::size_t before = rig.log.all().size();
        testing::QuestionAnswers answers({});
        rig.dialogs.openPaths = {file.path};
        click(rig.pane()->restoreButton());
        EXPECT_TRUE(answers.messages().isEmpty());
        EXPECT_EQ(rig.log.all().size(), before + file.office.log.all().size());
        EXPECT_EQ(
            rig.message(),
            QStringLiteral("Restored: %1 new events merged. Restoring the same file again changes nothing.")
                .arg(file.office.log.all().size()));
    }
    SettingsRig rig(std::vector<EventDraft>{});
    const QString path = file.dir.filePath(QStringLiteral("header-only.jsonl"));
    // Both lines fail to give an event. The refusal has to come before the question, or the person
    // could agree to replace the demo with nothing.
    writeFile(path, QByteArrayLiteral(
                        "{\"_meta\":true,\"format\":\"harrowtally.eventlog\",\"version\":1}\nnot json\n"));
    const auto demo = OfficeFile::numbersOf(rig.log);
    testing::QuestionAnswers answers({});
    rig.dialogs.openPaths = {path};
    click(rig.pane()->restoreButton());
    EXPECT_TRUE(answers.messages().isEmpty());
    EXPECT_EQ(rig.message(), QStringLiteral("No events in header-only.jsonl: nothing was merged."));
    EXPECT_TRUE(rig.messageIsRed());
    EXPECT_EQ(OfficeFile::numbersOf(rig.log), demo);
    EXPECT_TRUE(isUntouchedDemo(rig.log));
}

// The file's farm in place of the demo is what the store file holds: the
// next start reads it alone, does not seed the demo again and asks nothing
// at the next restore.
TEST(SettingsPane, AReplacedDemoStaysReplacedAcrossARestart)
{
    const OfficeFile file;
    QTemporaryDir data;
    const std::string database = data.filePath(QStringLiteral("harrowtally.sqlite3")).toStdString();
    // Declared outside the inner block, so both runs use the same clock and source of randomness
    // while storage and log are built anew.
    FixedClock clock{ht::testing::DemoFarm::morningMillis(), ht::testing::DemoFarm::today};
    SeededRandom random{5};
    std::string deviceId;
    {
        // Storage, log, history and store are built in the order they depend on each other and are
        // taken down in reverse. The end of the block closes the database, so the second run reads
        // what is on disk and not what was in memory.
        SqliteStore storage(database);
        EventLog log(storage, clock, random);
        UndoHistory history(log);
        Store store(log, history);
        seedDemoFarm(log, clock);
        // Noted before the replacement, to compare with the id after the restart: taking over the
        // file's farm must not change which device this is.
        deviceId = log.deviceId();
        PreparedRestore prepared = prepareRestore(file.path);
        // Asked after the file has been read, because the answer depends on both the log and the
        // file's content.
        ASSERT_TRUE(asksToReplaceDemo(log, prepared));
        const DataMessage message = restoreParsed(store, std::move(prepared), QFileInfo(file.path).fileName(),
                                                  RestoreWay::ReplaceDemo);
        EXPECT_FALSE(message.error) << message.text.toStdString();
        ASSERT_EQ(OfficeFile::numbersOf(log), file.numbers());
    }
    SqliteStore storage(database);
    EventLog restarted(storage, clock, random);
    // What a start does: it seeds the demo into an empty log. The log already holds the file's
    // farm, so nothing may be added here, which the sets compared below confirm.
    seedIfEmpty(restarted, clock);
    EXPECT_EQ(restarted.deviceId(), deviceId);
    EXPECT_EQ(OfficeFile::numbersOf(restarted), file.numbers());
    EXPECT_FALSE(isUntouchedDemo(restarted));
    // The file is read afresh, as the first prepared restore was moved away. The restarted log is
    // no untouched demo any more, so the same file now raises no question.
    EXPECT_FALSE(asksToReplaceDemo(restarted, prepareRestore(file.path)));
}

// The cards stand side by side at the rig's own width and wrap at 600 pixels. The pane itself is
// resized, not the window around it, so the width it sees is exactly the one given.
TEST(SettingsPane, CardsStandSideBySideAndWrapWhenNarrow)
{
    SettingsRig rig;
    EXPECT_TRUE(rig.pane()->cardsSideBySide());
    rig.pane()->resize(600, 600);
    EXPECT_FALSE(rig.pane()->cardsSideBySide());
}

} // namespace
} // namespace ht
