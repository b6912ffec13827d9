/*
 * Draws the application icon and holds the one window, whose content is built over a store and can
 * be dropped and built again. The provider owns the sync controller and the root view, so deleting
 * it takes the whole content along.
 */
#include "shell/ui/main_window.h"

#include "kit/style.h"
#include "shell/ui/app_root.h"
#include "state/ui/store_provider.h"
#include "sync/ui/sync_controller.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace ht {

QIcon applicationIcon()
{
    style::registerAssets();
    QSvgRenderer renderer(QStringLiteral(":/icons/harrowtally.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QString::fromLatin1(applicationName));
    setWindowIcon(applicationIcon());
    setMinimumSize(1100, 640);
    resize(1440, 900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

AppRoot* MainWindow::buildContent(Store& store, const Clock& clock)
{
    // Content from an earlier call goes first, so the window holds one provider at a time.
    clearContent();
    m_provider = new StoreProvider(store, clock, this);
    // A child of the provider, where the views look for it.
    m_sync = new SyncController(store, clock, m_provider);
    layout()->addWidget(m_provider);
    auto* root = new AppRoot(m_provider);
    m_provider->setContent(root);
    return root;
}

void MainWindow::clearContent()
{
    // Deleting null does nothing, so this also serves the first build and repeated calls. m_sync
    // dies with its parent and is only reset.
    delete m_provider;
    m_provider = nullptr;
    m_sync = nullptr;
}

} // namespace ht
