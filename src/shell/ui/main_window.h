#pragma once

#include <QWidget>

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

// The one window: title, initial and minimum size, icon; its content is the
// store provider with the root view.
class MainWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Builds the store provider and the root view (route "planning") over
    // the store. The store and clock must outlive the content.
    AppRoot* buildContent(Store& store, const Clock& clock);
    // Drops the content (before the store it reads goes away).
    void clearContent();
    StoreProvider* provider() const { return m_provider; }
    // The sync folder's controller of the content, to begin() once the log
    // has been read; none without content.
    SyncController* sync() const { return m_sync; }

private:
    StoreProvider* m_provider = nullptr;
    SyncController* m_sync = nullptr;
};

} // namespace ht
