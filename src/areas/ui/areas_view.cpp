/*
 * Runs the Areas section: a sidebar tree picks a node, and the top bar and main page follow it.
 * The selection is either "all" or one node id, and currentArea() turns it into the area the page
 * is about. Clicks pass through select() or selectAll(), store changes through stateChanged();
 * both paths end in refresh(), which updates the widgets from m_state and m_selection. Hours come
 * from totals(), shared by the tree's badges and the summaries. The widgets must be built before
 * the first refresh.
 */
#include "areas/ui/areas_view.h"

#include "areas/area_tree.h"
#include "areas/ui/area_tree_browser.h"
#include "areas/ui/areas_text.h"
#include "areas/ui/areas_view_accessible.h"
#include "kit/components.h"
#include "kit/section_frame.h"
#include "state/state_memo.h"
#include "state/store.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ht {

using areasText::hoursText;
using areasText::qstr;

namespace {

// Adds a plain "s" unless the count is exactly 1: 0 gives "0 tasks", 1 gives "1 task". Words with
// an irregular plural don't fit here.
QString plural(int count, const char* word)
{
    return QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(word) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// ---- AreasView --------------------------------------------------------------

AreasView::AreasView(QWidget* parent)
    : QWidget(parent), m_store(useStore(this)), m_clock(useClock(this)), m_state(m_store.sharedState()),
      m_dialogs(ViewDialogs::modal())
{
    // Reads m_state, which the initializer list has already filled; a farm without areas starts
    // with no selection.
    m_selection.nodeId = firstTopLevelArea();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new SectionFrame(this);
    layout->addWidget(m_frame);
    buildTopBar();
    buildSidebar();
    buildMain();

    // Subscribed only after building, because a notification leads to refresh(), which uses the
    // widgets made above.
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

// The area the page shows. An area stands for itself and a task for its parent; "all", no
// selection, a node no longer in the state or a missing parent give nullopt.
std::optional<std::string> AreasView::currentArea() const
{
    if (m_selection.all || !m_selection.nodeId)
        return std::nullopt;
    const Node* node = m_state->nodes.find(*m_selection.nodeId);
    if (!node)
        return std::nullopt;
    if (node->kind == "area")
        return node->id;
    // The parent is looked up as well, so the returned id can be found in m_state.
    if (node->parentId && m_state->nodes.find(*node->parentId))
        return node->parentId;
    return std::nullopt;
}

// Picks from the card set of the page now selected. The index is not checked, so callers must keep
// it in range.
StatCard* AreasView::stat(int index) const
{
    return m_selection.all ? m_allStats[index] : m_areaStats[index];
}

// Totals for the store's present state, which can be newer than m_state. Don't keep the reference
// across a store change, as the next call may replace what it points to.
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
    // The list's type is spelled out because the pointers have different types and none could be
    // deduced.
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
    m_areaCount = new Label({}, "badge", {}, side);
    side->setHeadAside(m_areaCount);
    m_filter = new FilterBox(QStringLiteral("Filter areas & tasks…"));
    m_filter->edit()->setAccessibleName(QStringLiteral("Filter areas and tasks"));
    side->setFilterBox(m_filter);
    m_allRow = new AllAreasRow(side->scrollContent());
    side->addToList(m_allRow);
    m_tree = new AreaTreeBrowser(side->scrollContent());
    m_tree->setIncludeTasks(true);
    m_tree->setOnSelect([this](const std::string& id, const std::string&) { select(id); });
    // Selects first, so the area is already the current one when the entry box is emptied and
    // takes the keyboard.
    m_tree->setOnAddTask([this](const std::string& areaId) {
        select(areaId);
        m_newItem->clear();
        m_newItem->setFocus(Qt::OtherFocusReason);
    });
    m_tree->setBadge([this](const std::string& nodeId) -> std::optional<QString> {
        const NodeTotals& all = totals();
        const auto it = all.find(nodeId);
        // A node without an entry gets no badge; one whose entry holds zero hours still does.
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
        // Trimmed only for this test: a filter of blanks alone keeps the "all" row, though the
        // tree receives the text as typed.
        m_allRow->setVisible(text.trimmed().isEmpty());
    });
    connect(m_allRow, &AllAreasRow::clicked, this, [this] { selectAll(); });
}

// ---- Selection and state ------------------------------------------------------

void AreasView::stateChanged()
{
    // The store also notifies for undo-label changes; only a new fold matters.
    if (m_store.sharedState() == m_state)
        return;
    // Must precede refresh(), which reads m_state. The selection is held by id, so it survives the
    // swap, and currentArea() copes if the node has gone.
    m_state = m_store.sharedState();
    refresh();
}

void AreasView::selectAll()
{
    m_selection = {true, std::nullopt};
    refresh();
    areasPageChosen(this);
}

void AreasView::select(std::optional<std::string> nodeId)
{
    // Keeps a task's own id, not its area's: the tree marks the task while the page shows its
    // parent.
    m_selection = {false, std::move(nodeId)};
    refresh();
    areasPageChosen(this);
}

void AreasView::refresh()
{
    const FarmState& state = *m_state;
    const NodeTotals& all = totals();
    m_tree->setSelectedId(m_selection.all ? std::nullopt : m_selection.nodeId);
    m_allRow->setSelected(m_selection.all);
    m_allRow->setHours(hoursText(grandTotal(all)) + QLatin1Char('h'));
    m_areaCount->setText(QString::number(listedAreaCount(state)));
    refreshTopBar();

    const std::optional<std::string> area = currentArea();
    m_allPage->setVisible(m_selection.all);
    // Of the all page, the area page and the empty notice, exactly one is switched on.
    m_areaPage->setVisible(!m_selection.all && area);
    m_scroll->setVisible(m_selection.all || area);
    m_empty->setVisible(!m_selection.all && !area);
    // A farm without areas is told what they are for and offered the first.
    const bool noAreas = childrenOf(state, std::nullopt, "area").empty();
    m_empty->label()->setText(noAreas ? QStringLiteral("No areas yet. Areas are the parts of the farm where "
                                                       "work is done (a field, the orchard, the packshed); "
                                                       "their tasks go inside them.")
                                      : QStringLiteral("No area selected."));
    m_addFirstArea->setVisible(noAreas);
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
        // The task count follows m_showArchived; the hours beside it are summed without regard to
        // that switch.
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
    // With a task selected, its parent area is the one compared. Without an area both the button
    // and the chip stay hidden; otherwise exactly one shows.
    const bool isDefault = area && state.defaultAreaId == *area;
    m_defaultButton->setVisible(area && !isDefault);
    m_defaultChip->setVisible(isDefault);
    m_addSubArea->setEnabled(area.has_value());
}

} // namespace ht
