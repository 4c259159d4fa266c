#include "integrations/views/PdfPrepareStage.h"

#include "integrations/views/PdfAppearances.h"
#include "integrations/views/PdfWorkBudget.h"

#include "core/Trace.h"

#include <QFile>
#include <QList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <qpdf/FileInputSource.hh>
#include <qpdf/Pipeline.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <limits>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace pdfstage {
namespace {

// The page tree could not be taken as it is: it loops, or nests deeper than the limit.
struct SPageTreeRejected
{
    bool loop;
};

// The file is under a standard protection of a version qpdf does not know.
struct SUnknownProtection
{
};

// The pages of a tree, and the places (from 1) of kids that are not pages qpdf could read.
struct SPageWalk
{
    std::vector<QPDFObjectHandle> pages;
    std::vector<int> unreadable;
    bool anyMarks = false;
    // Some kid is written in its list as a value that is no page (a number, null) rather than a
    // reference: the engine numbers the pages of such a list by the order it is asked for them
    // (a page shown twice, another never), so its reading is not taken over this one.
    bool valuesInList = false;
};

// Whether the file holds a catalogue other than root (an earlier or later revision's, which a
// repair may have passed over).
bool HoldsAnotherCatalogue(QPDF& pdf, const QPDFObjectHandle& root, const CPrepareControl& control)
{
    const QPDFObjGen own = root.getObjGen();
    std::size_t seen = 0;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (++seen % 1024 == 0)
            control.Check();
        if (object.getObjGen() != own && object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Catalog"))
            return true;
    }
    return false;
}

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
            if (!node.isIndirect())
                walk.valuesInList = true;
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
            if (step.depth > kMaxPageTreeDepth)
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
                  const CPdfWorkBudget& budget, int markBudget)
{
    struct SPlan
    {
        QPDFPageObjectHelper page;
        std::vector<std::pair<std::string, QPDFObjectHandle>> forms;
        std::string content;
        std::vector<QPDFObjectHandle> kept;
    };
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
    CCopyOutput(FILE* file, const SOptions& options)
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
    const SOptions& m_options;
    int m_error = 0;
    bool m_cancelled = false;
    unsigned m_writes = 0;
};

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


} // namespace pdfstage

std::shared_ptr<QPDF> OpenPdfWithPassword(const QString& path, const QString& password,
                                          const std::function<bool()>& cancelled)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray utf8 = password.toUtf8();
    auto pdf = QPDF::create();
    pdf->setSuppressWarnings(true);
    try {
        pdfstage::ProcessFile(*pdf, name, utf8.constData(), cancelled);
        return pdf;
    } catch (const QPDFExc& e) {
        const QByteArray latin1 = password.toLatin1();
        if (e.getErrorCode() != qpdf_e_password || latin1 == utf8 || QString::fromLatin1(latin1) != password)
            throw;
        pdf = QPDF::create();
        pdf->setSuppressWarnings(true);
        pdfstage::ProcessFile(*pdf, name, latin1.constData(), cancelled);
        return pdf;
    }
}

namespace pdfstage {

SAnswer Run(const QString& source, const QString& password, const QString& drawPath, const SOptions& options)
{
    SAnswer answer;
    using EOutcome = SAnswer::EOutcome;
    const CPrepareControl control(options.cancelled, options.progress);
    const auto outcome = [&](EOutcome value) {
        answer.outcome = value;
        return answer;
    };
    // Whether the trailer names a standard protection qpdf does not know: the file opened again
    // without a password.
    const auto unknownProtection = [&source] {
        auto probe = QPDF::create();
        probe->setSuppressWarnings(true);
        try {
            probe->processFile(QFile::encodeName(source).constData(), "");
        } catch (const std::exception&) {
        }
        return UnknownStandardProtection(*probe);
    };
    try {
        control.Progress(0);
        std::shared_ptr<QPDF> pdf;
        try {
            pdf = OpenPdfWithPassword(source, password, options.cancelled);
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password)
                throw;
            return outcome(unknownProtection() ? EOutcome::UnknownProtection : EOutcome::NeedsPassword);
        }
        if (UnknownStandardProtection(*pdf))
            return outcome(EOutcome::UnknownProtection);
        // The cancel is asked between every two steps, as each may take long on a hostile file.
        control.Check();
        QPDFObjectHandle root = pdf->getRoot();
        control.Check();
        SPageWalk walk = CollectPages(*pdf, root.getKey("/Pages"), control);
        control.Progress(10);
        answer.pages = int(walk.pages.size());
        answer.unreadable = walk.unreadable;
        answer.anyMarks = walk.anyMarks;
        // Pages qpdf could not read (objects it took for null), or a file qpdf had to repair (its
        // repair may take another catalogue than the engine's): the engine may read more. Not
        // where a page list holds values that are no page: the engine misnumbers such a list,
        // and these pages are shown with the places of the entries that are none named.
        // A repaired file whose page list holds such values is left to the engine only where the
        // file holds another catalogue than the one qpdf's repair took: the engine reads that one.
        const bool repaired = pdf->anyWarnings();
        answer.askEngine = walk.pages.empty() ||
                           (!walk.valuesInList && (!walk.unreadable.empty() || repaired)) ||
                           (walk.valuesInList && repaired && HoldsAnotherCatalogue(*pdf, root, control));
        if (walk.pages.empty())
            return outcome(EOutcome::Ready);
        const std::vector<QPDFObjectHandle>& pages = walk.pages;
        root.replaceKey("/Pages", BuildPageTree(*pdf, pages, control));
        control.Check();
        // The engine draws no form fields and no annotations: their appearances become page
        // content (fields whose drawing is missing or does not show their value get one first),
        // within the budget and one time limit that the fields' drawing and the flattening share.
        if (walk.anyMarks) {
            const CPdfWorkBudget budget(options.cancelled,
                                        options.markTimeLimitMs > 0 ? options.markTimeLimitMs : kMarkTimeLimitMs);
            bool allDrawn = true;
            try {
                const SFieldAppearanceCounts made = MakeFieldAppearances(*pdf, budget);
                control.Check();
                allDrawn = !made.stopped;
            } catch (const std::exception& e) {
                TracePrint(u"PDF form appearances not made: %S", QByteArray(e.what()));
            }
            if (!allDrawn || !FlattenMarks(*pdf, pages, control, budget,
                                              options.markBudget > 0 ? options.markBudget : kMarkBudget)) {
                TracePrint(u"PDF marks not drawn (too many or too slow): %s", source);
                answer.marksNotDrawn = true;
            }
            control.Check();
        }
        control.Progress(40);
        // The copy is a new file of this stage's own: a name that exists (the file read, a link
        // planted in its place) is refused, never written over or followed.
        const QByteArray target = QFile::encodeName(drawPath);
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!file) {
            TracePrint(u"PDF copy not written: %s (%S)", drawPath, QByteArray(std::strerror(errno)));
            if (fd >= 0) {
                ::close(fd);
                QFile::remove(drawPath);
            }
            return outcome(EOutcome::NoSpace);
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
            TracePrint(u"PDF copy not written whole: %s (%S)", drawPath, QByteArray(std::strerror(error)));
            closer.reset();
            QFile::remove(drawPath);
            return outcome(EOutcome::NoSpace);
        }
        return outcome(EOutcome::Ready);
    } catch (const SCancelled&) {
        return outcome(EOutcome::Cancelled);
    } catch (const SPageTreeRejected& rejected) {
        TracePrint(u"PDF page tree loops or nests too deep: %s", source);
        return outcome(rejected.loop ? EOutcome::Loops : EOutcome::TooDeep);
    } catch (const QPDFExc& e) {
        TracePrint(u"qpdf cannot read %s: %S", source, QByteArray(e.what()));
        answer.unknownProtection = unknownProtection();
    } catch (const std::exception& e) {
        TracePrint(u"qpdf cannot read %s: %S", source, QByteArray(e.what()));
    }
    answer.pages = 0;
    answer.unreadable.clear();
    answer.anyMarks = answer.marksNotDrawn = answer.askEngine = false;
    return outcome(EOutcome::CannotRead);
}

// "stage <outcome> <unknownProtection> <pages> <anyMarks> <marksNotDrawn> <askEngine> [unreadable …]"
QByteArray WriteAnswer(const SAnswer& answer)
{
    QByteArray line = "stage " + QByteArray::number(int(answer.outcome)) + ' ' +
                      QByteArray::number(int(answer.unknownProtection)) + ' ' + QByteArray::number(answer.pages) + ' ' +
                      QByteArray::number(int(answer.anyMarks)) + ' ' + QByteArray::number(int(answer.marksNotDrawn)) +
                      ' ' + QByteArray::number(int(answer.askEngine));
    for (int place : answer.unreadable)
        line += ' ' + QByteArray::number(place);
    return line;
}

bool ReadAnswer(const QByteArray& line, SAnswer& answer)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() < 7 || words[0] != "stage")
        return false;
    std::vector<long long> numbers;
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        numbers.push_back(words[i].toLongLong(&ok));
        if (!ok || numbers.back() < 0 || numbers.back() > std::numeric_limits<int>::max())
            return false;
    }
    if (numbers[0] > int(SAnswer::EOutcome::Cancelled))
        return false;
    answer = SAnswer();
    answer.outcome = SAnswer::EOutcome(numbers[0]);
    answer.unknownProtection = numbers[1] != 0;
    answer.pages = int(numbers[2]);
    answer.anyMarks = numbers[3] != 0;
    answer.marksNotDrawn = numbers[4] != 0;
    answer.askEngine = numbers[5] != 0;
    for (std::size_t i = 6; i < numbers.size(); ++i)
        answer.unreadable.push_back(int(numbers[i]));
    return true;
}

} // namespace pdfstage
