#pragma once

#include "log/event.h"
#include "state/farm_state.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Clock;

// The node picker without a window: finding a task or an area by typed
// text or slash path ("Orchard/Block A/Pruning"), and creating the missing
// areas and a new task of a path.

// "Orchard/Block A": the ancestors' names and the node's own, joined by "/"
// with no spaces; empty for a missing node.
std::string nodeSlashPath(const FarmState& state, std::string_view id);

struct PickerPath
{
    std::optional<std::string> areaId; // the area the path resolves to; none when broken
    std::string query;                 // after the last slash (all of it without one), untrimmed
    std::vector<std::string> segs;     // the text split at every slash
    bool broken = false;               // some area segment did not resolve
    std::vector<std::string> chain;    // per non-empty area segment: the area's name, or the trimmed text
    bool operator==(const PickerPath&) const = default;
};

// Resolves each area segment among the unarchived child areas of the
// previous one by exact name, then prefix, then substring, ignoring case.
// From a segment that resolves nothing on, the path is broken and every
// later segment is taken as typed (a new area under the previous one).
PickerPath parsePickerPath(const FarmState& state, std::string_view text);

struct AreaChain
{
    std::vector<EventDraft> drafts;        // "area.added" for each missing area, top first
    std::optional<std::string> lastAreaId; // none for an empty chain
};

// Descends through existing unarchived areas by name (ignoring case) and
// drafts the rest. Blank names are skipped.
AreaChain ensureAreaChain(const FarmState& state, const std::vector<std::string>& names, const Clock& clock);

struct PickerOption
{
    std::string id;
    std::string kind; // "area" or "task"
    std::string name;
    std::string path;       // pathLabel: "Greenhouses – Greenhouse 1 – Prune tomatoes"
    std::string parentPath; // the path without the node itself, or "top level"
    bool operator==(const PickerOption&) const = default;
};

enum class PickerCreateKind {
    Areas,      // text ending in a slash: the chain's missing areas; the picker stays open
    TaskInPath, // a task under the chain's last area, creating the missing ones
    Task,       // no slash: a task in the chosen parent area
};

struct PickerCreateRow
{
    PickerCreateKind kind = PickerCreateKind::Task;
    std::string name;  // trimmed
    std::string label; // "Create area “Block C”", "Create task “x”", "Create “x”"
    std::string where; // " in Orchard – Block C", or empty
    bool operator==(const PickerCreateRow&) const = default;
};

inline constexpr std::size_t pickerOptionLimit = 8;
inline constexpr std::string_view pickerDefaultPlaceholder = "Task, or Area/Task…";
inline constexpr std::string_view pickerNoMatch = "No matching task.";
inline constexpr std::string_view pickerScopeHint = "Tab completes · / descends";
inline constexpr std::string_view pickerTopLevel = "top level";

// Everything the picker shows for one text.
struct PickerView
{
    std::string text;
    PickerPath path;
    bool hasSlash = false;
    bool endsInSlash = false;
    std::optional<std::string> scope;  // the area the options are limited to
    std::string scopeLabel;            // its pathLabel
    std::vector<PickerOption> options; // at most 8, exact name first, else node order; none for a broken path
    std::optional<PickerCreateRow> create;

    // Options plus the create row; the create row's index is the option count.
    int rowCount() const { return int(options.size()) + (create ? 1 : 0); }
};

PickerView pickerView(const FarmState& state, std::string_view text,
                      const std::optional<std::string>& createParent);

// The area a task typed without a slash goes into: the given default, else
// the farm's default area, else the first area of the nodes (archived or
// not). A default that names no existing area is passed over.
std::optional<std::string> initialCreateParent(const FarmState& state,
                                               const std::optional<std::string>& defaultAreaId);

// The drafts of the create row, in one batch, and the new task's id (none
// when the row creates areas only). Empty without a create row.
struct PickerCreation
{
    std::vector<EventDraft> drafts;
    std::optional<std::string> taskId;
};
PickerCreation createFromRow(const FarmState& state, const PickerView& view,
                             const std::optional<std::string>& createParent, const Clock& clock);

enum class PickerKey { Down, Up, Tab, Enter, Escape };

// What the picker's owner must do after a key or a click.
struct PickerAction
{
    enum Kind { None, Pick, Create, Cancel } kind = None;
    std::string nodeId; // Pick
    bool operator==(const PickerAction&) const = default;
};

// The picker's local state and its keys. The owner feeds it the state and
// the text, and carries out the actions it returns (emit, pick, cancel).
class NodePickerModel final
{
public:
    explicit NodePickerModel(std::optional<std::string> defaultAreaId = std::nullopt);

    // Recomputes the view; the first call also sets createParent.
    void setState(const FarmState& state);
    // Typing: the view is recomputed and the highlight returns to 0.
    void setText(const FarmState& state, std::string text);
    void setHighlight(int row);
    void setCreateParent(std::optional<std::string> areaId) { m_createParent = std::move(areaId); }

    const PickerView& view() const { return m_view; }
    const std::string& text() const { return m_view.text; }
    int highlight() const { return m_highlight; }
    const std::optional<std::string>& createParent() const { return m_createParent; }

    // Arrow keys move the highlight, Tab completes an area's path (and may
    // change the text), Enter chooses the highlighted row, Escape cancels.
    PickerAction key(const FarmState& state, PickerKey key);
    // A click on a row: an option picks, the create row creates.
    PickerAction choose(int row) const;
    // The create row's batch; after areas-only creation the highlight returns to 0.
    PickerCreation create(const FarmState& state, const Clock& clock);

private:
    std::optional<std::string> m_defaultAreaId;
    std::optional<std::string> m_createParent;
    bool m_parentSet = false;
    int m_highlight = 0;
    PickerView m_view;
};

} // namespace ht
