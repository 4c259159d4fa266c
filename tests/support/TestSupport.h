#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace testsupport {

// A fresh folder deleted with the object; tests write their fixture files into it.
class CTempFolder
{
public:
    CTempFolder();
    // Full path of a file name inside the folder.
    QString Path(const QString& name) const;
    // Writes the bytes to the named file (created or replaced); returns its full path.
    QString Write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

// Whole content of a file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Bytes from a hex text such as "EF BB BF 41" (spaces ignored).
QByteArray Hex(const char* text);

// Folder of the small fixture files kept under tests/data.
QString DataPath(const QString& name);

// Runs the event loop until the condition holds; the deadline (60 s) only keeps a broken run
// from hanging. Returns the condition's last value.
bool ProcessEventsUntil(const std::function<bool()>& done);

} // namespace testsupport

// Readable gtest output for Qt strings (UTF-8 text, bytes as hex).
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << "bytes[" << b.toHex(' ').toStdString() << ']';
}
QT_END_NAMESPACE
