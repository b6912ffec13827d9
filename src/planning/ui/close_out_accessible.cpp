/*
 * Tells screen readers what the close-out editor's custom-painted widgets are and what state they
 * are in. A factory picks an accessible interface by the widget's class name; the pieces of a
 * timeline bar are no widgets, so the bar's interface makes a child for each on request. The
 * interfaces keep no copy of text, state or rectangles but ask the widget at each query. The two
 * change functions therefore only announce that something changed, and the reader asks for the new
 * value itself.
 */
#include "planning/ui/close_out_accessible.h"

#include "kit/accessible_parts.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/close_out_parts.h"
#include "planning/ui/day_timeline.h"

#include <QAccessibleWidget>

namespace ht {

namespace {

QRectF toQ(const BoardRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

// The pieces of a bar, whichever of the two it is.
const std::vector<TimelinePiece>& piecesOf(const QWidget* bar)
{
    if (auto* planned = qobject_cast<const PlannedBar*>(bar))
        return planned->geometry().pieces;
    // BarAccessible is made by the factory for the two bar classes only, so a bar that is not the
    // planned one must be the actual one. Another kind of bar would need its own branch here and
    // in pieceTextOf.
    return static_cast<const ActualBar*>(bar)->geometry().pieces;
}

QString pieceTextOf(const QWidget* bar, int index)
{
    if (auto* planned = qobject_cast<const PlannedBar*>(bar))
        return planned->pieceText(index);
    return static_cast<const ActualBar*>(bar)->pieceText(index);
}

// One piece of a bar: a line with its hours, what is left to place or the
// part by which the day was shortened.
class PieceAccessible final : public PaintedPartAccessible
{
public:
    PieceAccessible(QWidget* bar, int index) : PaintedPartAccessible(bar), m_index(index) {}

    // The part knows its piece only by index, and the bar may since have been laid out with fewer.
    // Index 2 is valid with three pieces and no longer with two; text and rect then answer empty
    // instead of reading past the end.
    bool isValid() const override { return m_owner && m_index < int(piecesOf(m_owner).size()); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        // Only the name is given; a description or value is asked for in vain.
        return t == QAccessible::Name && isValid() ? pieceTextOf(m_owner, m_index) : QString();
    }
    QRect rect() const override
    {
        return isValid() ? onScreen(toQ(piecesOf(m_owner)[std::size_t(m_index)].rect)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    int m_index;
};

// A timeline bar: its pieces in drawing order.
class BarAccessible final : public QAccessibleWidget
{
public:
    explicit BarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::Grouping) {}

    int childCount() const override { return int(piecesOf(widget()).size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The maker runs through the cache so that a piece keeps one interface across calls;
        // indexOfChild compares pointers and depends on that.
        return m_pieces.get(index, [&] { return new PieceAccessible(widget(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Pieces are tried in drawing order, so the first one wins where two overlap. Null means
        // the point meets no piece, only the bar.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    // Mutable because Qt asks for children through const methods, while the parts are made at the
    // first request.
    mutable PartCache<int> m_pieces;
};

// A caption or figure drawn as text.
class StyledTextAccessible final : public QAccessibleWidget
{
public:
    explicit StyledTextAccessible(StyledText* text) : QAccessibleWidget(text, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; the drawn text stands in only when there is none.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<StyledText*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A choice among several (a kind of day) or a step (−, +, ✕): pressable,
// and the chosen one is checked.
class ChoiceAccessible final : public QAccessibleWidget
{
public:
    // The role is settled once, at construction, so isStep must already be right when a reader
    // first asks for the button.
    explicit ChoiceAccessible(ChoiceButton* button)
        : QAccessibleWidget(button, button->isStep() ? QAccessible::Button : QAccessible::RadioButton)
    {
        // Objects connected to this signal are reported as controlled by the button in the
        // relations QAccessibleWidget gives.
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A step has no lasting choice, so it is left uncheckable rather than told as unchecked.
        if (!button()->isStep()) {
            s.checkable = true;
            s.checked = button()->selected();
        }
        return s;
    }
    QStringList actionNames() const override
    {
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Enabled is tested again, since a reader may call an action it listed before the button
        // was disabled. click() takes the same way as a press of the pointer.
        if (name == pressAction() && button()->isEnabled())
            button()->click();
    }

private:
    ChoiceButton* button() const { return static_cast<ChoiceButton*>(widget()); }
};

// A line's disposition: checked while the line is carried forward.
class DispositionAccessible final : public QAccessibleWidget
{
public:
    explicit DispositionAccessible(DispositionButton* button)
        : QAccessibleWidget(button, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->carry();
        return s;
    }
    QStringList actionNames() const override
    {
        // Both names lead to the same click, so readers that look for either the check box's
        // toggle or a plain press can use it.
        return button()->isEnabled() ? QStringList{toggleAction(), pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if ((name == toggleAction() || name == pressAction()) && button()->isEnabled())
            button()->click();
    }

private:
    DispositionButton* button() const { return static_cast<DispositionButton*>(widget()); }
};

// Qt asks with the class name from the meta-object, namespace included. Renaming or moving one of
// these classes without changing its string here loses its interface without a build error. The
// casts rest on that match, and null leaves any other object to the remaining factories.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // The editor as a form: a reader names it when the keyboard comes in, and
    // does not read out every caption in it as it would for a plain group.
    if (className == QLatin1String("ht::CloseOutEditor"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Form);
    if (className == QLatin1String("ht::ChoiceGroup"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    if (className == QLatin1String("ht::DispositionButton"))
        return new DispositionAccessible(static_cast<DispositionButton*>(object));
    if (className == QLatin1String("ht::NoteBox"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    if (className == QLatin1String("ht::PlannedBar") || className == QLatin1String("ht::ActualBar"))
        return new BarAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("ht::StyledText"))
        return new StyledTextAccessible(static_cast<StyledText*>(object));
    if (className == QLatin1String("ht::ChoiceButton"))
        return new ChoiceAccessible(static_cast<ChoiceButton*>(object));
    return nullptr;
}

} // namespace

// Call it before the editor's widgets are first queried, as Qt keeps the interface it has once
// made for an object.
void installCloseOutAccessible()
{
    installAccessibleFactory(factory);
}

void choiceButtonChanged(ChoiceButton* button)
{
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true for a choice being unset as
    // well. Call this after the button holds the new value, because readers then fetch it through
    // state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    notifyAccessible(event);
}

void dispositionButtonChanged(DispositionButton* button)
{
    QAccessible::State changed;
    // Here too the flag only names the state; whether the line is now carried is read from carry()
    // afterwards.
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    notifyAccessible(event);
}

} // namespace ht
