#pragma once

#include <QString>
#include <QWidget>

namespace ht {

// The "All areas" row at the top of the Areas sidebar: the farm's folder,
// the name and the grand total.
class AllAreasRow final : public QWidget
{
    Q_OBJECT
public:
    explicit AllAreasRow(QWidget* parent = nullptr);
    void setHours(const QString& hours);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_hours;
    bool m_selected = false;
    bool m_hover = false;
};

} // namespace ht
