/*
 * Asks Qt for the documents location and accepts it only if it names a directory that exists now.
 */
#include "kit/file_places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ht {

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

} // namespace ht
