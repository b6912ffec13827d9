#pragma once

namespace ht {

class NodePicker;

// How assistive technology reads the node picker: its field, named by what
// the picker is for, and the list of what the typed text matches (the
// options, the create row, or "No matching task."), whose highlighted row
// takes the reader's focus while the field keeps the keyboard's.

// Registers the interfaces; once is enough, more calls do nothing.
void installNodePickerAccessible();
// The rows or the highlight may have changed: a highlighted row other than
// the one last told is reported as focused, while the field has the focus.
void nodePickerHighlightChanged(NodePicker* picker);

} // namespace ht
