#pragma once

#include "calendar/calendar.h"

#include <QDialog>

#include <functional>

class QCalendarWidget;
class QDateEdit;
class QObject;
class QWidget;

namespace ht {

class Button;

// "Go to date": a small window-modal dialog with a date field (the year
// steps with the arrow keys, or the date is typed) over a month calendar.
// Enter or "Go" chooses, Escape or "Cancel" leaves; it deletes itself when
// closed.
class GoToDateDialog final : public QDialog
{
    Q_OBJECT
public:
    GoToDateDialog(const DateKey& current, QWidget* parent);

    QDateEdit* dateField() const { return m_field; }
    QCalendarWidget* calendar() const { return m_calendar; }
    Button* goButton() const { return m_go; }
    DateKey chosen() const;

Q_SIGNALS:
    void dateChosen(const QString& dateKey);

private:
    QDateEdit* m_field;
    QCalendarWidget* m_calendar;
    Button* m_go;
};

// Opens the dialog over `parent` at `current`; `onChosen` gets the date the
// user goes to. The dialog is returned for those who watch it (tests).
GoToDateDialog* openGoToDate(QWidget* parent, const DateKey& current,
                             std::function<void(const DateKey&)> onChosen);

// Whether the keyboard focus is in a text field, a number field, a date
// field or a drop-down: section shortcuts leave keys typed there alone.
bool focusInTextInput();

} // namespace ht
