// The built program run as a separate process on a data folder of its own,
// optionally as the unprivileged user `nobody` (root ignores file modes).

#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <unistd.h>

namespace ht::test {

class BuiltProgram : public ::testing::Test
{
protected:
    static QString programPath()
    {
        return QDir(QCoreApplication::applicationDirPath())
            .absoluteFilePath(QStringLiteral("../harrowtally"));
    }
    static constexpr uid_t nobodyId = 65534;

    void SetUp() override
    {
        if (!QFileInfo::exists(programPath()))
            GTEST_SKIP() << "the program is not built next to the tests";
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(QDir(m_data.path()).mkpath(QStringLiteral("harrowtally")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_data.path());
        m_environment.insert(QStringLiteral("HOME"), m_data.path());
    }
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QString dataDir() const { return QDir(m_data.path()).filePath(QStringLiteral("harrowtally")); }
    QString database() const { return QDir(dataDir()).filePath(QStringLiteral("harrowtally.sqlite3")); }

    // Starts the program, through `wrapper` and its arguments when given.
    void start(const QString& wrapper = {}, const QStringList& arguments = {})
    {
        m_errors.clear();
        m_process.setProcessEnvironment(m_environment);
        if (wrapper.isEmpty())
            m_process.start(programPath(), {});
        else
            m_process.start(wrapper, arguments + QStringList{programPath()});
        ASSERT_TRUE(m_process.waitForStarted());
    }

    // The diagnostic output once it holds `text`, or all of it after 20 s
    // or once the program has ended.
    QByteArray errorsUntil(const QByteArray& text)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_errors.contains(text) && waited.elapsed() < 20000 &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_errors += m_process.readAllStandardError();
        }
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

    // setpriv and its arguments that run a command as nobody, or nothing
    // where that cannot be done here (no setpriv, not root, or a build
    // folder out of nobody's reach, as a checkout under mktemp -d is).
    static std::optional<std::pair<QString, QStringList>> asNobody()
    {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty() || ::geteuid() != 0)
            return std::nullopt;
        const QStringList arguments{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups")};
        if (QProcess::execute(setpriv, arguments + QStringList{QStringLiteral("test"), QStringLiteral("-x"),
                                                               programPath()}) != 0)
            return std::nullopt;
        return std::pair{setpriv, arguments};
    }

    QTemporaryDir m_data;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_errors;
};

} // namespace ht::test
