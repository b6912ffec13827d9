#include "shell/ui/main_window.h"

#include "kit/accessible_parts.h"
#include "kit/style.h"
#include "shell/ui/app_root.h"
#include "state/ui/store_provider.h"
#include "sync/ui/sync_controller.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace ht {

namespace {

const QString geometryKey = QStringLiteral("window/geometry");

// The most of the available area the content may take, the frame being
// drawn around it.
QSize roomFor(const QRect& available, const QMargins& frame)
{
    return {std::max(1, available.width() - frame.left() - frame.right()),
            std::max(1, available.height() - frame.top() - frame.bottom())};
}

// A window whose middle lies on no screen's available area is lost to its
// user (a screen unplugged, a resolution lowered since it was saved).
bool showsOnAScreen(const QRect& window)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&window](const QScreen* screen) {
        return screen->availableGeometry().contains(window.center());
    });
}

QMargins frameOf(const QWidget& window)
{
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

// The window reads as a window, named by its title: a screen reader takes
// a plain widget for a filler, and tells nothing of what happens in a
// window it does not know for the active one.
QAccessibleInterface* windowFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("ht::MainWindow"))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

WindowFit fitWindow(QSize designed, QSize minimum, const QRect& available, const QMargins& frame)
{
    const QSize room = roomFor(available, frame);
    WindowFit fit;
    fit.minimum = minimum.boundedTo(room);
    fit.size = designed.boundedTo(room).expandedTo(fit.minimum);
    const QSize framed = fit.size.grownBy(frame);
    fit.position = available.topLeft() + QPoint((available.width() - framed.width()) / 2,
                                                (available.height() - framed.height()) / 2);
    return fit;
}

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
    installAccessibleFactory(windowFactory);
    setWindowTitle(QString::fromLatin1(applicationName));
    setWindowIcon(applicationIcon());
    setMinimumSize(designedMinimumSize);
    resize(designedWindowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MainWindow::place(QSettings& settings)
{
    m_placement = &settings;
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return;
    const WindowFit fit =
        fitWindow(designedWindowSize, designedMinimumSize, on->availableGeometry(), frameOf(*this));
    // Before the restore, so that a size saved on a small screen comes back
    // as it was, not grown to the designed minimum and then cut again.
    setMinimumSize(fit.minimum);
    m_bringOnScreen = true;
    const QByteArray saved = settings.value(geometryKey).toByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved) &&
        showsOnAScreen(isMaximized() ? normalGeometry() : geometry()))
        return;
    // What a refused restore may have set does not stay.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    resize(fit.size);
    move(fit.position);
}

void MainWindow::savePlacement(QSettings& settings) const
{
    settings.setValue(geometryKey, saveGeometry());
    settings.sync();
}

void MainWindow::keepWithinScreen()
{
    const QScreen* on = screen();
    if (!m_placement || !on)
        return;
    // The frame is known once the window is on screen; before, it counts as none.
    const QMargins frame = frameOf(*this);
    const WindowFit fit = fitWindow(designedWindowSize, designedMinimumSize, on->availableGeometry(), frame);
    if (minimumSize() != fit.minimum)
        setMinimumSize(fit.minimum);
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize bounded = size().boundedTo(roomFor(on->availableGeometry(), frame));
    if (bounded != size())
        resize(bounded);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placement)
        return;
    if (!m_watchesScreen && windowHandle()) {
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { keepWithinScreen(); });
        m_watchesScreen = true;
    }
    keepWithinScreen();
    // Once, at the first show after place(): a window restored partly off
    // its screen comes wholly onto it, its frame now known. Later, the user
    // may move it partly off.
    if (std::exchange(m_bringOnScreen, false) &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect available = screen()->availableGeometry();
        const QRect frame = frameGeometry();
        // A frame larger than the screen (its title bar not yet counted)
        // keeps its top left corner on it.
        const QPoint inside(
            std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())),
            std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
        if (inside != frame.topLeft())
            move(inside);
    }
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Also where the window system has just framed the window.
    if (isVisible())
        keepWithinScreen();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Out of maximized, back to a size that may have been saved on a larger screen.
    if (event->type() == QEvent::WindowStateChange && isVisible())
        keepWithinScreen();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_placement)
        savePlacement(*m_placement);
    QWidget::closeEvent(event);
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
