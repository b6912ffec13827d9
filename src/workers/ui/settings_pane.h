#pragma once

#include "kit/components.h"
#include "workers/settings_data.h"
#include "workers/ui/data_transfer.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QLineEdit;
class QThread;

namespace ht {

class Button;
class Card;
class Clock;
class Label;
class Store;
class SyncController;
class WorkersDialogs;
struct FarmState;

// A folder's path on one line: a long one gives up its middle, so both the
// top folders and the folder's own name stay in sight; its text stays the
// whole path, for the tooltip and the screen reader.
class FolderPathLabel final : public Label
{
public:
    explicit FolderPathLabel(QWidget* parent = nullptr);
    void setPath(const QString& path);
    // What the label shows at its width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The three thirds of the normal day as boxes sharing the width by hours.
class ThirdsPreviewWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit ThirdsPreviewWidget(QWidget* parent = nullptr);
    void setBoxes(const std::array<ThirdPreview, 3>& boxes);
    const std::array<ThirdPreview, 3>& boxes() const { return m_boxes; }
    // The boxes' rectangles for the current width.
    std::array<QRectF, 3> boxRects() const;
    // The lines under each box's label at the current width: its times and
    // hours on one line, or on two where one does not fit the box.
    std::array<QStringList, 3> boxLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QRectF, 3> boxRects(qreal width) const;
    std::array<QStringList, 3> boxLines(qreal width) const;

    std::array<ThirdPreview, 3> m_boxes;
};

// The "Settings & data" pane: the normal day's six times with the live
// thirds preview, and export, restore and reset of the event log. The
// message of the last data action belongs to the Workers view, which hands
// it in and is told of new ones.
class SettingsPane final : public QWidget
{
    Q_OBJECT
public:
    SettingsPane(Store& store, const Clock& clock, QWidget* parent = nullptr);
    // Waits for a file still being read: its thread must not outlive the pane.
    ~SettingsPane() override;

    void setDialogs(WorkersDialogs* dialogs) { m_dialogs = dialogs; }
    void setOnMessage(std::function<void(const DataMessage&)> onMessage)
    {
        m_onMessage = std::move(onMessage);
    }
    void setMessage(const std::optional<DataMessage>& message);
    // Shows the state's normal day; a field being typed into keeps its text.
    void refresh(const FarmState& state);

    QLineEdit* timeField(std::string_view name) const;
    ThirdsPreviewWidget* preview() const { return m_preview; }
    Label* normalDayLabel() const { return m_dayLine; }
    Label* messageLabel() const { return m_message; }
    Button* exportButton() const { return m_export; }
    Button* restoreButton() const { return m_restore; }
    Button* resetButton() const { return m_reset; }
    Button* emptyFarmButton() const { return m_emptyFarm; }
    Button* previousMonthButton() const { return m_prevMonth; }
    Button* nextMonthButton() const { return m_nextMonth; }
    Label* monthLabel() const { return m_monthLabel; }
    Button* exportTimesheetButton() const { return m_exportCsv; }
    Label* timesheetMessageLabel() const { return m_timesheetMessage; }
    // The "Sync folder" card, shown when the window syncs.
    QWidget* syncCard() const { return m_syncCard; }
    Label* syncStatusLabel() const { return m_syncStatus; }
    FolderPathLabel* syncFolderLabel() const { return m_syncFolder; }
    QLineEdit* deviceNameField() const { return m_deviceName; }
    Button* chooseFolderButton() const { return m_chooseFolder; }
    Button* leaveFolderButton() const { return m_leaveFolder; }
    // Follows this sync rather than the window's (tests; none hides the card).
    void followSync(SyncController* controller);
    void chooseSyncFolder();
    void leaveSyncFolder();

    // Whether the cards stand side by side (false: one under the other).
    bool cardsSideBySide() const;

    void exportLog();
    void restoreFromFile();
    // True from the pick of a large file until its merge has landed.
    bool restoring() const { return m_restoring; }
    // The line that shows how far a restore of a large file got.
    Label* progressLabel() const { return m_progress; }
    void resetAndReseed();
    void startEmptyFarm();
    void exportTimesheet();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* buildNormalDayCard();
    QWidget* buildDataCard();
    QWidget* buildTimesheetCard();
    QWidget* buildSyncCard();
    void refreshSync();
    // Before the farm is wiped or merged with a file: the folder's files
    // would bring the farm back, so leaving it is offered first.
    void askToLeaveSyncFolder();
    void stepMonth(int months);
    void timeEdited(std::size_t field, const QString& text);
    void report(const DataMessage& message);
    void showProgress(const QString& stage, int percent);
    // How the read file comes in: asked on the untouched demo farm; none
    // when the person cancels.
    std::optional<RestoreWay> restoreWay(const PreparedRestore& prepared);
    WorkersDialogs& dialogs() const;

    Store& m_store;
    const Clock& m_clock;
    WorkersDialogs* m_dialogs = nullptr;
    std::function<void(const DataMessage&)> m_onMessage;
    QBoxLayout* m_cards = nullptr;
    std::array<QLineEdit*, 6> m_times{};
    ThirdsPreviewWidget* m_preview = nullptr;
    Label* m_dayLine = nullptr;
    Button* m_export = nullptr;
    Button* m_restore = nullptr;
    Button* m_reset = nullptr;
    Button* m_emptyFarm = nullptr;
    Label* m_message = nullptr;
    Label* m_progress = nullptr;
    bool m_restoring = false;
    QThread* m_restoreThread = nullptr;
    std::string m_month; // DateKey of the first day of the timesheet's month
    Button* m_prevMonth = nullptr;
    Label* m_monthLabel = nullptr;
    Button* m_nextMonth = nullptr;
    Button* m_exportCsv = nullptr;
    Label* m_timesheetMessage = nullptr;
    QWidget* m_syncCard = nullptr;
    Label* m_syncStatus = nullptr;
    FolderPathLabel* m_syncFolder = nullptr;
    QLineEdit* m_deviceName = nullptr;
    Button* m_chooseFolder = nullptr;
    Button* m_leaveFolder = nullptr;
    SyncController* m_sync = nullptr;
    QMetaObject::Connection m_syncConnection;
    bool m_syncLooked = false;
};

} // namespace ht
