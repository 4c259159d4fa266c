#pragma once

// The one runner of LibreOffice ("soffice") for every conversion the program needs: Word
// documents and their previews, block-document export, page backgrounds. Each run gets an
// argument vector (never a shell), a private profile folder with macros switched off (removed
// when the run ends), its own process group (killed as a whole on time-out or cancel) and a
// staging folder inside the output folder, so a finished file replaces an older one in one
// rename. The output folder is always one of the program's own (a private temporary folder):
// a file the user chose is put in place from there by the one safe writer, never by the runner.

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

class CLibreOfficeRunner
{
public:
    // The outcome of a conversion: the produced file, or an error text (Hungarian, shown as is).
    struct Result
    {
        QString path;
        QString error;
        bool Ok() const { return error.isEmpty() && !path.isEmpty(); }
    };
    // Asked about every 50 ms while a run lasts; true ends the run (its processes killed).
    using CancelCheck = std::function<bool()>;

    static constexpr int kDefaultTimeoutMs = 120000;
    static constexpr int kProbeTimeoutMs = 20000;

    // The program: the override when set, else the setting ("LocalSettings3", "SofficePath")
    // when it names an executable file, else "soffice" on the PATH; empty when none is found.
    static QString FindProgram();
    // Replaces the setting and the PATH search (tools and tests); empty returns to them.
    static void SetProgramOverride(const QString& program);

    // A runner of FindProgram()'s program, or of the given one.
    CLibreOfficeRunner();
    explicit CLibreOfficeRunner(QString program);

    const QString& Program() const { return m_program; }
    void SetTimeout(int ms) { m_timeoutMs = ms; }
    void SetCancelCheck(CancelCheck cancel) { m_cancel = std::move(cancel); }

    // Whether the program starts, answers "--version" and ends with 0 within the probe's time.
    bool Probe();
    // Converts the source into the format (LibreOffice's "--convert-to" text: "pdf",
    // "docx:MS Word 2007 XML", "doc:MS Word 97", "txt:Text (encoded):UTF8" …) and puts the
    // result into the folder (one of the program's own) under targetName (default: the
    // source's base name with the format's extension), replacing a file of that name only once
    // the result is complete.
    Result Convert(const QString& source, const QString& format, const QString& folder,
                   const QString& targetName = {});

    // The arguments of the last run (for the trace and the tests).
    const QStringList& LastArguments() const { return m_lastArguments; }

private:
    // Runs the program with the arguments and a private profile; exit code or -1 with error set.
    int Run(const QStringList& arguments, int timeoutMs, QString& error);

    QString m_program;
    int m_timeoutMs = kDefaultTimeoutMs;
    CancelCheck m_cancel;
    QStringList m_lastArguments;
};

} // namespace platform
