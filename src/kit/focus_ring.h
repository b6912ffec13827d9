#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace ht {

// Shows which control has the keyboard focus: a 2 px ring in the palette's
// "focus" colour around it, once the keyboard is in use. The keyboard comes
// into use when it moves the focus (Tab, Backtab, a shortcut) or acts on the
// focused control (keyboardUsed: an arrow key on the board or a tree); a
// mouse press ends its use. Focus the program gives (at start, a section
// opening, a dialog) shows a ring only while the keyboard is in use, so the
// window opens with none and a clicked button does not stay ringed.
//
// One ring serves the whole application. It is drawn by a sibling stacked
// above the focused widget, so it scrolls and clips with it; where the ring
// would leave the parent it is drawn just inside the widget's edge instead.
// A widget may set the dynamic property "focusRadius" (its corner radius).
//
// Focus that a widget passes on as it hides or goes away (Qt hands it to
// the next widget "by Tab") is not the keyboard's: it shows no ring, so a
// click that closes a section never leaves a ring on an unrelated control.
//
// A painted widget with a cursor of its own (the board's cell, a tree row)
// sets the dynamic property "paintsFocus": the ring leaves it alone, and it
// draws its cursor while showsKeyboardFocus() says so, following changed().
// A click on such a widget moves its cursor to what it pressed without
// drawing it; its next key draws it where it lands.
class FocusRing final : public QObject
{
    Q_OBJECT
public:
    // Starts following the focus of the application; idempotent.
    static void install();
    // The application's ring, or null before install().
    static FocusRing* instance();

    // Whether the widget has the focus and the keyboard is what is in use:
    // what a widget that paints its own cursor asks before drawing it.
    // Until the first key the keyboard is not in use.
    static bool showsKeyboardFocus(const QWidget* widget);
    // The keyboard acted on the focused widget (an arrow key on the board):
    // its focus shows again after a click had hidden it.
    static void keyboardUsed();

    // The widget the ring is drawn around while shown, or null.
    QWidget* target() const;
    // The widget that draws the ring (a sibling of the target) while shown.
    QWidget* ringWidget() const { return m_ring; }
    // The ring's rectangle in the target's parent.
    static QRect ringRect(const QWidget* target);

Q_SIGNALS:
    // The widget with the focus, or whether the keyboard is in use, changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing();
    void follow(QWidget* widget);
    void place();
    void hideRing();
    void setKeyboard(bool keyboard);

    QPointer<QWidget> m_target; // the focus widget, also while the ring is hidden
    QPointer<QWidget> m_ring;
    bool m_keyboard = false; // the keyboard is in use: it acted, and no pointer press since
    int m_lastKey = 0;       // the last key pressed since the last pointer press; 0: none
};

} // namespace ht
