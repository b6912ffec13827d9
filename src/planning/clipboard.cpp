/*
 * Turns a cell selection on the planning board into clipboard items, and clipboard items back into
 * event drafts. The farm state is read through const references; clearing and pasting answer with
 * alloc.planned and alloc.removed drafts. Copying stores row offsets and absolute thirds, and
 * pasting shifts them to the target rectangle and hands one row at a time to placeInRow, which
 * works out what the worker's allocations keep. An allocation that loses thirds is planned again
 * under its own id, so a plan draft carries the complete list of thirds, not a change to it.
 */
#include "planning/clipboard.h"

#include "areas/area_tree.h"
#include "calendar/calendar.h"

#include <algorithm>

namespace ht {

namespace {

EventDraft plannedDraft(std::string_view id, std::string_view date, std::string_view workerId,
                        std::string_view nodeId, const std::vector<int>& thirds)
{
    Json payload = Json::object();
    payload["date"] = date;
    payload["workerId"] = workerId;
    payload["nodeId"] = nodeId;
    payload["thirds"] = thirds;
    return EventDraft("alloc.planned", std::string(id), std::move(payload));
}

EventDraft removedDraft(std::string_view id)
{
    return EventDraft("alloc.removed", std::string(id));
}

// Sorting comes first because std::unique drops equal neighbours only. With an empty b this just
// normalises one list: 2, 0, 2 becomes 0, 2.
std::vector<int> ascendingUnion(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

// One allocation of the row as placeInRow sees it.
struct RowRecord
{
    std::string nodeId;
    std::string id;
    // Thirds outside the cleared range, ascending once normalised; placeInRow also merges the
    // pasted ones in here.
    std::vector<int> kept;
    std::optional<double> actual;
    bool lost = false; // some of its thirds lie in the cleared range
};

// What is left of an allocation that lost thirds: planned on the rest, or
// removed when nothing and no recorded hours remain.
EventDraft remainderDraft(const RowRecord& record, std::string_view date, std::string_view workerId)
{
    // The test on actual is for presence, so even 0 recorded hours keep the allocation from being
    // removed.
    if (!record.kept.empty() || record.actual)
        return plannedDraft(record.id, date, workerId, record.nodeId, record.kept);
    return removedDraft(record.id);
}

} // namespace

bool copySelection(const FarmState& state, const PlanningDay& day, const BoardSelection& selection,
                   std::optional<BoardClipboard>& clipboard)
{
    const auto rect = selectionRectangle(state, day, selection);
    if (!rect)
        return false;
    std::vector<ClipboardItem> items;
    for (const auto& a : selectedAllocations(state, day, selection, rect)) {
        const int row = day.rowOf(a.workerId);
        std::vector<int> copied;
        for (int t : a.thirds)
            if (t >= rect->c0 && t <= rect->c1)
                copied.push_back(t);
        copied = ascendingUnion(std::move(copied), {});
        // A row above the rectangle would give a negative dRow, and an allocation without a third
        // in the copied columns has nothing to paste.
        if (row < rect->r0 || copied.empty())
            continue;
        items.push_back({row - rect->r0, a.nodeId, std::move(copied)});
    }
    if (items.empty())
        return false;
    // The size is that of the rectangle, not of its items, so empty cells count on paste too: rows
    // 3–4 with thirds 1–2 give baseCol 1, rows 2, cols 2, even around a single block.
    clipboard = BoardClipboard{rect->c0, rect->r1 - rect->r0 + 1, rect->c1 - rect->c0 + 1, std::move(items)};
    return true;
}

std::vector<EventDraft> clearSelection(const FarmState& state, const PlanningDay& day,
                                       const BoardSelection& selection)
{
    std::vector<EventDraft> drafts;
    const auto rect = selectionRectangle(state, day, selection);
    if (!rect || !day.editable)
        return drafts;
    for (const auto& a : selectedAllocations(state, day, selection, rect)) {
        RowRecord record{a.nodeId, a.id, {}, a.actual, true};
        // Thirds outside the rectangle's columns survive: 0, 1, 2 cleared at column 1 leaves 0, 2.
        for (int t : a.thirds)
            if (t < rect->c0 || t > rect->c1)
                record.kept.push_back(t);
        // Imported allocations may hold their thirds in any order; what this
        // program writes is always ascending.
        record.kept = ascendingUnion(std::move(record.kept), {});
        drafts.push_back(remainderDraft(record, day.date, a.workerId));
    }
    return drafts;
}

// First splits the worker's allocations into kept and cleared thirds, then writes drafts in three
// groups: the pieces, the nodes that lost thirds without receiving a piece, and the earlier
// duplicates.
void placeInRow(std::vector<EventDraft>& drafts, const FarmState& state, std::string_view date,
                std::string_view workerId, const std::vector<PastePiece>& pieces, ClearedThirds cleared,
                const Clock& clock)
{
    std::vector<RowRecord> records;  // one per node: the latest allocation of it
    std::vector<RowRecord> shadowed; // earlier allocations of a node that lost thirds
    // Nodes that lost a third. A piece takes its node off this list, since the piece's own plan
    // draft already leaves the cleared thirds out.
    std::vector<std::string> touched;
    const auto recordOf = [&records](std::string_view nodeId) -> RowRecord* {
        for (auto& r : records)
            if (r.nodeId == nodeId)
                return &r;
        return nullptr;
    };

    for (const Allocation* a : allocationsOnDate(state, date, workerId)) {
        RowRecord record{a->nodeId, a->id, {}, a->actual, false};
        for (int t : a->thirds) {
            if (cleared.contains(t))
                record.lost = true;
            else
                record.kept.push_back(t);
        }
        record.kept = ascendingUnion(std::move(record.kept), {});
        if (record.lost && std::find(touched.begin(), touched.end(), a->nodeId) == touched.end())
            touched.push_back(a->nodeId);
        if (RowRecord* existing = recordOf(a->nodeId)) {
            // A row may hold two allocations of one node (after a move or a
            // merge of logs). The later one takes the pasted pieces, but the
            // earlier one must still give up the cleared thirds, or the paste
            // would leave it standing where it was meant to replace it.
            if (existing->lost)
                shadowed.push_back(*existing);
            *existing = std::move(record);
        } else {
            records.push_back(std::move(record));
        }
    }

    for (const auto& piece : pieces) {
        RowRecord* record = recordOf(piece.nodeId);
        if (!record) {
            // A push_back may move the elements, so the pointer is looked up anew for every piece
            // and not kept across iterations.
            records.push_back({piece.nodeId, newEntityId("alc", clock), {}, std::nullopt, false});
            record = &records.back();
        }
        record->kept = ascendingUnion(record->kept, piece.thirds);
        touched.erase(std::remove(touched.begin(), touched.end(), piece.nodeId), touched.end());
        // Pieces of the same node build on one record. A single third tiled over three columns
        // plans 0, then 0, 1, then 0, 1, 2 under one id, so the last draft is the complete one and
        // the order must hold.
        drafts.push_back(plannedDraft(record->id, date, workerId, piece.nodeId, record->kept));
    }
    // A touched node also entered records in the first loop, so recordOf finds it.
    for (const auto& nodeId : touched)
        drafts.push_back(remainderDraft(*recordOf(nodeId), date, workerId));
    for (const auto& record : shadowed)
        drafts.push_back(remainderDraft(record, date, workerId));
}

std::vector<EventDraft> pasteClipboard(const FarmState& state, const PlanningDay& day,
                                       const BoardSelection& selection,
                                       const std::optional<BoardClipboard>& clipboard, const Clock& clock)
{
    std::vector<EventDraft> drafts;
    if (!clipboard || clipboard->items.empty() || !day.editable)
        return drafts;
    // At least 1, because both sizes are divisors below.
    const int rows = std::max(1, clipboard->rows);
    const int cols = std::max(1, clipboard->cols);
    const int lastVisible = static_cast<int>(day.rows.size()) - 1;

    if (const auto rect = selectionRectangle(state, day, selection)) {
        const int h = rect->r1 - rect->r0 + 1;
        const int w = rect->c1 - rect->c0 + 1;
        // Tiling needs an exact multiple in its direction: 2 copied rows fill a 4-row rectangle
        // twice, but a 3-row one once, from the top.
        const int rowRepeats = h % rows == 0 ? h / rows : 1;
        const int colRepeats = w % cols == 0 ? w / cols : 1;
        const int firstRow = std::max(rect->r0, 0);
        // A copy taller than the rectangle runs past its bottom edge, as far as the last shown
        // row.
        const int lastTarget = std::min(rect->r0 + rowRepeats * rows - 1, lastVisible);
        // Clearing stops at third 2: a copy two columns wide, pasted at c0 = 2, clears just that
        // third.
        const ClearedThirds cleared{rect->c0, std::min(rect->c0 + colRepeats * cols - 1, 2)};
        // Without shown rows lastVisible is -1. Leaving here keeps the row count below from going
        // negative and wrapping as a size_t.
        if (lastTarget < firstRow)
            return drafts;
        std::vector<std::vector<PastePiece>> perRow(static_cast<std::size_t>(lastTarget - firstRow + 1));
        for (int i = 0; i < rowRepeats; ++i) {
            for (int j = 0; j < colRepeats; ++j) {
                for (const auto& item : clipboard->items) {
                    const int target = rect->r0 + i * rows + item.dRow;
                    if (target < firstRow || target > lastTarget)
                        continue;
                    // Copied from baseCol 1 and pasted at c0 = 0, the shift is -1 and thirds 1, 2
                    // become 0, 1. Results outside 0–2 are dropped, not carried into another row.
                    const int shift = rect->c0 + j * cols - clipboard->baseCol;
                    PastePiece piece{item.nodeId, {}};
                    for (int t : item.thirds)
                        if (t + shift >= 0 && t + shift <= 2)
                            piece.thirds.push_back(t + shift);
                    if (!piece.thirds.empty())
                        perRow[target - firstRow].push_back(std::move(piece));
                }
            }
        }
        // Rows without pieces go through as well, so an empty copied row clears its target.
        for (int r = firstRow; r <= lastTarget; ++r)
            placeInRow(drafts, state, day.date, day.rows[r].workerId, perRow[r - firstRow], cleared, clock);
        return drafts;
    }

    if (selection.selectedRows.empty())
        return drafts;
    // dRow plays no part here: items copied from several rows all land in each selected row.
    std::vector<PastePiece> pieces;
    for (const auto& item : clipboard->items)
        pieces.push_back({item.nodeId, item.thirds});
    const ClearedThirds cleared{clipboard->baseCol, std::min(clipboard->baseCol + cols - 1, 2)};
    for (const auto& workerId : selection.selectedRows)
        placeInRow(drafts, state, day.date, workerId, pieces, cleared, clock);
    return drafts;
}

std::string clipboardFooterText(const std::optional<BoardClipboard>& clipboard, std::string_view pasteKeys)
{
    if (!clipboard || clipboard->items.empty())
        return {};
    // Counts items, so a block covering two thirds counts once.
    const std::size_t k = clipboard->items.size();
    return "· " + std::to_string(k) + (k > 1 ? " blocks" : " block") +
           " on the clipboard — select a cell and " + std::string(pasteKeys) + ", any day";
}

} // namespace ht
