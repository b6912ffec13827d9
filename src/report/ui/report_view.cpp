/*
 * Shows hours, workers and days for one area over a week or a month, with controls to move through
 * periods and an area tree to pick from. What is shown follows from four things: the selection,
 * the kind of period, an anchor date and the store state last taken. A user action changes one of
 * them, calls refresh(), which computes the whole report anew and refills the widgets, and then
 * tellShown(), which announces the result from the refreshed labels. A store change takes the same
 * refresh() without the announcement. The widgets have to be built before the first refresh(),
 * which writes to them unchecked.
 */
#include "report/ui/report_view.h"

#include "areas/area_tree.h"
#include "areas/ui/area_tree_browser.h"
#include "areas/ui/worker_avatar.h"
#include "calendar/number_style.h"
#include "calendar/ui/go_to_date.h"
#include "calendar/working_day.h"
#include "kit/accessible_alert.h"
#include "kit/components.h"
#include "kit/key_text.h"
#include "kit/painted_table.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "state/store.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ht {

namespace {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

QString hoursText(double hours)
{
    return qstr(readableHours(hours));
}

QString countText(std::size_t count)
{
    return qstr(readableCount(count));
}

// The width of the widest period label the switch and the arrows can reach
// from today in the look, so that the label keeps one width and the controls
// beside it stay put. Week labels differ by their day numbers and years,
// month labels by their names: two years either side hold every form.
int widestPeriodLabel(const style::Look& look, const DateKey& today)
{
    qreal widest = 0;
    const auto measure = [&](ReportPeriod period, const DateKey& anchor) {
        widest =
            std::max(widest, style::textWidth(qstr(reportPeriod(period, anchor, today).label), look.text));
    };
    const DateKey first = shiftMonth(today, -24);
    // Steps of 7 days land in each calendar week in turn, so no week between the two ends is
    // skipped, whatever weekday the first date falls on.
    for (DateKey week = first; week < shiftMonth(today, 24); week = addDays(week, 7))
        measure(ReportPeriod::Week, week);
    // These 25 months hold each month name at least twice.
    for (int month = -12; month <= 12; ++month)
        measure(ReportPeriod::Month, shiftMonth(today, month));
    // Rounded up, since a width cut to a whole pixel could be too narrow for the widest label. The
    // look's own padding is added because the text is drawn inside it.
    return int(std::ceil(widest + look.padding.left() + look.padding.right()));
}

// The look of the switch's captions: the small button's.
style::Look switchLook()
{
    return style::look("btn", "sm");
}

// The blank on each side of a caption. segment() counts it twice for its one caption and
// sizeHint() four times for both, so the two have to change together.
constexpr qreal switchPadX = 12;
constexpr qreal switchHeight = 28;

// The headings above the report's tables: small, semi-bold, upper case,
// widely spaced and muted, as the table heads.
Label* sectionHeading(QWidget* parent)
{
    // The text is set later by buildMain() or refresh(). Eliding matters most for the task
    // heading, which holds an area's name of any length.
    auto* label = new Label({}, "th", {}, parent);
    label->setElide(true);
    return label;
}

} // namespace

// ---- PeriodSwitch -----------------------------------------------------------

PeriodSwitch::PeriodSwitch(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Only changes what is painted and emits nothing, so refresh() can call it each time without
// setting off another periodClicked.
void PeriodSwitch::setPeriod(ReportPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    update();
}

QRectF PeriodSwitch::segment(ReportPeriod period) const
{
    const style::Look look = switchLook();
    const qreal week = std::ceil(style::textWidth(QStringLiteral("Week"), look.text) + 2 * switchPadX);
    const qreal month = std::ceil(style::textWidth(QStringLiteral("Month"), look.text) + 2 * switchPadX);
    return period == ReportPeriod::Week ? QRectF(0, 0, week, height()) : QRectF(week, 0, month, height());
}

// In the switch's own coordinates, so a click at this point is a click on that period.
QPoint PeriodSwitch::segmentCentre(ReportPeriod period) const
{
    return segment(period).center().toPoint();
}

QSize PeriodSwitch::sizeHint() const
{
    const style::Look look = switchLook();
    const qreal w = style::textWidth(QStringLiteral("Week"), look.text) +
                    style::textWidth(QStringLiteral("Month"), look.text) + 4 * switchPadX;
    // The 2 extra pixels cover the rounding in segment(), which rounds each half up on its own
    // while this rounds the sum. With halves of 54.4 and 60.3 the segments need 55 + 61 = 116, but
    // the sum rounds to only 115; the hint of 117 holds both.
    return {int(std::ceil(w)) + 2, int(switchHeight)};
}

void PeriodSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 pixel outline falls on whole pixels and stays inside
    // the widget.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(outer, 8, 8);
    // The clip gives the chosen segment's square fill the rounded corners of the outline.
    painter.setClipPath(clip);
    painter.fillRect(outer, style::colour("white"));
    const style::Look look = switchLook();
    for (const ReportPeriod p : {ReportPeriod::Week, ReportPeriod::Month}) {
        const QRectF seg = segment(p);
        const bool chosen = p == m_period;
        if (chosen)
            painter.fillRect(seg, style::colour("green"));
        style::drawText(painter, seg, Qt::AlignCenter,
                        p == ReportPeriod::Week ? QStringLiteral("Week") : QStringLiteral("Month"), look.text,
                        style::colour(chosen ? "white" : "ink-3"));
    }
    // The clip runs along the middle of the outline, so with it still on the outer half of the
    // line would be cut away.
    painter.setClipping(false);
    painter.setPen(QPen(style::colour("line-strong"), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outer, 8, 8);
}

// A click counts on release, and a release outside both segments emits nothing. The chosen period
// is reported too; ReportView::setPeriod() drops it when nothing changes.
void PeriodSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const ReportPeriod p : {ReportPeriod::Week, ReportPeriod::Month})
        if (segment(p).contains(event->position()))
            Q_EMIT periodClicked(p);
}

// ---- ReportView -------------------------------------------------------------

ReportView::ReportView(QWidget* parent)
    : QWidget(parent), m_store(useStore(this)), m_clock(useClock(this)), m_state(m_store.sharedState()),
      m_anchor(todayKey(m_clock))
{
    // Starts on the first top-level area. With no areas the selection stays empty and refresh()
    // shows the empty page. This comes before buildSidebar(), which hands the selection to the
    // tree.
    const auto top = childrenOf(*m_state, std::nullopt, "area");
    if (!top.empty())
        m_selection = top.front()->id;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new SectionFrame(this);
    layout->addWidget(m_frame);
    m_frame->setTitle(QStringLiteral("Time by area"));
    m_frame->setSubtitle(QStringLiteral("Live — hours, workers and days touched from close-out actuals"));
    buildTopBar();
    buildSidebar();
    buildMain();

    // Subscribed only once the widgets exist, because stateChanged() leads to refresh().
    m_subscription = StoreSubscription(m_store, [this] { stateChanged(); });
    refresh();
}

ReportView::~ReportView() = default;

void ReportView::buildTopBar()
{
    QWidget* bar = m_frame->topbar();
    m_switch = new PeriodSwitch(bar);
    m_prev = new Button(QStringLiteral("‹"), QStringLiteral("sm"), bar);
    m_prev->setToolTip(QStringLiteral("Previous period"));
    m_prev->setAccessibleName(m_prev->toolTip());
    m_periodLabel = new Label({}, "td", QStringLiteral("num"), bar);
    m_periodLabel->setAlignment(Qt::AlignCenter);
    // Fixed, so the arrows do not move under the pointer as labels change. A widest label of 150
    // gives 166 and so the minimum of 190; one of 200 gives 216.
    m_periodLabel->setFixedWidth(
        std::max(190, widestPeriodLabel(m_periodLabel->look(), todayKey(m_clock)) + 16));
    m_next = new Button(QStringLiteral("›"), QStringLiteral("sm"), bar);
    m_next->setToolTip(QStringLiteral("Next period"));
    m_next->setAccessibleName(m_next->toolTip());
    m_now = new Button(QStringLiteral("Now"), QStringLiteral("sm"), bar);
    for (QWidget* w : std::initializer_list<QWidget*>{m_switch, m_prev, m_periodLabel, m_next, m_now})
        m_frame->addControl(w);

    connect(m_switch, &PeriodSwitch::periodClicked, this, [this](ReportPeriod p) { setPeriod(p); });
    connect(m_prev, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    connect(m_now, &QPushButton::clicked, this, [this] { showNow(); });

    // The keyboard's way through periods: Alt+arrows step, Ctrl+G (or a
    // click on the period) goes to the period of any date.
    m_periodLabel->setCursor(Qt::PointingHandCursor);
    m_periodLabel->setToolTip(QStringLiteral("Go to date (%1)").arg(keyText(Qt::CTRL | Qt::Key_G)));
    // Clicks on the label arrive through eventFilter(), which opens the date dialog.
    m_periodLabel->installEventFilter(this);
    const auto shortcut = [this](QKeySequence keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, this);
        // The keys work wherever the focus is in the window, which is why the action first checks
        // that no text input has it: there Alt+arrows and Ctrl+G are left without effect on the
        // report.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [action = std::move(action)] {
            if (!focusInTextInput())
                action();
        });
    };
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { step(-1); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { step(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { openGoToDate(); });
}

GoToDateDialog* ReportView::goToDateDialog() const
{
    return m_goToDate;
}

void ReportView::openGoToDate()
{
    if (m_goToDate)
        return;
    // The ht:: is needed, as the member of the same name hides the free function. The picked date
    // becomes the anchor as it is, and the kind of period stays: a date in July shows all of July
    // in the month view.
    m_goToDate = ht::openGoToDate(this, m_anchor, [this](const DateKey& date) {
        m_anchor = date;
        refresh();
        tellShown();
    });
}

bool ReportView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_periodLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openGoToDate();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportView::buildSidebar()
{
    Sidebar* side = m_frame->sidebar();
    side->setHead(QStringLiteral("Areas"));
    m_tree = new AreaTreeBrowser(side->scrollContent());
    m_tree->setIncludeTasks(false);
    m_tree->setSelectedId(m_selection);
    m_tree->setOnSelect([this](const std::string& id, const std::string&) { select(id); });
    side->addToList(m_tree);
    side->setFoot(
        QStringLiteral("An area shows its own tasks plus one total per child area. Names are short here "
                       "and fully qualified when they stand alone."));
}

void ReportView::buildMain()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_heading = new Label({}, "title", {}, content);
    m_heading->setElide(true);
    m_range = new Label({}, "badge", {}, content);
    header->addWidget(m_heading, 0, Qt::AlignBottom);
    header->addWidget(m_range, 0, Qt::AlignBottom);
    header->addStretch(1);
    column->addLayout(header);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    m_hours = new StatCard(QStringLiteral("Hours"), {}, content);
    m_workers = new StatCard(QStringLiteral("Workers"), {}, content);
    m_days = new StatCard(QStringLiteral("Days touched"), {}, content);
    for (StatCard* card : {m_hours, m_workers, m_days})
        stats->addWidget(card);
    stats->addStretch(1);
    column->addLayout(stats);

    m_note =
        new Label(QStringLiteral("No actuals recorded in this subtree for this period. Hours appear here as "
                                 "days are closed out."),
                  "note", QStringLiteral("amber"), content);
    column->addWidget(m_note);

    m_childHead = sectionHeading(content);
    m_childHead->setText(QStringLiteral("Child areas"));
    // The column order is the order in which refresh() fills a row's cells; the untitled second
    // column holds the bar.
    m_childTable = new PaintedTable({{QStringLiteral("Area")},
                                     PaintedTable::Column::share({}, 0.35),
                                     {QStringLiteral("Hours"), 90, true},
                                     {QStringLiteral("Workers"), 90, true},
                                     {QStringLiteral("Days"), 90, true}},
                                    content);
    m_taskHead = sectionHeading(content);
    m_taskTable = new PaintedTable({{QStringLiteral("Task")},
                                    {QStringLiteral("Hours"), 90, true},
                                    {QStringLiteral("Workers"), 90, true}},
                                   content);
    m_workerHead = sectionHeading(content);
    m_workerHead->setText(QStringLiteral("Who worked in this subtree"));
    m_workerTable = new PaintedTable(
        {{QStringLiteral("Worker")}, {QStringLiteral("Hours"), 90, true}, {QStringLiteral("Days"), 90, true}},
        content);
    // Each table is named by the heading above it.
    m_childTable->setAccessibleName(m_childHead->text());
    m_workerTable->setAccessibleName(m_workerHead->text());
    for (QWidget* w : std::initializer_list<QWidget*>{m_childHead, m_childTable, m_taskHead, m_taskTable,
                                                      m_workerHead, m_workerTable}) {
        if (w == m_childHead || w == m_taskHead || w == m_workerHead)
            column->addSpacing(6);
        column->addWidget(w);
    }
    column->addStretch(1);

    // A row number is an index into childAreas, since refresh() adds one row for each child area
    // in the same order. Filtering or sorting the rows there would break this.
    connect(m_childTable, &PaintedTable::rowClicked, this, [this](int row) {
        // Drill down one level: the clicked child area becomes the report area.
        if (row >= 0 && row < int(m_report.rollup.childAreas.size()))
            select(m_report.rollup.childAreas[std::size_t(row)].areaId);
    });

    m_page = makeScroll(content, m_frame->main());
    // The tables take the Tab and scroll the page to their cursor; the page
    // around them is no stop of its own.
    m_page->setFocusPolicy(Qt::NoFocus);
    // The page and the empty state share this layout, and refresh() shows exactly one of them.
    m_frame->mainLayout()->addWidget(m_page, 1);
    m_empty = new EmptyState(QStringLiteral("Pick an area on the left."), m_frame->main());
    m_addArea = new Button(QStringLiteral("Add an area"), QStringLiteral("primary"), m_empty);
    m_addArea->setToolTip(QStringLiteral("Go to Areas and name the first area"));
    m_empty->addWidget(m_addArea);
    // The view adds no area itself; it passes the click on as its own signal.
    connect(m_addArea, &QPushButton::clicked, this, &ReportView::addAreaRequested);
    m_frame->mainLayout()->addWidget(m_empty, 1);
}

void ReportView::stateChanged()
{
    // The store also notifies for undo-label changes; only a new fold matters.
    if (m_store.sharedState() == m_state)
        return;
    m_state = m_store.sharedState();
    refresh();
}

// The anchor is kept, so the new period is the one that holds it. From the week 27 July to 2
// August, an anchor of 29 July leads to July and one of 1 August to August.
void ReportView::setPeriod(ReportPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    refresh();
    tellShown();
}

void ReportView::step(int steps)
{
    // A month step leaves the anchor on the first of the month, so a later switch to weeks shows
    // the week that holds the 1st.
    m_anchor = stepPeriod(m_period, m_anchor, steps);
    refresh();
    tellShown();
}

void ReportView::showNow()
{
    // Today is read at the click, so the button stays right in a view left open past midnight.
    m_anchor = todayKey(m_clock);
    refresh();
    tellShown();
}

// Taken by value for a reason: a row click passes an id stored in m_report, which refresh()
// replaces. The tree is told as well, so its selection follows a drill-down from the child table.
void ReportView::select(std::optional<std::string> nodeId)
{
    m_selection = std::move(nodeId);
    m_tree->setSelectedId(m_selection);
    refresh();
    tellShown();
}

QString ReportView::spokenSummary() const
{
    const QString period = m_periodLabel->text();
    // Without an area the heading still holds the text of the last one shown, so it is left out.
    if (!m_report.areaId)
        return QStringLiteral("Time by area, %1").arg(period);
    return QStringLiteral("%1, %2: %3 h").arg(m_heading->text(), period, hoursText(m_report.rollup.hours));
}

void ReportView::tellShown()
{
    announce(this, spokenSummary());
}

void ReportView::refresh()
{
    const FarmState& state = *m_state;
    m_report = areaReport(state, m_selection, m_period, m_anchor, todayKey(m_clock));
    m_switch->setPeriod(m_period);
    m_periodLabel->setText(qstr(m_report.range.label));

    const bool shown = m_report.areaId.has_value();
    m_page->setVisible(shown);
    m_empty->setVisible(!shown);
    if (!shown) {
        // With nothing on the left to pick, the report says what comes first.
        const bool noAreas = childrenOf(state, std::nullopt, "area").empty();
        m_empty->label()->setText(
            noAreas
                ? QStringLiteral("There is nothing to report yet. Add the areas of the farm where work is "
                                 "done; their hours show here once days are closed out.")
                : QStringLiteral("Pick an area on the left."));
        m_addArea->setVisible(noAreas);
        // The tables keep their earlier rows here, hidden with the page; the next refresh() with
        // an area refills them.
        return;
    }

    const AreaRollup& rollup = m_report.rollup;
    m_heading->setText(qstr(pathLabel(state, *m_report.areaId)));
    m_range->setText(qstr(m_report.range.from + " → " + m_report.range.to));
    m_hours->setValue(hoursText(rollup.hours));
    m_workers->setValue(countText(rollup.workers));
    m_days->setValue(countText(rollup.days));
    m_note->setVisible(rollup.hours == 0);

    std::vector<PaintedTable::Row> children;
    for (const ChildAreaLine& line : rollup.childAreas) {
        PaintedTable::Row row;
        row.clickable = true;
        PaintedTable::Cell name{qstr(line.name), QStringLiteral("bold")};
        PaintedTable::Cell bar;
        // A share of the widest line: 2 h beside 8 h gives 0.25. As the scale is at least 1 h, a
        // lone line of 0.5 h fills half the bar and a line of 0 h divides by 1, not by zero.
        bar.bar = line.hours / m_report.barScale;
        bar.barColour = style::hexColour(areaColour(state, line.areaId));
        row.cells = {name, bar, {hoursText(line.hours)}, {countText(line.workers)}, {countText(line.days)}};
        children.push_back(std::move(row));
    }
    m_childTable->setRows(std::move(children));
    // Asks the rollup, as the children vector has just been moved from.
    m_childHead->setVisible(!rollup.childAreas.empty());
    m_childTable->setVisible(!rollup.childAreas.empty());

    std::vector<PaintedTable::Row> tasks;
    for (const TaskLine& line : rollup.taskLines) {
        PaintedTable::Row row;
        row.cells = {{qstr(line.name)}, {hoursText(line.hours)}, {countText(line.workers)}};
        tasks.push_back(std::move(row));
    }
    m_taskTable->setRows(std::move(tasks));
    m_taskHead->setText(QStringLiteral("Tasks in ") + qstr(rollup.name));
    m_taskTable->setAccessibleName(m_taskHead->text());
    m_taskHead->setVisible(!rollup.taskLines.empty());
    m_taskTable->setVisible(!rollup.taskLines.empty());

    std::vector<PaintedTable::Row> workers;
    for (const ReportWorkerLine& line : m_report.workers) {
        const Worker* worker = state.workers.find(line.workerId);
        if (!worker)
            continue;
        PaintedTable::Row row;
        PaintedTable::Cell name{qstr(worker->name)};
        name.avatar = workerAvatar(qstr(line.workerId), qstr(worker->name));
        name.avatarSize = 21;
        row.cells = {name, {hoursText(line.hours)}, {countText(line.days)}};
        workers.push_back(std::move(row));
    }
    // Read before the move below empties the vector. It counts the rows built, so skipped workers
    // cannot leave a heading over an empty table.
    const bool anyWorker = !workers.empty();
    m_workerTable->setRows(std::move(workers));
    m_workerHead->setVisible(anyWorker);
    m_workerTable->setVisible(anyWorker);
}

} // namespace ht
