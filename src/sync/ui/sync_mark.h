#pragma once

#include "sync/ui/sync_controller.h"

#include <QWidget>

namespace ht {

// A small dot and word that tell whether the farm syncs with its folder:
// green when it does, red when the folder is missing or cannot be written,
// nothing without a folder. Follows the controller of its window.
class SyncMark final : public QWidget
{
    Q_OBJECT
public:
    explicit SyncMark(QWidget* parent = nullptr);

    const SyncStatus& status() const { return m_status; }
    // Follows this controller (none: shows nothing).
    void follow(SyncController* controller);
    // Whether follow() was called: the holder calls it once it is in its window.
    bool following() const { return m_looked; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    SyncController* m_controller = nullptr;
    QMetaObject::Connection m_connection;
    SyncStatus m_status;
    bool m_looked = false;
};

} // namespace ht
