#pragma once

#include "state/ui/store_provider.h"
#include "workers/roster.h"
#include "workers/ui/data_transfer.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace ht {

class Clock;
class FilterBox;
class Label;
class RosterPage;
class SectionFrame;
class SettingsPane;
class Store;
class WorkerDetailPane;
class WorkersDialogs;
struct FarmState;

// A row of the roster sidebar: an icon or avatar, a name and a figure at
// the right; highlighted while selected; a click, or Space or Enter while
// it has the keyboard, selects it.
class RosterSideRow final : public QWidget
{
    Q_OBJECT
public:
    RosterSideRow(QWidget* lead, const QString& name, const QString& nameVariant, const QString& figure,
                  QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const;
    QString name() const { return m_name; }
    QString figure() const { return m_figure; }
    // What a click does: selects it.
    void activate();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_name;
    QString m_figure;
};

// The Workers section: the roster in the sidebar, and the roster table, a
// worker's history or the settings pane in the main region. Keeps only
// view-local state (selection, filter, the last data message). Must be
// built inside a StoreProvider.
class WorkersView final : public QWidget
{
    Q_OBJECT
public:
    explicit WorkersView(QWidget* parent);

    // The dialogs to ask with (not owned); none: the platform's own.
    void setDialogs(WorkersDialogs* dialogs);

    const WorkersSelection& selection() const { return m_selection; }
    void select(const WorkersSelection& selection);
    void setFilterText(const QString& text);
    const std::optional<DataMessage>& message() const { return m_message; }

    SectionFrame* frame() const { return m_frame; }
    Label* chip() const { return m_chip; }
    Label* rosterCount() const { return m_rosterCount; }
    FilterBox* filterBox() const { return m_filter; }
    RosterPage* rosterPage() const { return m_roster; }
    SettingsPane* settingsPane() const { return m_settings; }
    WorkerDetailPane* detailPane() const { return m_detail; }
    // The pane shown in the main region.
    QWidget* currentPane() const;

    // The sidebar as drawn, for tests: its rows by name and the texts.
    std::vector<RosterSideRow*> sideRows() const;
    RosterSideRow* sideRow(const QString& name) const;
    // "Deactivated" when the group shows; the "Nothing matches" line when it shows.
    bool deactivatedGroupShown() const { return m_deactivatedHead != nullptr; }
    QString nothingMatchesText() const;

private:
    void stateChanged();
    void refresh();
    void rebuildSidebar();

    Store& m_store;
    const Clock& m_clock;
    std::shared_ptr<const FarmState> m_state;
    // Shared by every view of the same state; points into m_state.
    std::shared_ptr<const WorkerLedger> m_ledger;
    WorkersSelection m_selection;
    QString m_filterText;
    std::optional<DataMessage> m_message;
    WorkersDialogs* m_dialogs = nullptr;

    SectionFrame* m_frame = nullptr;
    Label* m_chip = nullptr;
    Label* m_rosterCount = nullptr;
    FilterBox* m_filter = nullptr;
    QWidget* m_sideList = nullptr;
    Label* m_deactivatedHead = nullptr;
    Label* m_nothing = nullptr;
    std::vector<RosterSideRow*> m_sideRows;
    QStackedWidget* m_panes = nullptr;
    RosterPage* m_roster = nullptr;
    SettingsPane* m_settings = nullptr;
    WorkerDetailPane* m_detail = nullptr;
    StoreSubscription m_subscription;
};

} // namespace ht
