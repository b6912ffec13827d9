#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace ht {

class SyncMark;

// The line under the rows: the day's figures, the clipboard, the toast, a
// hint by day status and, at the right end, the sync mark.
class BoardFooterWidget final : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QString planned;   // "{planned}/{count} rows planned · {hours} h"
        QString closed;    // "{closed}/{count} closed out"
        QString clipboard; // "· 2 blocks on the clipboard — …"; empty without items
        QString toast;     // empty: none
        QString hint;
        QString day; // the day the figures are of: a new day is told by itself
        bool operator==(const Content&) const = default;
    };

    // Where each item lies; empty rectangles are not drawn. The toast is
    // always whole (it says what just happened); the clipboard line and then
    // the hint give way to it on a narrow board.
    struct Layout
    {
        QRectF planned, dot, closed, clipboard, toast, hint, sync;
    };

    explicit BoardFooterWidget(QWidget* parent = nullptr);

    Layout layoutFor(qreal width) const;

    void setContent(const Content& content);
    const Content& content() const { return m_content; }
    SyncMark* syncMark() const { return m_sync; }

    QSize sizeHint() const override { return {600, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeSyncMark();

    Content m_content;
    SyncMark* m_sync;
};

} // namespace ht
