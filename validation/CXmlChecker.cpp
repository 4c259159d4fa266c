#include "validation/CXmlChecker.h"

#include "validation/XercesSupport.h"
#include "validation/CheckerListCache.h"

#include "config/CConfig.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "platform/CodePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <list>
#include <new>

CXmlChecker theXmlChecker;

namespace {

QString CheckerXmlText(const XMLCh* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

std::function<bool()>& CheckerShowWarningProvider()
{
    static std::function<bool()> provider;
    return provider;
}

// The parser's largest number of entity expansions in one document (filing XML declares none).
constexpr XMLSize_t kCheckerEntityExpansionLimit = 1000;

} // namespace

namespace validation_detail {

// The reader and what it needs while parsing: the handler adapter (its reports go to the
// installed SAX2XMLHandler, in Hungarian), the entity resolver that only ever hands out files
// of the "xsd" folder, and the buffers of the schema files read for the current parse.
struct CReaderState : public xercesc::DefaultHandler, public xercesc::XMLEntityResolver
{
    xercesc::SAX2XMLReaderImpl* reader = nullptr;
    xercesc::SecurityManager security;
    SAX2XMLHandler* target = nullptr;
    QString externalSchema;            // the canonical external schema file of this parse
    std::list<QByteArray> buffers;     // schema bytes handed to the parser during this parse
    std::list<std::u16string> ids;     // system ids of those sources

    CSaxReport Report(const xercesc::SAXParseException& e) const
    {
        CSaxReport report;
        report.message = TranslateParserMessage(CheckerXmlText(e.getMessage()));
        report.line = int(e.getLineNumber());
        report.column = int(e.getColumnNumber());
        report.systemId = CheckerXmlText(e.getSystemId());
        return report;
    }

    using xercesc::DefaultHandler::resolveEntity;

    // Content face.
    void startDocument() override
    {
        if (target)
            target->startDocument();
    }
    // Error face.
    void warning(const xercesc::SAXParseException& e) override
    {
        if (target)
            target->warning(Report(e));
    }
    void error(const xercesc::SAXParseException& e) override
    {
        if (target)
            target->error(Report(e));
    }
    void fatalError(const xercesc::SAXParseException& e) override
    {
        if (target)
            target->fatalError(Report(e));
    }
    void resetErrors() override
    {
        if (target)
            target->resetErrors();
    }

    // What a refused or missing name gives: for a schema an empty source (the parser reports a
    // schema message), for a DTD or an entity nothing, which the parser skips (its default
    // resolution is off). An empty source for a DTD would leak inside the parser.
    xercesc::InputSource* Refused(const xercesc::XMLResourceIdentifier* resource, const QString& systemId)
    {
        switch (resource->getResourceIdentifierType()) {
        case xercesc::XMLResourceIdentifier::SchemaGrammar:
        case xercesc::XMLResourceIdentifier::SchemaImport:
        case xercesc::XMLResourceIdentifier::SchemaInclude:
        case xercesc::XMLResourceIdentifier::SchemaRedefine:
            return EmptySource(systemId);
        default:
            return nullptr;
        }
    }

    xercesc::InputSource* EmptySource(const QString& systemId)
    {
        // One blank: not a schema, so the parser reports the schema as unreadable.
        static const XMLByte blank[2] = {' ', 0};
        ids.push_back(systemId.toStdU16String());
        return new xercesc::MemBufInputSource(blank, 1, ids.back().c_str(), false);
    }

    xercesc::InputSource* FileSource(const xercesc::XMLResourceIdentifier* resource, const QString& canonicalPath)
    {
        QFile file(canonicalPath);
        if (!file.open(QIODevice::ReadOnly))
            return Refused(resource, canonicalPath);
        buffers.push_back(file.readAll());
        ids.push_back(canonicalPath.toStdU16String());
        const QByteArray& bytes = buffers.back();
        return new xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes.constData()),
                                              XMLSize_t(bytes.size()), ids.back().c_str(), false);
    }

    // Schema locations and entities become files of the "xsd" folder (the registry's URLs by
    // the import rule, relative names against the referring schema) or the external schema of
    // this parse; anything else is refused. Nothing is fetched from the network, and the parser
    // never resolves anything by itself (its default resolution is off).
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override
    {
        const QString systemId = CheckerXmlText(resource->getSystemId()).trimmed();
        const QString base = CheckerXmlText(resource->getBaseURI());
        const QString folder = XsdImport::SchemaFolder();
        if (systemId.isEmpty())
            return Refused(resource, systemId);
        // The external schema comes back as it was set, except that the parser turns "%20"
        // into a blank.
        if (!externalSchema.isEmpty()
            && (systemId == externalSchema
                || systemId == QString(externalSchema).replace(QStringLiteral("%20"), QStringLiteral(" "))))
            return FileSource(resource, externalSchema);
        QString candidate;
        const int schemeEnd = systemId.indexOf(u"://");
        if (schemeEnd > 0) {
            if (systemId.startsWith(u"file://", Qt::CaseInsensitive)) {
                candidate = QUrl(systemId).toLocalFile();
            } else {
                const QString local = XsdImport::LocalPathFor(systemId, true);
                if (local.isEmpty() || folder.isEmpty())
                    return Refused(resource, systemId);
                candidate = folder + local;
            }
        } else if (QFileInfo(systemId).isAbsolute()) {
            candidate = systemId;
        } else {
            // Relative to the referring schema file; the document itself ("Quillon") refers
            // relative to the "xsd" folder.
            const QFileInfo baseInfo(base);
            const QString dir = baseInfo.isAbsolute() ? baseInfo.path() : folder;
            if (dir.isEmpty())
                return Refused(resource, systemId);
            candidate = QDir(dir).filePath(systemId);
        }
        const QString canonical = CanonicalExistingFile(candidate);
        if (canonical.isEmpty())
            return Refused(resource, systemId);
        if (canonical == externalSchema || IsInsideFolder(canonical, folder))
            return FileSource(resource, canonical);
        TracePrint(u"CXmlChecker: schema outside the xsd folder refused: %s", systemId);
        return Refused(resource, systemId);
    }
};

} // namespace validation_detail

CXmlChecker::CXmlChecker() : m_pHandler(this) {}

CXmlChecker::~CXmlChecker()
{
    // The XML platform may already be gone at static destruction: its objects are left alone
    // (Terminate releases them).
    (void)m_pReader.release();
}

bool CXmlChecker::Init()
{
    CTraceScope scope(u"CXmlChecker::Init");
    if (m_pReader)
        return true;
    try {
        xercesc::XMLPlatformUtils::Initialize("en_US");
    } catch (const xercesc::XMLException& e) {
        TracePrint(u"CXmlChecker::Init: %s", CheckerXmlText(e.getMessage()));
        return false;
    } catch (...) {
        return false;
    }
    auto state = std::make_unique<validation_detail::CReaderState>();
    try {
        auto* reader = new xercesc::SAX2XMLReaderImpl(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
        state->reader = reader;
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
        reader->setFeature(xercesc::XMLUni::fgXercesSchema, true);
        reader->setFeature(xercesc::XMLUni::fgXercesSchemaFullChecking, false);
        reader->setFeature(xercesc::XMLUni::fgXercesIdentityConstraintChecking, true);
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, false);
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, true);
        reader->setFeature(xercesc::XMLUni::fgXercesDynamic, false);
        // Nothing is fetched by the parser itself: no external DTD, no default resolution of
        // entities or schema locations, a bound on entity expansion.
        reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        state->security.setEntityExpansionLimit(kCheckerEntityExpansionLimit);
        reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &state->security);
        reader->setXMLEntityResolver(state.get());
    } catch (...) {
        delete state->reader;
        state.reset();
        xercesc::XMLPlatformUtils::Terminate();
        return false;
    }
    m_pReader = std::move(state);
    SetHandlers(this);
    return true;
}

void CXmlChecker::Terminate()
{
    CTraceScope scope(u"CXmlChecker::Terminate");
    if (!m_pReader)
        return;
    delete m_pReader->reader;
    m_pReader.reset();
    m_pHandler = this;
    xercesc::XMLPlatformUtils::Terminate();
}

bool CXmlChecker::IsInitialized() const
{
    return m_pReader != nullptr;
}

void CXmlChecker::SetHandlers(SAX2XMLHandler* handler)
{
    m_pHandler = handler;
    if (!m_pReader)
        return;
    m_pReader->target = handler;
    m_pReader->reader->setContentHandler(handler ? m_pReader.get() : nullptr);
    m_pReader->reader->setErrorHandler(handler ? m_pReader.get() : nullptr);
}

bool CXmlChecker::ParseWithSchema(const QByteArray& bytes, const QString& schemaPath)
{
    CTraceScope scope(u"CXmlChecker::ParseWithSchema");
    if (!m_pReader) {
        if (m_pHandler)
            m_pHandler->m_bException = true;
        return false;
    }
    return Parse(bytes.constData(), bytes.size(), false, schemaPath);
}

bool CXmlChecker::Parse(const char* data, qsizetype size, bool utf16, const QString& schemaPath)
{
    validation_detail::CReaderState& state = *m_pReader;
    xercesc::SAX2XMLReaderImpl* reader = state.reader;
    const QString schema = schemaPath.isEmpty() ? QString() : validation_detail::CanonicalExistingFile(schemaPath);
    state.externalSchema = schema;
    state.buffers.clear();
    state.ids.clear();
    bool broke = false;
    try {
        // The external schema is named by its canonical path; the resolver hands it out.
        const std::u16string location = schema.toStdU16String();
        reader->setProperty(xercesc::XMLUni::fgXercesSchemaExternalNoNameSpaceSchemaLocation,
                            schema.isEmpty() ? nullptr : const_cast<char16_t*>(location.c_str()));
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), XMLSize_t(size), u"Quillon", false);
        if (utf16)
            source.setEncoding(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? u"UTF-16LE" : u"UTF-16BE");
        reader->parse(source);
    } catch (const xercesc::OutOfMemoryException&) {
        TracePrint(u"CXmlChecker::ParseWithSchema: out of memory");
        broke = true;
    } catch (const xercesc::XMLException& e) {
        TracePrint(u"CXmlChecker::ParseWithSchema: %s", CheckerXmlText(e.getMessage()));
        broke = true;
    } catch (const xercesc::SAXException& e) {
        TracePrint(u"CXmlChecker::ParseWithSchema: %s", CheckerXmlText(e.getMessage()));
        broke = true;
    } catch (const std::bad_alloc&) {
        TracePrint(u"CXmlChecker::ParseWithSchema: out of memory");
        broke = true;
    } catch (...) {
        TracePrint(u"CXmlChecker::ParseWithSchema: unknown exception");
        broke = true;
    }
    state.buffers.clear();
    state.ids.clear();
    state.externalSchema.clear();
    SAX2XMLHandler* handler = m_pHandler;
    if (!handler)
        return !broke;
    if (broke)
        handler->m_bException = true;
    return !handler->m_bException && !handler->m_bError;
}

QByteArray CXmlChecker::EncodeXml(const QString& text, bool iso88592)
{
    if (!iso88592)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        const int byte = platform::UnitToIso88592(unit);
        if (byte >= 0) {
            out.append(char(byte));
            continue;
        }
        // A character the code page lacks keeps its identity as a character reference.
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            code = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            ++i;
        }
        out.append("&#");
        out.append(QByteArray::number(quint32(code)));
        out.append(';');
    }
    return out;
}

int CXmlChecker::CheckWithReport(XMLNode* node, IFormDocument* doc, ITestReportDlg* dialog, const QString* header)
{
    CTraceScope scope(u"CXmlChecker::CheckWithReport");
    if (!node || !doc)
        return 0;
    int result = 1;
    XMLTree& tree = doc->XmlTree();
    QString text;
    tree.ToString(node, text, {}, header ? QStringView(*header) : QStringView(), 0);
    const int kind = doc->FormDocType();
    const bool utf8Kind = kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 8;
    const bool iso = header && !utf8Kind;
    m_strLastXml = EncodeXml(text, iso);
    QString schemaPath;
    if (!iso && !(kind >= 0 && kind <= 2))
        schemaPath = doc->LocalSchemaPath();
    if (dialog) {
        SetHandlers(&dialog->Handler());
        dialog->SetXml(text);
    } else {
        SetHandlers(this);
    }
    resetErrors();
    result = ParseWithSchema(m_strLastXml, schemaPath) ? 1 : 3;
    if (dialog) {
        dialog->ShowFirstError();
        const int content = CheckContent(node, doc, dialog->ContentList(), false);
        result = std::max(result, content);
    }
    return result;
}

int CXmlChecker::CheckXml(XMLNode* node, IFormDocument* doc, ICheckListControl* list)
{
    CTraceScope scope(u"CXmlChecker::CheckXml");
    if (!node || !doc)
        return 0;
    int result = 1;
    QString text;
    doc->XmlTree().ToString(node, text, {}, {}, -1);
    SetHandlers(this);
    resetErrors();
    // The text has no declaration: its UTF-16 units are parsed as they are, which gives the
    // parser the same characters as UTF-8 bytes would, without a conversion.
    if (m_pReader)
        result = Parse(reinterpret_cast<const char*>(text.utf16()), text.size() * 2, true, doc->LocalSchemaPath()) ? 1 : 3;
    else
        result = ParseWithSchema(text.toUtf8(), doc->LocalSchemaPath()) ? 1 : 3;
    if (list)
        result = std::max(result, CheckContent(node, doc, list, true));
    return result;
}

int CXmlChecker::CheckContent(XMLNode* node, IFormDocument* doc, ICheckListControl* list, bool walk)
{
    CTraceScope scope(u"CXmlChecker::CheckContent");
    m_pDoc = doc;
    m_bWalk = walk;
    m_bSkippedDeleted = false;
    if (list)
        list->DeleteAllItems();
    if (!node || !doc) {
        if (list)
            list->Redraw();
        return 0;
    }
    XMLTree& tree = doc->XmlTree();
    // The pick lists are bound once for the whole check.
    CListScope lists(*this);
    int result = 0;
    switch (doc->FormDocType()) {
    case 0: result = CheckCkRequest(tree, node, list); break;
    case 1: result = CheckVkRequest(tree, node, list, doc); break;
    case 2: result = CheckNkRequest(tree, node, list); break;
    case 4: result = CheckPaymentOrder(tree, node, list, doc); break;
    case 5: result = CheckEnforcement(tree, node, list); break;
    case 7: result = CheckCgtRequest(tree, node, list); break;
    case 8: result = CheckFoundingDeed(tree, node, list); break;
    default:
        if (list)
            list->Redraw();
        return 0;
    }
    if (result <= 0)
        result = 1;
    if (list)
        list->Redraw();
    return result;
}

int CXmlChecker::AddListRows(const XMLTree& tree, const XMLNode* rovat, const QString& rowText,
                             const XMLNode* subsection, const CheckMessageList& findings, ICheckListControl* list,
                             const QString& fallback)
{
    if (findings.isEmpty())
        return 1;
    QString position;
    if (list && rovat) {
        if (tree.GetAttribute(rovat, u"rovat", position) == 0 && subsection) {
            QString number;
            if (tree.GetAttribute(subsection, u"sorszám", number) == 0)
                position += u'/' + number;
            else if (!fallback.isNull())
                position += u'/' + fallback;
        }
    }
    return AddListRows(tree, rowText, position, findings, list);
}

int CXmlChecker::AddListRows(const XMLTree&, const QString& rowText, const QString& positionText,
                             const CheckMessageList& findings, ICheckListControl* list)
{
    int result = 1;
    if (findings.isEmpty())
        return result;
    const bool showWarnings = !list || ShowWarning();
    for (const CheckMessage& finding : findings) {
        if (list) {
            if (finding.m_nSeverity == 2 && !showWarnings)
                continue;
            list->AppendRow({rowText, finding.m_nSeverity, positionText, finding.m_strMessage});
        }
        result = std::max(result, finding.m_nSeverity);
    }
    return result;
}

void CXmlChecker::SetShowWarningProvider(std::function<bool()> provider)
{
    CheckerShowWarningProvider() = std::move(provider);
}

bool CXmlChecker::ShowWarning()
{
    const auto& provider = CheckerShowWarningProvider();
    return provider ? provider() : true;
}

CConfig& CXmlChecker::Config() const
{
    return m_pConfig ? *m_pConfig : theConfig;
}

QString CXmlChecker::DocVersion() const
{
    return m_pDoc ? m_pDoc->Version() : QString();
}

QString CXmlChecker::DocOrigVersion() const
{
    return m_pDoc ? m_pDoc->OrigVersion() : QString();
}
