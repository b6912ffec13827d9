/*
 * Asks the user for paths and answers through Qt's native file dialogs and the program's own
 * question boxes. Each call blocks until the dialog closes, and a cancelled file dialog comes back
 * as an empty string.
 */
#include "workers/ui/workers_dialogs.h"

#include "kit/components.h"
#include "kit/file_places.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace ht {

QString NativeWorkersDialogs::saveFileName(QWidget* parent, const QString& proposedName)
{
    const QString folder = documentsFolder();
    // The proposed name tells which export this is.
    const bool csv = proposedName.endsWith(QStringLiteral(".csv"));
    // A name such as "week.csv" gets the timesheet title and filter, and a name with another
    // ending gets those of the event log.
    return QFileDialog::getSaveFileName(
        parent, csv ? QStringLiteral("Export timesheet") : QStringLiteral("Export event log"),
        QDir(folder).filePath(proposedName),
        csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("JSON Lines (*.jsonl)"));
}

QString NativeWorkersDialogs::openFileName(QWidget* parent)
{
    // A fresh dialog each time, so the same file can be picked again at once.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Restore event log"), documentsFolder(),
                                        QStringLiteral("Event logs (*.jsonl *.json *.txt);;All files (*)"));
}

QString NativeWorkersDialogs::folderName(QWidget* parent)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Sync folder"),
                                             QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

bool NativeWorkersDialogs::confirm(QWidget* parent, const Question& question)
{
    // The ht:: is needed: a bare confirm would find this member first and call itself without end.
    return ht::confirm(parent, question);
}

std::optional<QString> NativeWorkersDialogs::prompt(QWidget* parent, const Question& question)
{
    return askText(parent, question);
}

WorkersDialogs& nativeWorkersDialogs()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // but must not delete it.
    static NativeWorkersDialogs dialogs;
    return dialogs;
}

} // namespace ht
