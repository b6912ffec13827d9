#pragma once

#include "kit/components.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace ht::testing {

// Answers the program's modal questions as a person at the keyboard does:
// each one that comes up is handed to the next answer, which presses keys
// on it. A question beyond the answers is cancelled with Escape, so a test
// never hangs on one.
class QuestionAnswers final
{
public:
    using Answer = std::function<void(QuestionDialog&)>;

    explicit QuestionAnswers(std::deque<Answer> answers) : m_answers(std::move(answers))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }

    // The messages of the questions seen, in order.
    const QStringList& messages() const { return m_messages; }

    // Presses a key where the keyboard focus is in the dialog.
    static void press(QuestionDialog& dialog, int key)
    {
        QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, Qt::Key(key));
    }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QuestionDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_current || !dialog->isVisible())
            return;
        m_current = dialog;
        m_messages << dialog->messageLabel()->text();
        if (m_answers.empty()) {
            press(*dialog, Qt::Key_Escape);
            return;
        }
        const Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        answer(*dialog);
    }

    std::deque<Answer> m_answers;
    QStringList m_messages;
    QPointer<QuestionDialog> m_current;
    QTimer m_poll;
};

} // namespace ht::testing
