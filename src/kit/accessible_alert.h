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

// Tells assistive technology a short text without moving the focus (the day
// shown changed, the day's figures changed): a notification that shows, of
// the widget the text is about; the latest text replaces the one before.
void announce(QWidget* about, const QString& text);

} // namespace ht
