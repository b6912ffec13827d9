#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace ht {

// The modal questions of the Workers section: the platform's file dialogs,
// the yes/no confirmation and the text prompt. Tests put their own answers
// in place of the native ones.
class WorkersDialogs
{
public:
    virtual ~WorkersDialogs() = default;
    // The path to save to, or empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& proposedName) = 0;
    // The chosen file (".jsonl", ".json" or plain text), or empty when the user cancels.
    virtual QString openFileName(QWidget* parent) = 0;
    virtual bool confirm(QWidget* parent, const QString& question) = 0;
    // The answer, or none when the user cancels.
    virtual std::optional<QString> prompt(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The platform's own dialogs.
class NativeWorkersDialogs final : public WorkersDialogs
{
public:
    QString saveFileName(QWidget* parent, const QString& proposedName) override;
    QString openFileName(QWidget* parent) override;
    bool confirm(QWidget* parent, const QString& question) override;
    std::optional<QString> prompt(QWidget* parent, const QString& title, const QString& text) override;
};

// The one native instance, for views given no other.
WorkersDialogs& nativeWorkersDialogs();

} // namespace ht
