// bench_xml: parse, walk and serialise a generated filing-XML-like document (10 MB and 100 KB)
// with our tree, Xerces-C's DOM parser and libxml2, side by side. Prints MB/s of each step and
// the peak memory of the parse (growth of the peak resident set over the resident set before).

#include "core/XMLTree.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#ifdef QUILLON_BENCH_XERCES
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#endif
#ifdef QUILLON_BENCH_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace {

long StatusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long value = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            value = std::atol(line + std::strlen(key));
    std::fclose(f);
    return value;
}

// Resets the peak resident set to the current one (Linux).
void ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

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

double Seconds(const std::function<void()>& run, int repeat)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i)
        run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeat;
}

struct CResult
{
    double parse = 0, walk = 0, serialise = 0;
    long peakKb = 0;
};

void Print(const char* who, const CResult& r, double mb)
{
    std::printf("  %-10s parse %8.1f MB/s   walk %8.1f MB/s   serialise %8.1f MB/s   peak %7.1f MB (%.2fx)\n", who,
                mb / r.parse, mb / r.walk, mb / r.serialise, r.peakKb / 1024.0, r.peakKb / 1024.0 / mb);
}

// Measures the peak growth of one parse that is then freed.
template <typename Parse, typename Free>
long PeakOf(Parse parse, Free free)
{
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    auto doc = parse();
    const long peak = StatusKb("VmHWM:") - before;
    free(doc);
    return peak;
}

CResult Ours(const QString& path, int repeat)
{
    const XMLTree& tree = XMLTree::Shared();
    CResult r;
    XMLNode* root = nullptr;
    r.peakKb = PeakOf([&] { XMLNode* n = nullptr; tree.LoadFile(path, n); return n; },
                      [&](XMLNode* n) { tree.DeleteNode(n); });
    r.parse = Seconds([&] { tree.LoadFile(path, root); }, repeat);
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
CResult Xerces(const std::string& path, int repeat)
{
    using namespace xercesc;
    CResult r;
    const auto parse = [&] {
        auto* parser = new XercesDOMParser;
        parser->setValidationScheme(XercesDOMParser::Val_Never);
        parser->setDoNamespaces(true);
        parser->parse(path.c_str());
        return parser;
    };
    r.peakKb = PeakOf(parse, [](XercesDOMParser* p) { delete p; });
    XercesDOMParser* parser = nullptr;
    r.parse = Seconds([&] { delete parser; parser = parse(); }, repeat);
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

#ifdef QUILLON_BENCH_LIBXML2
CResult LibXml2(const std::string& path, int repeat)
{
    CResult r;
    const auto parse = [&] { return xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_HUGE); };
    r.peakKb = PeakOf(parse, [](xmlDocPtr d) { xmlFreeDoc(d); });
    xmlDocPtr doc = nullptr;
    r.parse = Seconds([&] { xmlFreeDoc(doc); doc = parse(); }, repeat);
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

} // namespace

int main()
{
#ifdef QUILLON_BENCH_XERCES
    xercesc::XMLPlatformUtils::Initialize();
#endif
    QTemporaryDir dir;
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
        Print("ours", Ours(path, repeat), mb);
#ifdef QUILLON_BENCH_XERCES
        Print("xerces-c", Xerces(path.toStdString(), repeat), mb);
#endif
#ifdef QUILLON_BENCH_LIBXML2
        Print("libxml2", LibXml2(path.toStdString(), repeat), mb);
#endif
    }
#ifdef QUILLON_BENCH_XERCES
    xercesc::XMLPlatformUtils::Terminate();
#endif
    return 0;
}
