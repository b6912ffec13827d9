#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QSettings;

namespace ht {

class AppRoot;
class Clock;
class Store;
class StoreProvider;
class SyncController;

inline constexpr char applicationName[] = "harrowtally";
inline constexpr char applicationDescription[] =
    "Area, task and time management for a small agriculture business";
inline constexpr char applicationVersion[] = "0.1.0";

// The program's icon, drawn from its embedded SVG.
QIcon applicationIcon();

// The size the window is designed for, and the least at which its views
// still show everything, where the screen has room for them.
inline constexpr QSize designedWindowSize{1440, 900};
inline constexpr QSize designedMinimumSize{1100, 640};

// Where and how large a window opens on a screen.
struct WindowFit
{
    QSize size;      // of the content, without the frame
    QSize minimum;   // of the content
    QPoint position; // of the frame's top left corner
    bool operator==(const WindowFit&) const = default;
};

// The designed size and minimum bounded by the available area less the
// window's frame (the title bar), so that the whole window, frame included,
// fits on it; the frame centred on the area. A window larger than its screen
// hides its footer, so the minimum gives way to the screen.
WindowFit fitWindow(QSize designed, QSize minimum, const QRect& available, const QMargins& frame = {});

// The one window: title, designed and minimum size, icon; its content is the
// store provider with the root view.
class MainWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Opens where the last run left it (size, position, maximized) when
    // `settings` holds that and it still shows on a screen; otherwise at the
    // designed size fitted to the screen it opens on. From then on the
    // minimum and size keep within the screen the window is on.
    void place(QSettings& settings);
    // Keeps the window's size, position and maximized state for place();
    // done too when a placed window closes.
    void savePlacement(QSettings& settings) const;

    // Builds the store provider and the root view (route "planning") over
    // the store. The store and clock must outlive the content.
    AppRoot* buildContent(Store& store, const Clock& clock);
    // Drops the content (before the store it reads goes away).
    void clearContent();
    StoreProvider* provider() const { return m_provider; }
    // The sync folder's controller of the content, to begin() once the log
    // has been read; none without content.
    SyncController* sync() const { return m_sync; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Bounds the minimum, and the size unless maximized, by the available
    // area of the screen the window is on, less its frame.
    void keepWithinScreen();

    QSettings* m_placement = nullptr; // where place() found it; saved on close
    bool m_watchesScreen = false;
    bool m_bringOnScreen = false;
    StoreProvider* m_provider = nullptr;
    SyncController* m_sync = nullptr;
};

} // namespace ht
