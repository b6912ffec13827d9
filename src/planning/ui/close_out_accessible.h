#pragma once

namespace ht {

class ChoiceButton;
class DispositionButton;

// How assistive technology reads the close-out editor's painted parts: the
// two timeline bars as groups of their pieces (line and hours), the painted
// captions as text, and the choice buttons (the kinds of day, a line's
// steps) as buttons that say whether they are chosen; the editor as a group
// named by its title, the kinds of day as a group, a line's disposition as a
// toggle and the note under the progress as the day's balance in words.

// Registers the interfaces; once is enough, more calls do nothing.
void installCloseOutAccessible();
// A choice button was chosen or let go.
void choiceButtonChanged(ChoiceButton* button);
// A line's disposition toggle was checked (carry forward) or cleared (complete).
void dispositionButtonChanged(DispositionButton* button);

} // namespace ht
