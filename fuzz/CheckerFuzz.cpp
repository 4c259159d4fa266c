// Feeds arbitrary bytes to the checker: as a filing XML validated against a small schema of
// the fuzzer's own folder (the entity resolver meets whatever locations the input names), as a
// parser message to translate, as a namespace URI of a schema import, and, every seventh
// input, as a schema file scanned for its imports.

#include "validation/CXmlChecker.h"
#include "validation/SAX2XMLHandler.h"
#include "validation/XercesSupport.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char kCheckerFuzzSchema[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="a">
    <xs:complexType>
      <xs:sequence><xs:element name="b" type="xs:integer" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
      <xs:attribute name="c" type="xs:string"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

struct CCheckerFuzzSetup
{
    QString folder;
    QString schema;
    CXmlChecker checker;

    CCheckerFuzzSetup()
    {
        folder = QDir::tempPath() + QStringLiteral("/quillon-fuzz-checker/xsd");
        QDir().mkpath(folder);
        schema = folder + QStringLiteral("/a.xsd");
        QFile file(schema);
        if (file.open(QIODevice::WriteOnly))
            file.write(kCheckerFuzzSchema);
        XsdImport::SetSchemaFolder(folder);
        XsdImport::SetRegistrySchemaBase(QStringLiteral("https://schema.test.invalid/schema/"));
        checker.Init();
    }
    static CCheckerFuzzSetup& Setup()
    {
        static CCheckerFuzzSetup setup;
        return setup;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCheckerFuzzSetup& setup = CCheckerFuzzSetup::Setup();
    // The parser is released before the setup is destroyed (the checker's destructor leaves it).
    static const bool released = [] {
        std::atexit([] { CCheckerFuzzSetup::Setup().checker.Terminate(); });
        return true;
    }();
    (void)released;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    setup.checker.resetErrors();
    setup.checker.ParseWithSchema(bytes, (size & 1) ? setup.schema : QString());

    const QString text = QString::fromUtf8(bytes);
    validation_detail::TranslateParserMessage(text);
    const XsdImport import(QStringLiteral("https://schema.test.invalid/schema/") + text, QStringLiteral("p"));
    if (!import.m_strLocalPath.isEmpty() && !XsdImport::IsSafeRelativePath(import.m_strLocalPath))
        __builtin_trap();

    if (size % 7 == 0) {
        const QString path = setup.folder + QStringLiteral("/scan.xsd");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            file.close();
            SAX2XSDParser scan;
            scan.ParseFile(path);
        }
    }
    return 0;
}
