#pragma once

#include <string_view>

class QWidget;

namespace ht {

// Builds the view of a section ("planning", "areas", "report", "workers")
// inside `parent`, which must sit inside a StoreProvider. Each section's
// view is made here and nowhere else, so a finished view replaces its
// stand-in in this one place.
QWidget* makeSection(std::string_view view, QWidget* parent);

} // namespace ht
