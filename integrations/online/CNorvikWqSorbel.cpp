// The company-data download: a time stamp, then the signed company-extract request, written as
// a company-data file.

#include "companydata/cgNyomtatvany.h"
#include "companydata/cgWriter.h"
#include "config/CConfig.h"
#include "core/CIOTextFile.h"
#include "core/Folders.h"
#include "core/JsonValue.h"
#include "core/KvrJournal.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "integrations/online/CNorvikWq.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QDate>
#include <QFile>

#include <memory>

// Every path returns false, so a caller can report a failure and leave with one return statement.
// The dialog appears only when messages are wanted and the application services exist; otherwise
// the failure is silent and the return value alone carries it.
bool CNorvikWq::SorbelFail(const QString& message, bool showMessages)
{
    if (!showMessages)
        return false;
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return false;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = QString::fromUtf16(kSorbelFailed);
    params.content = message;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    services->TaskDialog(params);
    return false;
}

bool CNorvikWq::GetDataFromSorbel(const QString& registrationNumber, const QString& outputPath, bool showMessages)
{
    CTraceScope scope(u"CNorvikWq::GetDataFromSorbel");
    // Held until the method returns, across both requests and also while SorbelFail shows its
    // dialog, so another thread needing this mutex waits for the whole download.
    std::lock_guard lock(m_mutex);
    platform::CWaitCursorScope waitCursor;

    // The number names files and a delete mask below: ten digits and nothing else.
    const QString formatted = FormatRegistrationNumber(registrationNumber);
    // An empty result is how the formatter rejects a number. Checking it here stops bad input
    // before any folder is made or any request is sent.
    if (formatted.isEmpty())
        return SorbelFail(QString::fromUtf16(kBadRegistrationNumber), showMessages);

    // The list folder and its two subfolders.
    platform::CProfileStore localIni(theConfig.m_strLocalIni);
    // An empty setting is allowed: it turns off both kept copies, the answer document and the
    // result, while the download itself still runs.
    QString listDir = localIni.GetProfileString(QStringLiteral("ListDir"), QStringLiteral("ListDir")).left(259);
    if (!listDir.isEmpty()) {
        // Slashes are unified first so that one test finds a missing final separator: "C:\Lists"
        // becomes "C:/Lists/", and the subfolder names can be appended directly.
        listDir.replace(u'\\', u'/');
        if (!listDir.endsWith(u'/'))
            listDir += u'/';
        MakeDir(listDir + QStringLiteral("Result/"), false);
        MakeDir(listDir + QStringLiteral("Temp/"), false);
    }
    // Taken once, so both kept files carry the same day even if the requests run past midnight.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

    // The time stamp.
    ShowStatus(QStringLiteral("getTimestamp"));
    // WqParams is loaded only when loading SorbelParam reports failure.
    if (!ReloadParams(QStringLiteral("SorbelParam")))
        ReloadParams(QStringLiteral("WqParams"));
    CCmd cmd;
    cmd.Add(QStringLiteral("cmd"), QStringLiteral("getTimestamp"));
    QByteArray params = cmd.Join();
    JournalLine(JOURNAL_INFO, QStringLiteral("CNorvikWq::GetDataFromSorbel"));
    if (Send(params, QStringLiteral("sorbel"), false) != WQ_OK)
        return SorbelFail(QStringLiteral("getTimestamp: Az időbélyeg beolvasása nem sikerült"), showMessages);
    QString reply;
    ReadReply(reply);
    // Cleared before parsing so the journal line below cannot show text left over from an earlier
    // failure.
    m_errorMessage.clear();
    JsonValue value;
    if (ParseReply(reply, value) != WQ_OK) {
        JournalLine(JOURNAL_ERROR, m_errorMessage);
        return SorbelFail(QStringLiteral("Időbélyeg: Ismeretlen válaszstruktúra"), showMessages);
    }
    JsonValue* result = value.Find(u"result");
    // Both a null pointer and End() count as "not found", so both are tested before the value is
    // used.
    if (!result || result == value.End())
        return SorbelFail(QStringLiteral("Időbélyeg: Hibás válaszstruktúra"), showMessages);
    // Stays empty when the field is missing, so one check below covers both a missing and an empty
    // time stamp.
    QString timestamp;
    if (JsonValue* stamp = result->Find(u"timestamp"); stamp && stamp != result->End())
        timestamp = stamp->AsString();
    if (timestamp.isEmpty())
        return SorbelFail(QStringLiteral("Hibás/hiányos időbélyeg érkezett"), showMessages);

    // The signed extract request.
    ShowStatus(QStringLiteral("getCegkivonat"));
    // The same command object is reused; without clearing, the getTimestamp entry would still be
    // in it.
    cmd.Clear();
    cmd.Add(QStringLiteral("callerId"), QString());
    cmd.Add(QStringLiteral("cegjegyzekszam"), formatted);
    cmd.Add(QStringLiteral("cmd"), QStringLiteral("getCegkivonat"));
    cmd.Add(QStringLiteral("timestamp"), timestamp);
    // Signing needs all four fields in place, including the time stamp from the first reply, and
    // must come before Join builds the text to send. This is why the two requests cannot be
    // swapped.
    cmd.Sign(SignSecretEntry());
    params = cmd.Join();
    JournalLine(JOURNAL_INFO, QStringLiteral("CNorvikWq::GetDataFromSorbel"));
    if (Send(params, QStringLiteral("sorbel"), false) != WQ_OK)
        return SorbelFail(QStringLiteral("getCegkivonat: A cégkivonat beolvasása nem sikerült"), showMessages);
    ReadReply(reply);
    m_errorMessage.clear();
    JsonValue extract;
    if (ParseReply(reply, extract) != WQ_OK) {
        JournalLine(JOURNAL_ERROR, m_errorMessage);
        return SorbelFail(QStringLiteral("Cégkivonat: Ismeretlen válaszstruktúra"), showMessages);
    }
    // From here the pointer refers into the second reply, which must stay alive while it is used.
    // Its string value is itself an XML document.
    result = extract.Find(u"result");
    if (!result || result == extract.End())
        return SorbelFail(QStringLiteral("Cégkivonat: Hibás válaszstruktúra"), showMessages);

    // The answer document; kept in the list folder as received.
    const XMLTree tree(nullptr, true);
    XMLNode* document = nullptr;
    if (tree.Parse(result->AsString(), document) != 0 || !document)
        return SorbelFail(QStringLiteral("Cégkivonat: Hibás válaszstruktúra"), showMessages);
    // Owns the whole parsed tree and frees it on each return below. The formData pointer found
    // later is a node inside this tree, so it must not be freed separately or used after the owner
    // is gone.
    std::unique_ptr<XMLNode> owner(document);
    // Saved before the form data is looked up, so an answer with an unexpected structure is still
    // on disk for study.
    if (!listDir.isEmpty())
        tree.SaveFile(document, listDir + QStringLiteral("Temp/%1_FormDataRequest_%2.xml").arg(registrationNumber, today),
                      {}, {}, 0, TextEncodingUtf16LE);
    XMLNode* formData = nullptr;
    if (tree.FindNode(document, formData, u"SOAP-ENV:Body/ns1:FormDataResponse/ns1:FormData") != 0 || !formData)
        return SorbelFail(QStringLiteral("Cégkivonat: Hibás válaszstruktúra"), showMessages);

    tamrel::cgNyomtatvany company;
    company.ReadFormData(formData);
    // The answer was well formed but held no company data, so this gets its own message instead of
    // the structure error.
    if (company.empty)
        return SorbelFail(QStringLiteral("Valószínűleg a cég még nem került bejegyzésre, vagy törölték"), showMessages);

    // Written through a temporary file: a failed write leaves the old output as it was.
    QString error;
    if (!tamrel::WriteCompanyDataFile(company, outputPath, error))
        return SorbelFail(error, showMessages);
    if (!listDir.isEmpty()) {
        const QString copy = listDir + QStringLiteral("Result/%1_sorbel_%2.xml").arg(registrationNumber, today);
        // QFile::copy refuses to overwrite, so a copy from an earlier run on the same day has to
        // go first. The outcome of either call does not affect the return value, since the
        // requested output is already written.
        QFile::remove(copy);
        QFile::copy(outputPath, copy);
    }
    // Reached only after success; a failed run leaves the matching request files in place.
    DeleteFolderContents(theConfig.m_strTempDir + QStringLiteral("Sorbel/") + registrationNumber
                             + QStringLiteral("_FormDataRequest*.xml"),
                         false);
    return true;
}
