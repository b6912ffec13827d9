#pragma once

#include "planning/board_layout.h"

#include <QRectF>
#include <QWidget>

#include <array>

namespace ht {

// Seven day cells, Monday to Sunday, of the shown day's week, each with its
// status dot; the shown day stands raised. A click reports the day; so does
// Enter on the keyboard's cell, which Left, Right, Home and End move.
class WeekStrip final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal cellWidth = 40;
    static constexpr qreal cellHeight = 46;
    static constexpr qreal spacing = 2;

    explicit WeekStrip(QWidget* parent = nullptr);

    void setDays(const std::array<WeekStripDay, 7>& days);
    const std::array<WeekStripDay, 7>& days() const { return m_days; }
    QRectF cellRect(int index) const;
    int cellAt(const QPointF& point) const;

    // The cell the keyboard is on: the shown day until a key moves it.
    int cursor() const { return m_cursor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void dayClicked(const QString& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::array<WeekStripDay, 7> m_days{};
    int m_pressed = -1;
    int m_hover = -1;
    int m_cursor = 0;

    void moveCursor(int index);
};

} // namespace ht
