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

// Where a picture or print made for the eye goes: the folder QUILLON_SHOTS names, else beside
// the test program; where that folder cannot be written (an ordinary user running a build of
// root's), the temporary folder.
QString ShotPath(const QString& name);

// Runs the event loop until the condition holds; the deadline (60 s) only keeps a broken run
// from hanging. Returns the condition's last value.
bool ProcessEventsUntil(const std::function<bool()>& done);

// Tests of permissions run as an ordinary user. When the test program runs as root, the current
// test runs again in a child process of this program that drops to uid and gid 65534 before it
// starts (with a home, settings root and runtime folder of its own); its output goes to this
// output and its result becomes this test's. Returns true then: the caller returns at once.
// Returns false where the caller goes on with the test itself (an ordinary user already, or that
// child). prepare, when given, first runs as root with a fresh folder the ordinary user may write
// in (mode 0777): the place for another user's files; the child finds it as
// OrdinaryUserFixture(). The folder goes when the child has ended. A child that still runs as
// root fails the test (returns true).
bool RunAsOrdinaryUser(const std::function<void(const QString& folder)>& prepare = {});
// The folder root prepared for this child run; empty when the test runs as an ordinary user by
// itself (no other user's files can be made then).
QString OrdinaryUserFixture();

// A table row that makes files of another owner (links, files) needs root. Without root the row
// cannot run: this names it in the test's output ("[ SKIPPED ROW ] Suite.Test: "row" …") and
// returns true (the caller goes on to the next row); with root it returns false.
bool SkipRowWithoutRoot(const char* row);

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
