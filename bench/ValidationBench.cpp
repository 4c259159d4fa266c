// bench_validation: the checker's schema check of a 2 MB filing XML (serialise the node, encode,
// validate from memory) against a plain validating SAX2 parse of the same bytes with Xerces-C,
// and RegexFullMatch on a registry number (100,000 calls per iteration).

#include "validation/CXmlChecker.h"

#include "core/XMLTree.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>

namespace {

// The schema has no target namespace, which suits the unprefixed elements generated below. The
// sequences fix the order of the children, so the generator must follow it and must supply the
// required sorszam as an integer.
const char kBenchSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
  <xs:element name="Urlap">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Tetel" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="Nev" type="xs:string"/>
              <xs:element name="Cim">
                <xs:complexType>
                  <xs:sequence>
                    <xs:element name="Hely" type="xs:string"/>
                    <xs:element name="Irsz" type="xs:integer"/>
                    <xs:element name="Terulet" type="xs:string"/>
                  </xs:sequence>
                </xs:complexType>
              </xs:element>
              <xs:element name="Osszeg" type="xs:decimal"/>
            </xs:sequence>
            <xs:attribute name="sorszam" type="xs:integer" use="required"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// Gives the checker a document with fixed type and version. The schema path is empty until
// CValidationBenchData fills it in, which has to happen before a check.
class CBenchDocument : public IFormDocument
{
public:
    int FormDocType() const override { return 4; }
    QString Version() const override { return QStringLiteral("3.18.1"); }
    QString OrigVersion() const override { return QStringLiteral("3.18.1"); }
    QString LocalSchemaPath() const override { return schemaPath; }
    XMLTree& XmlTree() override { return tree; }

    QString schemaPath;
    XMLTree tree;
};

struct CValidationBenchData
{
    QTemporaryDir dir;
    CBenchDocument doc;
    XMLNode* root = nullptr;
    QByteArray bytes; // the same document as one line of UTF-8

    // Writes the schema to disk, generates the XML, parses it into the tree and serialises it
    // again. The bytes therefore come from the same tree the checker is given, and the parsers are
    // compared on equal input.
    CValidationBenchData()
    {
        doc.schemaPath = dir.filePath(QStringLiteral("urlap.xsd"));
        QFile schema(doc.schemaPath);
        schema.open(QIODevice::WriteOnly);
        schema.write(kBenchSchema);
        // Closing flushes the schema to disk before anything reads it by its path.
        schema.close();
        QString xml = QStringLiteral("<Urlap>");
        // The limit counts UTF-16 units, so the UTF-8 bytes come out somewhat larger than 2 MB
        // because of the accented letters. The number i goes into all three %1 places: the first
        // element gets sorszam 0, the name ending in "Kft. 0" and the sum 0.50.
        for (int i = 0; xml.size() < 2 * 1024 * 1024; ++i)
            xml += QStringLiteral("<Tetel sorszam=\"%1\"><Nev>Árvíztűrő Tükörfúrógép Kft. %1</Nev><Cim><Hely>Budapest</Hely>"
                                  "<Irsz>1011</Irsz><Terulet>Fő utca</Terulet></Cim><Osszeg>%1.50</Osszeg></Tetel>")
                       .arg(i);
        xml += QStringLiteral("</Urlap>");
        doc.tree.Parse(xml, root);
        QString text;
        doc.tree.ToString(root, text, {}, {}, -1);
        bytes = text.toUtf8();
    }
    // The body of the destructor runs before the members are destroyed, so the tree still exists
    // when its node is deleted.
    ~CValidationBenchData() { doc.tree.DeleteNode(root); }
};

// Built on the first call and then shared by the benchmarks. Each of them calls it before its
// loop, so the set-up does not enter the figures.
CValidationBenchData& BenchData()
{
    static CValidationBenchData data;
    return data;
}

void BM_CheckerCheckXml(benchmark::State& state)
{
    CValidationBenchData& data = BenchData();
    CXmlChecker checker;
    // Init and Terminate enclose the loop, so their cost is not measured and one checker serves
    // all iterations.
    checker.Init();
    for (auto _ : state) {
        const int result = checker.CheckXml(data.root, &data.doc, nullptr);
        // Anything but 1 marks the benchmark as failed, so that the time of a check that did not
        // succeed is not reported as a result.
        if (result != 1)
            state.SkipWithError("the document did not validate");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * data.bytes.size());
    checker.Terminate();
}
BENCHMARK(BM_CheckerCheckXml)->Unit(benchmark::kMillisecond);

// The parts of the check: serialising and encoding, then the parse alone.
void BM_CheckerSerialise(benchmark::State& state)
{
    CValidationBenchData& data = BenchData();
    for (auto _ : state) {
        QString text;
        // The same arguments as in the constructor of the data, so this produces the same
        // single-line text as the stored bytes.
        data.doc.tree.ToString(data.root, text, {}, {}, -1);
        QByteArray bytes = text.toUtf8();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_CheckerSerialise)->Unit(benchmark::kMillisecond);

void BM_CheckerParseWithSchema(benchmark::State& state)
{
    CValidationBenchData& data = BenchData();
    CXmlChecker checker;
    checker.Init();
    for (auto _ : state) {
        // Clears what the previous pass recorded, so that each iteration starts from the same
        // state.
        checker.resetErrors();
        benchmark::DoNotOptimize(checker.ParseWithSchema(data.bytes, data.doc.schemaPath));
    }
    checker.Terminate();
}
BENCHMARK(BM_CheckerParseWithSchema)->Unit(benchmark::kMillisecond);

void BM_PlainXercesSax2Validation(benchmark::State& state)
{
    CValidationBenchData& data = BenchData();
    // Must come before any other Xerces call. The inner block makes sure that the reader is
    // destroyed before Terminate, as it must not outlive the library's set-up.
    xercesc::XMLPlatformUtils::Initialize();
    {
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
        reader->setFeature(xercesc::XMLUni::fgXercesSchema, true);
        reader->setFeature(xercesc::XMLUni::fgXercesSchemaFullChecking, false);
        reader->setFeature(xercesc::XMLUni::fgXercesIdentityConstraintChecking, true);
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, false);
        // Validation on together with the dynamic feature off means that the document is validated
        // whether or not it names a grammar itself.
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, true);
        reader->setFeature(xercesc::XMLUni::fgXercesDynamic, false);
        // The stock handler does nothing with the content, so the figure shows the parser's own
        // work.
        xercesc::DefaultHandler handler;
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        // Kept in a variable outside the loop because the property below receives a bare pointer
        // to its characters.
        const std::u16string location = data.doc.schemaPath.toStdU16String();
        for (auto _ : state) {
            reader->setProperty(xercesc::XMLUni::fgXercesSchemaExternalNoNameSpaceSchemaLocation,
                                const_cast<char16_t*>(location.c_str()));
            // The last argument, false, leaves the buffer with its owner: the source reads the
            // shared bytes without freeing them, and each iteration can use them again.
            xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(data.bytes.constData()),
                                              XMLSize_t(data.bytes.size()), u"Bench", false);
            reader->parse(source);
        }
        state.SetBytesProcessed(state.iterations() * data.bytes.size());
    }
    xercesc::XMLPlatformUtils::Terminate();
}
BENCHMARK(BM_PlainXercesSax2Validation)->Unit(benchmark::kMillisecond);

void BM_RegexFullMatchRegistryNumber(benchmark::State& state)
{
    const QString numbers[] = {QStringLiteral("0109123456"), QStringLiteral("1310000001"), QStringLiteral("2123000001")};
    for (auto _ : state) {
        int matched = 0;
        // Cycles through three numbers, so the calls do not all see the same input. The sum of
        // matches is kept alive below, which stops the compiler from dropping the calls.
        for (int i = 0; i < 100000; ++i)
            matched += CXmlChecker::IsRegistryNumber(numbers[i % 3]) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_RegexFullMatchRegistryNumber)->Unit(benchmark::kMillisecond);

} // namespace
