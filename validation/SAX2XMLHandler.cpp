/*
 * Records the errors of a validating parse, and finds out which other schemas a schema file refers
 * to and where each one belongs. ParseFile runs a non-validating Xerces parse over the file's
 * bytes; the adapter turns the callbacks into Qt types and hands them to startElement, which
 * builds an XsdImport for each foreign namespace. The import's constructor derives a download URL
 * and a relative path from the registry base. That base and the schema folder are process-wide
 * settings behind one mutex, and a later change does not alter imports already built. The path
 * helpers at the end compare canonical paths.
 */
#include "validation/SAX2XMLHandler.h"

#include "validation/XercesSupport.h"

#include "config/CConfig.h"
#include "core/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include <mutex>

// ---------------------------------------------------------------------------------------------
// SAX2XMLHandler

void SAX2XMLHandler::startDocument()
{
    // While m_bError is still set from earlier reports, a later error does not record its line, so
    // resetErrors has to run before a new parse if the line is to be filled in again.
    m_nFirstErrorLine = -1;
}

void SAX2XMLHandler::warning(const CSaxReport&)
{
}

void SAX2XMLHandler::error(const CSaxReport& report)
{
    m_Messages.append(report.message);
    if (!m_bError)
        m_nFirstErrorLine = report.line;
    m_bError = true;
}

void SAX2XMLHandler::fatalError(const CSaxReport& report)
{
    // The qualified name bypasses virtual dispatch: a subclass that overrides error does not see
    // fatal errors through it and must override fatalError as well.
    SAX2XMLHandler::error(report);
}

void SAX2XMLHandler::resetErrors()
{
    m_bException = false;
    m_bError = false;
    m_Messages.clear();
}

// ---------------------------------------------------------------------------------------------
// XsdImport

namespace {

// Guards the two strings below. It is not recursive, so code that holds it must not call
// RegistrySchemaBase, FormSchemaBase or SchemaFolder, which would lock it again.
std::mutex g_xsdImportSettingsMutex;
QString g_xsdImportRegistryBase = QStringLiteral("https://schema.e-cegjegyzek.hu/schema/");
QString g_xsdImportSchemaFolder;

const QString& XsdImportXsdEnding()
{
    static const QString ending = QStringLiteral(".xsd");
    return ending;
}

// The namespace rule: the last character removed, ".xsd" appended unless present.
QString XsdImportApplyRule(const QString& rest, bool keepXsdEnding)
{
    // A schema URL such as "a/b.xsd" has no trailing separator to drop; without this exit the cut
    // below would turn it into "a/b.xs".
    if (keepXsdEnding && rest.endsWith(XsdImportXsdEnding()))
        return rest;
    // "abc#" becomes "abc" and then "abc.xsd"; "abc.xsd#" becomes "abc.xsd" and gets no second
    // ending.
    QString out = rest.left(rest.size() - 1);
    if (!rest.contains(XsdImportXsdEnding()))
        out += XsdImportXsdEnding();
    return out;
}

} // namespace

XsdImport::XsdImport(const QString& namespaceUri, const QString& prefix)
    : m_strNamespaceUri(namespaceUri), m_strPrefix(prefix)
{
    m_strSchemaUrl = namespaceUri.left(namespaceUri.size() - 1);
    if (!m_strSchemaUrl.contains(XsdImportXsdEnding()))
        m_strSchemaUrl += XsdImportXsdEnding();
    m_strLocalPath = LocalPathFor(namespaceUri);
}

void XsdImport::SetRegistrySchemaBase(const QString& base)
{
    std::lock_guard lock(g_xsdImportSettingsMutex);
    g_xsdImportRegistryBase = base;
}

QString XsdImport::RegistrySchemaBase()
{
    std::lock_guard lock(g_xsdImportSettingsMutex);
    return g_xsdImportRegistryBase;
}

QString XsdImport::FormSchemaBase()
{
    return RegistrySchemaBase() + QStringLiteral("cegnyomtatvany/");
}

void XsdImport::SetSchemaFolder(const QString& folder)
{
    std::lock_guard lock(g_xsdImportSettingsMutex);
    g_xsdImportSchemaFolder = folder;
    // An empty text stays empty, because SchemaFolder takes emptiness as the sign to fall back to
    // the cache folder.
    if (!g_xsdImportSchemaFolder.isEmpty() && !g_xsdImportSchemaFolder.endsWith(u'/'))
        g_xsdImportSchemaFolder += u'/';
}

QString XsdImport::SchemaFolder()
{
    {
        // The returned copy is made while the lock is held; the inner block releases it before the
        // configuration is read.
        std::lock_guard lock(g_xsdImportSettingsMutex);
        if (!g_xsdImportSchemaFolder.isEmpty())
            return g_xsdImportSchemaFolder;
    }
    const QString cache = theConfig.m_strCacheDir;
    if (cache.isEmpty())
        return {};
    return cache + (cache.endsWith(u'/') ? QString() : QStringLiteral("/")) + QStringLiteral("xsd/");
}

bool XsdImport::IsSafeRelativePath(const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/'))
        return false;
    for (QChar c : relative)
        if (c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // split keeps empty parts, so "a//b" and "a/" are refused along with "a/../b".
    const QStringList parts = relative.split(u'/');
    for (const QString& part : parts)
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    // What the parts allow stays lexically below any folder; the caller's canonical check
    // covers links inside the folder.
    return true;
}

QString XsdImport::LocalPathFor(const QString& uri, bool keepXsdEnding)
{
    // The form base is the schema base plus a folder, so it must be tried first; otherwise a form
    // URI would match the shorter base and keep "cegnyomtatvany/" in its local path. The isEmpty
    // tests matter because every text starts with an empty one.
    const QString formBase = FormSchemaBase();
    const QString base = RegistrySchemaBase();
    QString rest;
    if (!formBase.isEmpty() && uri.startsWith(formBase))
        rest = uri.mid(formBase.size());
    else if (!base.isEmpty() && uri.startsWith(base))
        rest = uri.mid(base.size());
    else
        return {};
    const QString local = XsdImportApplyRule(rest, keepXsdEnding);
    return IsSafeRelativePath(local) ? local : QString();
}

// ---------------------------------------------------------------------------------------------
// SAX2XSDParser

void SAX2XSDParser::startElement(const QString& name, const QList<QPair<QString, QString>>& attributes)
{
    if (name != u"schema")
        return;
    static const QString xmlns = QStringLiteral("xmlns:");
    for (const auto& attribute : attributes) {
        if (!attribute.first.startsWith(xmlns))
            continue;
        // xmlns:r2="uri" yields the prefix "r2". m_strOwnNamespace has to be set before parsing,
        // or a schema that binds its own namespace to a prefix would be listed as its own import.
        // Namespaces outside the registry are added too, with an empty local path.
        if (attribute.second != m_strOwnNamespace)
            m_Imports.append(XsdImport(attribute.second, attribute.first.mid(xmlns.size())));
    }
}

namespace {

QString XsdScanText(const XMLCh* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

CSaxReport XsdScanReport(const xercesc::SAXParseException& e)
{
    CSaxReport report;
    report.message = XsdScanText(e.getMessage());
    report.line = int(e.getLineNumber());
    report.column = int(e.getColumnNumber());
    report.systemId = XsdScanText(e.getSystemId());
    return report;
}

// Forwards the SAX1 reports to the scanner object; never fetches anything.
class CXsdScanAdapter : public xercesc::HandlerBase, public xercesc::XMLEntityResolver
{
public:
    // Only a reference is kept, so the target must outlive the parse. The using-declaration keeps
    // HandlerBase's resolveEntity overload visible, which the override below would otherwise hide.
    explicit CXsdScanAdapter(SAX2XSDParser& target) : m_target(target) {}
    using xercesc::HandlerBase::resolveEntity;

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override
    {
        // The attribute list belongs to the parser and is valid only during the callback, so names
        // and values are copied out.
        QList<QPair<QString, QString>> list;
        const XMLSize_t n = attributes.getLength();
        list.reserve(int(n));
        for (XMLSize_t i = 0; i < n; ++i)
            list.append({XsdScanText(attributes.getName(i)), XsdScanText(attributes.getValue(i))});
        m_target.startElement(XsdScanText(name), list);
    }
    void warning(const xercesc::SAXParseException& e) override { m_target.warning(XsdScanReport(e)); }
    void error(const xercesc::SAXParseException& e) override { m_target.error(XsdScanReport(e)); }
    void fatalError(const xercesc::SAXParseException& e) override { m_target.fatalError(XsdScanReport(e)); }
    void resetErrors() override { m_target.resetErrors(); }

    // Every external entity of a schema file reads as empty.
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override
    {
        // Static because the input source does not adopt the buffer and only points at it. The
        // parser deletes the returned source object.
        static const XMLByte empty[1] = {0};
        return new xercesc::MemBufInputSource(empty, 0, u"", false);
    }

private:
    SAX2XSDParser& m_target;
};

} // namespace

bool SAX2XSDParser::ParseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The input source below refers to these bytes without copying them, so the array must live
    // until the parse ends.
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        // Initialize and Terminate are counted and must pair up; when Initialize throws, the
        // function leaves without a Terminate.
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        return false;
    }
    bool ok = true;
    {
        // The block makes the parser, source and adapter go away before Terminate shuts down the
        // library they rely on. The adapter and the security manager are declared ahead of the
        // parser because it holds plain pointers to them.
        CXsdScanAdapter adapter(*this);
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(1000);
        xercesc::SAXParser parser;
        parser.setDoNamespaces(false);
        parser.setValidationScheme(xercesc::SAXParser::Val_Never);
        parser.setDoSchema(false);
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setSecurityManager(&security);
        parser.setDocumentHandler(&adapter);
        parser.setErrorHandler(&adapter);
        parser.setXMLEntityResolver(&adapter);
        const std::u16string id = path.toStdU16String();
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.constData()), XMLSize_t(bytes.size()),
                                          id.c_str(), false);
        try {
            // An exception is traced and goes no further: imports gathered before it remain and
            // the result is still true.
            parser.parse(source);
        } catch (const xercesc::OutOfMemoryException&) {
            TracePrint(u"SAX2XSDParser::ParseFile: out of memory: %s", path);
        } catch (const xercesc::XMLException& e) {
            TracePrint(u"SAX2XSDParser::ParseFile: %s", XsdScanText(e.getMessage()));
        } catch (const xercesc::SAXException& e) {
            TracePrint(u"SAX2XSDParser::ParseFile: %s", XsdScanText(e.getMessage()));
        } catch (...) {
            TracePrint(u"SAX2XSDParser::ParseFile: unknown exception: %s", path);
        }
    }
    xercesc::XMLPlatformUtils::Terminate();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Path helpers

namespace validation_detail {

QString CanonicalExistingFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    // Links and ".." are resolved here, which gives the form IsInsideFolder expects as its first
    // argument; the empty text for a missing file or a folder is refused there.
    return info.canonicalFilePath();
}

bool IsInsideFolder(const QString& canonicalPath, const QString& folder)
{
    if (canonicalPath.isEmpty() || folder.isEmpty())
        return false;
    QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // The closing slash makes the prefix test stop at a folder boundary: without it
    // "/data/xsd2/a.xsd" would count as inside "/data/xsd".
    if (!root.endsWith(u'/'))
        root += u'/';
    return canonicalPath.startsWith(root) && canonicalPath.size() > root.size();
}

} // namespace validation_detail
