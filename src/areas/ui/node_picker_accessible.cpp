/*
 * Gives a screen reader a tree for the panel: its own child widgets first, then one painted list
 * whose children are the rows of the model's current view. A row is identified by a key made from
 * its content, not by its index. The panel's interface caches one item per key, and an item looks
 * its key up in the view whenever its text, place or state is asked for, so it holds no copy of
 * the row. The list and the items find their parents through Qt's interface lookup. Focus reports
 * compare the same keys to see whether the highlight reached another row.
 */
#include "areas/ui/node_picker_accessible.h"

#include "areas/ui/node_picker.h"
#include "kit/accessible_parts.h"

#include <QAccessibleWidget>
#include <QLineEdit>

#include <string>

namespace ht {

namespace {

// Passes the length along because a string_view need not end in a null byte.
QString qstr(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What a row of the list stands for, so that an item keeps its interface
// while it stays in the list and a row that now shows something else is
// another item (a reader reads an item again only when it is another).
std::string rowKey(const PickerView& view, int row)
{
    // Options come first: with 3 of them, rows 0 to 2 are options and row 3 is the create row. The
    // prefixes keep a node's key from ever equalling a create row's.
    if (row >= 0 && row < int(view.options.size()))
        return "node:" + view.options[std::size_t(row)].id;
    // The label and the place are both part of the key, so a create row for another name or
    // another parent counts as another item.
    if (row == int(view.options.size()) && view.create)
        return "create:" + view.create->label + view.create->where;
    // Stands for the no-match line, and also for a row out of range, such as -1.
    return "nothing";
}

// The rows as read: the options and the create row, or the one line that
// says nothing matches.
int listedRows(const PickerView& view)
{
    return view.rowCount() == 0 ? 1 : view.rowCount();
}

// Declared ahead because items and list ask the panel's interface for their parent, while that
// interface in turn creates them.
class PickerAccessible;
PickerAccessible* pickerInterface(NodePicker* picker);

// One row as a list item, bound to a key. When the rows A, B, C shrink to B, C, the item for B
// answers from row 0 instead of 1, and the item for A finds no row and turns invalid.
class MatchAccessible final : public PaintedPartAccessible
{
public:
    MatchAccessible(NodePicker* picker, std::string key)
        : PaintedPartAccessible(picker), m_key(std::move(key))
    {
    }

    bool isValid() const override { return row() >= 0; }
    QAccessibleInterface* parent() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const int i = row();
        // Past this check the panel is known to exist, since row() gives -1 without it.
        if (i < 0)
            return {};
        const PickerView& view = picker()->model().view();
        if (i < int(view.options.size())) {
            const PickerOption& option = view.options[std::size_t(i)];
            if (t == QAccessible::Name)
                return qstr(option.name);
            if (t == QAccessible::Description)
                return (option.kind == "area" ? QStringLiteral("area, ") : QStringLiteral("task, ")) +
                       (option.parentPath == pickerTopLevel
                            ? QStringLiteral("at the top level")
                            : QStringLiteral("in ") + qstr(option.parentPath));
            return {};
        }
        // Only the create row and the no-match line get here; they say everything in their name
        // and have no description.
        if (t != QAccessible::Name)
            return {};
        return view.create ? picker()->createText() : qstr(pickerNoMatch);
    }
    QRect rect() const override
    {
        const int i = row();
        if (i < 0)
            return {};
        // Without rows the item is the no-match line, which lies in the list's area and has no row
        // rectangle of its own.
        const QRectF r =
            picker()->model().view().rowCount() == 0 ? picker()->listRect() : picker()->rowRect(i);
        return r.isNull() ? QRect() : QRect(picker()->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = row();
        // The no-match line keeps the default state: there is nothing to select.
        if (i < 0 || picker()->model().view().rowCount() == 0)
            return s;
        const bool highlighted = picker()->model().highlight() == i;
        s.selectable = true;
        s.selected = highlighted;
        s.focusable = true;
        // The keyboard stays in the text field, so a row counts as focused only while the field
        // has the focus.
        s.focused = highlighted && picker()->textField()->hasFocus();
        return s;
    }

    // Searched anew at each call, as the view may have changed in between; -1 once the key is no
    // longer listed or the panel is gone.
    int row() const
    {
        if (!m_owner)
            return -1;
        const PickerView& view = picker()->model().view();
        for (int i = 0; i < listedRows(view); ++i)
            if (rowKey(view, i) == m_key)
                return i;
        return -1;
    }

private:
    NodePicker* picker() const { return static_cast<NodePicker*>(m_owner.data()); }

    std::string m_key;
};

// The painted list of matches, after the panel's own widgets.
class MatchListAccessible final : public PaintedPartAccessible
{
public:
    explicit MatchListAccessible(NodePicker* picker) : PaintedPartAccessible(picker) {}

    QAccessibleInterface* parent() const override;
    int childCount() const override { return m_owner ? listedRows(picker()->model().view()) : 0; }
    QAccessibleInterface* child(int index) const override;
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("Matches") : QString();
    }
    QRect rect() const override
    {
        if (!m_owner)
            return {};
        const int rows = childCount();
        QRect all;
        for (int i = 0; i < rows; ++i)
            all |= child(i)->rect();
        return all;
    }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override { return {}; }

private:
    NodePicker* picker() const { return static_cast<NodePicker*>(m_owner.data()); }
};

// Adds the painted list behind the widget children: with two widgets, indexes 0 and 1 are theirs
// and 2 is the list. The three child methods must agree on this order.
class PickerAccessible final : public QAccessibleWidget
{
public:
    explicit PickerAccessible(NodePicker* picker) : QAccessibleWidget(picker, QAccessible::Grouping) {}

    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index == widgets)
            return list();
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == list())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* list() const
    {
        return m_list.get(0, [&] { return new MatchListAccessible(picker()); });
    }
    QAccessibleInterface* item(int row) const
    {
        const std::string key = rowKey(picker()->model().view(), row);
        return m_items.get(key, [&] { return new MatchAccessible(picker(), key); });
    }

    // Starts empty, which no row's key is, so the first highlight is reported.
    std::string told; // the key of the row last reported focused

private:
    NodePicker* picker() const { return static_cast<NodePicker*>(widget()); }

    // Mutable because const queries fill the caches on first use.
    mutable PartCache<int> m_list;
    mutable PartCache<std::string> m_items;
};

// Null when Qt answers with an interface of another class, such as its standard one for widgets;
// callers check for that.
PickerAccessible* pickerInterface(NodePicker* picker)
{
    return dynamic_cast<PickerAccessible*>(QAccessible::queryAccessibleInterface(picker));
}

QAccessibleInterface* MatchAccessible::parent() const
{
    PickerAccessible* iface = m_owner ? pickerInterface(picker()) : nullptr;
    return iface ? iface->list() : nullptr;
}

QAccessibleInterface* MatchListAccessible::parent() const
{
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
}

QAccessibleInterface* MatchListAccessible::child(int index) const
{
    PickerAccessible* iface = m_owner ? pickerInterface(picker()) : nullptr;
    return iface && index >= 0 && index < childCount() ? iface->item(index) : nullptr;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt passes the class name with its namespace, so the text has to follow if the class is
    // renamed or moved. A null result leaves the object to other factories.
    if (className == QLatin1String("ht::NodePicker"))
        return new PickerAccessible(static_cast<NodePicker*>(object));
    return nullptr;
}

} // namespace

void installNodePickerAccessible()
{
    installAccessibleFactory(factory);
}

void nodePickerHighlightChanged(NodePicker* picker)
{
    PickerAccessible* iface = pickerInterface(picker);
    // Returns before the key is stored, so a highlight that moved while the field was unfocused is
    // still reported by a later call.
    if (!iface || !picker->textField()->hasFocus())
        return;
    const PickerView& view = picker->model().view();
    // With no rows the highlight is not consulted: row 0 gives the no-match key, so the line is
    // announced once and not again while further typing still matches nothing.
    const int row = view.rowCount() == 0 ? 0 : picker->model().highlight();
    const std::string key = rowKey(view, row);
    if (key == iface->told)
        return;
    iface->told = key;
    notifyAccessible(iface->item(row), QAccessible::Focus);
}

} // namespace ht
