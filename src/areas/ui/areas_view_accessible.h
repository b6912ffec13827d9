#pragma once

namespace ht {

class AreasView;

// How assistive technology hears the Areas section turn to another page:
// the view holds a notification that says the page's heading, shown each
// time the user chooses what the main pane shows.

// Registers the interfaces; once is enough, more calls do nothing.
void installAreasViewAccessible();
// The main pane now shows the page of the selection: its heading is told.
void areasPageChosen(AreasView* view);

} // namespace ht
