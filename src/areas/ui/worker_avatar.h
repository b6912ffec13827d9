#pragma once

#include "kit/components.h"

namespace ht {

// A worker's badge: the palette colour of the worker's id behind the
// initials of the name.
AvatarLook workerAvatar(const QString& workerId, const QString& name);

} // namespace ht
