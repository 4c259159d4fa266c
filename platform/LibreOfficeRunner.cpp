/*
 * Runs LibreOffice as a child process to convert one file to another format. Run does the process
 * work for Probe and Convert: it makes a throw-away profile, starts the program, waits for its
 * end, a time-out or a cancel, and clears up the process group. Convert checks the names first,
 * lets the program write into a staging folder and renames the result into place as its last step.
 * The path in its Result is therefore set on success alone; otherwise the error text is.
 */
#include "platform/LibreOfficeRunner.h"

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// A function-local static is built at first use, whatever the order in which other globals are set
// up.
QString& LibreOfficeOverride()
{
    static QString program;
    return program;
}

// The profile settings every run starts with: macros never run (documents come from others),
// links to untrusted places are blocked.
constexpr char kLibreOfficeProfileSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"MacroSecurityLevel\" "
    "oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"DisableMacrosExecution\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"BlockUntrustedRefererLinks\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>\n"
    "</oor:items>\n";

bool LibreOfficeIsExecutable(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

// An override is returned unchecked, since Run tests the program before starting it. A configured
// path that is not an executable file is passed over, and the search path decides.
QString CLibreOfficeRunner::FindProgram()
{
    if (!LibreOfficeOverride().isEmpty())
        return LibreOfficeOverride();
    if (IAppServices* services = AppServices()) {
        const QString set = services->Profile().GetProfileString(QStringLiteral("LocalSettings3"),
                                                                  QStringLiteral("SofficePath"));
        if (!set.isEmpty() && LibreOfficeIsExecutable(set))
            return QFileInfo(set).absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

void CLibreOfficeRunner::SetProgramOverride(const QString& program)
{
    LibreOfficeOverride() = program;
}

// The lookup happens once, here, so an override set later does not reach this runner.
CLibreOfficeRunner::CLibreOfficeRunner() : m_program(FindProgram()) {}

CLibreOfficeRunner::CLibreOfficeRunner(QString program) : m_program(std::move(program)) {}

// Blocks the calling thread until the program has ended or was killed. Unix exit codes lie in 0 to
// 255, so -1 cannot be mistaken for one; it comes with a message in error.
int CLibreOfficeRunner::Run(const QStringList& arguments, int timeoutMs, QString& error)
{
    if (m_program.isEmpty() || !LibreOfficeIsExecutable(m_program)) {
        error = QStringLiteral("A LibreOffice program nem található.");
        return -1;
    }
    // The private profile: a user's running LibreOffice is never joined, and the settings are
    // ours. Removed with the folder when this function returns.
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/quillon-lo-XXXXXX"));
    if (!profile.isValid() || !QDir().mkpath(profile.filePath(QStringLiteral("user")))) {
        error = QStringLiteral("A LibreOffice ideiglenes profilja nem hozható létre.");
        return -1;
    }
    {
        // The enclosing block closes the file, which writes out its buffer before LibreOffice
        // starts and reads it.
        QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
        // The size less one leaves out the string's closing zero byte; a short write counts as a
        // failure.
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write(kLibreOfficeProfileSettings) != qint64(sizeof(kLibreOfficeProfileSettings) - 1)) {
            error = QStringLiteral("A LibreOffice ideiglenes profilja nem hozható létre.");
            return -1;
        }
    }
    QStringList args;
    args << QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded);
    args << arguments;
    m_lastArguments = args;

    QProcess process;
    process.setProgram(m_program);
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The null device gives end of file at once, so a program that asks for input does not hang on
    // it.
    process.setStandardInputFile(QProcess::nullDevice());
    // Its own process group: LibreOffice starts helpers of its own, and a time-out kills them all.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    // Starting has its own limit of ten seconds; timeoutMs counts from the clock below.
    if (!process.waitForStarted(10000)) {
        error = QStringLiteral("A LibreOffice nem indítható el: %1").arg(process.errorString());
        return -1;
    }
    // Taken while the program runs, since QProcess reports 0 once it has ended.
    const qint64 pid = process.processId();
    auto killGroup = [&] {
        // The child made itself group leader, so its pid also names the group, and the minus sign
        // addresses the whole group. With 0 the signal would go to our own group, hence the test.
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
    };
    QElapsedTimer clock;
    clock.start();
    // Waiting in slices of 50 ms lets the clock and the cancel callback be looked at about twenty
    // times a second. The clock comes first, so when both apply the time-out is reported.
    while (!process.waitForFinished(50)) {
        // waitForFinished also returns false for a process that has already ended; without this
        // test the loop would go on to a false time-out.
        if (process.state() == QProcess::NotRunning)
            break;
        if (clock.elapsed() > timeoutMs) {
            killGroup();
            error = QStringLiteral("A LibreOffice nem végzett az időkorláton belül (%1 mp).").arg(timeoutMs / 1000.0);
            return -1;
        }
        if (m_cancel && m_cancel()) {
            killGroup();
            error = QStringLiteral("Az átalakítás megszakítva.");
            return -1;
        }
    }
    // Helpers left behind by the program go with it.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    // After a crash the exit code has no meaning, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit) {
        error = QStringLiteral("A LibreOffice futása megszakadt.");
        return -1;
    }
    return process.exitCode();
}

// Starts the program for real instead of just looking for its file. The shorter of the two
// time-outs applies, and the error text is dropped.
bool CLibreOfficeRunner::Probe()
{
    QString error;
    return Run({QStringLiteral("--version")}, std::min(m_timeoutMs, kProbeTimeoutMs), error) == 0;
}

CLibreOfficeRunner::Result CLibreOfficeRunner::Convert(const QString& source, const QString& format,
                                                       const QString& folder, const QString& targetName)
{
    Result result;
    const QFileInfo input(source);
    if (!input.isFile()) {
        result.error = QStringLiteral("A forrásfájl nem található: %1").arg(source);
        return result;
    }
    // The part before the first colon serves as file extension: "pdf:writer_pdf_Export" gives
    // "pdf", while the whole text goes to --convert-to.
    const QString extension = format.section(u':', 0, 0);
    if (extension.isEmpty() || extension.contains(u'/')) {
        result.error = QStringLiteral("Ismeretlen célformátum: %1").arg(format);
        return result;
    }
    // completeBaseName cuts the last suffix alone: "a.b.docx" converted to pdf becomes "a.b.pdf".
    const QString name = targetName.isEmpty() ? input.completeBaseName() + u'.' + extension : targetName;
    // The name must be a plain one: a slash or ".." would lead the final rename out of the target
    // folder.
    if (name.contains(u'/') || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        result.error = QStringLiteral("Érvénytelen célfájlnév: %1").arg(name);
        return result;
    }
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("A célkönyvtár nem hozható létre: %1").arg(folder);
        return result;
    }
    // The result is made in a staging folder inside the target folder (same file system), so it
    // replaces the target in one rename and a failed run leaves the target as it was.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".quillon-convert-XXXXXX")));
    if (!staging.isValid()) {
        result.error = QStringLiteral("A célkönyvtárba nem lehet írni: %1").arg(folder);
        return result;
    }
    // An absolute path never reads as an option.
    const QStringList args{QStringLiteral("--headless"),    QStringLiteral("--invisible"),
                           QStringLiteral("--nocrashreport"), QStringLiteral("--nodefault"),
                           QStringLiteral("--nofirststartwizard"), QStringLiteral("--nolockcheck"),
                           QStringLiteral("--nologo"),      QStringLiteral("--norestore"),
                           QStringLiteral("--convert-to"),  format,
                           QStringLiteral("--outdir"),      staging.path(),
                           input.absoluteFilePath()};
    QString error;
    const int code = Run(args, m_timeoutMs, error);
    if (code < 0) {
        result.error = error;
        return result;
    }
    // The program names its output after the source, not after targetName. If that file is
    // missing, a single file in the staging folder is taken instead; with none or several the path
    // stays empty and the conversion fails below.
    QString produced = staging.filePath(input.completeBaseName() + u'.' + extension);
    if (!QFileInfo(produced).isFile()) {
        const QStringList made = QDir(staging.path()).entryList(QDir::Files);
        produced = made.size() == 1 ? staging.filePath(made.front()) : QString();
    }
    // The file decides, not the exit code: a non-empty file is accepted even with a non-zero code,
    // which otherwise just picks the message.
    if (produced.isEmpty() || QFileInfo(produced).size() == 0) {
        result.error = code != 0 ? QStringLiteral("Az átalakítás nem sikerült (kilépési kód: %1).").arg(code)
                                 : QStringLiteral("Az átalakítás nem hozott létre fájlt.");
        return result;
    }
    const QString target = QDir(folder).filePath(name);
    // rename replaces an existing target, which QFile::rename would refuse to do. The staging
    // folder is deleted on return with whatever is left in it.
    if (std::rename(QFile::encodeName(produced).constData(), QFile::encodeName(target).constData()) != 0) {
        result.error = QStringLiteral("Az eredmény nem írható ide: %1").arg(target);
        return result;
    }
    result.path = target;
    return result;
}

} // namespace platform
