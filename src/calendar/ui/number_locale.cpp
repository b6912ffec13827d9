#include "calendar/ui/number_locale.h"

#include <QLocale>

namespace ht {

NumberStyle numberStyleOf(const QLocale& locale)
{
    NumberStyle style;
    // A C or POSIX environment (as the system's locale, it groups) asks
    // for the plain form.
    if (locale.language() != QLocale::C && !(locale.numberOptions() & QLocale::OmitGroupSeparator))
        style.group = locale.groupSeparator().toStdString();
    const QString point = locale.decimalPoint();
    if (!point.isEmpty())
        style.point = point.toStdString();
    return style;
}

} // namespace ht
