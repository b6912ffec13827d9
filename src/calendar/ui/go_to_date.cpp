/*
 * Builds a dialog in which a date field and a month calendar show the same date, and reports the
 * date chosen. The field is the source of the answer: calendar selections are copied into it, and
 * chosen() reads it back as a key. The Go button and activating a day in the calendar end in the
 * same click handler, which emits dateChosen() and then accepts. openGoToDate() wires that signal
 * to a callback and shows the dialog without waiting.
 */
#include "calendar/ui/go_to_date.h"

#include "kit/components.h"
#include "kit/style.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ht {

namespace {

// Used to read the key, show the field and write the result, so it has to match the DateKey form.
constexpr auto isoFormat = "yyyy-MM-dd";

QDate dateOf(const DateKey& key)
{
    const QDate date = QDate::fromString(QString::fromStdString(key), QString::fromLatin1(isoFormat));
    // A key that cannot be read opens the dialog on the system's current date.
    return date.isValid() ? date : QDate::currentDate();
}

} // namespace

GoToDateDialog::GoToDateDialog(const DateKey& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Go to date"));
    style::setStyleName(this, "dialog");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(new Label(QStringLiteral("Go to date"), "title", {}, this));

    const QDate date = dateOf(current);
    m_field = new QDateEdit(date, this);
    style::setStyleName(m_field, "field-input");
    m_field->setDisplayFormat(QString::fromLatin1(isoFormat));
    m_field->setFont(style::font({12}));
    m_field->setAccessibleName(QStringLiteral("Date"));
    // The year first: two presses of Down go two years back.
    m_field->setCurrentSection(QDateTimeEdit::YearSection);
    column->addWidget(m_field);

    m_calendar = new QCalendarWidget(this);
    style::setStyleName(m_calendar, "calendar");
    // Both widgets get the starting date before they are connected, so this sets off no syncing.
    m_calendar->setSelectedDate(date);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setAccessibleName(QStringLiteral("Calendar"));
    // Weekends in the pale ink the week strip gives them, not the toolkit's red.
    QTextCharFormat weekend = m_calendar->weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(style::colour("muted"));
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
        m_calendar->setWeekdayTextFormat(day, weekend);
    column->addWidget(m_calendar);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new Button(QStringLiteral("Cancel"), QStringLiteral("sm"), this);
    m_go = new Button(QStringLiteral("Go"), QStringLiteral("primary sm"), this);
    m_go->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_go);
    column->addLayout(buttons);

    // The two connections feed each other, but the loop ends by itself: each widget signals only
    // when its date really changes.
    connect(m_field, &QDateEdit::dateChanged, m_calendar, &QCalendarWidget::setSelectedDate);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { m_field->setDate(m_calendar->selectedDate()); });
    // Clicking the button, rather than accepting here, keeps a single path for choosing.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { m_go->click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_go, &QPushButton::clicked, this, [this] {
        // The signal goes out before accept() closes the dialog, so handlers still find it open.
        Q_EMIT dateChosen(QString::fromStdString(chosen()));
        accept();
    });
    m_field->setFocus(Qt::OtherFocusReason);
}

DateKey GoToDateDialog::chosen() const
{
    return m_field->date().toString(QString::fromLatin1(isoFormat)).toStdString();
}

// Returns at once, and onChosen runs later, if at all, so whatever it captures must still be alive
// then. The parent must not be null: it is the context of the connection, which ends when the
// parent is destroyed.
GoToDateDialog* openGoToDate(QWidget* parent, const DateKey& current,
                             std::function<void(const DateKey&)> onChosen)
{
    auto* dialog = new GoToDateDialog(current, parent);
    // The returned pointer must not be kept past closing, unless in a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &GoToDateDialog::dateChosen, parent,
                     [onChosen = std::move(onChosen)](const QString& key) { onChosen(key.toStdString()); });
    dialog->open();
    return dialog;
}

bool focusInTextInput()
{
    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget each cast gives null, so the answer is false.
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QComboBox*>(focus) ||
           qobject_cast<const QAbstractSpinBox*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus);
}

} // namespace ht
