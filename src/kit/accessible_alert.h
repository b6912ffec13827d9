#pragma once

class QString;
class QWidget;

namespace ht {

// A message that must not be missed (a save that failed) reads as an alert
// to assistive technology: its accessible name is what it says. Call before
// the widget is first shown.
void markAsAlert(QWidget* widget);
// Tells assistive technology at once that the alert says something new.
void raiseAlert(QWidget* widget);

// Says a short text to assistive technology without moving the focus (a
// figure that changed, what a button did): a notification of the widget's
// window, which outlives the widget that spoke. Each call is said, the same
// text again too.
void announce(QWidget* from, const QString& text);
// The window's notification that announce speaks through; none before the first call.
QWidget* announcerOf(const QWidget* window);

} // namespace ht
