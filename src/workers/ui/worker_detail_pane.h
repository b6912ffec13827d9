#pragma once

#include "workers/worker_history.h"

#include <QWidget>

#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace ht {

class Button;
class Clock;
class Label;
class PaintedTable;
class Store;
class WorkersDialogs;

// The "Where the time went" strip: one segment per top-level area, sharing
// the width by hours, each at least 3 wide, its name clipped at its end.
class TimeStrip final : public QWidget
{
    Q_OBJECT
public:
    struct Segment
    {
        QString name; // empty for a missing node: no text
        double hours = 0;
        QColor colour;
        QString toolTip; // "{name} · {hours} h"
    };

    explicit TimeStrip(QWidget* parent = nullptr);
    void setSegments(std::vector<Segment> segments);
    const std::vector<Segment>& segments() const { return m_segments; }
    std::vector<QRectF> segmentRects() const;
    int segmentAt(const QPointF& point) const;
    QSize sizeHint() const override { return {400, 20}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Segment> m_segments;
};

// Everything recorded for one worker: stat cards, the strip, and the table
// by top-level area and by area or task; Rename and Deactivate/Reactivate.
class WorkerDetailPane final : public QWidget
{
    Q_OBJECT
public:
    // The clock gives today, whose year the dates of that year leave out.
    WorkerDetailPane(Store& store, const Clock& clock, QWidget* parent = nullptr);

    void setDialogs(WorkersDialogs* dialogs) { m_dialogs = dialogs; }
    // Draws the pane for the worker; the state must be the one the history
    // was taken from.
    void setWorker(const FarmState& state, const Worker& worker, const WorkerHistory& history);

    const std::string& workerId() const { return m_workerId; }
    Button* renameButton() const { return m_rename; }
    Button* archiveButton() const { return m_archive; }
    // "Hours=8" and so on, in the order shown.
    QStringList statTexts() const;
    TimeStrip* strip() const { return m_strip; }
    PaintedTable* table() const { return m_table; }
    Label* emptyLabel() const { return m_empty; }

    void rename();
    void toggleArchived();

private:
    Store& m_store;
    const Clock& m_clock;
    WorkersDialogs* m_dialogs = nullptr;
    std::string m_workerId;
    QScrollArea* m_scroll = nullptr;
    // The scroll area's one widget for good; each worker's content is built
    // inside it, so no content is ever moved out of the window and back.
    QWidget* m_host = nullptr;
    QVBoxLayout* m_hostLayout = nullptr;
    QWidget* m_content = nullptr;
    std::vector<std::pair<QString, QString>> m_stats;
    Button* m_rename = nullptr;
    Button* m_archive = nullptr;
    TimeStrip* m_strip = nullptr;
    PaintedTable* m_table = nullptr;
    Label* m_empty = nullptr;
};

} // namespace ht
