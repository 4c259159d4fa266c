// Test main: an application object exists for the whole run, so tests can post events,
// run an event loop and (for widget tests) create windows on the offscreen platform.
#include <gtest/gtest.h>

#include <QDir>

#ifdef QUILLON_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Tests never need a display; a caller may still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // CTest gives all tests of one program the same QUILLON_HOME and runs them side by side:
    // each process takes a folder of its own below it, so settings written by one test never
    // reach another running at the same time. The folder goes when the run ends.
    QString ownHome;
    if (const QByteArray shared = qgetenv("QUILLON_HOME"); !shared.isEmpty()) {
        ownHome = QString::fromLocal8Bit(shared) + QStringLiteral("/run-")
                  + QString::number(QCoreApplication::applicationPid());
        QDir(ownHome).removeRecursively(); // left over from a killed run with the same number
        qputenv("QUILLON_HOME", ownHome.toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!ownHome.isEmpty())
        QDir(ownHome).removeRecursively();
    return result;
}
