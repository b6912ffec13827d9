/*
 * Finds the KeptCloseOuts among the children of the nearest StoreProvider at or above a view, or
 * makes it there, so views under one provider share it.
 */
#include "planning/ui/kept_close_outs.h"

#include "state/ui/store_provider.h"

#include <QWidget>

namespace ht {

KeptCloseOuts* KeptCloseOuts::of(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget()) {
        auto* provider = qobject_cast<StoreProvider*>(w);
        if (!provider)
            continue;
        for (QObject* child : provider->children())
            if (auto* kept = dynamic_cast<KeptCloseOuts*>(child))
                return kept;
        return new KeptCloseOuts(provider);
    }
    return nullptr;
}

} // namespace ht
