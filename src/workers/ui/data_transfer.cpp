/*
 * Carries out the data actions on files and on the store, and words each outcome as a DataMessage
 * whose flag marks a failure. A restore has two stages: prepareRestore reads and parses the file
 * without touching the store, then restoreParsed writes the parsed events to the log. Actions that
 * change the log share an order: change it, clear the undo history, then ask the log whether it
 * could be saved. A failed save is added to the message of the finished action and sets its flag.
 */
#include "workers/ui/data_transfer.h"

#include "calendar/calendar.h"
#include "demo/demo_seed.h"
#include "kit/components.h"
#include "log/event_log.h"
#include "log/json.h"
#include "state/store.h"
#include "workers/settings_data.h"
#include "workers/timesheet.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <thread>

namespace ht {

namespace {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

// Empty when the log has no save error, which callers also use as their success flag. The text
// opens with a space because it is appended to a finished sentence. Ask only after the log was
// changed, or the answer misses that change.
QString persistNote(const EventLog& log)
{
    if (!log.persistError())
        return {};
    return QStringLiteral(" The log could not be saved on this device: %1").arg(qstr(*log.persistError()));
}

} // namespace

namespace {

// Writes through a temporary file renamed into place once complete; the
// failure message, or none.
std::optional<DataMessage> saveText(const QString& path, const std::string& text)
{
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return DataMessage{QStringLiteral("Could not export to %1: %2").arg(name, file.errorString()), true};
    // A write may take fewer bytes than given, so the count is compared. Without a successful
    // commit, QSaveFile discards its temporary file and whatever stood at the path before stays as
    // it was.
    const qint64 written = file.write(text.data(), qint64(text.size()));
    if (written != qint64(text.size()) || !file.commit())
        return DataMessage{QStringLiteral("Could not export to %1: %2").arg(name, file.errorString()), true};
    return std::nullopt;
}

} // namespace

DataMessage exportLogTo(const EventLog& log, const QString& path)
{
    if (std::optional<DataMessage> failure = saveText(path, log.exportJsonl()))
        return *failure;
    return {qstr(exportedMessage(log.all().size())), false};
}

DataMessage exportTimesheetTo(const FarmState& state, std::string_view month, const QString& path)
{
    // Both ends belong to the sheet, so it stops a day before the shifted month: for 2026-07-01,
    // one month on is 2026-08-01 and a day less is 2026-07-31.
    const DateKey from = shiftMonth(month, 0);
    const DateKey to = addDays(shiftMonth(month, 1), -1);
    if (std::optional<DataMessage> failure = saveText(path, timesheetCsv(state, from, to)))
        return *failure;
    return {QStringLiteral("Exported the timesheet for %1 to %2.")
                .arg(qstr(timesheetMonthLabel(month)), QFileInfo(path).fileName()),
            false};
}

FileText readLogFile(const QString& path, const std::function<void(qint64, qint64)>& progress)
{
    const QFileInfo info(path);
    // A path that ends in a slash has no file name, so the message shows the whole path instead.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    const auto failure = [&name](const QString& reason) {
        return FileText{std::nullopt, QStringLiteral("Could not read %1: %2").arg(name, reason)};
    };
    if (info.isDir())
        return failure(QStringLiteral("it is a folder, not a file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString() + QLatin1Char('.'));

    // Read straight into the string handed on, in chunks so that progress
    // can be told; a file that grows meanwhile is read to its end.
    const qint64 size = file.size();
    // The reported size only sets the first allocation; the loop runs until a read returns 0,
    // whatever the size said.
    std::string bytes;
    bytes.resize(std::size_t(std::max<qint64>(size, 0)));
    std::size_t filled = 0;
    constexpr std::size_t chunk = 1 << 20;
    while (true) {
        // Each read is offered a full chunk, so that much room must lie beyond filled. A file of 3
        // MiB fits its first three reads, then the string grows to 4 MiB for the read that finds
        // the end.
        if (bytes.size() - filled < chunk)
            bytes.resize(std::max(bytes.size(), filled + chunk));
        const qint64 got = file.read(bytes.data() + filled, qint64(chunk));
        if (got < 0)
            return failure(file.errorString() + QLatin1Char('.'));
        if (got == 0)
            break;
        filled += std::size_t(got);
        if (progress)
            progress(qint64(filled), size);
    }
    // Cuts off the unused room, whose zero bytes would otherwise count as text.
    bytes.resize(filled);

    if (!isValidUtf8(bytes))
        return failure(QStringLiteral("it is not UTF-8 text."));
    // The mark is dropped so that it does not become part of the first line.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    return FileText{std::move(bytes), {}};
}

// Parses a file into events without needing the store. The progress callback gets a stage (0
// reading, 1 checking) and a percentage over both stages. It is called only on the calling thread;
// the second thread just leaves its count for the first to pick up.
PreparedRestore prepareRestore(const QString& path, const std::function<void(int, int)>& progress)
{
    // Reading the file is the smaller part of the work; checking its lines
    // takes the rest of the scale.
    constexpr int readShare = 20;
    // A file that grows while being read can pass its first size, so done is capped at total. Half
    // read gives 10 of the 20 points; an empty file reports nothing here.
    FileText file = readLogFile(path, [&progress](qint64 done, qint64 total) {
        if (progress && total > 0)
            progress(0, int(std::min(done, total) * readShare / total));
    });
    if (!file.text)
        return {std::nullopt, file.error};
    const std::string text = std::move(*file.text);

    // The lines stand alone, so the two halves of a large text are read on
    // two cores at once (cut at a line's end) and put back in file order.
    std::size_t cut = text.size();
    if (text.size() >= (1 << 20)) {
        // Searching from the middle puts the cut just after a whole line. With no line end in the
        // second half, the first parse takes everything and the second gets an empty text, as it
        // does for texts under 1 MiB.
        const std::size_t end = text.find('\n', text.size() / 2);
        cut = end == std::string::npos ? text.size() : end + 1;
    }
    // Both threads read through views into text, so it must stay alive and unchanged until the
    // other thread is joined.
    const std::string_view whole(text);
    std::atomic<std::size_t> secondDone = 0;
    ParsedLines second;
    std::exception_ptr secondFailed;
    std::thread other([&] {
        // An exception that leaves a thread's function ends the program, so it is stored here and
        // thrown again on the calling thread after the join.
        try {
            second = EventLog::parseJsonl(whole.substr(cut), [&secondDone](std::size_t done, std::size_t) {
                // Relaxed order is enough because the number serves only the progress display; the
                // parsed events themselves are read after the join.
                secondDone.store(done, std::memory_order_relaxed);
            });
        } catch (...) {
            secondFailed = std::current_exception();
        }
    });
    ParsedLines lines;
    try {
        lines = EventLog::parseJsonl(whole.substr(0, cut), [&](std::size_t done, std::size_t) {
            if (progress && !text.empty()) {
                const std::size_t both = done + secondDone.load(std::memory_order_relaxed);
                // The counts of both threads are added and spread over the remaining 80 points:
                // with half the text checked, 20 + 40 = 60.
                progress(1, readShare + int(both * (100 - readShare) / text.size()));
            }
        });
    } catch (...) {
        // Destroying a thread that was not joined ends the program, and this one still uses locals
        // of this function, so it has to finish before the exception leaves.
        other.join();
        throw;
    }
    other.join();
    if (secondFailed)
        std::rethrow_exception(secondFailed);
    lines.events.insert(lines.events.end(), std::make_move_iterator(second.events.begin()),
                        std::make_move_iterator(second.events.end()));
    lines.skipped += second.skipped;
    // The second thread may finish after the last report from the first, so the end of the scale
    // is told here.
    if (progress)
        progress(1, 100);
    return {std::move(lines), {}};
}

DataMessage restoreText(Store& store, const std::string& text, const QString& fileName)
{
    // Parses on the calling thread without progress, then follows the same path as a prepared
    // file.
    return restoreParsed(store, {EventLog::parseJsonl(text), {}}, fileName);
}

DataMessage restoreParsed(Store& store, PreparedRestore prepared, const QString& fileName, RestoreWay way)
{
    // Without lines the file could not be read, and the reason found then becomes the message.
    if (!prepared.lines)
        return {prepared.error, true};
    // A file of no events never empties the log: it is refused below.
    if (prepared.lines->events.empty())
        way = RestoreWay::Merge;
    ImportResult result;
    try {
        if (way == RestoreWay::ReplaceDemo)
            result = takeFarm(store, std::move(*prepared.lines));
        else
            result = store.log().importParsed(std::move(*prepared.lines));
    } catch (const std::exception& error) {
        // The log takes the accepted events in one step, so a refused merge
        // has changed nothing; a refused replacement leaves the log empty,
        // which the next start seeds again.
        return {QStringLiteral("Could not restore the file: %1").arg(QString::fromUtf8(error.what())), true};
    }
    // A CSV or any other file of no events is a wrong pick, not a merge
    // that happened to add nothing.
    if (result.events == 0)
        return {qstr(noEventsMessage(fileName.toStdString())), true};
    // A merge refused above returns earlier and keeps the undo history. After a replacement,
    // takeFarm has cleared it already.
    store.history().clear();
    const QString note = persistNote(store.log());
    const std::string text =
        way == RestoreWay::ReplaceDemo     ? replacedDemoMessage(result.added, result.skipped, result.held)
        : way == RestoreWay::MergeWithDemo ? mergedWithDemoMessage(result.added, result.skipped, result.held)
                                           : restoreMessage(result.added, result.skipped, result.held);
    // A failed save does not take back the restore: the message gives the counts as usual,
    // followed by the note, and is flagged as a failure.
    return {qstr(text) + note, !note.isEmpty()};
}

bool asksToReplaceDemo(const EventLog& log, const PreparedRestore& prepared)
{
    // A file that could not be read asks nothing; restoreParsed then reports its error.
    return prepared.lines && asksToReplaceDemo(log, *prepared.lines);
}

Question replaceDemoQuestionFor()
{
    Question question(qstr(std::string(replaceQuestion)), qstr(std::string(replaceVerb)));
    question.title = qstr(std::string(replaceQuestionTitle));
    // The second answer keeps the demo farm beside the file's, so the user can choose between
    // replacing and merging.
    question.alternative = qstr(std::string(mergeDemoVerb));
    return question;
}

DataMessage resetAndReseed(Store& store, const Clock& clock)
{
    // The log is emptied before seeding, so the demo farm is not added to what was there.
    store.log().reset();
    seedDemoFarm(store.log(), clock);
    store.history().clear();
    const QString note = persistNote(store.log());
    // A string_view need not end in a zero byte, so the length is passed along with the data.
    return {QString::fromUtf8(reseededMessage.data(), qsizetype(reseededMessage.size())) + note,
            !note.isEmpty()};
}

Question resetConfirmation()
{
    Question question{QString::fromUtf8(resetQuestion.data(), qsizetype(resetQuestion.size())),
                      QStringLiteral("Reset")};
    question.destructive = true;
    return question;
}

Question emptyFarmConfirmation()
{
    Question question{QString::fromUtf8(emptyFarmQuestion.data(), qsizetype(emptyFarmQuestion.size())),
                      QStringLiteral("Start empty farm")};
    question.destructive = true;
    return question;
}

DataMessage joinFolderFarm(Store& store, FolderLook look)
{
    // The import result is not used, as the message is a fixed text without counts. takeFarm,
    // reached through this call, also clears the undo history.
    takeFolderFarm(store, std::move(look));
    const QString note = persistNote(store.log());
    return {QString::fromUtf8(joinedMessage.data(), qsizetype(joinedMessage.size())) + note, !note.isEmpty()};
}

Question joinQuestionFor()
{
    const auto text = [](std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); };
    Question question(text(joinQuestion), text(joinVerb));
    question.title = text(joinQuestionTitle);
    question.alternative = text(mergeDemoVerb);
    return question;
}

DataMessage startEmptyFarm(Store& store)
{
    // Passing the log selects the overload that works on an EventLog, not this function again.
    ht::startEmptyFarm(store.log());
    store.history().clear();
    const QString note = persistNote(store.log());
    return {QString::fromUtf8(emptyFarmMessage.data(), qsizetype(emptyFarmMessage.size())) + note,
            !note.isEmpty()};
}

} // namespace ht
