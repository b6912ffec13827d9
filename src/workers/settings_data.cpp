/*
 * Supplies the settings pane with its texts and event drafts, and swaps this device's farm for
 * events read from a file or a folder. The restore messages all build on one sentence, with a
 * different opening when the demo farm was involved. Joining a folder goes in two steps:
 * farmToJoin reads the folder and returns what it holds if the user has to be asked, and
 * takeFolderFarm later passes that same look to takeFarm, so the folder is not read again in
 * between.
 */
#include "workers/settings_data.h"

#include "calendar/number_style.h"
#include "calendar/working_day.h"
#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "state/store.h"
#include "sync/sync_folder.h"

namespace ht {

namespace {

std::string plural(std::size_t count, std::string_view noun)
{
    return readableCount(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

} // namespace

// The names tested here are those of normalDayFields. A field added there needs a branch here too,
// or it reads as empty text.
std::string normalDayValue(const NormalDay& day, std::string_view field)
{
    if (field == "start")
        return day.start;
    if (field == "end")
        return day.end;
    if (field == "teaStart")
        return day.teaStart;
    if (field == "teaEnd")
        return day.teaEnd;
    if (field == "lunchStart")
        return day.lunchStart;
    if (field == "lunchEnd")
        return day.lunchEnd;
    return {};
}

std::optional<EventDraft> normalDayDraft(std::string_view field, std::string_view text)
{
    // The name becomes a key of the payload below, so only names listed in normalDayFields get
    // through.
    bool known = false;
    for (const NormalDayField& f : normalDayFields)
        known = known || f.name == field;
    if (!known || !isClockText(text))
        return std::nullopt;
    Json payload = Json::object();
    payload[std::string(field)] = std::string(text);
    return EventDraft("settings.normal_day", "settings", std::move(payload));
}

std::array<ThirdPreview, 3> thirdsPreview(const NormalDay& day)
{
    std::array<ThirdPreview, 3> boxes;
    const Thirds thirds = dayThirds(day);
    // There are three boxes to fill, so dayThirds must not give more than three entries.
    for (std::size_t i = 0; i < thirds.size(); ++i)
        boxes[i] = {thirds[i].label,
                    thirds[i].start + "\u2013" + thirds[i].end + " \u00b7 " + readableHours(thirds[i].hours) +
                        " h",
                    thirds[i].hours};
    return boxes;
}

std::string normalDayLine(const NormalDay& day)
{
    return "Normal day = " + readableHours(normalDayHours(day)) + " working hours.";
}

std::string exportedMessage(std::size_t events)
{
    return "Exported " + readableCount(events) + " events.";
}

std::string restoreMessage(std::size_t added, std::size_t skipped, std::size_t held)
{
    std::string text = "Restored: " + plural(added, "new event") + " merged";
    if (skipped > 0)
        text += ", " + plural(skipped, "line") + " ignored";
    // Whole minutes are shown, so 300'000 ms reads "5 minutes". Both verbs follow the count: "1
    // event is … and waits", "2 events are … and wait".
    if (held > 0)
        text += "; " + plural(held, "event") + (held == 1 ? " is" : " are") + " stamped more than " +
                plural(static_cast<std::size_t>(maxAheadMillis / 60'000), "minute") +
                " ahead of this device's clock and " + (held == 1 ? "waits" : "wait") + " until then";
    return text + ". Restoring the same file again changes nothing.";
}

std::string noEventsMessage(std::string_view fileName)
{
    return "No events in " + std::string(fileName) + ": nothing was merged.";
}

std::optional<FolderLook> farmToJoin(const EventLog& log, const std::filesystem::path& folder)
{
    if (!isUntouchedDemo(log))
        return std::nullopt;
    // The name of this device's own file is passed so that only the other devices' files count,
    // and the empty last argument has them read from their start.
    FolderLook look = lookAtFolder(folder, ownFileName(log.deviceId()), {});
    if (look.events.empty())
        return std::nullopt;
    return look;
}

ImportResult takeFarm(Store& store, ParsedLines lines)
{
    // The same two writes as an empty farm, with the events given in place
    // of the default normal day: that day, newer than the farm's own, would
    // otherwise override its hours on every device.
    store.log().reset();
    const ImportResult result = store.log().importParsed(std::move(lines));
    // The undo steps belong to the farm just dropped, so they go once the new events are in.
    store.history().clear();
    return result;
}

ImportResult takeFolderFarm(Store& store, FolderLook look)
{
    // The look is taken by value so that its events can be moved on instead of copied.
    return takeFarm(store, {std::move(look.events), look.skipped});
}

bool asksToReplaceDemo(const EventLog& log, const ParsedLines& lines)
{
    // The question needs both: events to put in place of the demo, and a log that holds nothing
    // but the demo.
    return !lines.events.empty() && isUntouchedDemo(log);
}

std::string replacedDemoMessage(std::size_t added, std::size_t skipped, std::size_t held)
{
    return "Replaced the demo farm with the file's farm. " + restoreMessage(added, skipped, held);
}

std::string mergedWithDemoMessage(std::size_t added, std::size_t skipped, std::size_t held)
{
    return "The demo farm's workers, areas and plans stay beside the file's. " +
           restoreMessage(added, skipped, held);
}

} // namespace ht
