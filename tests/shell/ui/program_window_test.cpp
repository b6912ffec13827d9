// The built program's window on screens of chosen sizes, across runs: the
// headless platform is given the screen through a configuration file.

#include "support/built_program.h"

#include <QDataStream>
#include <QFile>
#include <QRect>
#include <QSettings>

namespace ht {
namespace {

class ProgramWindow : public test::BuiltProgram
{
protected:
    void SetUp() override
    {
        BuiltProgram::SetUp();
        m_environment.insert(QStringLiteral("HT_REPORT_START"), QStringLiteral("1"));
    }

    // Runs the program on one screen of that size until it has painted the
    // farm, then ends it as a logout does.
    void runOn(const QSize& screen)
    {
        const QString config = QDir(m_data.path()).filePath(QStringLiteral("screens.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral(R"({"screens": [{"name": "only", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
        file.close();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                             QStringLiteral("offscreen:configfile=") + config);
        start();
        const QByteArray errors = errorsUntil("painted at");
        ASSERT_TRUE(errors.contains("painted at")) << errors.toStdString();
        m_process.terminate();
        ASSERT_TRUE(m_process.waitForFinished(20000));
    }

    // The window's frame as the last run saved it, in this device's
    // settings under the user's configuration folder.
    QRect savedFrame() const
    {
        const QSettings settings(
            QDir(m_data.path()).filePath(QStringLiteral(".config/harrowtally/harrowtally.conf")),
            QSettings::IniFormat);
        const QByteArray geometry = settings.value(QStringLiteral("window/geometry")).toByteArray();
        // The toolkit's own layout: a magic number, a version, then the frame.
        QDataStream in(geometry);
        in.setVersion(QDataStream::Qt_4_0);
        quint32 magic = 0;
        quint16 major = 0;
        quint16 minor = 0;
        QRect frame;
        in >> magic >> major >> minor >> frame;
        return frame;
    }
};

// On a screen the size of the designed minimum, and after a run on a larger
// screen that is gone since, the whole window is on the screen: the frame
// takes it all, with nothing of the footer below its edge.
TEST_F(ProgramWindow, FitsTheScreenItOpensOn)
{
    runOn({1100, 640});
    EXPECT_EQ(savedFrame(), QRect(0, 0, 1100, 640));

    runOn({1920, 1200});
    const QRect large = savedFrame();
    EXPECT_TRUE(QRect(0, 0, 1920, 1200).contains(large));
    EXPECT_GT(large.width(), 1440);
    EXPECT_GT(large.height(), 900);

    runOn({1100, 640});
    EXPECT_EQ(savedFrame(), QRect(0, 0, 1100, 640));
}

} // namespace
} // namespace ht
