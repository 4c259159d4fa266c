#include "integrations/views/PdfSafeLoad.h"

#include "core/Trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr int kDefaultEngineTimeLimitMs = 10000;
std::atomic<int> g_engineTimeLimitMs{kDefaultEngineTimeLimitMs};

QString& EngineProbeOverride()
{
    static QString program;
    return program;
}

// The page tree could not be taken as it is: it loops or nests deeper than the limit.
struct SPageTreeRejected
{
};

// The pages of the tree in order, walked with an explicit stack: a node met twice (a loop, or a
// node two parents share) or a node deeper than the limit rejects the tree; kids that are not
// dictionaries are left out. Each page gets the attributes it inherits from its nodes.
std::vector<QPDFObjectHandle> CollectPages(QPDF& pdf, QPDFObjectHandle root)
{
    struct SStep
    {
        QPDFObjectHandle node;
        int depth;
        std::map<std::string, QPDFObjectHandle> inherited;
    };
    static const char* const kInheritable[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};
    std::vector<QPDFObjectHandle> pages;
    std::set<QPDFObjGen> seenNodes;
    std::set<QPDFObjGen> seenPages;
    std::vector<SStep> stack;
    stack.push_back({root, 0, {}});
    while (!stack.empty()) {
        SStep step = std::move(stack.back());
        stack.pop_back();
        QPDFObjectHandle node = step.node;
        if (!node.isDictionary())
            continue;
        QPDFObjectHandle kids = node.getKey("/Kids");
        const bool isNode = kids.isArray() || node.getKey("/Type").isNameAndEquals("/Pages");
        if (isNode) {
            if (step.depth > CDrawablePdf::kMaxPageTreeDepth)
                throw SPageTreeRejected();
            if (node.isIndirect() && !seenNodes.insert(node.getObjGen()).second)
                throw SPageTreeRejected();
            for (const char* key : kInheritable)
                if (node.hasKey(key))
                    step.inherited[key] = node.getKey(key);
            if (!kids.isArray())
                continue;
            // Pushed last to first, so the first kid comes out first.
            for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
                stack.push_back({kids.getArrayItem(i), step.depth + 1, step.inherited});
            continue;
        }
        QPDFObjectHandle page = node;
        if (!page.isIndirect())
            page = pdf.makeIndirectObject(page);
        else if (!seenPages.insert(page.getObjGen()).second)
            // A page listed twice is drawn twice: a copy sharing its contents.
            page = pdf.makeIndirectObject(page.shallowCopy());
        for (const auto& [key, value] : step.inherited)
            if (!page.hasKey(key))
                page.replaceKey(key, value);
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        pages.push_back(page);
    }
    return pages;
}

// What the engine said of a file in its separate process.
struct SEngineAnswer
{
    bool ended = false;
    bool timedOut = false;
    int error = -1;
    int pages = 0;
};

// The engine's load program: beside the program, else where this build made it.
QString EngineProbeProgram()
{
    if (!EngineProbeOverride().isEmpty())
        return EngineProbeOverride();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/quillon-pdfprobe");
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef QUILLON_PDFPROBE_PATH
    const QString built = QStringLiteral(QUILLON_PDFPROBE_PATH);
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return QString();
}

// Loads the file with the engine in a separate process, stopped at the time limit. The window's
// thread keeps painting meanwhile (the user's input waits).
SEngineAnswer AskEngine(const QString& path, const QString& password)
{
    SEngineAnswer answer;
    const QString program = EngineProbeProgram();
    if (program.isEmpty()) {
        TracePrint(u"PDF engine probe program missing");
        return answer;
    }
    QProcess probe;
    probe.setProgram(program);
    probe.setArguments({path});
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start();
    if (!probe.waitForStarted(5000)) {
        TracePrint(u"PDF engine probe did not start: %s", program);
        return answer;
    }
    // The password on its standard input, not on its command line.
    probe.write(password.toUtf8());
    probe.closeWriteChannel();
    QDeadlineTimer deadline(g_engineTimeLimitMs.load());
    const bool onWindowThread = QCoreApplication::instance() &&
                                QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!probe.waitForFinished(onWindowThread ? 30 : 200)) {
        if (probe.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            TracePrint(u"PDF engine did not finish loading in time: %s", path);
            probe.kill();
            probe.waitForFinished(5000);
            answer.timedOut = true;
            return answer;
        }
        if (onWindowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const QList<QByteArray> words = probe.readAllStandardOutput().trimmed().split(' ');
    bool errorOk = false;
    bool pagesOk = false;
    if (words.size() == 2) {
        answer.error = words[0].toInt(&errorOk);
        answer.pages = words[1].toInt(&pagesOk);
    }
    answer.ended = errorOk && pagesOk;
    if (!answer.ended)
        TracePrint(u"PDF engine probe gave no answer for %s (exit %d)", path, probe.exitCode());
    return answer;
}

} // namespace

std::shared_ptr<QPDF> OpenPdfWithPassword(const QString& path, const QString& password)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray utf8 = password.toUtf8();
    auto pdf = QPDF::create();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(name.constData(), utf8.constData());
        return pdf;
    } catch (const QPDFExc& e) {
        const QByteArray latin1 = password.toLatin1();
        if (e.getErrorCode() != qpdf_e_password || latin1 == utf8 || QString::fromLatin1(latin1) != password)
            throw;
        pdf = QPDF::create();
        pdf->setSuppressWarnings(true);
        pdf->processFile(name.constData(), latin1.constData());
        return pdf;
    }
}

void CDrawablePdf::SetEngineTimeLimitMs(int milliseconds)
{
    g_engineTimeLimitMs = milliseconds > 0 ? milliseconds : kDefaultEngineTimeLimitMs;
}

void CDrawablePdf::SetEngineProbeProgram(const QString& program)
{
    EngineProbeOverride() = program;
}

CDrawablePdf::~CDrawablePdf() = default;

QString CDrawablePdf::OriginalPath() const
{
    if (m_status != EStatus::Ready || !m_original || !m_original->isOpen())
        return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(m_original->handle());
}

QPdfDocument::Error CDrawablePdf::Load(QPdfDocument& document) const
{
    if (m_status != EStatus::Ready)
        return m_status == EStatus::NeedsPassword ? QPdfDocument::Error::IncorrectPassword
               : m_status == EStatus::UnsupportedProtection ? QPdfDocument::Error::UnsupportedSecurityScheme
                                                            : QPdfDocument::Error::InvalidFileFormat;
    document.setPassword(m_password);
    return document.load(m_drawPath);
}

std::shared_ptr<const CDrawablePdf> CDrawablePdf::Prepare(const QString& path, const QString& password)
{
    std::shared_ptr<CDrawablePdf> result(new CDrawablePdf);
    result->m_password = password;
    const auto unreadable = [&] {
        result->m_status = EStatus::Unreadable;
        result->m_reason = QStringLiteral("A PDF fájl nem olvasható: %1").arg(QDir::toNativeSeparators(path));
        return result;
    };
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return unreadable();
    // The file as it is now stays at hand while the copy lives (a descriptor, nothing copied).
    result->m_original = std::make_unique<QFile>(path);
    if (!result->m_original->open(QIODevice::ReadOnly))
        result->m_original.reset();
    result->m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillon-pdf-XXXXXX"));
    if (!result->m_folder->isValid()) {
        TracePrint(u"No private folder for a PDF copy: %s", result->m_folder->errorString());
        return unreadable();
    }

    // First road: qpdf reads the file; the copy gets a flat page tree and flattened annotations.
    try {
        std::shared_ptr<QPDF> pdf = OpenPdfWithPassword(path, password);
        QPDFObjectHandle root = pdf->getRoot();
        const std::vector<QPDFObjectHandle> pages = CollectPages(*pdf, root.getKey("/Pages"));
        if (pages.empty()) {
            TracePrint(u"PDF without a drawable page: %s", path);
            return unreadable();
        }
        QPDFObjectHandle tree = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
        QPDFObjectHandle kids = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle page : pages) {
            page.replaceKey("/Parent", tree);
            kids.appendItem(page);
        }
        tree.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        tree.replaceKey("/Kids", kids);
        tree.replaceKey("/Count", QPDFObjectHandle::newInteger(int(pages.size())));
        root.replaceKey("/Pages", tree);
        // The engine draws no form fields and no annotations: their appearances become page
        // content (fields without an up-to-date appearance get one first).
        try {
            QPDFAcroFormDocumentHelper(*pdf).generateAppearancesIfNeeded();
        } catch (const std::exception& e) {
            TracePrint(u"PDF form appearances not made: %S", QByteArray(e.what()));
        }
        QPDFPageDocumentHelper(*pdf).flattenAnnotations(0, an_invisible | an_hidden);
        result->m_drawPath = result->m_folder->filePath(QStringLiteral("rajzolhato.pdf"));
        const QByteArray target = QFile::encodeName(result->m_drawPath);
        QPDFWriter writer(*pdf, target.constData());
        // Streams as they are (no decoding and compressing again); the protection is kept.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        result->m_status = EStatus::Ready;
        return result;
    } catch (const SPageTreeRejected&) {
        TracePrint(u"PDF page tree loops or nests too deep: %s", path);
        result->m_status = EStatus::Rejected;
        result->m_reason = QString::fromUtf16(kRejectedReason);
        return result;
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password) {
            result->m_status = EStatus::NeedsPassword;
            result->m_reason = QStringLiteral("A PDF fájl jelszava nem nyitja meg a fájlt.");
            return result;
        }
        TracePrint(u"qpdf cannot read %s: %S", path, QByteArray(e.what()));
    } catch (const std::exception& e) {
        TracePrint(u"qpdf cannot read %s: %S", path, QByteArray(e.what()));
    }

    // Second road: a file only the engine repairs. A copy of it is loaded by the engine in a
    // separate process first; drawn only when that load ended in time.
    result->m_drawPath = result->m_folder->filePath(QStringLiteral("eredeti.pdf"));
    QFile::remove(result->m_drawPath);
    if (!QFile::copy(path, result->m_drawPath))
        return unreadable();
    const SEngineAnswer answer = AskEngine(result->m_drawPath, password);
    if (answer.timedOut) {
        result->m_status = EStatus::Rejected;
        result->m_reason = QString::fromUtf16(kTooSlowReason);
        return result;
    }
    if (!answer.ended)
        return unreadable();
    switch (QPdfDocument::Error(answer.error)) {
    case QPdfDocument::Error::None:
        if (answer.pages <= 0)
            return unreadable();
        result->m_status = EStatus::Ready;
        return result;
    case QPdfDocument::Error::IncorrectPassword:
        result->m_status = EStatus::NeedsPassword;
        result->m_reason = QStringLiteral("A PDF fájl jelszava nem nyitja meg a fájlt.");
        return result;
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        result->m_status = EStatus::UnsupportedProtection;
        result->m_reason = QStringLiteral("A PDF fájl olyan titkosítással védett, amelyet a program nem tud megnyitni.");
        return result;
    default:
        return unreadable();
    }
}
