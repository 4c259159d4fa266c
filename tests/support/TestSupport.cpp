#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

namespace testsupport {

CTempFolder::CTempFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/quillon-test-XXXXXX"))
{
}

QString CTempFolder::Path(const QString& name) const
{
    return m_dir.filePath(name);
}

QString CTempFolder::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = Path(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString DataPath(const QString& name)
{
    // QUILLON_TEST_DATA overrides the folder the build knows.
    QString root = QString::fromLocal8Bit(qgetenv("QUILLON_TEST_DATA"));
    if (root.isEmpty())
        root = QStringLiteral(QUILLON_TEST_DATA_DIR);
    return root + QLatin1Char('/') + name;
}

bool ProcessEventsUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace testsupport
