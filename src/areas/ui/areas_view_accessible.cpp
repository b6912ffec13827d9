#include "areas/ui/areas_view_accessible.h"

#include "areas/ui/areas_view.h"
#include "kit/accessible_alert.h"
#include "kit/components.h"
#include "kit/section_frame.h"

namespace ht {

namespace {

// The heading of the page shown, as one line: "Orchard – Block A, 3 tasks ·
// 12 h recorded in this subtree".
QString pageHeading(const AreasView* view)
{
    const QString title = view->frame()->titleLabel()->text();
    const QString subtitle = view->frame()->subtitleLabel()->text();
    return subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle;
}

} // namespace

void areasPageChosen(AreasView* view)
{
    if (view && view->isVisible())
        announce(view, pageHeading(view));
}

} // namespace ht
