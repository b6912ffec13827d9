/*
 * Replaces a Tab or Backtab focus event on a line edit with one of a neutral reason, and selects
 * the text from a zero timer, after the focus has been handled.
 */
#include "kit/accessible_field.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace ht {

namespace {

// Sees the focus arrive before the field's own handler does.
class FieldFocusFilter final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (!field || (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason))
            return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        // This event meets the same filter again, but its reason lets it through to the field, so
        // it does not loop.
        QCoreApplication::sendEvent(field, &plain);
        if (!field->text().isEmpty())
            QTimer::singleShot(0, field, [field = QPointer<QLineEdit>(field)] {
                if (field && field->hasFocus())
                    field->selectAll();
            });
        // Stops the original event, which would make the field handle the focus twice.
        return true;
    }
};

} // namespace

void readFieldOnFocus(QLineEdit* field)
{
    // The field is the filter's parent and deletes it.
    field->installEventFilter(new FieldFocusFilter(field));
}

} // namespace ht
