#include "calendar/ui/go_to_date.h"

#include "calendar/typed_date.h"
#include "kit/accessible_parts.h"
#include "kit/components.h"
#include "kit/style.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace ht {

namespace {

QString qkey(const DateKey& key)
{
    return QString::fromStdString(key);
}

QDate dateOf(const DateKey& key)
{
    if (const auto date = parseDateKey(key))
        return QDate(int(date->year()), int(unsigned(date->month())), int(unsigned(date->day())));
    return {};
}

DateKey keyOf(QDate date)
{
    using namespace std::chrono;
    return toDateKey(
        year_month_day{year{date.year()}, month{unsigned(date.month())}, day{unsigned(date.day())}});
}

// A text field whose Up and Down step the date it holds, as a date field's do.
class DateLineEdit final : public QLineEdit
{
public:
    DateLineEdit(std::function<void(int)> onStep, QWidget* parent)
        : QLineEdit(parent), m_onStep(std::move(onStep))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            m_onStep(event->key() == Qt::Key_Up ? 1 : -1);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void(int)> m_onStep;
};

} // namespace

GoToDateDialog::GoToDateDialog(const DateKey& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Go to date"));
    style::setStyleName(this, "dialog");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(new Label(QStringLiteral("Go to date"), "title", {}, this));

    QDate date = dateOf(current);
    if (!date.isValid())
        date = QDate::currentDate();
    // A text field, not a sectioned date field: what is typed is read whole,
    // the year included, and a text that is no date is said to be none.
    m_field = new DateLineEdit([this](int steps) { step(steps); }, this);
    style::setStyleName(m_field, "field-input");
    m_field->setFont(style::font({12}));
    m_field->setMaxLength(40);
    m_field->setAccessibleName(QStringLiteral("Date"));
    column->addWidget(m_field);

    m_message = new Label({}, "note", QStringLiteral("red"), this);
    m_message->hide();
    column->addWidget(m_message);

    m_calendar = new QCalendarWidget(this);
    style::setStyleName(m_calendar, "calendar");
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
    nameNavigation();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new Button(QStringLiteral("Cancel"), QStringLiteral("sm"), this);
    m_go = new Button(QStringLiteral("Go"), QStringLiteral("primary sm"), this);
    m_go->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_go);
    column->addLayout(buttons);

    showDate(keyOf(date));
    // The calendar follows the text while it reads as a date; what it says
    // is wrong waits for Enter, so a date half typed is not called wrong.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        setProblem({});
        const DateKey key = chosen();
        if (!key.empty())
            m_calendar->setSelectedDate(dateOf(key));
    });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (shownKey() != chosen())
            showDate(shownKey());
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { m_go->click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_go, &QPushButton::clicked, this, &GoToDateDialog::go);
    m_field->setFocus(Qt::OtherFocusReason);
    // A fixed size, as the program's questions have: a resizable window gets
    // a window manager's resize handle along its bottom edge.
    adjustSize();
    setFixedSize(size());
}

void GoToDateDialog::nameNavigation()
{
    // The calendar's own month bar: its arrows carry no text, so they are
    // named here for assistive technology, and Tab reaches each of its
    // controls in the order they stand, after the field (a click leaves the
    // keyboard focus where it was).
    struct Control
    {
        const char* objectName;
        QString name;
        QString tip;
    };
    const Control controls[] = {
        {"qt_calendar_prevmonth", QStringLiteral("Previous month"),
         QStringLiteral("Previous month (Page Up)")},
        {"qt_calendar_monthbutton", {}, QStringLiteral("Choose the month")},
        {"qt_calendar_yearbutton", {}, QStringLiteral("Type the year")},
        {"qt_calendar_nextmonth", QStringLiteral("Next month"), QStringLiteral("Next month (Page Down)")},
    };
    QWidget* previous = m_field;
    for (const Control& c : controls) {
        auto* button = m_calendar->findChild<QToolButton*>(QLatin1String(c.objectName));
        if (!button)
            continue;
        if (!c.name.isEmpty())
            button->setAccessibleName(c.name);
        button->setToolTip(c.tip);
        button->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, button);
        previous = button;
    }
    // The calendar asks for a width that follows the shown month's name; the
    // dialog holds its size, so the calendar takes the widest month's width
    // once, and the month bar never outgrows the dialog in September.
    int widest = 0;
    const QDate shown(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    for (int month = 1; month <= 12; ++month) {
        m_calendar->setCurrentPage(shown.year(), month);
        widest = std::max(widest, m_calendar->sizeHint().width());
    }
    m_calendar->setCurrentPage(shown.year(), shown.month());
    m_calendar->setMinimumWidth(widest);
    if (auto* year = m_calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit")))
        year->setAccessibleName(QStringLiteral("Year"));
    setTabOrder(previous, m_calendar);
}

DateKey GoToDateDialog::chosen() const
{
    return readTypedDate(m_field->text().toStdString(), shownKey()).date;
}

DateKey GoToDateDialog::shownKey() const
{
    return keyOf(m_calendar->selectedDate());
}

void GoToDateDialog::go()
{
    const TypedDate read = readTypedDate(m_field->text().toStdString(), shownKey());
    if (!read.ok()) {
        setProblem(QString::fromStdString(read.problem));
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    Q_EMIT dateChosen(qkey(read.date));
    accept();
}

void GoToDateDialog::step(int steps)
{
    const std::string text = m_field->text().toStdString();
    const TypedDate read = readTypedDate(text, shownKey());
    if (!read.ok()) {
        setProblem(QString::fromStdString(read.problem));
        return;
    }
    // The part under the cursor of the text as typed ("6-1" has the month
    // first), then that part of the date written in full.
    const DatePart part = [&] {
        const DatePart typed = datePartAt(text, m_field->cursorPosition());
        const bool withYear = std::count(text.begin(), text.end(), '-') == 2;
        if (withYear)
            return typed;
        return typed == DatePart::Year ? DatePart::Month : DatePart::Day;
    }();
    const DateKey key = stepDate(read.date, part, steps);
    showDate(key);
    setProblem({});
    const int start = part == DatePart::Year ? 0 : part == DatePart::Month ? 5 : 8;
    const int length = part == DatePart::Year ? 4 : 2;
    // Selected with the cursor at its start, so the next step moves the same
    // part and typing replaces it.
    m_field->setSelection(start + length, -length);
}

void GoToDateDialog::showDate(const DateKey& key)
{
    m_field->setText(qkey(key));
    // All selected, so a date typed replaces it; the cursor at the start,
    // in the year, which Up and Down then step.
    m_field->setSelection(int(key.size()), -int(key.size()));
    if (shownKey() != key)
        m_calendar->setSelectedDate(dateOf(key));
}

void GoToDateDialog::setProblem(const QString& problem)
{
    if (problem == m_message->text() && m_message->isVisible() == !problem.isEmpty())
        return;
    m_message->setText(problem);
    m_message->setVisible(!problem.isEmpty());
    // The dialog keeps its width and grows to the wrapped message's height,
    // so the calendar below is never cut off.
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    setFixedSize(width(), std::max(height, layout()->totalMinimumSize().height()));
    style::setVariant(m_field, problem.isEmpty() ? QString() : QStringLiteral("invalid"));
    // The field's description carries it, so a screen reader on the field hears it.
    m_field->setAccessibleDescription(problem);
    QAccessibleEvent described(m_field, QAccessible::DescriptionChanged);
    notifyAccessible(described);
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
