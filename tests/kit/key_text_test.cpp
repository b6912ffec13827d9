// Shortcut texts as this platform writes them: Linux keyboards have Ctrl, not the Command key.
#include "kit/key_text.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(KeyText, NamesTheKeysOfThisKeyboard)
{
    struct Case
    {
        QString shown;
        const char* expected;
    };
    const Case cases[] = {
        // Standard keys: the first binding (Copy also has Ctrl+Insert here).
        {keyText(QKeySequence::Copy), "Ctrl+C"},
        {keyText(QKeySequence::Paste), "Ctrl+V"},
        {keyText(QKeySequence::Undo), "Ctrl+Z"},
        {keyText(QKeySequence::Print), "Ctrl+P"},
        {keyText(QKeySequence::UnknownKey), ""},
        // Sequences a view handles itself.
        {keyText(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "Ctrl+Shift+Z"},
        {keyText(Qt::CTRL | Qt::Key_G), "Ctrl+G"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, QString::fromUtf8(c.expected));
}

} // namespace
} // namespace ht
