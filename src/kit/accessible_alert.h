#pragma once

class QWidget;

namespace ht {

// A message that must not be missed (a save that failed) reads as an alert
// to assistive technology: its accessible name is what it says. Call before
// the widget is first shown.
void markAsAlert(QWidget* widget);
// Tells assistive technology at once that the alert says something new.
void raiseAlert(QWidget* widget);

} // namespace ht
