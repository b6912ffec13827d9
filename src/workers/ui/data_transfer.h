#pragma once

#include "log/event_log.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

struct Question;
class Clock;
class EventLog;
class Store;
struct FarmState;
struct FolderLook;

// The result of a data action as the settings pane shows it: a green note,
// or a red one for a failure.
struct DataMessage
{
    QString text;
    bool error = false;
    bool operator==(const DataMessage&) const = default;
};

// Writes the log's exchange file to the path through a temporary file that
// is renamed into place only once complete, so a failed or interrupted
// export never leaves half a file under the name. Changes nothing in the log.
DataMessage exportLogTo(const EventLog& log, const QString& path);

// Writes the timesheet CSV of the month of the DateKey to the path, as
// atomically as the log export.
DataMessage exportTimesheetTo(const FarmState& state, std::string_view month, const QString& path);

// The whole file as UTF-8 text (a leading byte-order mark dropped), or the
// reason it cannot be read: missing, a folder, not permitted, not UTF-8.
struct FileText
{
    std::optional<std::string> text;
    QString error;
};
// `progress` is told the bytes read so far and the file's size while reading.
FileText readLogFile(const QString& path, const std::function<void(qint64, qint64)>& progress = {});

// Merges the text into the log in one step, then empties the undo history.
// A text in which no line is an event is refused in red, naming the file,
// and changes nothing.
DataMessage restoreText(Store& store, const std::string& text, const QString& fileName);

// A restore in two halves. The first reads the file and its lines into
// events and touches no log, so it may run on another thread; `progress` is
// told the stage (0 reading, 1 checking the lines) and the percent of the
// whole done. The second merges them as restoreText does, or reports the
// reason the file could not be read, in red.
struct PreparedRestore
{
    std::optional<ParsedLines> lines;
    QString error;
};
PreparedRestore prepareRestore(const QString& path, const std::function<void(int, int)>& progress = {});
// How the file's events come in: merged into the farm; merged into the
// untouched demo farm on purpose, which the message says; or in place of
// the demo farm, the log emptied first as a joined folder's farm is taken
// (takeFarm). A file of no events changes nothing whichever the way.
enum class RestoreWay { Merge, MergeWithDemo, ReplaceDemo };
DataMessage restoreParsed(Store& store, PreparedRestore prepared, const QString& fileName,
                          RestoreWay way = RestoreWay::Merge);
// Whether the prepared file is asked about before it comes in
// (asksToReplaceDemo); never for a file that could not be read.
bool asksToReplaceDemo(const EventLog& log, const PreparedRestore& prepared);
// What is asked then: replace (the verb, and Enter), merge the demo in (the
// alternative), or cancel.
Question replaceDemoQuestionFor();

// Empties the log, seeds the demo farm for today and empties the undo history.
DataMessage resetAndReseed(Store& store, const Clock& clock);
// What is asked before it: a destructive "Reset".
Question resetConfirmation();
// Empties the log, leaves only the default normal day in it and empties the
// undo history.
DataMessage startEmptyFarm(Store& store);
// What is asked before it, naming what goes: a destructive "Start empty farm".
Question emptyFarmConfirmation();
// Drops the farm for the one the look read from a sync folder (takeFolderFarm).
DataMessage joinFolderFarm(Store& store, FolderLook look);
// What a fresh device is asked before its demo farm meets the folder's:
// join (the verb, and Enter), merge the demo in (the alternative), or cancel.
Question joinQuestionFor();

} // namespace ht
