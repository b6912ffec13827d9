#pragma once

#include "log/event.h"
#include "state/farm_state.h"
#include "sync/sync_folder.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

class EventLog;
class Store;
struct ImportResult;
struct ParsedLines;

// One of the six times of the normal day as the settings pane edits it.
struct NormalDayField
{
    std::string_view name;  // the payload and state field: "teaEnd"
    std::string_view label; // "Tea to"
};
// Row by row in a grid of two columns: Start, End; Tea from, Tea to; Lunch from, Lunch to.
inline constexpr std::array<NormalDayField, 6> normalDayFields{{{"start", "Start"},
                                                                {"end", "End"},
                                                                {"teaStart", "Tea from"},
                                                                {"teaEnd", "Tea to"},
                                                                {"lunchStart", "Lunch from"},
                                                                {"lunchEnd", "Lunch to"}}};

// The clock text of a field of the normal day ("" for an unknown name).
std::string normalDayValue(const NormalDay& day, std::string_view field);
// "settings.normal_day" holding that one field; none unless the text is a
// clock text ("HH:MM"), so an emptied or half-typed field changes nothing.
std::optional<EventDraft> normalDayDraft(std::string_view field, std::string_view text);

// One box of the thirds preview.
struct ThirdPreview
{
    std::string label; // "Tea → lunch"
    std::string line;  // "09:45–12:00 · 2.25 h"
    double hours = 0;  // the box's share of the row
    bool operator==(const ThirdPreview&) const = default;
};
std::array<ThirdPreview, 3> thirdsPreview(const NormalDay& day);
// "Normal day = 8 working hours."
std::string normalDayLine(const NormalDay& day);

// The messages of the data actions.
std::string exportedMessage(std::size_t events);
// "Restored: {added} new event{s} merged[, {skipped} line{s} ignored][; {held} event{s} are stamped more
// than 5 minutes ahead of this device's clock and wait until then]. Restoring the same file again changes
// nothing."
std::string restoreMessage(std::size_t added, std::size_t skipped, std::size_t held = 0);
// "No events in {file}: nothing was merged."
std::string noEventsMessage(std::string_view fileName);
inline constexpr std::string_view reseededMessage = "Re-seeded the demo farm.";
inline constexpr std::string_view resetQuestion = "Wipe this device and re-seed the demo farm?";
inline constexpr std::string_view emptyFarmMessage = "Started an empty farm.";
inline constexpr std::string_view emptyFarmQuestion =
    "Wipe this device and start an empty farm? Every worker, area, task, plan and booked hour on it "
    "goes; export the log first to keep them.";

// Choosing a sync folder merges this device's farm into the folder's, on
// every device of it. A device that holds nothing but the untouched demo
// seed (a fresh installation) and chooses a folder whose other files hold
// events is asked first: its demo farm would land on the real farm. Then
// this is what those files hold, read from their start; otherwise none, and
// the folder is read only when the log is the untouched demo.
std::optional<FolderLook> farmToJoin(const EventLog& log, const std::filesystem::path& folder);
// Drops this device's farm for the events given, as an empty farm is
// started: the log is emptied, then takes them in one step, and the undo
// history goes. A kill between the two leaves an empty log, which the next
// start seeds as a first start does.
ImportResult takeFarm(Store& store, ParsedLines lines);
// takeFarm with the events the look read from the folder.
ImportResult takeFolderFarm(Store& store, FolderLook look);
inline constexpr std::string_view joinQuestionTitle = "Join the farm in this folder?";
inline constexpr std::string_view joinQuestion =
    "The folder holds the farm of your other devices, and this device has only the demo farm. "
    "Merged in, its workers, areas and plans would appear on every device.";
inline constexpr std::string_view joinVerb = "Join with the folder's farm";
inline constexpr std::string_view mergeDemoVerb = "Merge the demo farm in";
inline constexpr std::string_view joinedMessage = "Joined the folder's farm; the demo farm is gone.";

// Restoring a file of events on a device that holds nothing but the
// untouched demo seed (a new machine) asks first: merged, the demo's
// workers and hours would join the real farm's, in every list, report and
// day, and nothing would mark them. A file without events asks nothing: it
// is refused either way.
bool asksToReplaceDemo(const EventLog& log, const ParsedLines& lines);
inline constexpr std::string_view replaceQuestionTitle = "Replace the demo farm with the farm in this file?";
inline constexpr std::string_view replaceQuestion =
    "This device has only the demo farm. Replaced, the file's farm stands here alone. Merged in, the "
    "demo's workers, areas, plans and hours would join it in every list and report.";
inline constexpr std::string_view replaceVerb = "Replace the demo farm";
// The restore message after the file's farm replaced the demo:
// "Replaced the demo farm with the file's farm. Restored: …".
std::string replacedDemoMessage(std::size_t added, std::size_t skipped, std::size_t held = 0);
// After it was merged into the demo on purpose: "The demo farm's workers,
// areas and plans stay beside the file's. Restored: …".
std::string mergedWithDemoMessage(std::size_t added, std::size_t skipped, std::size_t held = 0);

} // namespace ht
