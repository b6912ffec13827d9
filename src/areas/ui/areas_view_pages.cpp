/*
 * Builds the main column once, in buildMain, and fills it again from m_state in the refresh
 * methods. A refresh replaces a table's rows as a whole and, in the same loop, the list of node
 * ids behind them: m_allRows for the "All areas" page, m_areaRows for an area's page. Clicks come
 * back as row numbers and are looked up in those lists, so rows and ids must stay in the same
 * order. Buttons and the text field lead to the gesture methods, which emit the events.
 */
#include "areas/ui/areas_view.h"

#include "areas/area_tree.h"
#include "areas/text_case.h"
#include "areas/ui/areas_text.h"
#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/icons.h"
#include "kit/painted_table.h"
#include "kit/section_frame.h"
#include "kit/style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

// The main column of the Areas section: the "All areas" page, an area's
// page with its table of sub-areas and tasks, and "Who worked here".
namespace ht {

using areasText::hoursText;
using areasText::qstr;

namespace {

// A figure, or "—" where it is zero.
QString hoursOrDash(double hours)
{
    // Only an exact zero becomes a dash; a tiny recorded amount still goes through hoursText. The
    // stat cards call hoursText directly and so show zero as a figure.
    return hours == 0 ? QStringLiteral("—") : hoursText(hours);
}

QString countOrDash(int count)
{
    return count == 0 ? QStringLiteral("—") : QString::number(count);
}

// A missing date and an empty one both give the dash. The empty one can come from a totals entry,
// whose last date refreshAreaPage wraps in an optional without looking at it.
PaintedTable::Cell dateCell(const std::optional<std::string>& date, const std::string& today)
{
    if (!date || date->empty())
        return {QStringLiteral("—")};
    return {qstr(shortDateLabel(*date, today)), QStringLiteral("muted text")};
}

} // namespace

void AreasView::buildMain()
{
    // Has no parent yet; it is handed to makeScroll once the column is filled.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    // The "All areas" page.
    m_allPage = new QWidget(content);
    auto* allColumn = new QVBoxLayout(m_allPage);
    allColumn->setContentsMargins(0, 0, 0, 0);
    allColumn->setSpacing(14);
    auto* allStats = new QHBoxLayout;
    allStats->setSpacing(10);
    // The order of these captions fixes what m_allStats[0] to m_allStats[2] mean; refreshAllPage
    // sets the values by the same index.
    const QString allKeys[] = {QStringLiteral("Hours (everywhere)"), QStringLiteral("Top-level areas"),
                               QStringLiteral("Open tasks")};
    for (int i = 0; i < 3; ++i) {
        m_allStats[i] = new StatCard(allKeys[i], {}, m_allPage);
        allStats->addWidget(m_allStats[i]);
    }
    allStats->addStretch(1);
    allColumn->addLayout(allStats);
    // The columns must stay in the order of row.cells in refreshAllPage: name, hours, open tasks,
    // last worked.
    m_allTable = new PaintedTable({{QStringLiteral("Area")},
                                   {QStringLiteral("Hours"), 100, true},
                                   {QStringLiteral("Open tasks"), 100, true},
                                   {QStringLiteral("Last worked"), 130, true}},
                                  m_allPage);
    // Stops of the Tab chain, so the keyboard reaches the tables' rows.
    m_allTable->setFocusPolicy(Qt::StrongFocus);
    m_allTable->setAccessibleName(QStringLiteral("Top-level areas"));
    allColumn->addWidget(m_allTable);
    connect(m_allTable, &PaintedTable::rowClicked, this, [this](int row) {
        // select takes its id by value, so the string outlives a rebuild of m_allRows set off by
        // the selection.
        if (row >= 0 && row < int(m_allRows.size()))
            select(m_allRows[std::size_t(row)]);
    });
    column->addWidget(m_allPage);

    // An area's page.
    m_areaPage = new QWidget(content);
    auto* areaColumn = new QVBoxLayout(m_areaPage);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    areaColumn->setSpacing(14);
    auto* areaStats = new QHBoxLayout;
    areaStats->setSpacing(10);
    const QString areaKeys[] = {QStringLiteral("Hours (subtree)"), QStringLiteral("Direct tasks"),
                                QStringLiteral("Sub-areas")};
    for (int i = 0; i < 3; ++i) {
        m_areaStats[i] = new StatCard(areaKeys[i], {}, m_areaPage);
        areaStats->addWidget(m_areaStats[i]);
    }
    areaStats->addStretch(1);
    // These two act on the area whose page is shown; the buttons inside the table act on the node
    // of their row.
    m_rename = new Button(QStringLiteral("Rename"), {}, m_areaPage);
    m_archive = new Button(QStringLiteral("Archive area"), QStringLiteral("danger"), m_areaPage);
    areaStats->addWidget(m_rename, 0, Qt::AlignVCenter);
    areaStats->addWidget(m_archive, 0, Qt::AlignVCenter);
    areaColumn->addLayout(areaStats);

    auto* itemRow = new QHBoxLayout;
    itemRow->setSpacing(8);
    m_newItem = new QLineEdit(m_areaPage);
    style::setStyleName(m_newItem, "field-input");
    m_newItem->setFont(style::font({12}));
    m_newItemButton = new Button(QStringLiteral("Add task"), QStringLiteral("primary"), m_areaPage);
    m_showArchivedBox = new QCheckBox(QStringLiteral("Show archived"), m_areaPage);
    m_showArchivedBox->setFont(style::font({12}));
    itemRow->addWidget(m_newItem, 1);
    itemRow->addWidget(m_newItemButton);
    itemRow->addSpacing(6);
    itemRow->addWidget(m_showArchivedBox);
    areaColumn->addLayout(itemRow);

    // Sub-area rows and task rows share these five columns, so both loops in refreshAreaPage must
    // build their cells in this order. The nameless last column holds the Rename and Archive
    // buttons.
    m_areaTable = new PaintedTable({{QStringLiteral("State"), 90},
                                    {QStringLiteral("Sub-area / task")},
                                    {QStringLiteral("Hours"), 90, true},
                                    {QStringLiteral("Last worked"), 120, true},
                                    {QString(), 150}},
                                   m_areaPage);
    m_areaTable->setFocusPolicy(Qt::StrongFocus);
    areaColumn->addWidget(m_areaTable);
    column->addWidget(m_areaPage);

    // Children of the content widget and not of a page, so both pages share them; refreshWho fills
    // them for one area or for the whole farm.
    m_whoHead = new Label(QStringLiteral("Who worked here"), "th", {}, content);
    m_whoChips = new WorkerChips(content);
    column->addSpacing(4);
    column->addWidget(m_whoHead);
    column->addWidget(m_whoChips);
    column->addStretch(1);

    connect(m_rename, &QPushButton::clicked, this, [this] { renameCurrentArea(); });
    connect(m_archive, &QPushButton::clicked, this, [this] { archiveCurrentArea(); });
    connect(m_newItem, &QLineEdit::returnPressed, this, [this] { addFromField(); });
    connect(m_newItemButton, &QPushButton::clicked, this, [this] { addFromField(); });
    connect(m_newItem, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Trimming first keeps trailing blanks from hiding the slash: "Shed/ " turns the button to
        // "Add sub-area", while "Shed/ x" leaves it at "Add task". This only sets the caption;
        // addFromField parses the text again to decide what is added.
        const bool area = trimText(text.toStdString()).ends_with('/');
        m_newItemButton->setText(area ? QStringLiteral("Add sub-area") : QStringLiteral("Add task"));
        // The two captions differ in width, so the row's layout has to ask for the button's size
        // again.
        m_newItemButton->updateGeometry();
    });
    // toggled also fires when code changes the box, as refreshAreaPage may do; see the order kept
    // there.
    connect(m_showArchivedBox, &QCheckBox::toggled, this, [this](bool on) {
        m_showArchived = on;
        refresh();
    });
    connect(m_areaTable, &PaintedTable::rowClicked, this, [this](int row) { rowClicked(row); });
    // The button number is the RowButton value that refreshAreaPage put into the cell's button.
    connect(m_areaTable, &PaintedTable::buttonClicked, this,
            [this](int row, int button) { rowButtonClicked(row, button); });

    m_scroll = makeScroll(content, m_frame->main());
    // The pane's widgets are the stops of the Tab chain, not the nameless pane.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll pane and the empty state below both get stretch 1. A hidden widget takes no room
    // in a layout, so whichever of the two is visible fills the pane.
    m_frame->mainLayout()->addWidget(m_scroll, 1);
    m_empty = new EmptyState(QStringLiteral("No area selected."), m_frame->main());
    m_addFirstArea = new Button(QStringLiteral("Add an area"), QStringLiteral("primary"), m_empty);
    m_empty->addWidget(m_addFirstArea);
    // With false the new area has no parent, whatever is selected.
    connect(m_addFirstArea, &QPushButton::clicked, this, [this] { addArea(false); });
    m_frame->mainLayout()->addWidget(m_empty, 1);
}

void AreasView::refreshAllPage()
{
    const FarmState& state = *m_state;
    const NodeTotals& all = totals();
    // Without a parent id childrenOf gives the top level. The same list feeds the second stat card
    // and the table, so the two agree.
    const auto top = childrenOf(state, std::nullopt, "area");
    m_allStats[0]->setValue(hoursText(grandTotal(all)));
    m_allStats[1]->setValue(QString::number(top.size()));
    m_allStats[2]->setValue(QString::number(openTaskCount(state)));

    // Cleared and filled together with rows: a click on row 2 opens m_allRows[2]. A node skipped
    // in one list but not in the other would make clicks open the wrong area.
    m_allRows.clear();
    std::vector<PaintedTable::Row> rows;
    const DateKey today = todayKey(m_clock);
    for (const Node* node : top) {
        const SubtreeSummary summary = subtreeSummary(state, all, node->id);
        PaintedTable::Row row;
        row.clickable = true;
        PaintedTable::Cell name(qstr(node->name));
        name.icon = IconKind::Folder;
        name.iconColour = style::colour("folder");
        if (state.defaultAreaId == node->id)
            name.tag = QStringLiteral("default");
        row.cells = {name,
                     {hoursOrDash(summary.hours)},
                     {countOrDash(summary.openTasks)},
                     dateCell(summary.last, today)};
        rows.push_back(std::move(row));
        m_allRows.push_back(node->id);
    }
    m_allTable->setRows(std::move(rows));
}

// areaId must name a node of m_state, since the area's name is read for the texts below.
void AreasView::refreshAreaPage(const std::string& areaId)
{
    const FarmState& state = *m_state;
    const NodeTotals& all = totals();
    const Node* area = state.nodes.find(areaId);
    m_areaStats[0]->setValue(hoursText(subtreeSummary(state, all, areaId).hours));
    // These counts do not depend on m_showArchived, while the rows below do: ticking "Show
    // archived" can lengthen the table and leave the cards as they were.
    m_areaStats[1]->setValue(QString::number(childrenOf(state, areaId, "task").size()));
    m_areaStats[2]->setValue(QString::number(childrenOf(state, areaId, "area").size()));
    m_newItem->setPlaceholderText(QStringLiteral("New task in ") + qstr(area->name) +
                                  QStringLiteral(" — end with / for a sub-area…"));
    m_newItem->setAccessibleName(QStringLiteral("New task or sub-area in ") + qstr(area->name));
    m_areaTable->setAccessibleName(QStringLiteral("Sub-areas and tasks of ") + qstr(area->name));
    // Changing the box fires toggled, whose handler calls refresh from within this one. That inner
    // pass finds box and flag equal and goes no deeper. It is also finished before m_areaRows is
    // cleared below, so the two passes cannot mix their ids.
    if (m_showArchivedBox->isChecked() != m_showArchived)
        m_showArchivedBox->setChecked(m_showArchived);

    m_areaRows.clear();
    std::vector<PaintedTable::Row> rows;
    const DateKey today = todayKey(m_clock);
    // The caption follows the node's present state, in step with rowButtonClicked, which emits the
    // opposite of node->archived.
    const auto archiveButton = [](const Node* node) {
        return PaintedTable::CellButton{node->archived ? QStringLiteral("Restore")
                                                       : QStringLiteral("Archive"),
                                        QStringLiteral("sm"), "btn", Archive};
    };
    // Sub-areas fill the first rows and tasks follow, in the table and in m_areaRows alike. With
    // two sub-areas and three tasks, row 2 is the first task.
    for (const Node* sub : listedChildren(state, areaId, "area", m_showArchived)) {
        const SubtreeSummary summary = subtreeSummary(state, all, sub->id);
        PaintedTable::Row row;
        row.clickable = true;
        row.dim = sub->archived;
        row.tooltip = QStringLiteral("Open ") + qstr(sub->name);
        // Sub-areas show a plain tag in the State column where tasks get a button, so ToggleState
        // is offered on task rows only.
        PaintedTable::Cell kind;
        kind.tag = QStringLiteral("area");
        PaintedTable::Cell name(qstr(sub->name));
        name.icon = IconKind::Folder;
        name.iconColour = style::colour("folder");
        if (state.defaultAreaId == sub->id)
            name.tag = QStringLiteral("default");
        if (summary.openTasks > 0)
            name.aside = QString::number(summary.openTasks) + QStringLiteral(" open");
        PaintedTable::Cell actions;
        actions.buttons = {{QStringLiteral("Rename"), QStringLiteral("sm"), "btn", Rename},
                           archiveButton(sub)};
        row.cells = {kind, name, {hoursOrDash(summary.hours)}, dateCell(summary.last, today), actions};
        rows.push_back(std::move(row));
        m_areaRows.push_back(sub->id);
    }
    for (const Node* task : listedChildren(state, areaId, "task", m_showArchived)) {
        // A task's figures come straight from its own entry in the totals, without a subtree
        // summary. A task with no entry shows dashes for both hours and date.
        const auto it = all.find(task->id);
        const bool done = task->state == "done";
        PaintedTable::Row row;
        row.dim = task->archived;
        PaintedTable::Cell toggle;
        // The button names the present state, not what a press does: pressing "Done" reopens the
        // task.
        toggle.buttons = {{done ? QStringLiteral("Done") : QStringLiteral("Open"),
                           done ? QStringLiteral("complete") : QStringLiteral("carry"), "disp", ToggleState}};
        PaintedTable::Cell name(qstr(task->name));
        name.weight = 500;
        PaintedTable::Cell actions;
        actions.buttons = {{QStringLiteral("Rename"), QStringLiteral("sm"), "btn", Rename},
                           archiveButton(task)};
        row.cells = {toggle,
                     name,
                     {it == all.end() ? QStringLiteral("—") : hoursOrDash(it->second.hours)},
                     dateCell(it == all.end() ? std::nullopt : std::optional(it->second.last), today),
                     actions};
        rows.push_back(std::move(row));
        m_areaRows.push_back(task->id);
    }
    // The filler row gets no entry in m_areaRows, so the bounds checks in rowClicked and
    // rowButtonClicked turn it away.
    if (rows.empty()) {
        PaintedTable::Row row;
        row.spanText = QStringLiteral("Nothing here yet — add a task, or a sub-area with a trailing slash.");
        rows.push_back(std::move(row));
    }
    m_areaTable->setRows(std::move(rows));
}

void AreasView::refreshWho(std::optional<std::string_view> areaId)
{
    const FarmState& state = *m_state;
    std::vector<WorkerChips::Chip> chips;
    // A worker id listed here must also be in state.workers, which supplies the name on the chip.
    for (const WorkerHours& line : whoWorkedHere(state, areaId))
        chips.push_back({qstr(line.workerId), qstr(state.workers.find(line.workerId)->name),
                         hoursText(line.hours) + QStringLiteral(" h")});
    // Both visibility calls must come before setChips, which moves the list away; afterwards
    // empty() would no longer tell whether anyone worked here.
    m_whoHead->setVisible(!chips.empty());
    m_whoChips->setVisible(!chips.empty());
    m_whoChips->setChips(std::move(chips));
}

} // namespace ht
