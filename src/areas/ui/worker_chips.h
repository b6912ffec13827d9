/*
 * Declares a widget that shows workers as chips and wraps them to its width; setChips() replaces
 * the whole list.
 */
#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

namespace ht {

// The wrapping row of worker chips under the "Who worked here" heading.
class WorkerChips final : public QWidget
{
    Q_OBJECT
public:
    struct Chip
    {
        // Used for the badge colour; it is not drawn as text.
        QString workerId;
        QString name;
        // Text drawn as given; the widget does no arithmetic on it.
        QString hours;
    };
    explicit WorkerChips(QWidget* parent = nullptr);
    void setChips(std::vector<Chip> chips);
    const std::vector<Chip>& chips() const { return m_chips; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QRectF> layoutChips(qreal width) const;
    std::vector<Chip> m_chips;
};

} // namespace ht
