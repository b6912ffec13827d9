#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace ht {

// Shows which control has the keyboard focus: a 2 px ring in the palette's
// "focus" colour around it. Only focus that came from the keyboard (Tab,
// Backtab, a shortcut) shows it; a mouse press hides it until the keyboard
// moves the focus again, so a clicked button does not stay ringed.
//
// One ring serves the whole application. It is drawn by a sibling stacked
// above the focused widget, so it scrolls and clips with it; where the ring
// would leave the parent it is drawn just inside the widget's edge instead.
// A widget may set the dynamic property "focusRadius" (its corner radius).
class FocusRing final : public QObject
{
    Q_OBJECT
public:
    // Starts following the focus of the application; idempotent.
    static void install();
    // The application's ring, or null before install().
    static FocusRing* instance();

    // The widget the ring is drawn around while shown, or null.
    QWidget* target() const;
    // The widget that draws the ring (a sibling of the target) while shown.
    QWidget* ringWidget() const { return m_ring; }
    // The ring's rectangle in the target's parent.
    static QRect ringRect(const QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing();
    void follow(QWidget* widget);
    void place();
    void hideRing();

    QPointer<QWidget> m_target; // the focus widget, also while the ring is hidden
    QPointer<QWidget> m_ring;
    bool m_keyboard = false; // the last focus change came from the keyboard
};

} // namespace ht
