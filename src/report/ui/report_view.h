#pragma once

#include "report/area_report.h"
#include "state/ui/store_provider.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace ht {

// Pointers need only these declarations; code that calls into a part must include that part's own
// header.
class AreaTreeBrowser;
class Button;
class GoToDateDialog;
class EmptyState;
class Label;
class PaintedTable;
class SectionFrame;
class StatCard;

// The Week / Month switch of the report's top bar.
class PeriodSwitch final : public QWidget
{
    Q_OBJECT
public:
    explicit PeriodSwitch(QWidget* parent = nullptr);
    void setPeriod(ReportPeriod period);
    ReportPeriod period() const { return m_period; }
    // The middle of a segment, for tests.
    QPoint segmentCentre(ReportPeriod period) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void periodClicked(ReportPeriod period);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF segment(ReportPeriod period) const;
    ReportPeriod m_period = ReportPeriod::Week;
};

// The Report section: hours by area for one week or month, live from the
// store. Reads only; emits nothing. Must be built inside a StoreProvider.
class ReportView final : public QWidget
{
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent);
    ~ReportView() override;

    // ---- View-local state ----
    ReportPeriod period() const { return m_period; }
    const DateKey& anchor() const { return m_anchor; }
    const std::optional<std::string>& selection() const { return m_selection; }
    // A reference into the view, not a copy: a later recomputation changes what the caller sees
    // through it, so copy the report to compare before and after.
    const AreaReport& report() const { return m_report; }

    void setPeriod(ReportPeriod period);
    void step(int steps);
    void showNow();
    void select(std::optional<std::string> nodeId);
    // "Go to date" (Ctrl+G, or a click on the period): the period that holds the chosen day.
    void openGoToDate();
    GoToDateDialog* goToDateDialog() const;
    // What the report shows, as one line for a screen reader: the area, the
    // period and its hours ("Time by area" and the period alone with no area).
    QString spokenSummary() const;

Q_SIGNALS:
    void addAreaRequested();

public:
    // ---- Parts ----
    SectionFrame* frame() const { return m_frame; }
    PeriodSwitch* periodSwitch() const { return m_switch; }
    Button* previousButton() const { return m_prev; }
    Button* nextButton() const { return m_next; }
    Button* nowButton() const { return m_now; }
    Label* periodLabel() const { return m_periodLabel; }
    AreaTreeBrowser* tree() const { return m_tree; }
    QWidget* reportPage() const { return m_page; }
    EmptyState* emptyState() const { return m_empty; }
    // On the empty state of a farm without areas: to the Areas section's add.
    Button* addAreaButton() const { return m_addArea; }
    Label* heading() const { return m_heading; }
    Label* rangeLabel() const { return m_range; }
    StatCard* hoursCard() const { return m_hours; }
    StatCard* workersCard() const { return m_workers; }
    StatCard* daysCard() const { return m_days; }
    Label* note() const { return m_note; }
    Label* childHeading() const { return m_childHead; }
    PaintedTable* childTable() const { return m_childTable; }
    Label* taskHeading() const { return m_taskHead; }
    PaintedTable* taskTable() const { return m_taskTable; }
    Label* workerHeading() const { return m_workerHead; }
    PaintedTable* workerTable() const { return m_workerTable; }

protected:
    // Qt calls this for objects the view was installed on as a filter, before they get the event;
    // returning true keeps the event from them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopBar();
    void buildSidebar();
    void buildMain();
    void stateChanged();
    // Recomputes the report and redraws the main region and the controls.
    void refresh();
    // Tells a screen reader what the report turned to (a gesture changed it).
    void tellShown();

    // Turns null by itself when the dialog is destroyed, so a closed and deleted dialog leaves no
    // dangling pointer here.
    QPointer<GoToDateDialog> m_goToDate;
    // References cannot be bound again, so the store and the clock must outlive the view.
    Store& m_store;
    const Clock& m_clock;
    // Shared ownership keeps this state alive while the view reads it, even if its other holders
    // let go.
    std::shared_ptr<const FarmState> m_state;
    StoreSubscription m_subscription;

    ReportPeriod m_period = ReportPeriod::Week;
    DateKey m_anchor;
    // Holds nullopt while no node is selected, which is how the view starts.
    std::optional<std::string> m_selection;
    AreaReport m_report;

    SectionFrame* m_frame = nullptr;
    PeriodSwitch* m_switch = nullptr;
    Button* m_prev = nullptr;
    Button* m_next = nullptr;
    Button* m_now = nullptr;
    Button* m_addArea = nullptr;
    Label* m_periodLabel = nullptr;
    AreaTreeBrowser* m_tree = nullptr;
    QWidget* m_page = nullptr;
    EmptyState* m_empty = nullptr;
    Label* m_heading = nullptr;
    Label* m_range = nullptr;
    StatCard* m_hours = nullptr;
    StatCard* m_workers = nullptr;
    StatCard* m_days = nullptr;
    Label* m_note = nullptr;
    Label* m_childHead = nullptr;
    PaintedTable* m_childTable = nullptr;
    Label* m_taskHead = nullptr;
    PaintedTable* m_taskTable = nullptr;
    Label* m_workerHead = nullptr;
    PaintedTable* m_workerTable = nullptr;
};

} // namespace ht
