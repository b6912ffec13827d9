#pragma once

namespace ht {

class ChoiceButton;

// How assistive technology reads the close-out editor's painted parts: the
// two timeline bars as groups of their pieces (line and hours), the painted
// captions as text, and the choice buttons (the kinds of day, a line's
// steps) as buttons that say whether they are chosen.

// Registers the interfaces; once is enough, more calls do nothing.
void installCloseOutAccessible();
// A choice button was chosen or let go.
void choiceButtonChanged(ChoiceButton* button);

} // namespace ht
