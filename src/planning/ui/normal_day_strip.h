#pragma once

#include "planning/board_layout.h"

#include <QWidget>

#include <array>

namespace ht {

// The board's header: "Worker", the farm's three thirds as wide as their
// share of the normal day, and "Total", in the rows' three columns.
class NormalDayStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit NormalDayStrip(QWidget* parent = nullptr);

    void setColumns(const std::array<DayStripColumn, 3>& columns);
    const std::array<DayStripColumn, 3>& columns() const { return m_columns; }
    // Keeps the columns over the rows when the list beside shows a scroll bar.
    void setRightInset(int inset);

    QSize sizeHint() const override { return {600, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<DayStripColumn, 3> m_columns{};
    int m_rightInset = 0;
};

} // namespace ht
