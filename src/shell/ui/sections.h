#pragma once

#include <string_view>

class QWidget;

namespace ht {

// Builds the view of a section ("planning", "areas", "report", "workers")
// inside `parent`, which must sit inside a StoreProvider. Each section's
// view is made here and nowhere else.
QWidget* makeSection(std::string_view view, QWidget* parent);

} // namespace ht
