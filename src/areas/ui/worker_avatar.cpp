/*
 * Builds the badge look for a worker, with the colour taken from the id, so renaming the worker
 * keeps it.
 */
#include "areas/ui/worker_avatar.h"

#include "areas/area_tree.h"
#include "kit/style.h"

namespace ht {

AvatarLook workerAvatar(const QString& workerId, const QString& name)
{
    return {QString::fromStdString(initials(name.toStdString())),
            style::hexColour(colourForText(workerId.toStdString())), name};
}

} // namespace ht
