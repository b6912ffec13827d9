/*
 * Supplies what assistive technology reads for painted parts, labels, cards, layout containers and
 * line edits. Factories give Qt an interface by class name or by a property, and
 * installAccessibleFactory registers each of them once. For line edits, an application-wide event
 * filter also puts off the selection made on keyboard focus until the focus has been told. Events
 * leave through notifyAccessible, which hands them to a sink when one is set and to Qt otherwise.
 */
#include "kit/accessible_parts.h"

#include "kit/components.h"

#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWindow>

#include <algorithm>
#include <set>
#include <utility>

namespace ht {

QWindow* PaintedPartAccessible::window() const
{
    return m_owner ? m_owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PaintedPartAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
            return c;
    return nullptr;
}

// Matches by address, so child(i) has to return the same object for the same part on each call, or
// the part is reported as -1.
int PaintedPartAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QRect PaintedPartAccessible::onScreen(const QRectF& local) const
{
    if (!m_owner || local.isNull())
        return {};
    // Rounds outwards to whole pixels, so no edge is cut off: a part at (10.4, 5.2) sized 20 × 10
    // becomes (10, 5) sized 21 × 11.
    const QRect r = local.toAlignedRect();
    return QRect(m_owner->mapToGlobal(r.topLeft()), r.size());
}

PaintedTextAccessible::PaintedTextAccessible(QWidget* widget, std::function<QString()> shown)
    : QAccessibleWidget(widget, QAccessible::StaticText), m_shown(std::move(shown))
{
}

// A name set on the widget wins over the painted text. The callback runs at each query, so the
// name follows the text without being updated; it must hold a callable.
QString PaintedTextAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return m_shown();
    return QAccessibleWidget::text(t);
}

namespace {

// Qt asks for each class of the object's chain, the most derived first, so a subclass of Label is
// answered here too unless another factory has claimed it.
QAccessibleInterface* labelFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("ht::Label"))
        return nullptr;
    auto* label = static_cast<Label*>(object);
    return new PaintedTextAccessible(label, [label] { return label->text(); });
}

// A framed widget reads as a window by default, and a screen reader drops
// the focus moves inside what it takes for a window in the background.
QAccessibleInterface* cardFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("ht::Card") && className != QLatin1String("ht::StatCard"))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
}

// A scrolling region or a stack of panes is only layout: read as a group
// with no name, which a screen reader passes over, not as a "layered pane"
// said on entering it.
QAccessibleInterface* layoutFactory(const QString& className, QObject* object)
{
    // Asked once per class of the object's chain: answer for its own class only.
    if (!object->isWidgetType() || className != QLatin1String(object->metaObject()->className()) ||
        !object->property("htLayout").toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
}

} // namespace

// Callers may install on each use, as markAsLayout does for each widget: insert reports true only
// for a function not seen before.
void installAccessibleFactory(QAccessible::InterfaceFactory factory)
{
    static std::set<QAccessible::InterfaceFactory> installed;
    if (installed.insert(factory).second)
        QAccessible::installFactory(factory);
}

void installLabelAccessible()
{
    installAccessibleFactory(labelFactory);
}

void installCardAccessible()
{
    installAccessibleFactory(cardFactory);
}

// Qt keeps an interface once it has made one, so a widget has to be marked before its interface is
// first asked for.
void markAsLayout(QWidget* widget)
{
    installAccessibleFactory(layoutFactory);
    widget->setProperty("htLayout", true);
}

namespace {
AccessibleEventSink eventSink = nullptr;

class TextFieldFocusFirst final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it meets events before the target object does and passes on
    // all but keyboard focus on a free-standing line edit. A mouse click keeps the caret where it
    // was put.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // The field of a spin box or combo box is read with its owner.
        if (!edit || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
            qobject_cast<QComboBox*>(edit->parentWidget()))
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason)
            return false;
        // The field takes the focus as if given by the program, which selects
        // nothing, and selects its text once the focus has been told.
        QFocusEvent given(QEvent::FocusIn, Qt::OtherFocusReason);
        // This event passes the same filter again, but its reason is none of the three above, so
        // it reaches the field instead of looping.
        QCoreApplication::sendEvent(edit, &given);
        // Queued, so it runs after the focus handling. With the field as context the call is
        // dropped if the field is destroyed first, and the check inside skips it if the focus has
        // moved on.
        QMetaObject::invokeMethod(
            edit,
            [edit] {
                // Selected backwards, the caret at the start: the line read
                // at the caret is then the whole text.
                if (edit->hasFocus() && !edit->hasSelectedText())
                    edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
            },
            Qt::QueuedConnection);
        // Stops the original event; if it went on, the field would handle the focus a second time
        // and select its text at once.
        return true;
    }
};
// A text field as the toolkit reads it, but for its text attributes: the
// toolkit gives every offset an empty run of its own, and a screen reader
// that reads the line run by run then drops its last character ("16:0" for
// "16:00"). Here the whole text is one run.
class LineEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface
{
public:
    explicit LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // The class has several bases, and each interface sits at its own address within the object,
    // so the pointer must be cast to that base before it becomes a void pointer.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        if (t == QAccessible::Description && edit()->accessibleDescription().isEmpty())
            return edit()->placeholderText();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value && !edit()->isReadOnly())
            edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = *start + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { edit()->deselect(); }
    // The caller gives two offsets, the line edit takes a start and a length: 1 to 4 becomes start
    // 1, length 3.
    void setSelection(int, int start, int end) override { edit()->setSelection(start, end - start); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    // A negative end means the end of the text, and offsets out of range are clamped: in "16:00",
    // 3 to 99 gives "00" and 3 to 1 gives nothing.
    QString text(int start, int end) const override
    {
        const QString all = shown();
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override
    {
        // Measured from the caret, one character wide.
        const QString all = shown();
        if (offset < 0 || offset >= all.size())
            return {};
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics(edit()->font());
        // Shifts from the caret by the difference in text width: with the caret at 2, offset 4
        // lies to the right by the width of characters 2 and 3. Starting from the caret takes in
        // the field's margins and scrolling.
        const int x = caret.center().x() + metrics.horizontalAdvance(all.left(offset)) -
                      metrics.horizontalAdvance(all.left(edit()->cursorPosition()));
        const QRect local(x, caret.top(), metrics.horizontalAdvance(all.at(offset)), caret.height());
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int end) override { edit()->setCursorPosition(end); }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Serves deleteText with an empty text and insertText with start equal to end. In "16:00",
    // replacing 0 to 2 with "07" gives "07:00". Writing through setText emits textChanged but not
    // textEdited.
    void replaceText(int start, int end, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        QString all = edit()->text();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        edit()->setText(all.replace(start, end - start, text));
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    QString shown() const
    {
        return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : edit()->displayText();
    }
};

QAccessibleInterface* lineEditFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    return new LineEditAccessible(static_cast<QLineEdit*>(object));
}

} // namespace

namespace {
} // namespace

void installTextFieldFocusFirst()
{
    // The filter is a child of the application and is deleted with it; the QPointer then reads as
    // null, so a later QApplication can get a filter of its own.
    static QPointer<TextFieldFocusFirst> filter;
    if (filter || !qApp)
        return;
    installAccessibleFactory(lineEditFactory);
    filter = new TextFieldFocusFirst(qApp);
    qApp->installEventFilter(filter);
}

void setAccessibleEventSink(AccessibleEventSink sink)
{
    eventSink = sink;
}

bool hasAccessibleEventSink()
{
    return eventSink != nullptr;
}

// The sink gets a pointer to the caller's event, which in the overload below lives on the stack,
// so it must not keep the pointer after it returns.
void notifyAccessible(QAccessibleEvent& event)
{
    if (eventSink)
        eventSink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

void notifyAccessible(QAccessibleInterface* iface, QAccessible::Event type)
{
    // A query may yield no interface, so callers can pass its result on unchecked and nothing is
    // sent.
    if (!iface)
        return;
    QAccessibleEvent event(iface, type);
    notifyAccessible(event);
}

} // namespace ht
