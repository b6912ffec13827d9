#pragma once

#include "kit/style.h"
#include "planning/close_out_draft.h"
#include "planning/timeline_drags.h"
#include "planning/timeline_geometry.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace ht {

// How a line's node is drawn: its name ("—" when missing) and colours.
struct TimelineLineLook
{
    QString name;
    QColor colour; // the node's area colour
    QColor tint;   // the same, pale
};

// What the timeline asks of the close-out editor: the draft it edits and
// the figures that follow it. A drag changes only the draft and then says so.
class TimelineHost
{
public:
    virtual CloseOutDraft& timelineDraft() = 0;
    virtual CloseOutFigures timelineFigures() const = 0;
    // The draft changed under a drag; `linesMoved` when lines changed places.
    virtual void timelineEdited(bool linesMoved) = 0;

protected:
    ~TimelineHost() = default;
};

// One line of text in a text style and palette colour, drawn at its exact
// fractional size (captions, heads, figures).
class StyledText final : public QWidget
{
    Q_OBJECT
public:
    StyledText(const QString& text, const style::TextStyle& style, std::string_view colour,
               QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(std::string_view colour);
    QColor colour() const { return m_colour; }
    void setAlignment(Qt::Alignment alignment);
    // Lets a layout make the text narrower than it is: it is then cut with
    // an ellipsis and told whole in its tooltip.
    void setElidable(bool elidable);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTooltip();

    QString m_text;
    style::TextStyle m_style;
    QColor m_colour;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_elidable = false;
};

class ActualBar;

// One pointer drag on the actual bar: pressed on its handle or segment, it
// follows the pointer anywhere in the window until the button is released,
// with window-wide listeners installed for its length only.
class TimelineGesture : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Dragging };

    TimelineGesture(ActualBar& bar, TimelineHost& host);
    ~TimelineGesture() override;

    State state() const { return m_state; }
    // Moves as the pointer would, in the bar's coordinates (tests, benchmarks).
    void moveTo(double barX);
    void release();

protected:
    void begin();
    virtual void moved(double barX) = 0;
    virtual void released() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    ActualBar& m_bar;
    TimelineHost& m_host;

private:
    State m_state = State::Idle;
    std::optional<QPointF> m_lastGlobal;
};

// Hours across an edge, measured from the press, in quarter hours.
class EdgeDragGesture final : public TimelineGesture
{
    Q_OBJECT
public:
    using TimelineGesture::TimelineGesture;
    void start(int line, double pressX);

protected:
    void moved(double barX) override;

private:
    EdgeDrag m_drag;
};

// A segment reordered past half its neighbours; previewed shifted by its offset.
class ReorderGesture final : public TimelineGesture
{
    Q_OBJECT
public:
    using TimelineGesture::TimelineGesture;
    bool start(int line, double pressX);
    // The segment being reordered and its offset in pixels, while dragging.
    std::optional<std::pair<int, double>> preview() const;

protected:
    void moved(double barX) override;
    void released() override;

private:
    std::optional<ReorderDrag> m_drag;
};

// The day end: shortening the day into a partial day, or restoring it.
class DayEndGesture final : public TimelineGesture
{
    Q_OBJECT
public:
    using TimelineGesture::TimelineGesture;
    void start(double pressX);

protected:
    void moved(double barX) override;

private:
    DayEdgeDrag m_drag;
};

// "Planned": one pale piece per line with planned hours, the unplanned
// rest, the tea and lunch marks.
class PlannedBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 16;

    explicit PlannedBar(QWidget* parent = nullptr);
    void setContent(const std::vector<CloseOutLine>& lines, std::vector<TimelineLineLook> looks,
                    double budget, std::vector<ThirdBound> bounds);
    const PlannedBarGeometry& geometry() const { return m_geometry; }
    QString tooltipAt(const QPointF& point) const;
    // What a piece of the geometry says: "Pruning · 2.5 h planned".
    QString pieceText(int index) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    std::vector<CloseOutLine> m_lines;
    std::vector<TimelineLineLook> m_looks;
    double m_budget = 0;
    std::vector<ThirdBound> m_bounds;
    PlannedBarGeometry m_geometry;
};

// "Actual": the lines' segments, the edge handles, what is left to place,
// the day end and the shortened part; the editor of the draft by pointer.
class ActualBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 22;
    static constexpr int barTop = 2; // room for the bound marks above

    ActualBar(TimelineHost& host, QWidget* parent = nullptr);
    ~ActualBar() override;

    void setContent(const std::vector<CloseOutLine>& lines, std::vector<TimelineLineLook> looks,
                    double budget, double normalBudget, std::vector<ThirdBound> bounds);
    const ActualBarGeometry& geometry() const { return m_geometry; }
    QString tooltipAt(const QPointF& point) const;
    // What a piece of the geometry says: "Pruning · 3 h", "1.5 h still to account for".
    QString pieceText(int index) const;
    Qt::CursorShape cursorAt(const QPointF& point) const;
    // The gesture under way, or nullptr.
    TimelineGesture* activeGesture() const;
    EdgeDragGesture& edgeGesture() { return *m_edge; }
    ReorderGesture& reorderGesture() { return *m_reorder; }
    DayEndGesture& dayEndGesture() { return *m_dayEnd; }
    // Starts the drag a press at the point would start; false when none.
    bool pressAt(const QPointF& point);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void relayout();
    void paintSegment(QPainter& painter, const TimelinePiece& piece, double offset) const;

    TimelineHost& m_host;
    std::vector<CloseOutLine> m_lines;
    std::vector<TimelineLineLook> m_looks;
    double m_budget = 0;
    double m_normalBudget = 0;
    std::vector<ThirdBound> m_bounds;
    ActualBarGeometry m_geometry;
    std::unique_ptr<EdgeDragGesture> m_edge;
    std::unique_ptr<ReorderGesture> m_reorder;
    std::unique_ptr<DayEndGesture> m_dayEnd;
};

// The two bars with their captions, as the editor shows them.
class DayTimeline final : public QWidget
{
    Q_OBJECT
public:
    DayTimeline(TimelineHost& host, QWidget* parent = nullptr);
    void setContent(const std::vector<CloseOutLine>& lines, const std::vector<TimelineLineLook>& looks,
                    double budget, double normalBudget, const std::vector<ThirdBound>& bounds);
    PlannedBar* plannedBar() const { return m_planned; }
    ActualBar* actualBar() const { return m_actual; }
    StyledText* actualCaption() const { return m_actualCaption; }

private:
    StyledText* m_actualCaption;
    PlannedBar* m_planned;
    ActualBar* m_actual;
};

} // namespace ht
