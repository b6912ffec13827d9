#pragma once

class QLineEdit;

namespace ht {

// A text field reached by Tab selects its text, and so moves its caret,
// before the toolkit tells assistive technology that it took the focus; a
// screen reader then follows the caret there quietly, takes the focus that
// follows for one it already has, and never reads the field's name. Called
// once on a field, Tab and Backtab focus it as any other focus does, and
// its text is selected once the focus has been told.
void readFieldOnFocus(QLineEdit* field);

} // namespace ht
