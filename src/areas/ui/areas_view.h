#pragma once

#include "areas/area_summary.h"
#include "areas/ui/all_areas_row.h"
#include "areas/ui/worker_chips.h"
#include "state/ui/store_provider.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QScrollArea;

namespace ht {

class AreaTreeBrowser;
class Button;
class EmptyState;
class FilterBox;
class Label;
class PaintedTable;
class SectionFrame;
struct Question;
class StatCard;
struct EventDraft;

// The modal questions of a view, replaceable so tests can answer them.
struct ViewDialogs
{
    // A text prompt pre-filled with question.text; none when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const Question& question)> prompt;
    // A confirmation; true when its verb is taken.
    std::function<bool(QWidget* parent, const Question& question)> confirm;

    // The program's own modal questions.
    static ViewDialogs modal();
};

// The Areas section: the tree of areas and tasks with what was recorded
// where, and the gestures that add, rename, archive and restore nodes, open
// and close tasks and pick the default area. Emits one event per gesture.
// Must be built inside a StoreProvider.
class AreasView final : public QWidget
{
    Q_OBJECT
public:
    // The selection: the "All areas" row, a node, or nothing.
    struct Selection
    {
        bool all = false;
        std::optional<std::string> nodeId;
        bool operator==(const Selection&) const = default;
    };

    explicit AreasView(QWidget* parent);
    ~AreasView() override;

    void setDialogs(ViewDialogs dialogs);

    // ---- View-local state ----
    const Selection& selection() const { return m_selection; }
    // The area whose page is shown: the selected area, or a selected task's area.
    std::optional<std::string> currentArea() const;
    bool showArchived() const { return m_showArchived; }
    QString filterText() const { return m_filterText; }
    void selectAll();
    void select(std::optional<std::string> nodeId);

    // ---- Operations (the buttons call these) ----
    void addArea(bool underCurrent);
    void addFromField();
    void setDefaultArea();
    void renameCurrentArea();
    void archiveCurrentArea();

    // ---- Parts ----
    SectionFrame* frame() const { return m_frame; }
    Button* defaultButton() const { return m_defaultButton; }
    Label* defaultChip() const { return m_defaultChip; }
    Button* addSubAreaButton() const { return m_addSubArea; }
    Button* addAreaButton() const { return m_addArea; }
    Label* areaCount() const { return m_areaCount; }
    FilterBox* filterBox() const { return m_filter; }
    AllAreasRow* allAreasRow() const { return m_allRow; }
    AreaTreeBrowser* tree() const { return m_tree; }
    QWidget* allPage() const { return m_allPage; }
    QWidget* areaPage() const { return m_areaPage; }
    EmptyState* emptyState() const { return m_empty; }
    // On the empty state of a farm without areas: "Add an area".
    Button* addFirstAreaButton() const { return m_addFirstArea; }
    // The stat cards of the page shown, left to right.
    StatCard* stat(int index) const;
    PaintedTable* allTable() const { return m_allTable; }
    PaintedTable* areaTable() const { return m_areaTable; }
    Button* renameButton() const { return m_rename; }
    Button* archiveButton() const { return m_archive; }
    QLineEdit* newItemField() const { return m_newItem; }
    Button* newItemButton() const { return m_newItemButton; }
    QCheckBox* showArchivedBox() const { return m_showArchivedBox; }
    Label* whoHeading() const { return m_whoHead; }
    WorkerChips* whoChips() const { return m_whoChips; }

    // The buttons of the area page's table rows, as reported by buttonClicked.
    enum RowButton { ToggleState = 1, Rename = 2, Archive = 3 };

private:
    void buildTopBar();
    void buildSidebar();
    void buildMain();
    void stateChanged();
    const NodeTotals& totals();
    void refresh();
    void refreshTopBar();
    void refreshAllPage();
    void refreshAreaPage(const std::string& areaId);
    void refreshWho(std::optional<std::string_view> areaId);
    void rowButtonClicked(int row, int button);
    void rowClicked(int row);
    void emitOne(EventDraft draft);
    // A name typed at the prompt with that verb, trimmed; none when cancelled or blank.
    std::optional<QString> askName(const QString& label, const QString& verb, const QString& initial = {});
    std::optional<std::string> firstTopLevelArea() const;

    Store& m_store;
    const Clock& m_clock;
    std::shared_ptr<const FarmState> m_state;
    StoreSubscription m_subscription;
    ViewDialogs m_dialogs;

    Selection m_selection;
    bool m_showArchived = false;
    QString m_filterText;
    // Per-node totals of m_totalsState, shared by every view of that state.
    std::shared_ptr<const NodeTotals> m_totals;
    std::shared_ptr<const FarmState> m_totalsState;
    // The nodes of the area page's table rows, sub-areas first.
    std::vector<std::string> m_areaRows;
    std::vector<std::string> m_allRows;

    SectionFrame* m_frame = nullptr;
    Button* m_defaultButton = nullptr;
    Label* m_defaultChip = nullptr;
    Button* m_addSubArea = nullptr;
    Button* m_addArea = nullptr;
    Label* m_areaCount = nullptr;
    FilterBox* m_filter = nullptr;
    AllAreasRow* m_allRow = nullptr;
    AreaTreeBrowser* m_tree = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_allPage = nullptr;
    QWidget* m_areaPage = nullptr;
    EmptyState* m_empty = nullptr;
    Button* m_addFirstArea = nullptr;
    StatCard* m_allStats[3] = {};
    StatCard* m_areaStats[3] = {};
    PaintedTable* m_allTable = nullptr;
    PaintedTable* m_areaTable = nullptr;
    Button* m_rename = nullptr;
    Button* m_archive = nullptr;
    QLineEdit* m_newItem = nullptr;
    Button* m_newItemButton = nullptr;
    QCheckBox* m_showArchivedBox = nullptr;
    Label* m_whoHead = nullptr;
    WorkerChips* m_whoChips = nullptr;
};

} // namespace ht
