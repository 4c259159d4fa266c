#pragma once

// One more process of the program on a home of its own (QUILLON_HOME), offscreen and without a
// session bus, killed when the object goes. Test programs that use it define QUILLON_PROGRAM.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

class ProgramRun
{
public:
    // Starts the program with args; Running() tells whether it is up.
    ProgramRun(const QString& home, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLON_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        // Killed at the end: what it holds then is no leak.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(QUILLON_PROGRAM), args);
        m_process.waitForStarted(10000);
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Running() const { return m_process.state() == QProcess::Running; }
    // True once the process has ended (or never started); a start still under way is not.
    bool Ended() const { return m_process.state() == QProcess::NotRunning; }
    // The process's id; 0 when it does not run.
    qint64 ProcessId() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace testsupport
