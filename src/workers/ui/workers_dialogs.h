#pragma once

#include "kit/components.h"

#include <QString>

#include <optional>

class QWidget;

namespace ht {

// The modal questions of the Workers section: the platform's file dialogs,
// the confirmation and the text prompt. Tests put their own answers in
// place of the real ones.
class WorkersDialogs
{
public:
    virtual ~WorkersDialogs() = default;
    // The path to save to, or empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& proposedName) = 0;
    // The chosen file (".jsonl", ".json" or plain text), or empty when the user cancels.
    virtual QString openFileName(QWidget* parent) = 0;
    // A folder to sync through, or empty when the user cancels (or, in a
    // test that gives no answer, always).
    virtual QString folderName(QWidget* parent)
    {
        (void)parent;
        return {};
    }
    // True when the user takes the question's verb.
    virtual bool confirm(QWidget* parent, const Question& question) = 0;
    // The way taken through a question with an alternative; the program's
    // own dialog unless a test answers in its place.
    virtual Answer ask(QWidget* parent, const Question& question) { return ht::ask(parent, question); }
    // The answer to a prompt preset with question.text, or none when the user cancels.
    virtual std::optional<QString> prompt(QWidget* parent, const Question& question) = 0;
};

// The platform's file dialogs and the program's own questions.
class NativeWorkersDialogs final : public WorkersDialogs
{
public:
    QString saveFileName(QWidget* parent, const QString& proposedName) override;
    QString openFileName(QWidget* parent) override;
    QString folderName(QWidget* parent) override;
    bool confirm(QWidget* parent, const Question& question) override;
    std::optional<QString> prompt(QWidget* parent, const Question& question) override;
};

// The one native instance, for views given no other.
WorkersDialogs& nativeWorkersDialogs();

} // namespace ht
