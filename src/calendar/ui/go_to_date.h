#pragma once

#include "calendar/calendar.h"

#include <QDialog>

#include <functional>

class QCalendarWidget;
class QLineEdit;
class QObject;
class QWidget;

namespace ht {

class Button;
class Label;

// "Go to date": a small window-modal dialog with a date field over a month
// calendar. The date is typed (year, month and day, or month and day in the
// shown year) or stepped with the arrow keys: Up and Down move the part the
// text cursor stands in, the year when the dialog opens. Enter or "Go"
// chooses; a text that is no date says why under the field and goes
// nowhere. Escape or "Cancel" leaves; it deletes itself when closed.
class GoToDateDialog final : public QDialog
{
    Q_OBJECT
public:
    GoToDateDialog(const DateKey& current, QWidget* parent);

    QLineEdit* dateField() const { return m_field; }
    QCalendarWidget* calendar() const { return m_calendar; }
    Button* goButton() const { return m_go; }
    // Why the typed text is no date; hidden while there is nothing to say.
    Label* message() const { return m_message; }
    // The date the field reads as, or empty text when it reads as none.
    DateKey chosen() const;

Q_SIGNALS:
    void dateChosen(const QString& dateKey);

private:
    void nameNavigation();
    void go();
    void step(int steps);
    void showDate(const DateKey& key);
    void setProblem(const QString& problem);
    DateKey shownKey() const;

    QLineEdit* m_field;
    Label* m_message;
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
