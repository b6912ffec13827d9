#include "app/ui/sections.h"

#include "app/routes.h"
#include "app/ui/components.h"
#include "app/ui/section_frame.h"
#include "app/ui/store_provider.h"
#include "areas/ui/areas_view.h"
#include "planning/ui/planning_view.h"
#include "report/ui/report_view.h"
#include "state/store.h"

#include <QVBoxLayout>

namespace ht {

namespace {

QString navLabel(std::string_view view)
{
    for (const NavItem& item : navItems)
        if (item.id == view)
            return QString::fromUtf8(item.label.data(), qsizetype(item.label.size()));
    return {};
}

// The frame of a section whose own view is not built yet: its title, its
// sidebar where it has one, and an empty main region.
class StandInSection final : public QWidget
{
public:
    StandInSection(std::string_view view, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* frame = new SectionFrame(this);
        layout->addWidget(frame);
        frame->setTitle(navLabel(view));

        frame->mainLayout()->addWidget(new EmptyState(QStringLiteral("Nothing here yet."), frame->main()));
    }
};

} // namespace

QWidget* makeSection(std::string_view view, QWidget* parent)
{
    if (sectionView(view) == "planning")
        return new PlanningView(parent);
    if (sectionView(view) == "areas")
        return new AreasView(parent);
    if (sectionView(view) == "report")
        return new ReportView(parent);
    return new StandInSection(sectionView(view), parent);
}

} // namespace ht
