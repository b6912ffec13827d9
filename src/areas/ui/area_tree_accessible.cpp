#include "areas/ui/area_tree_accessible.h"

#include "areas/ui/area_tree_browser.h"
#include "kit/accessible_parts.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>

#include <map>
#include <string>
#include <vector>

namespace ht {

namespace {

// The row a row is nested under, -1 for the top level.
int parentRow(const std::vector<TreeRow>& rows, int index)
{
    // The nearest earlier row with a smaller depth is the parent. With depths 0, 1, 2, 1, row 3
    // passes rows 2 and 1 and stops at row 0.
    const int depth = rows[std::size_t(index)].depth;
    for (int i = index - 1; i >= 0; --i)
        if (rows[std::size_t(i)].depth < depth)
            return i;
    return -1;
}

// Declared ahead because items reach their parent and children through the tree's cache; the
// members that do so are defined after TreeAccessible.
class TreeAccessible;
TreeAccessible* treeInterface(QWidget* tree);

// One shown area or task, found by its node, so it keeps its interface
// while the rows above it open and close. An area answers with one item
// while open and another while closed: the desktop bridge passes on no
// change of the expanded state, so opening or closing the keyboard's area
// moves the focus to a new item, and a screen reader reads it again with
// its new state.
class TreeItemAccessible final : public PaintedPartAccessible, public QAccessibleActionInterface
{
public:
    // `open`: whether the area's item stands for it open; ignored for a task.
    TreeItemAccessible(AreaTreeBrowser* tree, std::string nodeId, bool area, bool open)
        : PaintedPartAccessible(tree), m_nodeId(std::move(nodeId)), m_area(area), m_open(open)
    {
    }

    bool isValid() const override { return index() >= 0; }
    QAccessibleInterface* parent() const override;
    // The rows lie flat under the tree, as in the toolkit's own trees: the
    // bridge makes every item a table cell, and a screen reader reads a
    // cell holding others as their names instead of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (i < 0)
            return {};
        const Node* node = useStore(tree()).state().nodes.find(m_nodeId);
        if (t == QAccessible::Name)
            return node ? QString::fromStdString(node->name) : QStringLiteral("—");
        if (t != QAccessible::Description)
            return {};
        const TreeRow& row = tree()->rows()[std::size_t(i)];
        QString text = row.kind == TreeRowKind::Area ? QStringLiteral("area") : QStringLiteral("task");
        // Where the row lies stands in for its depth, which a flat tree does not show.
        if (const int up = parentRow(tree()->rows(), i); up >= 0)
            if (const Node* parent =
                    useStore(tree()).state().nodes.find(tree()->rows()[std::size_t(up)].nodeId))
                text += QStringLiteral(" in ") + QString::fromStdString(parent->name);
        if (row.kind == TreeRowKind::Task && node && node->state == "done")
            text += QStringLiteral(", done");
        if (const QString badge = tree()->badgeAt(i); !badge.isEmpty())
            text += QStringLiteral(", ") + badge;
        return text;
    }
    QRect rect() const override
    {
        const int i = index();
        return i < 0 ? QRect() : onScreen(tree()->rowGeometry(i).row);
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = index();
        if (i < 0)
            return s;
        const TreeRow& row = tree()->rows()[std::size_t(i)];
        s.focusable = true;
        s.focused = tree()->hasFocus() && tree()->currentRow() == i;
        s.selectable = true;
        s.selected = tree()->selectedId() == m_nodeId;
        if (row.kind == TreeRowKind::Area) {
            s.expandable = true;
            s.expanded = row.open;
            s.collapsed = !row.open;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // An area opens and closes (toggle); any row is chosen as a click on it
    // chooses it (press).
    QStringList actionNames() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        if (tree()->rows()[std::size_t(i)].kind == TreeRowKind::Area)
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }
    void doAction(const QString& name) override
    {
        const int i = index();
        if (i < 0)
            return;
        // The centres of the chevron and of the name are points that partAt reads as Chevron and
        // Row. Toggling a task, or an unknown name, does nothing.
        const AreaTreeBrowser::RowGeometry g = tree()->rowGeometry(i);
        if (name == toggleAction() && tree()->rows()[std::size_t(i)].kind == TreeRowKind::Area)
            click(g.chevron.center());
        else if (name == pressAction())
            click(g.name.center());
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction())
            return {QStringLiteral("Return")};
        if (name == toggleAction())
            return {QStringLiteral("Right"), QStringLiteral("Left")};
        return {};
    }

private:
    AreaTreeBrowser* tree() const { return static_cast<AreaTreeBrowser*>(m_owner.data()); }
    // The same click a pointer gives, so the tree's own rules apply.
    void click(const QPointF& at) const
    {
        QWidget* w = m_owner;
        if (!w || at.isNull())
            return;
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    int index() const
    {
        const int i = m_owner ? tree()->rowOf(m_nodeId) : -1;
        if (i < 0 || (m_area && tree()->rows()[std::size_t(i)].open != m_open))
            return -1;
        return i;
    }

    std::string m_nodeId;
    bool m_area;
    bool m_open;
};

// The tree: its top-level rows as children; the keyboard's row is its
// focused descendant.
class TreeAccessible final : public QAccessibleWidget
{
public:
    explicit TreeAccessible(AreaTreeBrowser* tree) : QAccessibleWidget(tree, QAccessible::Tree) {}

    int childCount() const override { return int(tree()->rows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? item(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (item(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = tree()->mapFromGlobal(QPoint(x, y));
        const int row = tree()->rowAt(local);
        return row >= 0 ? item(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int row = tree()->currentRow();
        return tree()->hasFocus() && row >= 0 ? item(row) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        // With nothing matching the filter the tree says so.
        if (t == QAccessible::Description && tree()->showsNothingMatches())
            return tree()->nothingMatchesText();
        return QAccessibleWidget::text(t);
    }

    QAccessibleInterface* item(int row) const
    {
        const TreeRow& at = tree()->rows()[std::size_t(row)];
        const bool area = at.kind == TreeRowKind::Area;
        const std::string key = at.nodeId + (area ? (at.open ? "/open" : "/closed") : "");
        return m_items.get(key, [&] { return new TreeItemAccessible(tree(), at.nodeId, area, at.open); });
    }

    // Whether each area was open when last told, so that only a change is
    // reported; empty until the rows are first seen.
    std::map<std::string, bool> open;
    // Set by the first areaTreeRowsChanged call, which records the starting state without
    // reporting it.
    bool seen = false;

private:
    AreaTreeBrowser* tree() const { return static_cast<AreaTreeBrowser*>(widget()); }
    // Mutable because const queries such as child() fill it on demand.
    mutable PartCache<std::string> m_items;
};

// Qt creates the interface at the first query and then returns the same one, so the item cache and
// the open map last as long as it does. The cast holds only for a widget our factory served.
TreeAccessible* treeInterface(QWidget* tree)
{
    return static_cast<TreeAccessible*>(QAccessible::queryAccessibleInterface(tree));
}

QAccessibleInterface* TreeItemAccessible::parent() const
{
    return m_owner ? treeInterface(tree()) : nullptr;
}

// Qt asks with the class name from the meta object, namespace included, and tries base classes
// after a null result. Other widgets are therefore left to their own interfaces.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ht::AreaTreeBrowser"))
        return new TreeAccessible(static_cast<AreaTreeBrowser*>(object));
    return nullptr;
}

} // namespace

void installAreaTreeAccessible()
{
    installAccessibleFactory(factory);
}

void areaTreeRowsChanged(AreaTreeBrowser* tree)
{
    TreeAccessible* iface = treeInterface(tree);
    if (!iface)
        return;
    // Read before seen is set, as the loop needs to know whether this is the first call.
    const bool first = !iface->seen;
    iface->seen = true;
    const std::vector<TreeRow>& rows = tree->rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const TreeRow& row = rows[std::size_t(i)];
        if (row.kind != TreeRowKind::Area)
            continue;
        // try_emplace leaves a known area's old value in place, so it can be compared. An area
        // recorded as open and now closed is stored as closed and reported; one met for the first
        // time is only stored. Entries outlive their rows, so an area that comes back in another
        // state is reported too.
        const auto [at, added] = iface->open.try_emplace(row.nodeId, row.open);
        if (!added && at->second == row.open)
            continue;
        at->second = row.open;
        if (first || added)
            continue;
        // These flags name the states that changed, not their new values, so both are set
        // whichever way the area went; the new values come from the item's state().
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(iface->item(i), changed);
        notifyAccessible(event);
    }
}

void areaTreeCurrentChanged(AreaTreeBrowser* tree)
{
    // setCurrent stores the current node before calling this, so currentRow already gives the new
    // row.
    const int row = tree->currentRow();
    if (!tree->hasFocus() || row < 0)
        return;
    notifyAccessible(treeInterface(tree)->item(row), QAccessible::Focus);
}

} // namespace ht
