#include "areas/ui/areas_view.h"

#include "areas/area_tree.h"
#include "areas/text_case.h"
#include "areas/ui/area_tree_browser.h"
#include "areas/ui/worker_avatar.h"
#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "kit/components.h"
#include "kit/icons.h"
#include "kit/painted_table.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "log/event.h"
#include "state/state_memo.h"
#include "state/store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace ht {

namespace {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

QString hoursText(double hours)
{
    return qstr(formatHours(hours));
}

// A figure, or "—" where it is zero.
QString hoursOrDash(double hours)
{
    return hours == 0 ? QStringLiteral("—") : hoursText(hours);
}

QString countOrDash(int count)
{
    return count == 0 ? QStringLiteral("—") : QString::number(count);
}

PaintedTable::Cell dateCell(const std::optional<std::string>& date, const std::string& today)
{
    if (!date || date->empty())
        return {QStringLiteral("—")};
    return {qstr(shortDateLabel(*date, today)), QStringLiteral("muted text")};
}

QString plural(int count, const char* word)
{
    return QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(word) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

constexpr qreal allRowHeight = 27;
constexpr qreal chipHeight = 28;
constexpr qreal chipGap = 6;

style::TextStyle chipNameStyle()
{
    return {12, 500};
}

qreal chipWidth(const WorkerChips::Chip& chip)
{
    const style::Look hours = style::look("badge");
    // A pixel of slack per text: the painted widths are rounded up.
    return 4 + 20 + 7 + std::ceil(style::textWidth(chip.name, chipNameStyle())) + 1 + 6 +
           std::ceil(style::textWidth(chip.hours, hours.text)) + 1 + 11;
}

} // namespace

// ---- Dialogs ----------------------------------------------------------------

ViewDialogs ViewDialogs::modal()
{
    ViewDialogs dialogs;
    dialogs.prompt = [](QWidget* parent, const Question& question) { return askText(parent, question); };
    dialogs.confirm = [](QWidget* parent, const Question& question) { return ht::confirm(parent, question); };
    return dialogs;
}

// ---- AllAreasRow ------------------------------------------------------------

AllAreasRow::AllAreasRow(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(int(allRowHeight));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void AllAreasRow::setHours(const QString& hours)
{
    m_hours = hours;
    update();
}

void AllAreasRow::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize AllAreasRow::sizeHint() const
{
    return {240, int(allRowHeight)};
}

void AllAreasRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (m_selected || m_hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::colour(m_selected ? "sel" : "hover"));
        painter.drawRoundedRect(r, 6, 6);
    }
    const qreal cy = r.center().y();
    paintIcon(painter, QRectF(7, cy - 7.5, 15, 15), IconKind::Folder, style::colour("folder-all"));
    const style::Look badge = style::look("badge");
    const qreal badgeWidth = std::ceil(style::textWidth(m_hours, badge.text));
    style::drawText(painter, QRectF(r.right() - 7 - badgeWidth, 0, badgeWidth, r.height()),
                    Qt::AlignRight | Qt::AlignVCenter, m_hours, badge.text, badge.colour);
    style::TextStyle name = style::look("treerow").text;
    name.weight = 700;
    style::drawText(painter, QRectF(28, 0, std::max<qreal>(0, r.width() - 28 - badgeWidth - 14), r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("All areas"), name,
                    style::colour("ink"));
}

void AllAreasRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void AllAreasRow::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void AllAreasRow::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

// ---- WorkerChips ------------------------------------------------------------

WorkerChips::WorkerChips(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WorkerChips::setChips(std::vector<Chip> chips)
{
    m_chips = std::move(chips);
    updateGeometry();
    update();
}

std::vector<QRectF> WorkerChips::layoutChips(qreal width) const
{
    std::vector<QRectF> boxes;
    qreal x = 0;
    qreal y = 0;
    for (const Chip& chip : m_chips) {
        const qreal w = std::min(chipWidth(chip), std::max<qreal>(40, width));
        if (x > 0 && x + w > width) {
            x = 0;
            y += chipHeight + chipGap;
        }
        boxes.emplace_back(x, y, w, chipHeight);
        x += w + chipGap;
    }
    return boxes;
}

int WorkerChips::heightForWidth(int width) const
{
    const auto boxes = layoutChips(width);
    return boxes.empty() ? 0 : int(std::ceil(boxes.back().bottom()));
}

QSize WorkerChips::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void WorkerChips::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGeometry();
}

void WorkerChips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto boxes = layoutChips(width());
    const style::Look hours = style::look("badge");
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const Chip& chip = m_chips[i];
        const QRectF box = boxes[i];
        painter.setPen(QPen(style::colour("line"), 1));
        painter.setBrush(style::colour("white"));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), chipHeight / 2, chipHeight / 2);
        paintAvatar(painter, QRectF(box.left() + 4, box.center().y() - 10, 20, 20),
                    workerAvatar(chip.workerId, chip.name));
        const qreal hoursWidth = std::ceil(style::textWidth(chip.hours, hours.text));
        const QRectF name(box.left() + 31, box.top(),
                          std::max<qreal>(0, box.width() - 31 - 6 - hoursWidth - 11), box.height());
        style::drawText(painter, name, Qt::AlignLeft | Qt::AlignVCenter, chip.name, chipNameStyle(),
                        style::colour("ink-2"));
        style::drawText(painter, QRectF(box.right() - 11 - hoursWidth, box.top(), hoursWidth, box.height()),
                        Qt::AlignRight | Qt::AlignVCenter, chip.hours, hours.text, hours.colour);
    }
}

// ---- AreasView --------------------------------------------------------------

AreasView::AreasView(QWidget* parent)
    : QWidget(parent), m_store(useStore(this)), m_clock(useClock(this)), m_state(m_store.sharedState()),
      m_dialogs(ViewDialogs::modal())
{
    m_selection.nodeId = firstTopLevelArea();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new SectionFrame(this);
    layout->addWidget(m_frame);
    buildTopBar();
    buildSidebar();
    buildMain();

    m_subscription = StoreSubscription(m_store, [this] { stateChanged(); });
    refresh();
}

AreasView::~AreasView() = default;

void AreasView::setDialogs(ViewDialogs dialogs)
{
    m_dialogs = std::move(dialogs);
}

std::optional<std::string> AreasView::firstTopLevelArea() const
{
    const auto top = childrenOf(*m_state, std::nullopt, "area");
    if (top.empty())
        return std::nullopt;
    return top.front()->id;
}

std::optional<std::string> AreasView::currentArea() const
{
    if (m_selection.all || !m_selection.nodeId)
        return std::nullopt;
    const Node* node = m_state->nodes.find(*m_selection.nodeId);
    if (!node)
        return std::nullopt;
    if (node->kind == "area")
        return node->id;
    if (node->parentId && m_state->nodes.find(*node->parentId))
        return node->parentId;
    return std::nullopt;
}

StatCard* AreasView::stat(int index) const
{
    return m_selection.all ? m_allStats[index] : m_areaStats[index];
}

const NodeTotals& AreasView::totals()
{
    // The tree asks for its badges when it sees a new state, which may be
    // before this view has heard of it.
    if (m_totalsState != m_store.sharedState()) {
        m_totalsState = m_store.sharedState();
        m_totals = memoOfState<&nodeTotals>(m_totalsState);
    }
    return *m_totals;
}

// ---- Building -----------------------------------------------------------------

void AreasView::buildTopBar()
{
    QWidget* bar = m_frame->topbar();
    m_defaultButton = new Button(QStringLiteral("Set as default area"), {}, bar);
    m_defaultButton->setToolTip(QStringLiteral("The day's remainder flows to the default area"));
    m_defaultChip = new Label(QStringLiteral("Default area"), "chip", QStringLiteral("closed"), bar);
    m_addSubArea = new Button(QStringLiteral("+ Sub-area"), {}, bar);
    m_addArea = new Button(QStringLiteral("+ Area"), {}, bar);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_defaultButton, m_defaultChip, m_addSubArea, m_addArea})
        m_frame->addControl(w);
    connect(m_defaultButton, &QPushButton::clicked, this, [this] { setDefaultArea(); });
    connect(m_addSubArea, &QPushButton::clicked, this, [this] { addArea(true); });
    connect(m_addArea, &QPushButton::clicked, this, [this] { addArea(false); });
}

void AreasView::buildSidebar()
{
    Sidebar* side = m_frame->sidebar();
    side->setHead(QStringLiteral("Areas"));
    m_nodeCount = new Label({}, "badge", {}, side);
    side->setHeadAside(m_nodeCount);
    m_filter = new FilterBox(QStringLiteral("Filter areas & tasks…"));
    side->setFilterBox(m_filter);
    m_allRow = new AllAreasRow(side->scrollContent());
    side->addToList(m_allRow);
    m_tree = new AreaTreeBrowser(side->scrollContent());
    m_tree->setIncludeTasks(true);
    m_tree->setOnSelect([this](const std::string& id, const std::string&) { select(id); });
    m_tree->setOnAddTask([this](const std::string& areaId) {
        select(areaId);
        m_newItem->clear();
        m_newItem->setFocus(Qt::OtherFocusReason);
    });
    m_tree->setBadge([this](const std::string& nodeId) -> std::optional<QString> {
        const NodeTotals& all = totals();
        const auto it = all.find(nodeId);
        if (it == all.end())
            return std::nullopt;
        return hoursText(it->second.hours) + QLatin1Char('h');
    });
    side->addToList(m_tree);
    side->setFoot(QStringLiteral("An area has no done state — archiving is how a finished area ends, and its "
                                 "history stays in the report."));

    connect(m_filter, &FilterBox::changed, this, [this](const QString& text) {
        m_filterText = text;
        m_tree->setFilter(text);
        m_allRow->setVisible(text.trimmed().isEmpty());
    });
    connect(m_allRow, &AllAreasRow::clicked, this, [this] { selectAll(); });
}

void AreasView::buildMain()
{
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
    const QString allKeys[] = {QStringLiteral("Hours (everywhere)"), QStringLiteral("Top-level areas"),
                               QStringLiteral("Open tasks")};
    for (int i = 0; i < 3; ++i) {
        m_allStats[i] = new StatCard(allKeys[i], {}, m_allPage);
        allStats->addWidget(m_allStats[i]);
    }
    allStats->addStretch(1);
    allColumn->addLayout(allStats);
    m_allTable = new PaintedTable({{QStringLiteral("Area")},
                                   {QStringLiteral("Hours"), 100, true},
                                   {QStringLiteral("Open tasks"), 100, true},
                                   {QStringLiteral("Last worked"), 130, true}},
                                  m_allPage);
    allColumn->addWidget(m_allTable);
    connect(m_allTable, &PaintedTable::rowClicked, this, [this](int row) {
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

    m_areaTable = new PaintedTable({{QStringLiteral("State"), 90},
                                    {QStringLiteral("Sub-area / task")},
                                    {QStringLiteral("Hours"), 90, true},
                                    {QStringLiteral("Last worked"), 120, true},
                                    {QString(), 150}},
                                   m_areaPage);
    areaColumn->addWidget(m_areaTable);
    column->addWidget(m_areaPage);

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
        const bool area = trimText(text.toStdString()).ends_with('/');
        m_newItemButton->setText(area ? QStringLiteral("Add sub-area") : QStringLiteral("Add task"));
        m_newItemButton->updateGeometry();
    });
    connect(m_showArchivedBox, &QCheckBox::toggled, this, [this](bool on) {
        m_showArchived = on;
        refresh();
    });
    connect(m_areaTable, &PaintedTable::rowClicked, this, [this](int row) { rowClicked(row); });
    connect(m_areaTable, &PaintedTable::buttonClicked, this,
            [this](int row, int button) { rowButtonClicked(row, button); });

    m_scroll = makeScroll(content, m_frame->main());
    m_frame->mainLayout()->addWidget(m_scroll, 1);
    m_empty = new EmptyState(QStringLiteral("No area selected."), m_frame->main());
    m_frame->mainLayout()->addWidget(m_empty, 1);
}

// ---- Selection and state ------------------------------------------------------

void AreasView::stateChanged()
{
    // The store also notifies for undo-label changes; only a new fold matters.
    if (m_store.sharedState() == m_state)
        return;
    m_state = m_store.sharedState();
    refresh();
}

void AreasView::selectAll()
{
    m_selection = {true, std::nullopt};
    refresh();
}

void AreasView::select(std::optional<std::string> nodeId)
{
    m_selection = {false, std::move(nodeId)};
    refresh();
}

void AreasView::refresh()
{
    const FarmState& state = *m_state;
    const NodeTotals& all = totals();
    m_tree->setSelectedId(m_selection.all ? std::nullopt : m_selection.nodeId);
    m_allRow->setSelected(m_selection.all);
    m_allRow->setHours(hoursText(grandTotal(all)) + QLatin1Char('h'));
    m_nodeCount->setText(QString::number(unarchivedNodeCount(state)));
    refreshTopBar();

    const std::optional<std::string> area = currentArea();
    m_allPage->setVisible(m_selection.all);
    m_areaPage->setVisible(!m_selection.all && area);
    m_scroll->setVisible(m_selection.all || area);
    m_empty->setVisible(!m_selection.all && !area);
    if (m_selection.all) {
        refreshAllPage();
        refreshWho(std::nullopt);
    } else if (area) {
        refreshAreaPage(*area);
        refreshWho(*area);
    }
}

void AreasView::refreshTopBar()
{
    const FarmState& state = *m_state;
    const std::optional<std::string> area = currentArea();
    if (m_selection.all) {
        const int top = int(childrenOf(state, std::nullopt, "area").size());
        m_frame->setTitle(QStringLiteral("All areas"));
        m_frame->setSubtitle(plural(top, "top-level area") + QStringLiteral(" · ") +
                             hoursText(grandTotal(totals())) + QStringLiteral(" h recorded everywhere"));
    } else if (area) {
        const int tasks = int(listedChildren(state, *area, "task", m_showArchived).size());
        m_frame->setTitle(qstr(pathLabel(state, *area)));
        m_frame->setSubtitle(plural(tasks, "task") + QStringLiteral(" · ") +
                             hoursText(subtreeSummary(state, totals(), *area).hours) +
                             QStringLiteral(" h recorded in this subtree"));
    } else {
        m_frame->setTitle(QStringLiteral("Areas"));
        m_frame->setSubtitle(
            QStringLiteral("Nestable groupings of work — ongoing by nature, archived when they end"));
    }
    const bool isDefault = area && state.defaultAreaId == *area;
    m_defaultButton->setVisible(area && !isDefault);
    m_defaultChip->setVisible(isDefault);
    m_addSubArea->setEnabled(area.has_value());
}

void AreasView::refreshAllPage()
{
    const FarmState& state = *m_state;
    const NodeTotals& all = totals();
    const auto top = childrenOf(state, std::nullopt, "area");
    m_allStats[0]->setValue(hoursText(grandTotal(all)));
    m_allStats[1]->setValue(QString::number(top.size()));
    m_allStats[2]->setValue(QString::number(openTaskCount(state)));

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

void AreasView::refreshAreaPage(const std::string& areaId)
{
    const FarmState& state = *m_state;
    const NodeTotals& all = totals();
    const Node* area = state.nodes.find(areaId);
    m_areaStats[0]->setValue(hoursText(subtreeSummary(state, all, areaId).hours));
    m_areaStats[1]->setValue(QString::number(childrenOf(state, areaId, "task").size()));
    m_areaStats[2]->setValue(QString::number(childrenOf(state, areaId, "area").size()));
    m_newItem->setPlaceholderText(QStringLiteral("New task in ") + qstr(area->name) +
                                  QStringLiteral(" — end with / for a sub-area…"));
    if (m_showArchivedBox->isChecked() != m_showArchived)
        m_showArchivedBox->setChecked(m_showArchived);

    m_areaRows.clear();
    std::vector<PaintedTable::Row> rows;
    const DateKey today = todayKey(m_clock);
    const auto archiveButton = [](const Node* node) {
        return PaintedTable::CellButton{node->archived ? QStringLiteral("Restore")
                                                       : QStringLiteral("Archive"),
                                        QStringLiteral("sm"), "btn", Archive};
    };
    for (const Node* sub : listedChildren(state, areaId, "area", m_showArchived)) {
        const SubtreeSummary summary = subtreeSummary(state, all, sub->id);
        PaintedTable::Row row;
        row.clickable = true;
        row.dim = sub->archived;
        row.tooltip = QStringLiteral("Open ") + qstr(sub->name);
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
        const auto it = all.find(task->id);
        const bool done = task->state == "done";
        PaintedTable::Row row;
        row.dim = task->archived;
        PaintedTable::Cell toggle;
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
    for (const WorkerHours& line : whoWorkedHere(state, areaId))
        chips.push_back({qstr(line.workerId), qstr(state.workers.find(line.workerId)->name),
                         hoursText(line.hours) + QStringLiteral(" h")});
    m_whoHead->setVisible(!chips.empty());
    m_whoChips->setVisible(!chips.empty());
    m_whoChips->setChips(std::move(chips));
}

// ---- Gestures -----------------------------------------------------------------

void AreasView::emitOne(EventDraft draft)
{
    m_store.emit({std::move(draft)});
}

std::optional<QString> AreasView::askName(const QString& label, const QString& verb, const QString& initial)
{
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
    const std::optional<std::string> parent = underCurrent ? currentArea() : std::nullopt;
    if (underCurrent && !parent)
        return;
    const std::optional<QString> name = askName(underCurrent ? QStringLiteral("Name of the sub-area")
                                                             : QStringLiteral("Name of the new area"),
                                                QStringLiteral("Add"));
    if (!name)
        return;
    const std::string id = newEntityId("area", m_clock);
    emitOne({"area.added", id,
             Json{{"parentId", parent ? Json(*parent) : Json(nullptr)}, {"name", name->toStdString()}}});
    select(id);
}

void AreasView::addFromField()
{
    const std::optional<std::string> area = currentArea();
    const std::optional<NewItem> item = parseNewItem(m_newItem->text().toStdString());
    if (!area || !item)
        return;
    const std::string id = newEntityId(item->kind, m_clock);
    emitOne({item->kind == "area" ? "area.added" : "task.added", id,
             Json{{"parentId", *area}, {"name", item->name}}});
    m_newItem->clear();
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
    emitOne({"area.archived", *area, Json{{"archived", true}}});
    select(firstTopLevelArea());
}

void AreasView::rowClicked(int row)
{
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
    const std::string id = node->id;
    const bool isArea = node->kind == "area";
    switch (button) {
    case ToggleState:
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
