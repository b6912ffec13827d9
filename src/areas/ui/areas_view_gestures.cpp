/*
 * Turns a gesture on the Areas section into at most one store event. A gesture finds its target
 * through currentArea() or m_areaRows, asks for a name or a confirmation through m_dialogs where
 * it needs one, and returns without emitting when the target or the answer is missing. m_state is
 * only read here; changes go out through emitOne. Adding and archiving an area then also move the
 * selection or the tree, after the event is out.
 */
#include "areas/ui/areas_view.h"

#include "areas/area_tree.h"
#include "areas/text_case.h"
#include "areas/ui/area_tree_browser.h"
#include "areas/ui/areas_text.h"
#include "calendar/calendar.h"
#include "kit/components.h"
#include "log/event.h"
#include "state/store.h"

#include <QLineEdit>

// What the Areas section changes: each gesture asks what it needs and
// emits its one event.
namespace ht {

using areasText::qstr;

// ---- Dialogs ----------------------------------------------------------------

ViewDialogs ViewDialogs::modal()
{
    ViewDialogs dialogs;
    dialogs.prompt = [](QWidget* parent, const Question& question) { return askText(parent, question); };
    dialogs.confirm = [](QWidget* parent, const Question& question) { return ht::confirm(parent, question); };
    return dialogs;
}

// ---- Gestures -----------------------------------------------------------------

void AreasView::emitOne(EventDraft draft)
{
    m_store.emit({std::move(draft)});
}

std::optional<QString> AreasView::askName(const QString& label, const QString& verb, const QString& initial)
{
    // An empty std::function throws when called, so a missing prompt counts as a cancelled one.
    if (!m_dialogs.prompt)
        return std::nullopt;
    Question question{label, verb};
    question.text = initial;
    const std::optional<QString> answer = m_dialogs.prompt(this, question);
    if (!answer)
        return std::nullopt;
    const QString name = qstr(trimText(answer->toStdString()));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

void AreasView::addArea(bool underCurrent)
{
    // No parent can mean "top level" or "nothing to add under". The check below tells them apart;
    // without it a sub-area asked for with no current area would land at the top level.
    const std::optional<std::string> parent = underCurrent ? currentArea() : std::nullopt;
    if (underCurrent && !parent)
        return;
    const std::optional<QString> name = askName(underCurrent ? QStringLiteral("Name of the sub-area")
                                                             : QStringLiteral("Name of the new area"),
                                                QStringLiteral("Add"));
    if (!name)
        return;
    // The id is made here rather than read back from the store, so the same value can go into the
    // event, the selection and the tree.
    const std::string id = newEntityId("area", m_clock);
    emitOne({"area.added", id,
             Json{{"parentId", parent ? Json(*parent) : Json(nullptr)}, {"name", name->toStdString()}}});
    select(id);
    m_tree->showNode(id);
}

// Unlike addArea this leaves the selection alone, so several names can be typed in a row for the
// same area.
void AreasView::addFromField()
{
    const std::optional<std::string> area = currentArea();
    const std::optional<NewItem> item = parseNewItem(m_newItem->text().toStdString());
    if (!area || !item)
        return;
    const std::string id = newEntityId(item->kind, m_clock);
    emitOne({item->kind == "area" ? "area.added" : "task.added", id,
             Json{{"parentId", *area}, {"name", item->name}}});
    // Reached only once an item was emitted; the early return above keeps the typed text in the
    // field.
    m_newItem->clear();
    m_tree->showNode(id);
}

void AreasView::setDefaultArea()
{
    if (const std::optional<std::string> area = currentArea())
        emitOne({"settings.default_area", "settings", Json{{"areaId", *area}}});
}

void AreasView::renameCurrentArea()
{
    const std::optional<std::string> area = currentArea();
    if (!area)
        return;
    const Node* node = m_state->nodes.find(*area);
    if (const std::optional<QString> name =
            askName(QStringLiteral("Rename area"), QStringLiteral("Rename"), qstr(node->name)))
        emitOne({"area.renamed", *area, Json{{"name", name->toStdString()}}});
}

void AreasView::archiveCurrentArea()
{
    const std::optional<std::string> area = currentArea();
    if (!area || !m_dialogs.confirm)
        return;
    const Node* node = m_state->nodes.find(*area);
    const QString question = QStringLiteral("Archive “") + qstr(node->name) +
                             QStringLiteral("”? Its history stays in the report.");
    if (!m_dialogs.confirm(this, {question, QStringLiteral("Archive")}))
        return;
    // This button only archives. The row button in rowButtonClicked also restores, and asks for no
    // confirmation.
    emitOne({"area.archived", *area, Json{{"archived", true}}});
    select(firstTopLevelArea());
}

void AreasView::rowClicked(int row)
{
    // The filler row of an empty page has no entry in m_areaRows, so a click on it ends here.
    if (row < 0 || row >= int(m_areaRows.size()))
        return;
    const Node* node = m_state->nodes.find(m_areaRows[std::size_t(row)]);
    // Only sub-area rows open; a click on a task row does nothing.
    if (node && node->kind == "area")
        select(node->id);
}

void AreasView::rowButtonClicked(int row, int button)
{
    if (row < 0 || row >= int(m_areaRows.size()))
        return;
    const Node* node = m_state->nodes.find(m_areaRows[std::size_t(row)]);
    if (!node)
        return;
    // Id and kind are copied before the prompt opens: node points into m_state, which a store
    // change could replace meanwhile.
    const std::string id = node->id;
    const bool isArea = node->kind == "area";
    switch (button) {
    case ToggleState:
        // Any state other than "done" becomes "done"; "done" goes back to "open".
        emitOne({"task.state", id, Json{{"state", node->state == "done" ? "open" : "done"}}});
        break;
    case Rename:
        if (const std::optional<QString> name =
                askName(isArea ? QStringLiteral("Rename area") : QStringLiteral("Rename task"),
                        QStringLiteral("Rename"), qstr(node->name)))
            emitOne({isArea ? "area.renamed" : "task.renamed", id, Json{{"name", name->toStdString()}}});
        break;
    case Archive:
        emitOne({isArea ? "area.archived" : "task.archived", id, Json{{"archived", !node->archived}}});
        break;
    default:
        break;
    }
}

} // namespace ht
