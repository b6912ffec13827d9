/*
 * Builds a nested tree of accessible items from the browser's flat row list, reading the nesting
 * from each row's depth. TreeAccessible stands for the widget and makes items on demand, cached by
 * node id. A TreeItemAccessible looks its row number up again at each query, so it outlasts
 * shifting rows and is invalid while its node is not drawn. Actions go back to the browser as
 * mouse clicks. The browser calls the areaTree functions after its rows or its current row change,
 * and the factory must be installed before Qt first asks for the widget's interface.
 */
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

// The rows nested under the row at `parent` (-1: the tree's top level).
std::vector<int> childRows(const std::vector<TreeRow>& rows, int parent)
{
    // Relies on rows being listed depth first. With depths 0, 1, 2, 1, 0 and parent 0 the wanted
    // depth is 1: rows 1 and 3 are taken, row 2 is a grandchild and is passed over, and row 4 ends
    // the search.
    std::vector<int> out;
    const int depth = parent < 0 ? 0 : rows[std::size_t(parent)].depth + 1;
    for (int i = parent + 1; i < int(rows.size()); ++i) {
        const int d = rows[std::size_t(i)].depth;
        if (d < depth)
            break;
        if (d == depth)
            out.push_back(i);
    }
    return out;
}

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
// while the rows above it open and close.
class TreeItemAccessible final : public PaintedPartAccessible, public QAccessibleActionInterface
{
public:
    TreeItemAccessible(AreaTreeBrowser* tree, std::string nodeId)
        : PaintedPartAccessible(tree), m_nodeId(std::move(nodeId))
    {
    }

    // An item under a closed area or filtered out is invalid, and valid again once its row is
    // back.
    bool isValid() const override { return index() >= 0; }
    QAccessibleInterface* parent() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (i < 0)
            return {};
        // The row can name a node the store does not have; the name is then a dash. A done task
        // with the badge "2 h" is described as "task, done, 2 h".
        const Node* node = useStore(tree()).state().nodes.find(m_nodeId);
        if (t == QAccessible::Name)
            return node ? QString::fromStdString(node->name) : QStringLiteral("—");
        if (t != QAccessible::Description)
            return {};
        const TreeRow& row = tree()->rows()[std::size_t(i)];
        QString text = row.kind == TreeRowKind::Area ? QStringLiteral("area") : QStringLiteral("task");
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
        // The widget itself holds the keyboard focus, so an item counts as focused only as the
        // current row of a focused tree.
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
        // The class has two bases, so the cast is needed to make the void pointer address the
        // action interface and not the start of the object.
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
        // A part that was not laid out has a null rectangle with its centre at (0, 0), and no
        // click is sent for it.
        QWidget* w = m_owner;
        if (!w || at.isNull())
            return;
        // Press and release share one point, because mouseReleaseEvent acts only when both meet
        // the same part of the same row.
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        // The buttons of a release no longer include the one that went up, hence NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // Gives -1 both when the widget is gone and when the node is not drawn. Members that read the
    // tree test this first, since tree() is null for a widget that is gone.
    int index() const { return m_owner ? tree()->rowOf(m_nodeId) : -1; }

    std::string m_nodeId;
};

// The tree: its top-level rows as children; the keyboard's row is its
// focused descendant.
class TreeAccessible final : public QAccessibleWidget
{
public:
    explicit TreeAccessible(AreaTreeBrowser* tree) : QAccessibleWidget(tree, QAccessible::Tree) {}

    int childCount() const override { return int(childRows(tree()->rows(), -1).size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<int> rows = childRows(tree()->rows(), -1);
        return index >= 0 && index < int(rows.size()) ? item(rows[std::size_t(index)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Comparing pointers works because item() goes through the cache and does not make a new
        // object for each call.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Gives the item under the point at whatever depth it lies, not its top-level ancestor.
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
        // The widget's own texts: the name set in the browser's constructor and the description
        // setCurrent writes.
        return QAccessibleWidget::text(t);
    }

    // The row must be a valid index into the tree's present rows.
    QAccessibleInterface* item(int row) const
    {
        const std::string& id = tree()->rows()[std::size_t(row)].nodeId;
        return m_items.get(id, [&] { return new TreeItemAccessible(tree(), id); });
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
    const int i = index();
    if (i < 0)
        return nullptr;
    // A top-level row has the tree itself as its parent.
    const int up = parentRow(tree()->rows(), i);
    return up < 0 ? treeInterface(tree()) : treeInterface(tree())->item(up);
}

int TreeItemAccessible::childCount() const
{
    const int i = index();
    return i < 0 ? 0 : int(childRows(tree()->rows(), i).size());
}

QAccessibleInterface* TreeItemAccessible::child(int n) const
{
    const int i = index();
    if (i < 0 || n < 0)
        return nullptr;
    const std::vector<int> rows = childRows(tree()->rows(), i);
    return n < int(rows.size()) ? treeInterface(tree())->item(rows[std::size_t(n)]) : nullptr;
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
