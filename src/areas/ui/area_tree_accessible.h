#pragma once

namespace ht {

class AreaTreeBrowser;

// How assistive technology reads the painted area tree: a tree whose items
// are the shown areas and tasks, nested as drawn, each with its name, its
// kind, whether it is open and its figure (the hours some views show).

// Registers the interfaces; once is enough, more calls do nothing.
void installAreaTreeAccessible();
// The shown rows were worked out again: an area that opened or closed is
// reported as expanded or collapsed.
void areaTreeRowsChanged(AreaTreeBrowser* tree);
// The keyboard's row moved: reported as focused while the tree has the focus.
void areaTreeCurrentChanged(AreaTreeBrowser* tree);

} // namespace ht
