#pragma once

#include "planning/board_layout.h"
#include "planning/board_view_model.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDrag;

namespace ht {

// The "Carried forward" list under the area tree: the previous working
// day's carried tasks, each dragged onto the board as a task of the tree is.
// By keyboard, Up and Down move a ringed entry and Enter activates it (the
// board plans it onto its cursor cell, the keyboard's drop).
class CarriedForwardList final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int headHeight = 30;
    static constexpr int rowHeight = 27;

    // Runs a prepared drag; the default executes it.
    using DragRunner = std::function<void(QDrag* drag, Qt::DropActions actions)>;

    explicit CarriedForwardList(QWidget* parent = nullptr);

    void setEntries(std::vector<CarriedEntry> entries);
    const std::vector<CarriedEntry>& entries() const { return m_entries; }
    QRectF rowRect(int index) const;
    int rowAt(const QPointF& point) const;
    void setDragRunner(DragRunner runner);
    // Where an entry's name is drawn; a longer name is cut with an ellipsis.
    QRectF nameRect(int index) const;

    // The entry the keyboard is on.
    int current() const { return m_current; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

Q_SIGNALS:
    void activated(const QString& nodeId);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString countText(int index) const;
    void startDrag(int index);
    void setCurrent(int index);

    std::vector<CarriedEntry> m_entries;
    DragRunner m_dragRunner;
    int m_hover = -1;
    int m_pressRow = -1;
    int m_current = 0;
    QPointF m_pressPos;
};

// Small muted text in which some runs are bold, wrapped to the width.
class RunsNote final : public QWidget
{
    Q_OBJECT
public:
    explicit RunsNote(std::vector<TextRun> runs, QWidget* parent = nullptr);

    const std::vector<TextRun>& runs() const { return m_runs; }
    QString plainText() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TextRun> m_runs;
};

} // namespace ht
