#include "shell/ui/sections.h"

#include "areas/ui/areas_view.h"
#include "planning/ui/planning_view.h"
#include "report/ui/report_view.h"
#include "shell/routes.h"
#include "workers/ui/workers_view.h"

namespace ht {

QWidget* makeSection(std::string_view view, QWidget* parent)
{
    // sectionView names one of the rail's sections, "planning" for any other route.
    const std::string_view section = sectionView(view);
    if (section == "areas")
        return new AreasView(parent);
    if (section == "report")
        return new ReportView(parent);
    if (section == "workers")
        return new WorkersView(parent);
    return new PlanningView(parent);
}

} // namespace ht
