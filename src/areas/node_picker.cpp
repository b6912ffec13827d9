/*
 * Turns typed text or a slash path into a list of matching nodes plus an optional row for creating
 * what is missing. pickerView does the main work: it parses the path, filters and orders the
 * nodes, then decides whether to offer the create row. createFromRow later turns that row into
 * event drafts, using ensureAreaChain for the areas; nothing here changes the state itself.
 * NodePickerModel keeps the last view, the highlight and the parent for new tasks between calls,
 * and its keys and clicks act on that stored view, so setState has to run again when the state
 * changes.
 */
#include "areas/node_picker.h"

#include "areas/area_tree.h"
#include "areas/text_case.h"
#include "calendar/calendar.h"

#include <algorithm>

namespace ht {

namespace {

// Gives at least one piece, even for empty text, so callers may use back(). "A//B" gives "A", ""
// and "B"; "A/" gives "A" and "".
std::vector<std::string> splitAtSlashes(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find('/', from);
        pieces.emplace_back(text.substr(from, at == std::string_view::npos ? text.npos : at - from));
        if (at == std::string_view::npos)
            return pieces;
        from = at + 1;
    }
}

bool contains(std::string_view haystack, std::string_view needle)
{
    return haystack.find(needle) != std::string_view::npos;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

// The child area matching a lower-cased segment: exact, else prefix, else substring.
const Node* matchArea(const FarmState& state, const std::optional<std::string>& parent, std::string_view seg)
{
    const std::vector<const Node*> areas =
        childrenOf(state, parent ? std::optional<std::string_view>(*parent) : std::nullopt, "area");
    // Three separate passes make a better kind of match win over an earlier position: for "block
    // a", the area "Block A" is chosen even when "Block AB" comes before it. The segment must not
    // be empty, since an empty one is a prefix of any name; parsePickerPath skips blank segments
    // before calling.
    std::vector<std::string> names;
    names.reserve(areas.size());
    for (const Node* area : areas)
        names.push_back(lowerText(area->name));
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (names[i] == seg)
            return areas[i];
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (names[i].starts_with(seg))
            return areas[i];
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (contains(names[i], seg))
            return areas[i];
    return nullptr;
}

Json parentJson(const std::optional<std::string>& id)
{
    // A top-level node is written with an explicit null parent.
    return id ? Json(*id) : Json(nullptr);
}

} // namespace

std::string nodeSlashPath(const FarmState& state, std::string_view id)
{
    const Node* node = state.nodes.find(id);
    if (!node)
        return {};
    std::string path;
    for (const Node* ancestor : ancestorsOf(state, id)) {
        path += ancestor->name;
        path += '/';
    }
    return path + node->name;
}

PickerPath parsePickerPath(const FarmState& state, std::string_view text)
{
    PickerPath path;
    path.segs = splitAtSlashes(text);
    path.query = path.segs.back();
    std::optional<std::string> current;
    // The last segment is the query and is left out of the area lookup.
    for (std::size_t i = 0; i + 1 < path.segs.size(); ++i) {
        const std::string trimmed = trimText(path.segs[i]);
        if (trimmed.empty())
            continue;
        // Below an area that does not exist nothing exists either: every
        // later segment is a new area's name, never a match elsewhere.
        if (path.broken) {
            path.chain.push_back(trimmed);
            continue;
        }
        if (const Node* area = matchArea(state, current, lowerText(trimmed))) {
            // Stores the area's real name instead of the typed part, so "orch/" puts "Orchard" in
            // the chain. ensureAreaChain compares whole names and could not find the area from the
            // shortened text.
            path.chain.push_back(area->name);
            current = area->id;
        } else {
            path.broken = true;
            path.chain.push_back(trimmed);
            current.reset();
        }
    }
    // Also stays empty for an unbroken path without area segments, such as "/x", which then has no
    // scope.
    if (!path.broken)
        path.areaId = current;
    return path;
}

AreaChain ensureAreaChain(const FarmState& state, const std::vector<std::string>& names, const Clock& clock)
{
    AreaChain result;
    std::optional<std::string> current;
    bool creating = false; // below a new area nothing exists yet
    for (const std::string& raw : names) {
        const std::string name = trimText(raw);
        if (name.empty())
            continue;
        if (!creating) {
            const std::string folded = lowerText(name);
            const auto areas =
                childrenOf(state, current ? std::optional<std::string_view>(*current) : std::nullopt, "area");
            // Whole names only, unlike matchArea: a new area "Block" must not be swallowed by an
            // existing "Block A".
            const auto found = std::find_if(areas.begin(), areas.end(), [&](const Node* area) {
                return lowerText(area->name) == folded;
            });
            if (found != areas.end()) {
                current = (*found)->id;
                continue;
            }
        }
        std::string id = newEntityId("area", clock);
        // The parent may be the area drafted just before, so the drafts have to be applied in this
        // order. The id is moved into current only after the draft has used it.
        result.drafts.emplace_back("area.added", id, Json{{"parentId", parentJson(current)}, {"name", name}});
        current = std::move(id);
        creating = true;
    }
    // When the whole chain exists there are no drafts, and this is the deepest existing area.
    result.lastAreaId = current;
    return result;
}

PickerView pickerView(const FarmState& state, std::string_view text,
                      const std::optional<std::string>& createParent)
{
    PickerView view;
    view.text = std::string(text);
    view.path = parsePickerPath(state, text);
    view.hasSlash = contains(text, "/");
    // Spaces after the final slash do not matter: "Orchard/ " counts as ending in a slash.
    view.endsInSlash = view.hasSlash && trimText(view.path.query).empty() && !trimText(text).empty();
    const std::string q = lowerText(trimText(view.path.query));
    if (view.hasSlash && !view.path.broken && view.path.areaId) {
        view.scope = view.path.areaId;
        view.scopeLabel = pathLabel(state, *view.scope);
    }

    std::optional<std::unordered_set<std::string>> within;
    if (view.scope)
        within = descendantSet(state, *view.scope);
    std::vector<PickerOption> matches;
    // A path through an area that does not exist names only what the
    // create row makes, so no existing node is offered in its place.
    static const std::vector<std::string> noNodes;
    for (const std::string& id : view.path.broken ? noNodes : state.nodeOrder) {
        const Node* node = state.nodes.find(id);
        // Finished tasks and archived nodes are not offered, so they do not keep the create row
        // away by having the same name either.
        if (!node || node->archived || (node->kind == "task" && node->state == "done"))
            continue;
        // descendantSet includes the scope area itself, which is not an option inside itself.
        if (within && (!within->contains(id) || id == *view.scope))
            continue;
        const std::string path = pathLabel(state, id);
        // With a slash the area part has already set the scope, so the query is compared with the
        // node's own name, and a blank query lists everything in scope. Without a slash it is
        // compared with the full path, so "orch" also finds tasks below Orchard, and blank text
        // lists tasks but no areas.
        if (view.hasSlash) {
            if (!q.empty() && !contains(lowerText(node->name), q))
                continue;
        } else if (!q.empty() ? !contains(lowerText(path), q) : node->kind != "task") {
            continue;
        }
        PickerOption option{node->id, node->kind, node->name, path, {}};
        const auto ancestors = ancestorsOf(state, id);
        for (const Node* ancestor : ancestors) {
            if (!option.parentPath.empty())
                option.parentPath += " – ";
            option.parentPath += ancestor->name;
        }
        if (ancestors.empty())
            option.parentPath = std::string(pickerTopLevel);
        matches.push_back(std::move(option));
    }
    // Exact names first; otherwise node order stays.
    std::stable_partition(matches.begin(), matches.end(),
                          [&](const PickerOption& o) { return lowerText(o.name) == q; });
    // The cut must come after the partition, or an exact name beyond the eighth match would be
    // lost.
    if (matches.size() > pickerOptionLimit)
        matches.resize(pickerOptionLimit);
    view.options = std::move(matches);

    const std::vector<std::string>& chain = view.path.chain;
    // After a final slash the name is the last area of the chain. For "/" alone the chain is
    // empty, so the name is too and no row is offered.
    const std::string name = view.endsInSlash ? (chain.empty() ? std::string() : trimText(chain.back()))
                                              : trimText(view.path.query);
    bool offered = false;
    if (view.endsInSlash) {
        offered = !name.empty();
    } else if (!name.empty() && (view.hasSlash || createParent)) {
        // Checking the shortened list is enough, because exact names were moved to its front. An
        // option of the same name suppresses the row whether it is an area or a task, and however
        // deep below the scope it lies.
        const std::string folded = lowerText(name);
        offered = std::none_of(view.options.begin(), view.options.end(),
                               [&](const PickerOption& o) { return lowerText(o.name) == folded; });
    }
    if (offered) {
        PickerCreateRow row;
        row.kind = view.endsInSlash ? PickerCreateKind::Areas
                   : view.hasSlash  ? PickerCreateKind::TaskInPath
                                    : PickerCreateKind::Task;
        row.name = name;
        const char* word = row.kind == PickerCreateKind::Areas        ? "area "
                           : row.kind == PickerCreateKind::TaskInPath ? "task "
                                                                      : "";
        row.label = std::string("Create ") + word + "“" + name + "”";
        // For an area row the last chain entry is the name itself and is left out: "Orchard/Block
        // C/" gives " in Orchard", while "Orchard/Block C/x" gives " in Orchard – Block C". The
        // subtraction cannot go below zero, as a name after a final slash requires a non-empty
        // chain.
        const std::size_t before = view.endsInSlash ? chain.size() - 1 : chain.size();
        if (view.hasSlash && before >= 1)
            row.where = " in " + joined(chain, before, " – ");
        view.create = std::move(row);
    }
    return view;
}

std::optional<std::string> initialCreateParent(const FarmState& state,
                                               const std::optional<std::string>& defaultAreaId)
{
    // A default that names no area any more (deleted elsewhere and merged)
    // would hide the new task under a missing parent; it is passed over.
    const auto isArea = [&](const std::optional<std::string>& id) {
        // Archived areas pass this test as well.
        const Node* node = id ? state.nodes.find(*id) : nullptr;
        return node && node->kind == "area";
    };
    if (isArea(defaultAreaId))
        return defaultAreaId;
    if (isArea(state.defaultAreaId))
        return state.defaultAreaId;
    // Takes the order in which nodes iterates, not nodeOrder.
    for (const auto& [id, node] : state.nodes)
        if (node.kind == "area")
            return id;
    return std::nullopt;
}

PickerCreation createFromRow(const FarmState& state, const PickerView& view,
                             const std::optional<std::string>& createParent, const Clock& clock)
{
    PickerCreation creation;
    if (!view.create)
        return creation;
    const PickerCreateRow& row = *view.create;
    std::optional<std::string> parent = createParent;
    if (row.kind != PickerCreateKind::Task) {
        // The names are looked up again in the given state, so an area that has appeared since the
        // view was built is reused and not drafted twice.
        AreaChain chain = ensureAreaChain(state, view.path.chain, clock);
        creation.drafts = std::move(chain.drafts);
        if (row.kind == PickerCreateKind::Areas)
            return creation;
        // The path decides the parent and createParent is ignored. For "/x" the chain is empty, so
        // the task goes to the top level.
        parent = chain.lastAreaId;
    }
    std::string id = newEntityId("task", clock);
    // Comes after the area drafts, because its parent may be one of them.
    creation.drafts.emplace_back("task.added", id,
                                 Json{{"parentId", parentJson(parent)}, {"name", row.name}});
    creation.taskId = std::move(id);
    return creation;
}

NodePickerModel::NodePickerModel(std::optional<std::string> defaultAreaId)
    : m_defaultAreaId(std::move(defaultAreaId))
{
}

void NodePickerModel::setState(const FarmState& state)
{
    // The parent is chosen once, so later states do not undo a setCreateParent. One made before
    // the first setState is overwritten here.
    if (!m_parentSet) {
        m_createParent = initialCreateParent(state, m_defaultAreaId);
        m_parentSet = true;
    }
    // Passing a view of m_view.text is fine, because pickerView copies it into a new view before
    // m_view is assigned.
    m_view = pickerView(state, m_view.text, m_createParent);
}

void NodePickerModel::setText(const FarmState& state, std::string text)
{
    m_view = pickerView(state, text, m_createParent);
    m_highlight = 0;
}

void NodePickerModel::setHighlight(int row)
{
    // Without rows the upper bound would be -1, below the lower one, which std::clamp does not
    // allow; the inner max keeps it at 0.
    m_highlight = std::clamp(row, 0, std::max(0, m_view.rowCount() - 1));
}

PickerAction NodePickerModel::key(const FarmState& state, PickerKey key)
{
    switch (key) {
    case PickerKey::Down:
        // The highlight stops at the last row instead of wrapping, and the outer max gives 0 when
        // there are no rows.
        m_highlight = std::max(0, std::min(m_highlight + 1, m_view.rowCount() - 1));
        return {};
    case PickerKey::Up:
        m_highlight = std::max(0, m_highlight - 1);
        return {};
    case PickerKey::Tab: {
        const auto& options = m_view.options;
        const PickerOption* area = nullptr;
        // A highlighted area is preferred, otherwise the first area among the options is
        // completed; without any area Tab changes nothing.
        if (m_highlight < int(options.size()) && options[std::size_t(m_highlight)].kind == "area")
            area = &options[std::size_t(m_highlight)];
        else if (const auto it = std::find_if(options.begin(), options.end(),
                                              [](const PickerOption& o) { return o.kind == "area"; });
                 it != options.end())
            area = &*it;
        // The pointer leads into m_view.options, which setText replaces. The path is built from
        // the id before setText starts, and the pointer is not used afterwards.
        if (area)
            setText(state, nodeSlashPath(state, area->id));
        return {};
    }
    case PickerKey::Enter:
        return choose(m_highlight);
    case PickerKey::Escape:
        return {PickerAction::Cancel, {}};
    }
    return {};
}

PickerAction NodePickerModel::choose(int row) const
{
    // With three options, rows 0 to 2 pick and row 3 creates if there is a create row; other rows
    // give no action. Nothing is drafted here: on Create the owner has to call create.
    if (row >= 0 && row < int(m_view.options.size()))
        return {PickerAction::Pick, m_view.options[std::size_t(row)].id};
    if (row == int(m_view.options.size()) && m_view.create)
        return {PickerAction::Create, {}};
    return {};
}

PickerCreation NodePickerModel::create(const FarmState& state, const Clock& clock)
{
    // The drafts follow the stored view, but the parent is read now, so a setCreateParent made
    // after the view was built still applies to a task typed without a slash.
    PickerCreation creation = createFromRow(state, m_view, m_createParent, clock);
    if (m_view.create && m_view.create->kind == PickerCreateKind::Areas)
        m_highlight = 0;
    return creation;
}

} // namespace ht
