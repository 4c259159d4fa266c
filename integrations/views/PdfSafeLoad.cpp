#include "integrations/views/PdfSafeLoad.h"

#include "integrations/views/PdfAppearances.h"
#include "integrations/views/PdfProbeLocation.h"

#include "core/KestrinFileSystem/CIOFileSystem.h"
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
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <qpdf/FileInputSource.hh>
#include <qpdf/Pipeline.hh>

#include <QDateTime>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kDefaultEngineTimeLimitMs = 10000;

// The page tree could not be taken as it is: it loops, or nests deeper than the limit.
struct SPageTreeRejected
{
    bool loop;
};

// The caller cancelled the work.
struct SCancelled
{
};

// The file is under a standard protection of a version qpdf does not know.
struct SUnknownProtection
{
};

// Polls the caller's cancel and passes progress on.
class CPrepareControl
{
public:
    explicit CPrepareControl(const CDrawablePdf::SOptions& options) : m_options(options) {}
    void Check() const
    {
        if (m_options.cancelled && m_options.cancelled())
            throw SCancelled();
    }
    void Progress(int percent) const
    {
        if (m_options.progress)
            m_options.progress(percent);
    }
    const CDrawablePdf::SOptions& Options() const { return m_options; }

private:
    const CDrawablePdf::SOptions& m_options;
};

// The pages of a tree, and the places (from 1) of kids that are not pages qpdf could read.
struct SPageWalk
{
    std::vector<QPDFObjectHandle> pages;
    std::vector<int> unreadable;
    bool anyMarks = false;
};

// Pages repeated for nodes that two parents share, at most (a tree of nodes shared level after
// level doubles its pages with each level).
constexpr std::size_t kMaxRepeatedPages = 10000;

// The pages of the tree in order, walked with an explicit stack. A node among its own ancestors (a
// loop) or deeper than the limit rejects the tree. A node two parents share is walked once; at
// its later places its pages are repeated, as a reader shows them, within the tree's own page
// count and a limit (a tree whose nodes are shared level after level would otherwise never end).
// Kids that are not dictionaries are left out and their places noted. Each page gets the
// attributes it inherits from its nodes.
SPageWalk CollectPages(QPDF& pdf, QPDFObjectHandle root, const CPrepareControl& control)
{
    using Inherited = std::map<std::string, QPDFObjectHandle>;
    struct SStep
    {
        QPDFObjectHandle node;
        int depth;
        std::shared_ptr<const Inherited> inherited;
        bool leave = false; // the node's kids are done: it is no longer an ancestor
    };
    static const char* const kInheritable[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};
    SPageWalk walk;
    std::set<QPDFObjGen> ancestors;
    // The pages (first and past the last) of each node walked.
    std::map<QPDFObjGen, std::pair<std::size_t, std::size_t>> walkedNodes;
    std::set<QPDFObjGen> seenPages;
    std::size_t repeated = 0;
    QPDFObjectHandle countValue = root.isDictionary() ? root.getKey("/Count") : QPDFObjectHandle::newNull();
    const long long announced = countValue.isInteger() ? countValue.getIntValue() : 0;
    std::vector<SStep> stack;
    stack.push_back({root, 0, std::make_shared<const Inherited>()});
    int steps = 0;
    while (!stack.empty()) {
        if (++steps % 1024 == 0)
            control.Check();
        SStep step = std::move(stack.back());
        stack.pop_back();
        QPDFObjectHandle node = step.node;
        if (step.leave) {
            ancestors.erase(node.getObjGen());
            walkedNodes[node.getObjGen()].second = walk.pages.size();
            continue;
        }
        if (!node.isDictionary()) {
            walk.unreadable.push_back(int(walk.pages.size() + walk.unreadable.size()) + 1);
            continue;
        }
        QPDFObjectHandle kids = node.getKey("/Kids");
        const bool isNode = kids.isArray() || node.getKey("/Type").isNameAndEquals("/Pages");
        if (isNode) {
            if (node.isIndirect()) {
                if (ancestors.count(node.getObjGen()))
                    throw SPageTreeRejected{true};
                const auto walked = walkedNodes.find(node.getObjGen());
                if (walked != walkedNodes.end()) {
                    // A node shared with an earlier parent: its pages again.
                    for (std::size_t i = walked->second.first; i < walked->second.second; ++i) {
                        if (repeated >= kMaxRepeatedPages || (announced > 0 && walk.pages.size() >= std::size_t(announced)))
                            break;
                        walk.pages.push_back(pdf.makeIndirectObject(walk.pages[i].shallowCopy()));
                        ++repeated;
                    }
                    continue;
                }
            }
            if (step.depth > CDrawablePdf::kMaxPageTreeDepth)
                throw SPageTreeRejected{false};
            std::shared_ptr<const Inherited> inherited = step.inherited;
            for (const char* key : kInheritable)
                if (node.hasKey(key)) {
                    auto own = std::make_shared<Inherited>(*inherited);
                    (*own)[key] = node.getKey(key);
                    inherited = std::move(own);
                }
            if (!kids.isArray())
                continue;
            if (node.isIndirect()) {
                ancestors.insert(node.getObjGen());
                walkedNodes[node.getObjGen()] = {walk.pages.size(), walk.pages.size()};
                stack.push_back({node, step.depth, inherited, true});
            }
            // Pushed last to first, so the first kid comes out first.
            for (int i = kids.getArrayNItems() - 1; i >= 0; --i)
                stack.push_back({kids.getArrayItem(i), step.depth + 1, inherited});
            continue;
        }
        QPDFObjectHandle page = node;
        if (!page.isIndirect())
            page = pdf.makeIndirectObject(page);
        else if (!seenPages.insert(page.getObjGen()).second) {
            // A page listed twice is drawn twice (a copy sharing its contents), within the same
            // limits as a shared node's pages.
            if (repeated >= kMaxRepeatedPages || (announced > 0 && walk.pages.size() >= std::size_t(announced)))
                continue;
            page = pdf.makeIndirectObject(page.shallowCopy());
            ++repeated;
        }
        for (const auto& [key, value] : *step.inherited)
            if (!page.hasKey(key))
                page.replaceKey(key, value);
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        if (page.getKey("/Annots").isArray() && page.getKey("/Annots").getArrayNItems() > 0)
            walk.anyMarks = true;
        walk.pages.push_back(page);
    }
    return walk;
}

// A page tree over the pages (each an indirect page dictionary), a few levels of at most 64 kids:
// the engine finds a page of a balanced tree quickly, while it walks a long flat list of kids for
// every page it looks up (the view asks each page's size). The root node. The cancel is asked at
// each node.
QPDFObjectHandle BuildPageTree(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages, const CPrepareControl& control)
{
    constexpr std::size_t kKidsPerNode = 64;
    std::vector<std::pair<QPDFObjectHandle, long long>> level; // the nodes and their page counts
    for (const QPDFObjectHandle& page : pages)
        level.emplace_back(page, 1);
    do {
        std::vector<std::pair<QPDFObjectHandle, long long>> above;
        for (std::size_t first = 0; first < level.size(); first += kKidsPerNode) {
            control.Check();
            QPDFObjectHandle node = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            control.Check();
            QPDFObjectHandle kids = QPDFObjectHandle::newArray();
            long long count = 0;
            for (std::size_t i = first; i < std::min(level.size(), first + kKidsPerNode); ++i) {
                QPDFObjectHandle kid = level[i].first;
                kid.replaceKey("/Parent", node);
                kids.appendItem(kid);
                count += level[i].second;
            }
            node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
            node.replaceKey("/Kids", kids);
            node.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
            above.emplace_back(node, count);
        }
        level = std::move(above);
    } while (level.size() > 1);
    QPDFObjectHandle root = level.front().first;
    root.removeKey("/Parent");
    return root;
}

// Draws the pages' form fields and annotations into their content, as a PDF reader shows them
// (what qpdf's own flattening does, in time linear in the marks: its names are counted per page
// instead of searched for among all names each time, and a page's resources are its own). All is
// planned before anything changes, so that a drawing stopped by the budget or the time limit
// leaves the pages as they were. False when it stopped there (the budget's deadline, which the
// fields' drawing shared, passed; a cancel throws SCancelled).
bool FlattenMarks(QPDF& pdf, const std::vector<QPDFObjectHandle>& pageObjects, const CPrepareControl& control,
                  const CPdfWorkBudget& budget)
{
    struct SPlan
    {
        QPDFPageObjectHelper page;
        std::vector<std::pair<std::string, QPDFObjectHandle>> forms;
        std::string content;
        std::vector<QPDFObjectHandle> kept;
    };
    const CDrawablePdf::SOptions& options = control.Options();
    const int markBudget = options.markBudget > 0 ? options.markBudget : CDrawablePdf::kMarkBudget;
    QPDFAcroFormDocumentHelper forms(pdf);
    const bool needAppearances = forms.getNeedAppearances();
    std::vector<SPlan> plans;
    int marks = 0;
    for (std::size_t p = 0; p < pageObjects.size(); ++p) {
        QPDFObjectHandle pageObject = pageObjects[p];
        QPDFObjectHandle annotsArray = pageObject.getKey("/Annots");
        if (!annotsArray.isArray() || annotsArray.getArrayNItems() == 0)
            continue;
        control.Check();
        if (budget.Expired())
            return false;
        control.Progress(10 + int(30 * p / pageObjects.size()));
        SPlan plan{QPDFPageObjectHelper(pageObject), {}, {}, {}};
        QPDFObjectHandle rotateValue = pageObject.getKey("/Rotate");
        const int rotate = rotateValue.isInteger() ? rotateValue.getIntValueAsInt() : 0;
        // The names the page's resources hold already, read once.
        QPDFObjectHandle resources = pageObject.getKey("/Resources");
        const std::set<std::string> taken =
            resources.isDictionary() ? resources.getResourceNames() : std::set<std::string>();
        int next = 1;
        for (QPDFAnnotationObjectHelper mark : plan.page.getAnnotations()) {
            if (++marks > markBudget)
                return false;
            if (marks % 64 == 0) {
                control.Check();
                if (budget.Expired())
                    return false;
            }
            QPDFObjectHandle appearance = mark.getAppearanceStream("/N");
            const bool widget = mark.getSubtype() == "/Widget";
            // Fields that ask for new appearances keep their marks (no drawing would be true).
            const bool draw = !(needAppearances && widget);
            if (draw && appearance.isStream()) {
                if (widget) {
                    // The field's default resources (its fonts) reach its appearance.
                    QPDFObjectHandle appearanceResources = appearance.getDict().getKey("/Resources");
                    if (appearanceResources.isIndirect()) {
                        appearance.getDict().replaceKey("/Resources", appearanceResources.shallowCopy());
                        appearanceResources = appearance.getDict().getKey("/Resources");
                    }
                    if (!appearanceResources.isDictionary()) {
                        appearanceResources = QPDFObjectHandle::newDictionary();
                        appearance.getDict().replaceKey("/Resources", appearanceResources);
                    }
                    QPDFObjectHandle defaults = forms.getFieldForAnnotation(mark).getDefaultResources();
                    if (defaults.isDictionary())
                        appearanceResources.mergeResources(defaults);
                }
                std::string name;
                do
                    name = "/QFx" + std::to_string(next++);
                while (taken.count(name));
                const std::string drawn =
                    mark.getPageContentForAppearance(name, rotate, 0, an_invisible | an_hidden);
                if (drawn.empty()) {
                    --next;
                    continue;
                }
                plan.forms.emplace_back(name, appearance);
                plan.content += drawn;
            } else if (draw && !mark.getAppearanceDictionary().isNull()) {
                // An appearance dictionary without a normal appearance: nothing to draw, dropped
                // as a reader would not show it either.
            } else {
                plan.kept.push_back(mark.getObjectHandle());
            }
        }
        plans.push_back(std::move(plan));
    }
    for (SPlan& plan : plans) {
        QPDFObjectHandle page = plan.page.getObjectHandle();
        if (!plan.content.empty()) {
            // The page's own resources and forms (pages may share them), with the marks' forms.
            QPDFObjectHandle resources = page.getKey("/Resources");
            resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
            QPDFObjectHandle xobjects = resources.getKey("/XObject");
            xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
            for (const auto& [name, form] : plan.forms)
                xobjects.replaceKey(name, form);
            resources.replaceKey("/XObject", xobjects);
            page.replaceKey("/Resources", resources);
            plan.page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
            plan.page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + plan.content), false);
        }
        if (plan.kept.empty())
            page.removeKey("/Annots");
        else
            page.replaceKey("/Annots", QPDFObjectHandle::newArray(plan.kept));
    }
    if (!needAppearances)
        pdf.getRoot().removeKey("/AcroForm");
    return true;
}

// The copy's output: a file of the private folder whose every write is checked (a full disk, a
// file size limit). qpdf calls it from destructors too, so it never throws: after a failed write
// or a cancel it takes no more, and the writer's caller asks afterwards.
class CCopyOutput final : public Pipeline
{
public:
    CCopyOutput(FILE* file, const CDrawablePdf::SOptions& options)
        : Pipeline("private PDF copy", nullptr), m_file(file), m_options(options)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        if (m_error != 0 || m_cancelled)
            return;
        if (++m_writes % 256 == 0 && m_options.cancelled && m_options.cancelled()) {
            m_cancelled = true;
            return;
        }
        if (length > 0 && std::fwrite(data, 1, length, m_file) != length)
            m_error = errno ? errno : EIO;
    }
    void finish() override
    {
        if (m_error == 0 && !m_cancelled && (std::fflush(m_file) != 0 || std::ferror(m_file)))
            m_error = errno ? errno : EIO;
    }
    // The error of a failed write (0: none), and whether the caller cancelled meanwhile.
    int Error() const { return m_error; }
    bool Cancelled() const { return m_cancelled; }

private:
    FILE* m_file;
    const CDrawablePdf::SOptions& m_options;
    int m_error = 0;
    bool m_cancelled = false;
    unsigned m_writes = 0;
};

// What the engine said of a file in its separate process.
struct SEngineAnswer
{
    bool ended = false;
    bool timedOut = false;
    // The program is not installed (or could not be started).
    bool missing = false;
    int error = -1;
    int pages = 0;
    // The pages (from 1) the engine cannot read.
    std::vector<int> unreadable;
};

// The engine's load program: the one given, else the one installed with the program.
QString EngineProbeProgram(const CDrawablePdf::SOptions& options)
{
    if (!options.engineProbe.isEmpty())
        return options.engineProbe;
    return FindEngineProbeProgram(QCoreApplication::applicationDirPath());
}

// Loads the file with the engine in a separate process, stopped at the time limit or when the
// caller cancels (then SCancelled is thrown).
SEngineAnswer AskEngine(const QString& path, const QString& password, const CPrepareControl& control)
{
    SEngineAnswer answer;
    const QString program = EngineProbeProgram(control.Options());
    if (program.isEmpty()) {
        TracePrint(u"PDF engine probe program missing");
        answer.missing = true;
        return answer;
    }
    const int limit = control.Options().engineTimeLimitMs > 0 ? control.Options().engineTimeLimitMs
                                                              : kDefaultEngineTimeLimitMs;
    QProcess probe;
    probe.setProgram(program);
    // The probe keeps the limit too (a little later than this side, which names the case), and
    // ends with this program.
    probe.setArguments({path, QString::number(qint64(limit) + 1000), QString::number(::getpid())});
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start();
    if (!probe.waitForStarted(5000)) {
        TracePrint(u"PDF engine probe did not start: %s", program);
        answer.missing = probe.error() == QProcess::FailedToStart;
        return answer;
    }
    // The password on its standard input, not on its command line.
    probe.write(password.toUtf8());
    probe.closeWriteChannel();
    QDeadlineTimer deadline(limit);
    const bool onWindowThread = QCoreApplication::instance() &&
                                QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto stop = [&probe] {
        probe.kill();
        probe.waitForFinished(5000);
    };
    while (!probe.waitForFinished(onWindowThread ? 30 : 50)) {
        if (probe.state() == QProcess::NotRunning)
            break;
        try {
            control.Check();
        } catch (const SCancelled&) {
            stop();
            throw;
        }
        if (deadline.hasExpired()) {
            TracePrint(u"PDF engine did not finish loading in time: %s", path);
            stop();
            answer.timedOut = true;
            return answer;
        }
        if (onWindowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const QList<QByteArray> words = probe.readAllStandardOutput().trimmed().split(' ');
    bool errorOk = false;
    bool pagesOk = false;
    if (words.size() >= 2) {
        answer.error = words[0].toInt(&errorOk);
        answer.pages = words[1].toInt(&pagesOk);
        for (qsizetype i = 2; i < words.size(); ++i)
            answer.unreadable.push_back(words[i].toInt());
    }
    answer.ended = errorOk && pagesOk;
    if (!answer.ended)
        TracePrint(u"PDF engine probe gave no answer for %s (exit %d)", path, probe.exitCode());
    return answer;
}

// A standard protection of a version neither reader knows (the engine and qpdf take versions 1–5,
// revisions 2–6): asking for its password again would never open it.
bool UnknownStandardProtection(QPDF& pdf)
{
    try {
        QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
        if (!encrypt.isDictionary() || !encrypt.getKey("/Filter").isNameAndEquals("/Standard"))
            return false;
        QPDFObjectHandle v = encrypt.getKey("/V");
        QPDFObjectHandle r = encrypt.getKey("/R");
        const long long version = v.isInteger() ? v.getIntValue() : 0;
        const long long revision = r.isInteger() ? r.getIntValue() : -1;
        return version < 0 || version > 5 || version == 3 || revision < 2 || revision > 6;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// At most the first 20 pages are named.
QString CDrawablePdf::PagesUnreadableText(const std::vector<int>& pages)
{
    QStringList places;
    for (std::size_t i = 0; i < pages.size() && i < 20; ++i)
        places << QString::number(pages[i]) + u'.';
    if (pages.size() > 20)
        places.last() += QStringLiteral(" …");
    QString list = places.join(QStringLiteral(", "));
    if (places.size() > 1)
        list = places.mid(0, places.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" és ") + places.last();
    return QString::fromUtf16(pdftext::kPagesUnreadable).arg(list);
}

namespace {

// The private folders' names in the temporary folder, and the lock file in each that its program
// holds while it runs.
const QString kFolderPrefix = QStringLiteral("quillon-pdf-");
const QString kLockName = QStringLiteral(".zar");

// Makes and takes the lock of a folder just made (kept open, not inherited by child processes): a
// file descriptor, or -1. The file is made anew, never opened through a link.
int LockNewFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder + u'/' + kLockName);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether st is of a folder this user made for a private copy: a folder of this user, which no
// one else can enter (0700).
bool IsOwnPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// The names of the private folders in the folder open at dir.
std::vector<QByteArray> PrivateFolderNames(int dir)
{
    std::vector<QByteArray> names;
    const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    const QByteArray prefix = QFile::encodeName(kFolderPrefix);
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix))
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

} // namespace

namespace {

// The file qpdf reads, asking the caller's cancel at every read: the reading of a hostile file
// (an xref stream inflating to a gigabyte, thousands of objects resolved) is made of reads, and a
// cancel ends it at the next one. The cancel passes through qpdf as an exception of no standard
// type, which qpdf does not take for damage.
class CCancellableInput final : public FileInputSource
{
public:
    CCancellableInput(const QByteArray& name, std::function<bool()> cancelled)
        : FileInputSource(name.constData()), m_cancelled(std::move(cancelled))
    {
    }
    size_t read(char* buffer, size_t length) override
    {
        Check();
        return FileInputSource::read(buffer, length);
    }
    qpdf_offset_t findAndSkipNextEOL() override
    {
        Check();
        return FileInputSource::findAndSkipNextEOL();
    }

private:
    void Check() const
    {
        if (m_cancelled && m_cancelled())
            throw SCancelled();
    }
    std::function<bool()> m_cancelled;
};

void ProcessFile(QPDF& pdf, const QByteArray& name, const char* password, const std::function<bool()>& cancelled)
{
    if (cancelled)
        pdf.processInputSource(std::make_shared<CCancellableInput>(name, cancelled), password);
    else
        pdf.processFile(name.constData(), password);
}

} // namespace

std::shared_ptr<QPDF> OpenPdfWithPassword(const QString& path, const QString& password,
                                          const std::function<bool()>& cancelled)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray utf8 = password.toUtf8();
    auto pdf = QPDF::create();
    pdf->setSuppressWarnings(true);
    try {
        ProcessFile(*pdf, name, utf8.constData(), cancelled);
        return pdf;
    } catch (const QPDFExc& e) {
        const QByteArray latin1 = password.toLatin1();
        if (e.getErrorCode() != qpdf_e_password || latin1 == utf8 || QString::fromLatin1(latin1) != password)
            throw;
        pdf = QPDF::create();
        pdf->setSuppressWarnings(true);
        ProcessFile(*pdf, name, latin1.constData(), cancelled);
        return pdf;
    }
}

void CDrawablePdf::AddRemark(CDrawablePdf& drawable, const QString& remark)
{
    drawable.m_remark = drawable.m_remark.isEmpty() ? remark : drawable.m_remark + u'\n' + remark;
}

void CDrawablePdf::NotePagesNotShown(CDrawablePdf& drawable, const std::vector<int>& pages, bool inCopy)
{
    drawable.m_pagesNotShown = PagesUnreadableText(pages);
    drawable.m_unreadablePages.clear();
    drawable.m_pagesLeftOut = inCopy ? std::vector<int>() : pages;
    if (inCopy)
        for (int page : pages)
            drawable.m_unreadablePages.push_back(page - 1);
    AddRemark(drawable, drawable.m_pagesNotShown);
}

CDrawablePdf::~CDrawablePdf()
{
    // The folder goes first, its lock after: a later program never takes a folder being removed
    // for one left behind.
    m_folder.reset();
}

QString CDrawablePdf::OriginalPath() const
{
    if (m_status != EStatus::Ready || !m_original || !m_original->isOpen())
        return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(m_original->handle());
}

QString CDrawablePdf::ReadPath() const
{
    if (m_status != EStatus::Ready)
        return QString();
    if (!m_drawFile || !m_drawFile->isOpen())
        return m_drawPath;
    return QStringLiteral("/proc/self/fd/%1").arg(m_drawFile->handle());
}

QPdfDocument::Error CDrawablePdf::Load(QPdfDocument& document) const
{
    if (m_status != EStatus::Ready)
        return m_status == EStatus::NeedsPassword ? QPdfDocument::Error::IncorrectPassword
               : m_status == EStatus::UnsupportedProtection ? QPdfDocument::Error::UnsupportedSecurityScheme
                                                            : QPdfDocument::Error::InvalidFileFormat;
    document.setPassword(m_password);
    return document.load(ReadPath());
}

// The shared temporary folder may hold folders of other users under the same names: only this
// user's own private folders (0700, reached without a link) are looked at, their lock opened
// without following a link, and each is emptied through descriptors (EmptyFolderAt), so
// that a link put anywhere in it is removed as a link and never followed.
int CDrawablePdf::RemoveCopiesOfEndedPrograms(const QString& folder)
{
    const QString tempPath = folder.isEmpty() ? QDir::tempPath() : folder;
    const int temp = ::open(QFile::encodeName(tempPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0)
        return 0;
    int removed = 0;
    for (const QByteArray& name : PrivateFolderNames(temp)) {
        const int dir = ::openat(temp, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (dir < 0 || ::fstat(dir, &st) != 0 || !IsOwnPrivateFolder(st)) {
            if (dir >= 0)
                ::close(dir);
            TracePrint(u"PDF folder not this user's own, left alone: %S", name);
            continue;
        }
        bool ended = false;
        const int lock = ::openat(dir, QFile::encodeName(kLockName).constData(),
                                  O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock >= 0) {
            // The lock is free once its program ended, however it ended.
            struct stat lockStat {};
            ended = ::fstat(lock, &lockStat) == 0 && S_ISREG(lockStat.st_mode) && lockStat.st_uid == ::geteuid() &&
                    ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        } else if (errno == ENOENT) {
            // A folder without a lock: its program ended before taking one (or came before
            // locks). One just made is left to its program.
            ended = QDateTime::fromSecsSinceEpoch(st.st_mtime).secsTo(QDateTime::currentDateTime()) > 600;
        }
        if (ended && EmptyFolderAt(dir) == 0 && ::unlinkat(temp, name.constData(), AT_REMOVEDIR) == 0)
            ++removed;
        if (lock >= 0)
            ::close(lock);
        ::close(dir);
    }
    ::close(temp);
    if (removed > 0)
        TracePrint(u"PDF copies of ended programs removed: %d", removed);
    return removed;
}

std::shared_ptr<const CDrawablePdf> CDrawablePdf::Prepare(const QString& path, const QString& password)
{
    return Prepare(path, password, SOptions());
}

std::shared_ptr<const CDrawablePdf> CDrawablePdf::Prepare(const QString& path, const QString& password,
                                                          const SOptions& options)
{
    std::shared_ptr<CDrawablePdf> result(new CDrawablePdf);
    result->m_password = password;
    const CPrepareControl control(options);
    const QString tempFolder = options.tempFolder.isEmpty() ? QDir::tempPath() : options.tempFolder;
    const auto finish = [&](EStatus status, const QString& reason = QString()) {
        // Whatever the road, a preparation the user cancelled is never ready.
        if (status == EStatus::Ready && options.cancelled && options.cancelled())
            status = EStatus::Cancelled;
        if (status == EStatus::Ready) {
            // The copy read through a descriptor from now on: its removal from disk leaves it readable.
            result->m_drawFile = std::make_shared<QFile>(result->m_drawPath);
            if (!result->m_drawFile->open(QIODevice::ReadOnly))
                result->m_drawFile.reset();
        }
        result->m_status = status;
        result->m_reason = reason;
        control.Progress(100);
        return result;
    };
    const auto unreadable = [&] {
        return finish(EStatus::Unreadable,
                      QString::fromUtf16(pdftext::kUnreadableAt).arg(QDir::toNativeSeparators(path)));
    };
    const auto noSpace = [&] {
        return finish(EStatus::NoTempSpace,
                      QString::fromUtf16(pdftext::kNoTempSpace).arg(QDir::toNativeSeparators(tempFolder)));
    };
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return unreadable();
    static std::once_flag swept;
    std::call_once(swept, [] { RemoveCopiesOfEndedPrograms(); });

    // The private folder: an earlier try's, or a new one locked as its program's.
    const CDrawablePdf* previous = options.previous.get();
    if (previous && previous->m_folder) {
        result->m_folder = previous->m_folder;
        result->m_folderLock = previous->m_folderLock;
        result->m_engineCopy = previous->m_engineCopy;
        result->m_qpdfCannotRead = previous->m_qpdfCannotRead;
    } else {
        auto folder = std::make_shared<QTemporaryDir>(tempFolder + u'/' + kFolderPrefix + QStringLiteral("XXXXXX"));
        if (!folder->isValid()) {
            TracePrint(u"No private folder for a PDF copy: %s", folder->errorString());
            return noSpace();
        }
        const int fd = LockNewFolder(folder->path());
        if (fd < 0) {
            TracePrint(u"No lock in the private folder of a PDF copy: %s", folder->path());
            return noSpace();
        }
        result->m_folderLock = std::shared_ptr<int>(new int(fd), [](int* lock) {
            ::close(*lock);
            delete lock;
        });
        result->m_folder = std::move(folder);
    }
    // The file as it is now stays at hand while the copy lives (a descriptor, nothing copied); a
    // retry keeps the one the first try opened.
    if (previous && previous->m_original) {
        result->m_original = previous->m_original;
    } else {
        result->m_original = std::make_shared<QFile>(path);
        if (!result->m_original->open(QIODevice::ReadOnly))
            result->m_original.reset();
    }
    // Both readers read that file, not one put in its place meanwhile.
    const QString source = result->m_original
                               ? QStringLiteral("/proc/self/fd/%1").arg(result->m_original->handle())
                               : path;

    // The engine's road: the file as the engine reads it, from a copy of its own, loaded in a
    // separate process first; a load that did not end in time is refused.
    enum class EEngine { Shown, Unreadable, NoSpace, TimedOut, NeedsPassword, Unsupported, Missing };
    int enginePages = 0; // the pages the engine reads
    std::vector<int> engineUnreadable;
    const auto tryEngine = [&]() -> EEngine {
        if (result->m_engineCopy.isEmpty()) {
            const QString copy = result->m_folder->filePath(QStringLiteral("eredeti.pdf"));
            QFile::remove(copy);
            if (!QFile::copy(source, copy)) {
                // The file was readable a moment ago: the copy could not be written.
                TracePrint(u"PDF copy for the engine not written: %s", copy);
                QFile::remove(copy);
                return EEngine::NoSpace;
            }
            result->m_engineCopy = copy;
        }
        const SEngineAnswer answer = AskEngine(result->m_engineCopy, password, control);
        if (answer.missing)
            return EEngine::Missing;
        if (answer.timedOut)
            return EEngine::TimedOut;
        if (!answer.ended)
            return EEngine::Unreadable;
        switch (QPdfDocument::Error(answer.error)) {
        case QPdfDocument::Error::None:
            enginePages = answer.pages - int(answer.unreadable.size());
            engineUnreadable = answer.unreadable;
            return enginePages > 0 ? EEngine::Shown : EEngine::Unreadable;
        case QPdfDocument::Error::IncorrectPassword:
            return EEngine::NeedsPassword;
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return EEngine::Unsupported;
        default:
            return EEngine::Unreadable;
        }
    };
    const auto engineResult = [&](EEngine engine) {
        switch (engine) {
        case EEngine::Shown:
            result->m_drawPath = result->m_engineCopy;
            if (!engineUnreadable.empty())
                NotePagesNotShown(*result, engineUnreadable, true);
            return finish(EStatus::Ready);
        case EEngine::NoSpace:
            return noSpace();
        case EEngine::TimedOut:
            return finish(EStatus::Rejected, QString::fromUtf16(kTooSlowReason));
        case EEngine::NeedsPassword:
            return finish(EStatus::NeedsPassword, QString::fromUtf16(pdftext::kWrongPassword));
        case EEngine::Unsupported:
            return finish(EStatus::UnsupportedProtection, QString::fromUtf16(pdftext::kUnsupportedProtection));
        case EEngine::Missing:
            result->m_engineProgramMissing = true;
            return finish(EStatus::Unreadable, QString::fromUtf16(pdftext::kEngineProgramMissing));
        case EEngine::Unreadable:
            break;
        }
        return unreadable();
    };

    bool unknownProtection = false;
    try {
        control.Progress(0);
        if (result->m_qpdfCannotRead)
            return engineResult(tryEngine());
        // First road: qpdf reads the file; the copy gets a flat page tree and flattened annotations.
        std::shared_ptr<QPDF> pdf;
        try {
            pdf = OpenPdfWithPassword(source, password, options.cancelled);
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password)
                throw;
            auto probe = QPDF::create();
            probe->setSuppressWarnings(true);
            try {
                probe->processFile(QFile::encodeName(source).constData(), "");
            } catch (const std::exception&) {
            }
            if (UnknownStandardProtection(*probe))
                throw SUnknownProtection();
            return finish(EStatus::NeedsPassword, QString::fromUtf16(pdftext::kWrongPassword));
        }
        if (UnknownStandardProtection(*pdf))
            throw SUnknownProtection();
        // The cancel is asked between every two steps, as each may take long on a hostile file.
        control.Check();
        QPDFObjectHandle root = pdf->getRoot();
        control.Check();
        SPageWalk walk = CollectPages(*pdf, root.getKey("/Pages"), control);
        control.Progress(10);
        // Pages qpdf could not read (objects it took for null), or a file qpdf had to repair (its
        // repair may take another catalogue than the engine's): the engine may read more. Its
        // reading is shown when it has more pages; else qpdf's pages are, and the user is told
        // which could not be read.
        if (walk.pages.empty() || !walk.unreadable.empty() || pdf->anyWarnings()) {
            TracePrint(u"qpdf read %d pages of %s, %d not", int(walk.pages.size()), path, int(walk.unreadable.size()));
            const EEngine engine = tryEngine();
            if (engine == EEngine::Shown && enginePages > int(walk.pages.size())) {
                if (walk.anyMarks)
                    AddRemark(*result, QString::fromUtf16(pdftext::kMarksNotDrawn));
                return engineResult(engine);
            }
            if (walk.pages.empty())
                return engineResult(engine == EEngine::Shown ? EEngine::Unreadable : engine);
            if (!walk.unreadable.empty())
                NotePagesNotShown(*result, walk.unreadable, false);
        }
        const std::vector<QPDFObjectHandle>& pages = walk.pages;
        root.replaceKey("/Pages", BuildPageTree(*pdf, pages, control));
        control.Check();
        // The engine draws no form fields and no annotations: their appearances become page
        // content (fields whose drawing is missing or does not show their value get one first),
        // within the budget and one time limit that the fields' drawing and the flattening share.
        if (walk.anyMarks) {
            const CPdfWorkBudget budget(options.cancelled, options.markTimeLimitMs > 0
                                                               ? options.markTimeLimitMs
                                                               : CDrawablePdf::kMarkTimeLimitMs);
            bool allDrawn = true;
            try {
                const SFieldAppearanceCounts made = MakeFieldAppearances(*pdf, budget);
                control.Check();
                allDrawn = !made.stopped;
            } catch (const std::exception& e) {
                TracePrint(u"PDF form appearances not made: %S", QByteArray(e.what()));
            }
            if (!allDrawn || !FlattenMarks(*pdf, pages, control, budget)) {
                TracePrint(u"PDF marks not drawn (too many or too slow): %s", path);
                AddRemark(*result, QString::fromUtf16(pdftext::kMarksNotDrawn));
            }
            control.Check();
        }
        control.Progress(40);
        result->m_drawPath = result->m_folder->filePath(QStringLiteral("rajzolhato.pdf"));
        const QByteArray target = QFile::encodeName(result->m_drawPath);
        FILE* file = std::fopen(target.constData(), "wbe");
        if (!file) {
            TracePrint(u"PDF copy not written: %s (%S)", result->m_drawPath, QByteArray(std::strerror(errno)));
            return noSpace();
        }
        std::unique_ptr<FILE, int (*)(FILE*)> closer(file, &std::fclose);
        CCopyOutput output(file, options);
        {
            QPDFWriter writer(*pdf);
            writer.setOutputPipeline(&output);
            // Streams as they are (no decoding and compressing again). The protection is kept,
            // except where the file opens without a password: anyone may read it, and the engine
            // cannot decrypt every protection qpdf can (e.g. an RC4 key said to be 256 bits
            // long), so the copy in the private folder goes without it.
            writer.setStreamDataMode(qpdf_s_preserve);
            if (password.isEmpty() && pdf->isEncrypted())
                writer.setPreserveEncryption(false);
            writer.registerProgressReporter(std::make_shared<QPDFWriter::FunctionProgressReporter>(
                [&control](int percent) { control.Progress(40 + percent * 59 / 100); }));
            writer.write();
        }
        if (output.Cancelled())
            throw SCancelled();
        control.Check();
        // A write the disk cut short shows at the latest when the file is closed.
        if (output.Error() != 0 || std::fclose(closer.release()) != 0) {
            const int error = output.Error() ? output.Error() : errno;
            TracePrint(u"PDF copy not written whole: %s (%S)", result->m_drawPath, QByteArray(std::strerror(error)));
            closer.reset();
            QFile::remove(result->m_drawPath);
            return noSpace();
        }
        return finish(EStatus::Ready);
    } catch (const SCancelled&) {
        return finish(EStatus::Cancelled);
    } catch (const SPageTreeRejected& rejected) {
        TracePrint(u"PDF page tree loops or nests too deep: %s", path);
        return finish(EStatus::Rejected, QString::fromUtf16(rejected.loop ? kLoopReason : kTooDeepReason));
    } catch (const SUnknownProtection&) {
        TracePrint(u"qpdf does not know the protection of %s", path);
        unknownProtection = true;
    } catch (const QPDFExc& e) {
        TracePrint(u"qpdf cannot read %s: %S", path, QByteArray(e.what()));
        auto probe = QPDF::create();
        probe->setSuppressWarnings(true);
        try {
            probe->processFile(QFile::encodeName(source).constData(), "");
        } catch (const std::exception&) {
        }
        unknownProtection = UnknownStandardProtection(*probe);
    } catch (const std::exception& e) {
        TracePrint(u"qpdf cannot read %s: %S", path, QByteArray(e.what()));
    }
    // Second road: a file only the engine repairs, or whose protection only the engine knows.
    result->m_qpdfCannotRead = true;
    result->m_remark.clear();
    result->m_pagesNotShown.clear();
    try {
        const EEngine engine = tryEngine();
        // A protection neither reader opens: the engine would only ask for a password again and
        // again.
        if (unknownProtection && engine != EEngine::Shown && engine != EEngine::NoSpace && engine != EEngine::TimedOut)
            return finish(EStatus::UnsupportedProtection, QString::fromUtf16(pdftext::kUnsupportedProtection));
        return engineResult(engine);
    } catch (const SCancelled&) {
        return finish(EStatus::Cancelled);
    }
}
