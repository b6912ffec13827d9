// The number style of a locale: the group separator and decimal point its figures are written with.
#pragma once

#include "calendar/number_style.h"

class QLocale;

namespace ht {

// The locale's marks; no group separator where the locale leaves them out,
// nor in the C locale.
NumberStyle numberStyleOf(const QLocale& locale);

} // namespace ht
