#pragma once

#include "planning/board_selection.h"

#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace ht {

enum class SelectionBarButton { Copy, ClearCells, Paste, Clear };

// The dark pill floating over the bottom of the rows: what is selected and
// what can be done with it.
class SelectionBarWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit SelectionBarWidget(QWidget* parent = nullptr);

    void setBar(const SelectionBar& bar);
    const SelectionBar& bar() const { return m_bar; }
    // Null when the bar does not offer the button.
    QRectF buttonRect(SelectionBarButton button) const;
    QString buttonText(SelectionBarButton button) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void triggered(SelectionBarButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Part
    {
        std::optional<SelectionBarButton> button; // none: the count text
        QString text;
        QRectF rect;
    };
    void relayout();

    SelectionBar m_bar;
    std::vector<Part> m_parts;
    qreal m_width = 0;
    int m_hover = -1;
};

} // namespace ht
