/*
 * Shows the workers section: a sidebar of rows beside a stack of three panes, drawn from one
 * shared state and the ledger computed from it. Store changes come in through the subscription,
 * and row presses through select(); both end in refresh(), which redraws the headings, rebuilds
 * the sidebar and fills only the pane it is about to show. A filter change stops at
 * rebuildSidebar(). Rows are thrown away and built anew on each rebuild, so a pointer to one is
 * good only until the next.
 */
#include "workers/ui/workers_view.h"

#include "areas/ui/worker_avatar.h"
#include "calendar/calendar.h"
#include "calendar/number_style.h"
#include "calendar/working_day.h"
#include "kit/accessible_parts.h"
#include "kit/components.h"
#include "kit/icons.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "log/event_log.h"
#include "state/state_memo.h"
#include "state/store.h"
#include "workers/ui/roster_page.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/worker_detail_pane.h"
#include "workers/worker_history.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace ht {

namespace {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

constexpr qreal deactivatedRowOpacity = 0.55;

} // namespace

// ---- Sidebar row -------------------------------------------------------------------

namespace {

// A row reads as a button that a screen reader can press, and as selected
// while it is.
class SideRowAccessible final : public QAccessibleWidget
{
public:
    explicit SideRowAccessible(RosterSideRow* row) : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        return s;
    }
    QStringList actionNames() const override
    {
        // The press action comes first, followed by what a plain widget offers, such as taking the
        // focus. doAction() below splits them the same way.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            row()->activate();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    RosterSideRow* row() const { return static_cast<RosterSideRow*>(widget()); }
};

// Qt offers a factory objects of many classes, so it must answer null for the others and leave
// them to the next factory. The name compared is the one from the meta-object, namespace included;
// renaming or moving the class without changing it here would lose the press action and the
// selected state.
QAccessibleInterface* sideRowFactory(const QString& className, QObject* object)
{
    return className == QLatin1String("ht::RosterSideRow")
               ? new SideRowAccessible(static_cast<RosterSideRow*>(object))
               : nullptr;
}

} // namespace

RosterSideRow::RosterSideRow(QWidget* lead, const QString& name, const QString& nameVariant,
                             const QString& figure, QWidget* parent)
    : QWidget(parent), m_name(name), m_figure(figure)
{
    style::setStyleName(this, "treerow");
    setMinimumHeight(27);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab and opened with Space or Enter, as a click opens it:
    // "Settings & data" is only here.
    setFocusPolicy(Qt::TabFocus);
    installAccessibleFactory(sideRowFactory);
    setAccessibleName(name);
    setAccessibleDescription(figure);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 5, 7, 5);
    layout->setSpacing(6);
    // The lead may be null, and then the name starts at the left margin. Otherwise the row becomes
    // its parent and deletes it.
    if (lead) {
        lead->setParent(this);
        layout->addWidget(lead, 0, Qt::AlignVCenter);
    }
    // The name takes the spare width and is cut short when it is too long, which keeps the figure
    // at the right edge.
    auto* label = new Label(name, "treerow", nameVariant, this);
    label->setElide(true);
    layout->addWidget(label, 1);
    if (!figure.isEmpty())
        layout->addWidget(new Label(figure, "badge", {}, this), 0, Qt::AlignVCenter);
}

void RosterSideRow::setSelected(bool selected)
{
    // The style variant is the only record of the selection. isSelected() reads it back, so the
    // highlight and what a screen reader hears cannot differ.
    style::setVariant(this, selected ? QStringLiteral("sel") : QString());
}

bool RosterSideRow::isSelected() const
{
    return style::hasVariant(this, QStringLiteral("sel"));
}

void RosterSideRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release counts only inside the row, so a press can be called off by dragging away before
    // letting go. Nothing here touches the row after the signal, whose slot rebuilds the sidebar.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RosterSideRow::activate()
{
    Q_EMIT clicked();
}

void RosterSideRow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        activate();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that the parent can have
    // them.
    QWidget::keyPressEvent(event);
}

// ---- View ----------------------------------------------------------------------------

WorkersView::WorkersView(QWidget* parent)
    : QWidget(parent), m_store(useStore(this)), m_clock(useClock(this)), m_state(m_store.sharedState())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new SectionFrame(this);
    layout->addWidget(m_frame);

    m_chip = new Label({}, "chip", QStringLiteral("closed num cased"));
    m_frame->addControl(m_chip);

    Sidebar* side = m_frame->sidebar();
    side->setHead(QStringLiteral("Roster"));
    m_rosterCount = new Label({}, "sidebar-head", QStringLiteral("faint"));
    side->setHeadAside(m_rosterCount);
    m_filter = new FilterBox(QStringLiteral("Filter workers\u2026"));
    side->setFilterBox(m_filter);
    side->setFoot(
        QStringLiteral("Workers are records, never users. Deactivate someone when they leave \u2014 the "
                       "history they made stays."));
    // Only the sidebar depends on the filter, so the pane in the main region is left as it is
    // while the user types.
    connect(m_filter, &FilterBox::changed, this, [this](const QString& text) {
        m_filterText = text;
        rebuildSidebar();
    });

    m_panes = new QStackedWidget(m_frame->main());
    markAsLayout(m_panes);
    m_roster = new RosterPage(m_store, m_clock, m_panes);
    m_settings = new SettingsPane(m_store, m_clock, m_panes);
    m_detail = new WorkerDetailPane(m_store, m_clock, m_panes);
    m_panes->addWidget(m_roster);
    m_panes->addWidget(m_settings);
    m_panes->addWidget(m_detail);
    m_frame->mainLayout()->addWidget(m_panes, 1);

    m_roster->setOnOpen([this](const std::string& id) { select(WorkersSelection::worker(id)); });
    // The view keeps the message and hands it back in refresh(), so it is still there after the
    // user has visited another pane.
    m_settings->setOnMessage([this](const DataMessage& message) { m_message = message; });

    m_subscription = StoreSubscription(m_store, [this] { stateChanged(); });
    // The ledger has to be in place before the first refresh(), which reads its totals without
    // checking for null.
    m_ledger = memoOfState<&workerLedger>(m_state);
    refresh();
}

void WorkersView::setDialogs(WorkersDialogs* dialogs)
{
    m_dialogs = dialogs;
    m_settings->setDialogs(dialogs);
    m_detail->setDialogs(dialogs);
}

void WorkersView::stateChanged()
{
    // States are compared by pointer, not by content. The same pointer means the ledger still
    // holds; refresh() runs either way, because the event count comes from the store itself. The
    // ledger points into the state, so both are replaced before anything reads them.
    if (m_state != m_store.sharedState()) {
        m_state = m_store.sharedState();
        m_ledger = memoOfState<&workerLedger>(m_state);
    }
    refresh();
}

void WorkersView::select(const WorkersSelection& selection)
{
    m_selection = selection;
    refresh();
}

void WorkersView::setFilterText(const QString& text)
{
    m_filter->setText(text);
    // Set here as well as in the handler of the box, so the rebuild below uses the new text
    // whether or not setText() reports a change.
    m_filterText = text;
    rebuildSidebar();
}

QWidget* WorkersView::currentPane() const
{
    return m_panes->currentWidget();
}

void WorkersView::refresh()
{
    const FarmState& state = *m_state;
    m_frame->setTitle(qstr(workersTitle(state, m_selection)));
    m_frame->setSubtitle(qstr(workersSubtitle(state, m_selection, m_ledger->totals, todayKey(m_clock))));
    m_chip->setText(qstr(eventCountChip(m_store.eventCount(), m_store.log().deviceId())));
    // Counts active workers only, and all of them: the filter narrows the rows but not this
    // number.
    m_rosterCount->setText(QString::number(rosterOf(state).active.size()));
    rebuildSidebar();

    // A selected worker that the state does not have gives null here. The selection is not the
    // settings either, so the last branch shows the roster instead of an empty detail pane.
    if (const Worker* worker = selectedWorker(state, m_selection)) {
        // The ledger already has the allocations that count for this worker, which spares a scan
        // of every allocation in the state on each refresh.
        m_detail->setWorker(state, *worker,
                            workerHistory(state, worker->id, m_ledger->countingOf(worker->id)));
        m_panes->setCurrentWidget(m_detail);
    } else if (m_selection.kind == WorkersSelection::Kind::Settings) {
        m_settings->refresh(state);
        m_settings->setMessage(m_message);
        m_panes->setCurrentWidget(m_settings);
    } else {
        m_roster->refresh(state, m_ledger->totals);
        m_panes->setCurrentWidget(m_roster);
    }
}

// Builds a complete new list from the state, the filter and the selection, then swaps it for the
// old one. The order matters: note which row has the focus, forget the old pointers, build, swap,
// move the focus, and set the Tab order last, when all the rows exist.
void WorkersView::rebuildSidebar()
{
    const FarmState& state = *m_state;
    const RosterSidebar model = rosterSidebar(state, m_filterText.toStdString());

    // A new list replaces the old one, which goes once the click that may
    // have caused this is over.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The row with the keyboard (the one just pressed) keeps it in the new list.
    int focused = -1;
    for (std::size_t i = 0; i < m_sideRows.size(); ++i)
        if (m_sideRows[i]->hasFocus())
            focused = int(i);
    // These point into the old list, which is about to be deleted. The two labels must be null
    // unless built again below, because deactivatedGroupShown() and nothingMatchesText() take
    // non-null as shown.
    m_sideRows.clear();
    m_deactivatedHead = nullptr;
    m_nothing = nullptr;

    // A worker without an entry in the totals gets an empty text, and so a row with no badge
    // rather than "0h".
    const auto hoursOf = [this](const std::string& id) {
        const ActualTotals* entry = m_ledger->totals.find(id);
        return entry ? qstr(readableHours(entry->hours)) + QLatin1Char('h') : QString();
    };
    // The target is captured by value, since the connection outlives this call. Rows are pushed in
    // the order they are drawn, which the focus index and the Tab order below rely on.
    const auto addRow = [&](RosterSideRow* row, const WorkersSelection& target) {
        row->setSelected(m_selection == target);
        connect(row, &RosterSideRow::clicked, this, [this, target] { select(target); });
        column->addWidget(row);
        m_sideRows.push_back(row);
    };
    const auto workerRow = [&](const Worker* worker, bool faded) {
        auto* row = new RosterSideRow(new Avatar(workerAvatar(qstr(worker->id), qstr(worker->name)), 17),
                                      qstr(worker->name), {}, hoursOf(worker->id), list);
        if (faded) {
            // The effect covers the whole row, avatar and figure included. The row takes ownership
            // of it.
            auto* effect = new QGraphicsOpacityEffect(row);
            effect->setOpacity(deactivatedRowOpacity);
            row->setGraphicsEffect(effect);
        }
        addRow(row, WorkersSelection::worker(worker->id));
    };

    if (model.allRow)
        addRow(new RosterSideRow(new FolderIcon(style::colour("folder-all")), QStringLiteral("All workers"),
                                 QStringLiteral("bold"),
                                 qstr(readableHours(grandTotal(m_ledger->totals))) + QLatin1Char('h'), list),
               WorkersSelection::all());
    for (const Worker* worker : model.active)
        workerRow(worker, false);
    if (!model.deactivated.empty()) {
        column->addSpacing(8);
        m_deactivatedHead = new Label(QStringLiteral("Deactivated"), "sidebar-head", {}, list);
        m_deactivatedHead->setContentsMargins(7, 4, 7, 4);
        column->addWidget(m_deactivatedHead);
        for (const Worker* worker : model.deactivated)
            workerRow(worker, true);
    }
    if (model.nothingMatches) {
        m_nothing = new Label(qstr(*model.nothingMatches), "hint", QStringLiteral("wrap"), list);
        m_nothing->setContentsMargins(7, 6, 7, 6);
        column->addWidget(m_nothing);
    }
    column->addSpacing(10);
    auto* gear = new Label(QStringLiteral("\u2699"), "treerow", {}, list);
    gear->setFixedWidth(15);
    gear->setAlignment(Qt::AlignCenter);
    // Added whatever the filter says, so the settings stay within reach even when no worker
    // matches.
    addRow(new RosterSideRow(gear, QStringLiteral("Settings & data"), QStringLiteral("bold"), {}, list),
           WorkersSelection::settings());

    Sidebar* side = m_frame->sidebar();
    if (m_sideList) {
        side->scrollLayout()->replaceWidget(m_sideList, list);
        // Focus moves to the new row before the old one hides, which would
        // pass it on to whatever follows in the Tab chain.
        if (focused >= 0 && !m_sideRows.empty()) {
            list->show();
            // The focus goes by position, held to the last row when the list has shrunk: from
            // position 6 with three rows left, min(6, 2) gives 2, the settings row.
            m_sideRows[std::min(std::size_t(focused), m_sideRows.size() - 1)]->setFocus(Qt::OtherFocusReason);
        }
        // Deletion waits for the event loop, so the old list is hidden now to keep it from showing
        // along with the new one.
        m_sideList->hide();
        m_sideList->deleteLater();
    } else {
        side->addToList(list);
    }
    m_sideList = list;
    // A list built anew would join the end of the Tab chain, behind the
    // pane: its rows follow the filter box instead.
    QWidget* previous = m_filter->edit();
    // Each call puts one row directly after the one before: filter box then first row, first row
    // then second, and so on.
    for (RosterSideRow* row : m_sideRows) {
        QWidget::setTabOrder(previous, row);
        previous = row;
    }
}

std::vector<RosterSideRow*> WorkersView::sideRows() const
{
    return m_sideRows;
}

// Goes by the name as drawn. When two rows share a name the first from the top is returned, and
// null when the filter has left none.
RosterSideRow* WorkersView::sideRow(const QString& name) const
{
    for (RosterSideRow* row : m_sideRows)
        if (row->name() == name)
            return row;
    return nullptr;
}

QString WorkersView::nothingMatchesText() const
{
    return m_nothing ? m_nothing->text() : QString();
}

} // namespace ht
