#include "kit/key_text.h"

#include <QList>

namespace ht {

QString keyText(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::NativeText);
}

QString keyText(QKeySequence::StandardKey key)
{
    // Copy also has Ctrl+Insert and F16 on some platforms: the first binding
    // is the one people know.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? QString() : keyText(bindings.first());
}

} // namespace ht
