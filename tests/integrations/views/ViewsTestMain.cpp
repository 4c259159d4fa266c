// Test main of the web and PDF views: the web engine wants shared OpenGL contexts before the
// application exists, and its sandbox cannot run as root (the CI's user); the program itself keeps
// the sandbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

// The web engine's own allocator pairs new and delete of different sizes inside Chromium.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QString ownHome;
    if (const QByteArray shared = qgetenv("QUILLON_HOME"); !shared.isEmpty()) {
        ownHome = QString::fromLocal8Bit(shared) + QStringLiteral("/run-") +
                  QString::number(QCoreApplication::applicationPid());
        QDir(ownHome).removeRecursively();
        qputenv("QUILLON_HOME", ownHome.toLocal8Bit());
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!ownHome.isEmpty())
        QDir(ownHome).removeRecursively();
    return result;
}
