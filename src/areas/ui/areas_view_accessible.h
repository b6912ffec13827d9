#pragma once

namespace ht {

class AreasView;

// How assistive technology hears the Areas section turn to another page:
// the window's announcement says the page's heading each time the user
// chooses what the main pane shows.

// The main pane now shows the page of the selection: its heading is told.
void areasPageChosen(AreasView* view);

} // namespace ht
