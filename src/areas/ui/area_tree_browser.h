#pragma once

#include "areas/tree_rows.h"
#include "state/ui/store_provider.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QDrag;
class QMimeData;

namespace ht {

struct FarmState;

// The drag kind of a node (a task) dragged onto the planning board; the
// payload is the node id as UTF-8 text.
inline constexpr char nodeMimeType[] = "application/x-ht-node";
QMimeData* nodeMimeData(const QString& nodeId);
// The node id a drag carries, or nullopt when it carries none.
std::optional<QString> nodeIdFromMime(const QMimeData* mime);

// The collapsible tree of unarchived areas and their tasks, shared by the
// Planning board, the Areas view and the Report. Reads the store of its
// StoreProvider and emits nothing; each user switches on what it needs.
class AreaTreeBrowser final : public QWidget
{
    Q_OBJECT
public:
    using SelectHandler = std::function<void(const std::string& nodeId, const std::string& kind)>;
    using AddTaskHandler = std::function<void(const std::string& areaId)>;
    using BadgeFunction = std::function<std::optional<QString>(const std::string& nodeId)>;
    // Runs a prepared drag; the default executes it.
    using DragRunner = std::function<void(QDrag* drag, Qt::DropActions actions)>;

    // Where the parts of one row lie, for painting and hit-testing alike.
    struct RowGeometry
    {
        QRectF row;
        QRectF chevron; // areas
        QRectF grip;    // draggable tasks
        QRectF icon;
        QRectF name;
        QRectF tag; // the default area's tag
        QRectF badge;
        QRectF add; // areas, when onAddTask is given
    };

    static constexpr int rowHeight = 27;

    explicit AreaTreeBrowser(QWidget* parent);
    ~AreaTreeBrowser() override;

    void setSelectedId(std::optional<std::string> nodeId);
    const std::optional<std::string>& selectedId() const { return m_selectedId; }
    // Without a handler clicks on rows select nothing.
    void setOnSelect(SelectHandler handler);
    // Enter (or Space) on the keyboard's row: called with its id and kind,
    // after onSelect. The Planning board plans a task so.
    void setOnActivate(SelectHandler handler);
    void setIncludeTasks(bool include);
    bool includeTasks() const { return m_includeTasks; }
    void setDraggableTasks(bool draggable);
    // With a handler every area row gets a "+" button.
    void setOnAddTask(AddTaskHandler handler);
    void setBadge(BadgeFunction badge);
    void setFilter(const QString& filter);
    QString filter() const { return m_filterText; }
    void setDragRunner(DragRunner runner);

    const std::vector<TreeRow>& rows() const { return m_rows; }
    const std::set<std::string>& collapsedAreas() const { return m_collapsed; }
    // True while the filter matched nothing; the text then replaces the tree.
    bool showsNothingMatches() const;
    QString nothingMatchesText() const;
    RowGeometry rowGeometry(int index) const;
    int rowAt(const QPointF& point) const;
    int rowOf(const std::string& nodeId) const;
    // The figure a row shows at its right end (the badge), empty for none.
    QString badgeAt(int index) const;
    // The row shaded under the pointer, or -1.
    int hoverRow() const { return m_hoverRow; }
    // The keyboard's row (Up and Down move it), or -1 while there are no rows.
    int currentRow() const;
    // Makes the node the keyboard's row and scrolls it into view, opening
    // the closed areas above it (a node just added, say); a node the filter
    // hides is left alone.
    void showNode(const std::string& nodeId);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Part { None, Row, Chevron, Add };

    void stateChanged();
    void recomputeFilter();
    void recomputeRows();
    void relayout();
    Part partAt(int index, const QPointF& point) const;
    void startDrag(int index);
    void paintRow(QPainter& painter, int index) const;
    // The row's name when its place cuts it short (for the tooltip), else empty.
    QString cutName(int index) const;
    // Shades the row under the point (in this widget), or none.
    void setHover(const QPointF& pos);
    int contentHeight() const;
    // Moves the keyboard's row, keeps it in view (unless told not to) and
    // tells assistive technology of it (unless told not to).
    void setCurrent(int index, bool scrollIntoView = true, bool tell = true);
    void activate(int index);

    Store& m_store;
    StoreSubscription m_subscription;
    std::shared_ptr<const FarmState> m_state;

    std::optional<std::string> m_selectedId;
    SelectHandler m_onSelect;
    SelectHandler m_onActivate;
    std::optional<std::string> m_currentId; // the keyboard's row, by node
    AddTaskHandler m_onAddTask;
    BadgeFunction m_badge;
    DragRunner m_dragRunner;
    bool m_includeTasks = true;
    bool m_draggableTasks = false;
    QString m_filterText;
    std::set<std::string> m_collapsed;

    TreeFilter m_filter; // recomputed when the state or the filter changes
    std::vector<TreeRow> m_rows;
    std::vector<RowGeometry> m_geometry; // one per row, for the current width
    std::vector<QString> m_badges;

    int m_hoverRow = -1;
    Part m_hoverPart = Part::None;
    int m_pressRow = -1;
    Part m_pressPart = Part::None;
    QPointF m_pressPos;
};

} // namespace ht
