// bench_xml: parse, walk and serialise a generated filing-XML-like document (10 MB and 100 KB)
// with our tree, pugixml, Xerces-C's DOM parser and libxml2, side by side: parsed from a file and from a
// string in memory (ours from the decoded QString, the others from the UTF-8 bytes). Prints MB/s of each step and
// the peak memory of the parse: the growth of the peak resident set during one parse over the
// resident set before it, the finished tree included. Each peak is measured in a fresh process
// (the benchmark runs itself with --peak), so that memory freed by earlier runs and kept by an
// allocator or a pool cannot hide the growth.

#include "bench/BenchMemory.h"
#include "core/XMLTree.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <ctime>

#ifdef QUILLON_BENCH_XERCES
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#endif
#ifdef QUILLON_BENCH_PUGIXML
#include <pugixml.hpp>
#endif
#ifdef QUILLON_BENCH_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A filing-XML-like document: nested sections with many attributes and Hungarian text.
std::string Generate(std::size_t targetBytes)
{
    static const char* names[] = {"Példa Építő és Kereskedelmi Korlátolt Felelősségű Társaság",
                                  "Árvíztűrő Tükörfúrógép Zártkörűen Működő Részvénytársaság",
                                  "Kovács-Szőke Éva Zsófia", "Budapest, Fő utca 12. II. emelet 3."};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<nyk:Kerelem xmlns:nyk=\"http://example.hu/nyk\" verzio=\"2.1\" tipus=\"valtozasbejegyzes\">\r\n";
    int serial = 0;
    while (out.size() < targetBytes) {
        ++serial;
        out += " <nyk:Rovat azonosito=\"R" + std::to_string(serial) + "\" sorszam=\"" + std::to_string(serial % 97) +
               "\" valtozas=\"igen\" hatalyos=\"2021-03-15\" torolve=\"false\">\r\n";
        out += "  <nyk:Alrovat sorszam=\"1\" tipus=\"cegnev\">\r\n";
        for (int depth = 0; depth < 4; ++depth) {
            out += std::string(std::size_t(3 + depth), ' ') + "<nyk:Szakasz szint=\"" + std::to_string(depth) +
                   "\" jelleg=\"adat\" kod=\"K" + std::to_string(serial * 7 % 1000) + "\">\r\n";
            out += std::string(std::size_t(4 + depth), ' ') + "<nyk:Mezo nev=\"cegnev\" nyelv=\"hu\">" +
                   names[(serial + depth) % 4] + "</nyk:Mezo>\r\n";
            out += std::string(std::size_t(4 + depth), ' ') +
                   "<nyk:Datum ev=\"2021\" ho=\"03\" nap=\"15\">2021.03.15.</nyk:Datum><nyk:Jel/>\r\n";
        }
        for (int depth = 3; depth >= 0; --depth)
            out += std::string(std::size_t(3 + depth), ' ') + "</nyk:Szakasz>\r\n";
        out += "  </nyk:Alrovat>\r\n </nyk:Rovat>\r\n";
    }
    out += "</nyk:Kerelem>\r\n";
    return out;
}

// CPU time of the process per run: the machine is shared, and wall time counts the waits for a core.
double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& run, int repeat)
{
    const double start = CpuNow();
    for (int i = 0; i < repeat; ++i)
        run();
    return (CpuNow() - start) / repeat;
}

struct CResult
{
    double parse = 0, fromString = 0, walk = 0, serialise = 0;
    long peakKb = 0; // resident-set growth at the peak of one parse
    long keptKb = 0; // resident-set growth once the parse is done (the document held)
};

void Print(const char* who, const CResult& r, double mb)
{
    std::printf("  %-10s parse %8.1f MB/s   string %8.1f MB/s   walk %8.1f MB/s   serialise %8.1f MB/s", who,
                mb / r.parse, mb / r.fromString, mb / r.walk, mb / r.serialise);
    if (r.peakKb > 0)
        std::printf("   peak %7.2f MB (%.2fx)   held %7.2f MB (%.2fx)", r.peakKb / 1024.0, r.peakKb / 1024.0 / mb,
                    r.keptKb / 1024.0, r.keptKb / 1024.0 / mb);
    std::printf("\n");
}

// Measures the peak growth and the held growth of one parse that is then freed.
template <typename Parse, typename Free>
void PeakOf(CResult& r, Parse parse, Free free)
{
    malloc_trim(0);
    const long before = benchmem::StatusKb("VmRSS:");
    benchmem::ResetPeak();
    auto doc = parse();
    r.peakKb = benchmem::StatusKb("VmHWM:") - before;
    r.keptKb = benchmem::StatusKb("VmRSS:") - before;
    free(doc);
}

CResult Ours(const QString& path, const std::string& text, int repeat)
{
    const XMLTree& tree = XMLTree::Shared();
    CResult r;
    XMLNode* root = nullptr;
    r.parse = Seconds([&] { tree.LoadFile(path, root); }, repeat);
    const QString decoded = QString::fromUtf8(text);
    r.fromString = Seconds([&] { tree.Parse(decoded, root); }, repeat); // the tree held is freed first
    long count = 0;
    r.walk = Seconds([&] {
        std::vector<const XMLNode*> stack{root};
        QString value;
        while (!stack.empty()) {
            const XMLNode* n = stack.back();
            stack.pop_back();
            count += n->GetName().size();
            if (n->IsElement() && tree.GetAttribute(n, u"sorszam", value) == 0)
                count += value.size();
            for (int i = n->GetChildCount() - 1; i >= 0; --i)
                stack.push_back(n->GetChild(i));
        }
    }, repeat);
    QString out;
    r.serialise = Seconds([&] { tree.ToString(root, out, {}, {}, 0); }, repeat);
    tree.DeleteNode(root);
    return r;
}

#ifdef QUILLON_BENCH_XERCES
CResult Xerces(const std::string& path, const std::string& text, int repeat)
{
    using namespace xercesc;
    CResult r;
    const auto parse = [&](bool fromString) {
        auto* parser = new XercesDOMParser;
        parser->setValidationScheme(XercesDOMParser::Val_Never);
        parser->setDoNamespaces(true);
        if (fromString) {
            const MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "bench");
            parser->parse(source);
        } else {
            parser->parse(path.c_str());
        }
        return parser;
    };
    XercesDOMParser* parser = nullptr;
    r.parse = Seconds([&] { delete parser; parser = parse(false); }, repeat);
    r.fromString = Seconds([&] { delete parser; parser = parse(true); }, repeat);
    DOMDocument* doc = parser->getDocument();
    long count = 0;
    XMLCh* attr = XMLString::transcode("sorszam");
    r.walk = Seconds([&] {
        std::vector<DOMNode*> stack{doc->getDocumentElement()};
        while (!stack.empty()) {
            DOMNode* n = stack.back();
            stack.pop_back();
            count += XMLString::stringLen(n->getNodeName());
            if (n->getNodeType() == DOMNode::ELEMENT_NODE)
                count += XMLString::stringLen(static_cast<DOMElement*>(n)->getAttribute(attr));
            for (DOMNode* c = n->getLastChild(); c; c = c->getPreviousSibling())
                stack.push_back(c);
        }
    }, repeat);
    XMLString::release(&attr);
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMLSSerializer* writer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
    r.serialise = Seconds([&] {
        XMLCh* s = writer->writeToString(doc);
        XMLString::release(&s);
    }, repeat);
    writer->release();
    delete parser;
    return r;
}
#endif

#ifdef QUILLON_BENCH_PUGIXML
// pugixml's default build (UTF-8 in memory): the time to build and free the tree, as for ours.
CResult Pugi(const std::string& path, const std::string& text, int repeat)
{
    CResult r;
    auto doc = std::make_unique<pugi::xml_document>();
    r.parse = Seconds([&] {
        doc = std::make_unique<pugi::xml_document>();
        doc->load_file(path.c_str());
    }, repeat);
    r.fromString = Seconds([&] {
        doc = std::make_unique<pugi::xml_document>();
        doc->load_buffer(text.data(), text.size()); // copied: the caller's text stays as it is
    }, repeat);
    long count = 0;
    r.walk = Seconds([&] {
        std::vector<pugi::xml_node> stack{doc->document_element()};
        while (!stack.empty()) {
            const pugi::xml_node n = stack.back();
            stack.pop_back();
            count += long(std::strlen(n.name()));
            if (n.type() == pugi::node_element)
                count += long(std::strlen(n.attribute("sorszam").value()));
            for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
                stack.push_back(c);
        }
    }, repeat);
    r.serialise = Seconds([&] {
        struct CStringWriter : pugi::xml_writer
        {
            std::string out;
            void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
        } writer;
        doc->save(writer, "", pugi::format_raw);
    }, repeat);
    return r;
}
#endif

#ifdef QUILLON_BENCH_LIBXML2
CResult LibXml2(const std::string& path, const std::string& text, int repeat)
{
    CResult r;
    const auto parse = [&] { return xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_HUGE); };
    xmlDocPtr doc = nullptr;
    r.parse = Seconds([&] { xmlFreeDoc(doc); doc = parse(); }, repeat);
    r.fromString = Seconds([&] {
        xmlFreeDoc(doc);
        doc = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_NOBLANKS | XML_PARSE_HUGE);
    }, repeat);
    long count = 0;
    r.walk = Seconds([&] {
        std::vector<xmlNodePtr> stack{xmlDocGetRootElement(doc)};
        while (!stack.empty()) {
            xmlNodePtr n = stack.back();
            stack.pop_back();
            count += n->name ? long(std::strlen(reinterpret_cast<const char*>(n->name))) : 0;
            if (n->type == XML_ELEMENT_NODE)
                if (xmlChar* v = xmlGetProp(n, BAD_CAST "sorszam")) {
                    count += long(std::strlen(reinterpret_cast<const char*>(v)));
                    xmlFree(v);
                }
            for (xmlNodePtr c = n->last; c; c = c->prev)
                stack.push_back(c);
        }
    }, repeat);
    r.serialise = Seconds([&] {
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &mem, &size);
        xmlFree(mem);
    }, repeat);
    xmlFreeDoc(doc);
    return r;
}
#endif

// Builds a tree of 600,000 nodes the way the program's writers do (CreateNode, AppendChild:
// elements with attributes, each with a text child) and frees it; prints ns per node for each.
void NodeMaking()
{
    const XMLTree& tree = XMLTree::Shared();
    const QString names[] = {QStringLiteral("Blokk"), QStringLiteral("Mezo"), QStringLiteral("Szoveg")};
    const QString attributes = QStringLiteral("id=\"12\" tipus=\"adat\"");
    const QString text = QStringLiteral("Példa Kft.");
    constexpr int kNodes = 600000;
    XMLNode* root = nullptr;
    double make = 0, free = 0;
    constexpr int kRepeat = 5;
    for (int r = 0; r < kRepeat; ++r) {
        make += Seconds([&] {
            root = tree.CreateNode(QStringLiteral("Dokumentum"));
            XMLNode* block = nullptr;
            for (int i = 0; i < kNodes / 2; ++i) {
                if (i % 50 == 0)
                    block = root->AppendChild(tree.CreateNode(names[0], attributes));
                XMLNode* field = block->AppendChild(tree.CreateNode(names[1 + i % 2], attributes));
                field->AppendChild(tree.CreateNode(text, {}, false));
            }
        }, 1);
        free += Seconds([&] { tree.DeleteNode(root); }, 1);
    }
    std::printf("nodes: %d made in %.1f ns each, freed in %.1f ns each\n", kNodes, make / kRepeat / kNodes * 1e9,
                free / kRepeat / kNodes * 1e9);
}

// The peak of one parse by the named parser, measured in this (fresh) process; prints the peak
// and the held growth in KB. A tiny document is parsed first (warm), so that the first run of
// the parser's code and its one-time set-up are not counted as memory of the document.
int PeakChild(const char* who, const char* path, const char* warm)
{
    CResult r;
    if (std::strcmp(who, "ours") == 0) {
        XMLTree::SetFastParsing(!std::getenv("QUILLON_BENCH_XML_GENERAL"));
        const XMLTree& tree = XMLTree::Shared();
        const QString file = QString::fromLocal8Bit(path);
        XMLNode* n = nullptr;
        tree.LoadFile(QString::fromLocal8Bit(warm), n);
        tree.DeleteNode(n);
        PeakOf(r, [&] { XMLNode* n = nullptr; tree.LoadFile(file, n); return n; },
               [&](XMLNode* n) { tree.DeleteNode(n); });
    }
#ifdef QUILLON_BENCH_XERCES
    if (std::strcmp(who, "xerces-c") == 0) {
        using namespace xercesc;
        XMLPlatformUtils::Initialize();
        const auto parse = [](const char* p) {
            auto* parser = new XercesDOMParser;
            parser->setValidationScheme(XercesDOMParser::Val_Never);
            parser->setDoNamespaces(true);
            parser->parse(p);
            return parser;
        };
        delete parse(warm);
        PeakOf(r, [&] { return parse(path); }, [](XercesDOMParser* p) { delete p; });
        XMLPlatformUtils::Terminate();
    }
#endif
#ifdef QUILLON_BENCH_PUGIXML
    if (std::strcmp(who, "pugixml") == 0) {
        const auto parse = [](const char* p) {
            auto doc = std::make_unique<pugi::xml_document>();
            doc->load_file(p);
            return doc;
        };
        parse(warm);
        PeakOf(r, [&] { return parse(path); }, [](std::unique_ptr<pugi::xml_document>& d) { d.reset(); });
    }
#endif
#ifdef QUILLON_BENCH_LIBXML2
    if (std::strcmp(who, "libxml2") == 0) {
        const auto parse = [](const char* p) { return xmlReadFile(p, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_HUGE); };
        xmlFreeDoc(parse(warm));
        PeakOf(r, [&] { return parse(path); }, [](xmlDocPtr d) { xmlFreeDoc(d); });
    }
#endif
    std::printf("%ld %ld\n", r.peakKb, r.keptKb);
    return 0;
}

// Runs this program with the arguments in a fresh process and returns what it printed ("" when
// it could not be started).
std::string RunChild(std::vector<std::string> args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string exe = "/proc/self/exe";
    std::vector<char*> argv{exe.data()};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(got));
    close(fds[0]);
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// Runs this program with --peak in a fresh process and reads its two figures.
void MeasurePeak(CResult& r, const char* who, const std::string& path, const std::string& warm)
{
    const std::string out = RunChild({"--peak", who, path, warm});
    std::sscanf(out.c_str(), "%ld %ld", &r.peakKb, &r.keptKb);
}

// The named parser's timings on the document, measured alone in this process.
CResult Measure(const char* who, const QString& path, const std::string& text, int repeat)
{
    [[maybe_unused]] const std::string local = path.toStdString();
    if (std::strcmp(who, "ours") == 0)
        return Ours(path, text, repeat);
#ifdef QUILLON_BENCH_PUGIXML
    if (std::strcmp(who, "pugixml") == 0)
        return Pugi(local, text, repeat);
#endif
#ifdef QUILLON_BENCH_XERCES
    if (std::strcmp(who, "xerces-c") == 0)
        return Xerces(local, text, repeat);
#endif
#ifdef QUILLON_BENCH_LIBXML2
    if (std::strcmp(who, "libxml2") == 0)
        return LibXml2(local, text, repeat);
#endif
    return {};
}

// The same in a fresh process (--alone), so that no parser's figure depends on what the
// allocator kept from an earlier one.
CResult MeasureAlone(const char* who, const std::string& path, std::size_t size, int repeat)
{
    CResult r;
    const std::string out = RunChild({"--alone", who, path, std::to_string(size), std::to_string(repeat)});
    std::sscanf(out.c_str(), "%lf %lf %lf %lf", &r.parse, &r.fromString, &r.walk, &r.serialise);
    return r;
}

const char* const kParsers[] = {"ours",
#ifdef QUILLON_BENCH_PUGIXML
                                 "pugixml",
#endif
#ifdef QUILLON_BENCH_XERCES
                                 "xerces-c",
#endif
#ifdef QUILLON_BENCH_LIBXML2
                                 "libxml2",
#endif
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--peak") == 0)
        return PeakChild(argv[2], argv[3], argv[4]);
    // --parse KB RUNS [general]: our parse alone of a document of that size, for a profiler
    // (general: without the parser's fast paths).
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--parse") == 0) {
        XMLTree::SetFastParsing(argc == 4);
        if (argc == 5)
            setenv("QUILLON_BENCH_XML_GENERAL", "1", 1); // the peak's child process too
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        const std::string text = Generate(std::size_t(std::atol(argv[2])) << 10);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("\xEF\xBB\xBF");
        file.write(text.data(), qint64(text.size()));
        file.close();
        const XMLTree& tree = XMLTree::Shared();
        XMLNode* root = nullptr;
        const int runs = std::atoi(argv[3]);
        const double seconds = Seconds([&] { tree.LoadFile(path, root); }, runs);
        tree.DeleteNode(root);
        const QString warmPath = dir.filePath(QStringLiteral("warm.xml"));
        QFile warmFile(warmPath);
        warmFile.open(QIODevice::WriteOnly);
        warmFile.write("<a>x</a>");
        warmFile.close();
        CResult r;
        MeasurePeak(r, "ours", path.toStdString(), warmPath.toStdString());
        const double mb = double(text.size()) / (1 << 20);
        std::printf("parse %.1f MB/s peak %.2f MB (%.2fx)\n", mb / seconds, r.peakKb / 1024.0, r.peakKb / 1024.0 / mb);
        return 0;
    }
    // --alone NAME PATH SIZE RUNS: one parser's timings in this fresh process (the document at PATH
    // is the generator's of SIZE bytes), printed as seconds.
    if (argc == 6 && std::strcmp(argv[1], "--alone") == 0) {
#ifdef QUILLON_BENCH_XERCES
        xercesc::XMLPlatformUtils::Initialize();
#endif
        const CResult r = Measure(argv[2], QString::fromLocal8Bit(argv[3]), Generate(std::size_t(std::atol(argv[4]))),
                                  std::atoi(argv[5]));
        std::printf("%.9g %.9g %.9g %.9g\n", r.parse, r.fromString, r.walk, r.serialise);
#ifdef QUILLON_BENCH_XERCES
        xercesc::XMLPlatformUtils::Terminate();
#endif
        return 0;
    }
    // --only NAME: that parser alone (for a profiler); its peak is not measured.
    const char* only = argc == 3 && std::strcmp(argv[1], "--only") == 0 ? argv[2] : nullptr;
    const auto wanted = [&](const char* who) { return !only || std::strcmp(only, who) == 0; };
    if (wanted("nodes"))
        NodeMaking();
#ifdef QUILLON_BENCH_XERCES
    xercesc::XMLPlatformUtils::Initialize();
#endif
    QTemporaryDir dir;
    const QString warmPath = dir.filePath(QStringLiteral("warm.xml"));
    {
        QFile warmFile(warmPath);
        warmFile.open(QIODevice::WriteOnly);
        warmFile.write("\xEF\xBB\xBF<nyk:Kerelem xmlns:nyk=\"http://example.hu/nyk\" verzio=\"1\"><nyk:Rovat a=\"\xC3\x81\">x</nyk:Rovat><nyk:Jel/></nyk:Kerelem>");
    }
    const std::string warm = warmPath.toStdString();
    // The table twice. First with glibc's default allocator setting, as a program runs, each parser
    // in a fresh process of its own: with this setting what the allocator keeps depends on what ran
    // before (large blocks are mapped anew and faulted in, or freed memory is given back to the
    // system, depending on the largest blocks freed so far), so a shared process would make one
    // parser's figure depend on another's. Then with a warm heap, all in this process: large blocks
    // stay in it between runs. The peaks are measured once, in fresh processes with the default setting.
    for (const bool warmHeap : {false, true}) {
        if (warmHeap) {
            if (only)
                break;
            mallopt(M_MMAP_THRESHOLD, 256 << 20);
            mallopt(M_TRIM_THRESHOLD, 512 << 20);
        }
        std::printf("allocator: %s\n", warmHeap ? "warm heap (large blocks kept between runs)" : "default setting");
        for (const std::size_t size : {std::size_t(10) << 20, std::size_t(100) << 10}) {
            const std::string text = Generate(size);
            const QString path = dir.filePath(QStringLiteral("doc.xml"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("\xEF\xBB\xBF");
            file.write(text.data(), qint64(text.size()));
            file.close();
            const double mb = double(text.size()) / (1 << 20);
            const int repeat = size > (1 << 20) ? 5 : 200;
            std::printf("document %.2f MB (UTF-8), %d runs each\n", mb, repeat);
            const std::string local = path.toStdString();
            for (const char* who : kParsers) {
                if (!wanted(who))
                    continue;
                // With the default setting each parser runs in a process of its own (unless one was
                // asked for alone, which is then this process).
                CResult r = warmHeap || only ? Measure(who, path, text, repeat) : MeasureAlone(who, local, size, repeat);
                if (!only && !warmHeap)
                    MeasurePeak(r, who, local, warm);
                Print(who, r, mb);
            }
        }
    }
#ifdef QUILLON_BENCH_XERCES
    xercesc::XMLPlatformUtils::Terminate();
#endif
    return 0;
}
