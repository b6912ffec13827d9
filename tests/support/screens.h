#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace ht::testing {

// The folder the screen pictures go to (HT_SCREENS_DIR, made when missing);
// empty when it is unset, and the screen tests skip.
inline QString screensDir()
{
    const QString dir = qEnvironmentVariable("HT_SCREENS_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

// The widget's picture as <dir>/<name>.png, once what is posted to it is done.
inline void saveScreen(QWidget& widget, const QString& dir, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
}

} // namespace ht::testing
