#pragma once

// The text a hint or tooltip shows for a shortcut, as this platform writes it.

#include <QKeySequence>
#include <QString>

namespace ht {

// "Ctrl+C" where the key is Ctrl, "⌘C" where Qt's Ctrl is the Command key:
// a hint never names a key the keyboard lacks. Which keys work is up to the
// handler; this is only what is shown.
QString keyText(const QKeySequence& keys);
// The first of the platform's bindings of a standard key (Copy, Print…),
// empty where the platform binds none.
QString keyText(QKeySequence::StandardKey key);

} // namespace ht
