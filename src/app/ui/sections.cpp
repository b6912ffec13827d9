#include "app/ui/sections.h"

#include "app/routes.h"
#include "app/ui/components.h"
#include "app/ui/section_frame.h"
#include "app/ui/store_provider.h"
#include "areas/ui/area_tree_browser.h"
#include "planning/ui/planning_view.h"
#include "state/store.h"
#include "workers/ui/workers_view.h"

#include <QVBoxLayout>

namespace ht {

namespace {

// Returns an empty string for a view that is not among navItems. The length is passed along
// because a string_view need not end in a null character.
QString navLabel(std::string_view view)
{
    for (const NavItem& item : navItems)
        if (item.id == view)
            return QString::fromUtf8(item.label.data(), qsizetype(item.label.size()));
    return {};
}

// A sidebar holding the area tree with its filter box.
AreaTreeBrowser* addTreeSidebar(SectionFrame* frame, const QString& head, bool includeTasks)
{
    Sidebar* sidebar = frame->sidebar();
    sidebar->setHead(head);
    auto* filter = new FilterBox(QStringLiteral("Filter areas & tasks…"));
    sidebar->setFilterBox(filter);
    auto* tree = new AreaTreeBrowser(sidebar->scrollContent());
    tree->setIncludeTasks(includeTasks);
    sidebar->addToList(tree);
    // The filter box drives the tree directly; Qt drops the connection when either of them is
    // destroyed.
    QObject::connect(filter, &FilterBox::changed, tree, &AreaTreeBrowser::setFilter);
    return tree;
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

        if (view == "areas") {
            AreaTreeBrowser* tree = addTreeSidebar(frame, QStringLiteral("Areas"), true);
            frame->setSubtitle(QStringLiteral("Nestable groupings of work — ongoing by nature, archived when they end"));
            // The tree only reports the chosen id; handing it back is what marks the row as
            // selected. The second argument is not used.
            tree->setOnSelect([tree](const std::string& id, const std::string&) { tree->setSelectedId(id); });
            frame->sidebar()->setFoot(QStringLiteral("An area has no done state — archiving is how a finished area "
                                                     "ends, and its history stays in the report."));
        } else if (view == "report") {
            // Same sidebar as for areas, but the tree leaves out tasks and there is no foot text.
            AreaTreeBrowser* tree = addTreeSidebar(frame, QStringLiteral("Areas"), false);
            tree->setOnSelect([tree](const std::string& id, const std::string&) { tree->setSelectedId(id); });
        }
        frame->mainLayout()->addWidget(new EmptyState(QStringLiteral("Nothing here yet."), frame->main()));
    }
};

} // namespace

QWidget* makeSection(std::string_view view, QWidget* parent)
{
    if (sectionView(view) == "planning")
        return new PlanningView(parent);
    if (sectionView(view) == "workers")
        return new WorkersView(parent);
    // Also catches names that match nothing, which give a frame without a sidebar tree rather than
    // a null pointer.
    return new StandInSection(sectionView(view), parent);
}

} // namespace ht
