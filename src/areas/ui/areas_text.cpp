/*
 * Turns the section's strings and hour figures into QString; hours take their wording from
 * readableHours().
 */
#include "areas/ui/areas_text.h"

#include "calendar/number_style.h"
#include "calendar/working_day.h"

namespace ht::areasText {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

QString hoursText(double hours)
{
    return qstr(readableHours(hours));
}

} // namespace ht::areasText
