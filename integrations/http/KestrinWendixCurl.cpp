// The curl-program transport of KestrinWendix: the request runs as the external curl program,
// started with an argument vector (no shell, no quoting to break out of); credentials reach it
// as a configuration on its standard input, never on its command line or in its run log.
// Request bodies (a login's password among them) go through a file only the user can read,
// never on the command line that every user of the computer sees; that file and the run log
// live in a private folder of their own.

#include "integrations/http/CurlExitTexts.h"
#include "integrations/http/KestrinWendix.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

namespace {

// A value of a curl configuration line, in double quotes with its escapes.
QByteArray CurlConfigQuoted(const QByteArray& value)
{
    QByteArray quoted = "\"";
    for (const char c : value) {
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default: quoted += c;
        }
    }
    return quoted + '"';
}

// The command line as the run log and the journal show it (the credentials are not in it).
QString CurlDisplayLine(const QString& program, const QStringList& arguments)
{
    QString text = program;
    for (const QString& argument : arguments) {
        text += u' ';
        if (argument.isEmpty() || argument.contains(u' ') || argument.contains(u'"'))
            text += u'"' + QString(argument).replace(u'"', QStringLiteral("\\\"")) + u'"';
        else
            text += argument;
    }
    return text;
}

bool CurlAppendToLog(const QString& path, const QByteArray& bytes)
{
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return log.write(bytes) == bytes.size();
}

} // namespace

QString KestrinWendix::CurlProgram() const
{
    return curlPath.isEmpty() ? QStringLiteral("curl") : QString::fromLocal8Bit(curlPath);
}

QString KestrinWendix::CurlFolder() const
{
    return m_curlFolder && m_curlFolder->isValid() ? m_curlFolder->path() : QString();
}

QString KestrinWendix::TempFile(const char* pattern)
{
    if (!m_curlFolder) {
        // A folder of a name nobody can guess, readable by the user only (QTemporaryDir makes
        // it with mode 0700): no one else can read a body or plant a file in its place.
        const QString temp = platform::KnownFolderPath(platform::KnownFolder::Temp);
        platform::EnsureFolder(temp);
        m_curlFolder = std::make_unique<QTemporaryDir>(platform::JoinPath(temp, QStringLiteral("quillon-curl-XXXXXX")));
        if (!m_curlFolder->isValid())
            Log(JOURNAL_ERROR, u"KvrWendix nem tudta letrehozni a sajat atmeneti konyvtarat (%s).", temp);
    }
    if (!m_curlFolder->isValid())
        return {};
    const QString suffix = QStringLiteral("_p%1_t%2").arg(unsigned(getpid())).arg(unsigned(gettid()));
    return platform::JoinPath(m_curlFolder->path(), QString::fromLatin1(pattern).arg(suffix));
}

int KestrinWendix::InitCurl(const QString& server, const QString& port)
{
    Show(TextConnecting(true));
    CloseConnection();
    const QString resultFile = TempFile("curl_kvr_output%1.txt");
    if (resultFile.isEmpty())
        return -1;
    const QStringList arguments{QStringLiteral("-V")};
    const QString commandLine = CurlDisplayLine(CurlProgram(), arguments);
    QProcess process;
    process.setProgram(CurlProgram());
    process.setArguments(arguments);
    process.setStandardOutputFile(resultFile);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        Log(JOURNAL_ERROR, u"nem sikerult elinditani a curl programot, parancssor: %S", commandLine);
        return -1;
    }
    process.waitForFinished(-1);
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (!keepCurlFiles)
        QFile::remove(resultFile);
    if (exitCode != 0) {
        Log(JOURNAL_ERROR, u"curl parancssor: %S", commandLine);
        Log(JOURNAL_ERROR, u"A system(curl) hibaval tert vissza. Hibakod: %d, ertelmezese: <%S>.", exitCode,
            LookupCurlExitText(exitCode));
        Log(JOURNAL_ERROR, u"KvrWendix nem talalja a 'curl' programot!");
        return -1;
    }
    Log(JOURNAL_INFO, u"KvrWendix megtalalta a 'curl' programot.");
    Show(TextConnecting(true));
    curlServer = server.toUtf8();
    curlPort = port.toUtf8();
    curlReady = true;
    return 0;
}

int KestrinWendix::CommandCurl(const QString& requestLine, const QString& outputFile, const QByteArray* body,
                               bool /*bodyByLength: every body goes through the file*/, const QString& headers)
{
    const QString runLog = TempFile("curl_kvr_output1%1.txt");
    const QString secondFile = TempFile("curl_kvr_output2%1.txt");
    const QString bodyFile = TempFile("curl_kvr_input%1.txt");
    if (runLog.isEmpty())
        return -1;

    const KvrRequestLine line = ParseRequestLine(requestLine);
    Log(JOURNAL_INFO, u"KvrWendix letoltesi feladat: <%s>.", line.path);
    Show(TextConnecting(true));

    const bool https = curlPort == "443" || secure;
    QString url = (https ? QStringLiteral("https://") : QStringLiteral("http://")) + QString::fromUtf8(curlServer);
    if (!curlPort.isEmpty())
        url += u':' + QString::fromUtf8(curlPort);
    url += line.path;

    if (!user.isEmpty())
        Log(JOURNAL_INFO, u"KvrWendix user logon: <%S/%S>.", user, "********");
    if (!proxyAddress.isEmpty())
        Log(JOURNAL_INFO, u"KvrWendix proxy logon: <%S/%S>.", proxyUser, "********");
    Log(JOURNAL_INFO, u"curl elinditasa ... ");
    Show(TextDownloading(true));

    // Redirects: at most 5, never from HTTPS down to HTTP; curl sends the credentials only to
    // the first host (no "--location-trusted").
    QStringList arguments{QStringLiteral("--user-agent"), QStringLiteral("Mozilla/4.0"),
                          QStringLiteral("--location"), QStringLiteral("--max-redirs"), QStringLiteral("5"),
                          QStringLiteral("--proto"), QStringLiteral("=http,https"),
                          QStringLiteral("--proto-redir"), https ? QStringLiteral("=https") : QStringLiteral("=http,https"),
                          QStringLiteral("--globoff"), QStringLiteral("--retry"), QStringLiteral("10"),
                          QStringLiteral("--retry-max-time"), QStringLiteral("15"),
                          QStringLiteral("--write-out"),
                          QStringLiteral("\\nhttp_code:%{http_code} size_download:%{size_download} size_header:%{size_header}\\n"),
                          QStringLiteral("--url"), url,
                          QStringLiteral("--connect-timeout"), QString::number(connectTimeout / 1000),
                          QStringLiteral("--output"), platform::ToSlashes(outputFile)};
    if (!caFile.isEmpty())
        arguments << QStringLiteral("--cacert") << caFile;
    if (!proxyAddress.isEmpty())
        arguments << QStringLiteral("--proxy") << proxyAddress;
    else if (manualProxy)
        arguments << QStringLiteral("--noproxy") << QStringLiteral("*");
    QByteArray config;
    if (!proxyUser.isEmpty())
        config += "proxy-user = " + CurlConfigQuoted(proxyUser + ':' + proxyPassword) + '\n';
    if (!user.isEmpty())
        config += "user = " + CurlConfigQuoted(user + ':' + password) + '\n';
    if (!config.isEmpty())
        arguments << QStringLiteral("-K") << QStringLiteral("-");
    for (const QString& piece : headers.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
        arguments << QStringLiteral("--header") << piece;

    bool ok = true;
    bool usedBodyFile = false;
    if (body) {
        // Every body goes through the body file (mode 0600 in the private folder), sent as it
        // stands: short ones too, since a login's body carries the password.
        QFile::remove(bodyFile);
        QFile file(bodyFile);
        usedBodyFile = true;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            Log(JOURNAL_ERROR, u"KvrWendix fajl nyitasi hiba! (%S)", bodyFile);
            ok = false;
        } else if (file.write(*body) != body->size() || !file.flush()) {
            Log(JOURNAL_ERROR, u"KvrWendix fajl irasi hiba hiba! (%S)", bodyFile);
            ok = false;
        }
        arguments << QStringLiteral("--data-binary") << u'@' + platform::ToSlashes(bodyFile);
    }

    QString commandLine = CurlDisplayLine(CurlProgram(), arguments);
    if (ok)
        Log(JOURNAL_INFO, u"curl parancssor: %S", commandLine);

    int partialRuns = 0;
    while (ok) {
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray header = QStringLiteral("********** curl ********** %1\r\n")
                                      .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                      .toUtf8();
        if (!CurlAppendToLog(runLog, header + commandLine.toUtf8() + "\r\n\r\n")) {
            Log(JOURNAL_ERROR, u"nem sikerult megnyitni a fajlt:%S", runLog);
            ok = false;
            break;
        }
        QProcess process;
        process.setProgram(CurlProgram());
        process.setArguments(arguments);
        process.setStandardOutputFile(runLog, QIODevice::Append);
        process.setStandardErrorFile(runLog, QIODevice::Append);
        process.start();
        if (!process.waitForStarted()) {
            Log(JOURNAL_ERROR, u"nem sikerult elinditani a curl programot, parancssor: %S", commandLine);
            ok = false;
            break;
        }
        process.write(config);
        process.closeWriteChannel();
        process.waitForFinished(-1);
        const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        CurlAppendToLog(runLog, QStringLiteral("exit: %1\r\n").arg(unsigned(exitCode)).toUtf8());
        if (exitCode == 0)
            break;
        Log(JOURNAL_ERROR, u"curl parancssor: %S", commandLine);
        Log(JOURNAL_ERROR, u"A system(curl) hibaval tert vissza. Hibakod: %d, ertelmezese: <%S>.", exitCode,
            LookupCurlExitText(exitCode));
        if (exitCode != 18) {
            ok = false;
            break;
        }
        // A partial file: resume where the file ends, at most ten such runs.
        if (partialRuns == 0) {
            arguments << QStringLiteral("-C") << QStringLiteral("-");
            commandLine += QStringLiteral(" -C - ");
        }
        ++partialRuns;
        Log(JOURNAL_ERROR, u"curl parancssor: %S", commandLine);
        if (partialRuns >= 10)
            break;
    }

    if (ok) {
        QFile output(outputFile);
        if (!output.open(QIODevice::ReadOnly)) {
            Log(JOURNAL_ERROR, u"KvrWendix kimeneti allomany nem jott letre <%s>.", outputFile);
            ok = false;
        } else {
            output.close();
            Log(JOURNAL_INFO, u"KvrWendix valaszuzenet megerkezett.");
            Show(TextDone(true));
        }
    }
    if (!keepCurlFiles) {
        QFile::remove(runLog);
        QFile::remove(secondFile);
    }
    if (usedBodyFile)
        QFile::remove(bodyFile);
    return ok ? 0 : -1;
}
