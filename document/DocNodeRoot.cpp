// The form document as the root of its node tree: the root's name and namespace attributes,
// the fixed upper levels of the filing XML (request, deed header and body, sections) and the
// document pages hung below the section they belong to.

#include "document/DocNodeRoot.h"

#include "companydata/FilingSectionCodes.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"

#include <algorithm>

namespace {

// Folder and schema names are appended to this text directly, so a replacement must keep the
// closing slash. A root already built keeps the addresses it was given until LoadNodeStruct runs
// again.
QString g_docRootSchemaBase = QStringLiteral("https://schema.e-cegjegyzek.hu/schema/");
// LoadNodeStruct takes this base just for company request forms with a version below 2.3.5.
QString g_docRootOldSchemaBase = QStringLiteral("http://www.e-cegjegyzek.hu/schema/");

const QString kDocRootXsiUri = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// The function DocRootDeedRow further down has the same name. After its declaration the plain name
// means the function, so later code would have to write "struct DocRootDeedRow" for the type.
struct DocRootDeedRow
{
    const char16_t* label;
    const char16_t* body;
};

// The position is the key: BusinessType "1" is the first entry, "9" the last. kDocRootDeedExtra
// follows the same order, so a row added or moved here needs the same change there, and a tenth
// type also a wider digit test in DocRootDeedRow.
const DocRootDeedRow kDocRootDeedRows[9] = {
    {u"Korlátolt felelősségű társaság", u"KftTársaságiSzerződés"},
    {u"Egyszemélyes Kft", u"ESzKftAlapítóOkirat"},
    {u"Betéti Társaság", u"BtTársaságiSzerződés"},
    {u"Zrt Alapszabály", u"ZrtAlapszabály"},
    {u"Egyszemélyes Zrt Alapszabály", u"EszZrtAlapszabály"},
    {u"KKT Társasági Szerződés", u"KKTTársaságiSzerződés"},
    {u"Egyéni cég", u"EgyéniCégAlapítóOkirat"},
    {u"Végrehajtói Iroda", u"VégrehajtóiIrodaAlapítóOkirat"},
    {u"Egyszemélyes Végrehajtói Iroda", u"EszVégrehajtóiIrodaAlapítóOkirat"},
};

// The BusinessType as a table row 1…9; 0 when it names none (only the digits "1"–"9").
int DocRootDeedRow(const QString& businessType)
{
    // Blanks around the digit are tolerated: " 3 " gives 3, while "10", "0" and an empty text give
    // 0. The size is tested first, so the first character is not read from an empty text.
    const QString trimmed = businessType.trimmed();
    if (trimmed.size() != 1 || trimmed[0] < u'1' || trimmed[0] > u'9')
        return 0;
    return trimmed[0].unicode() - u'0';
}

// Sets a root attribute and notes its place in the order of setting.
void DocRootSet(CKvrEditorDoc& doc, const QString& name, const QString& value, bool overwrite = true)
{
    // Looked up before the value is set, so a name enters the order list once, at its first
    // setting; overwriting a value later leaves its place unchanged.
    const bool had = doc.m_Attributes.count(name) != 0;
    if (had && !overwrite)
        return;
    doc.SetAttribute(name, value, true);
    if (!had)
        doc.m_RootAttributeOrder.push_back(name);
}

// Must run after the root has set its own namespaces: nothing is overwritten here, so an import
// with the prefix "ny", "lo" or "xsi" cannot replace the root's declaration. Of two imports with
// one prefix the first stays.
void DocRootImports(CKvrEditorDoc& doc)
{
    for (const CKvrEditorDoc::SchemaNamespace& ns : doc.m_SchemaImports)
        if (!ns.prefix.isEmpty())
            DocRootSet(doc, QStringLiteral("xmlns:") + ns.prefix, ns.uri, false);
}

// Takes pages from the cursor on into the section while their group is empty or the section's.
void DocRootFillSection(CKvrEditorDoc& doc, CKvrNode* section, size_t& cursor, bool skipSupplements)
{
    // The cursor belongs to the caller and moves on from section to section, never back, so the
    // document pages must stand in the order of the sections. With page groups "", A, A, B the
    // section A takes the first three pages and B the fourth.
    const std::vector<CDocPageSettings*>& pages = doc.m_DocumentPages;
    while (cursor < pages.size()) {
        CDocPageSettings* page = pages[cursor];
        // Tested before the group, so a supplement page left out of the tree does not end the
        // section it stands in.
        if (skipSupplements && page->m_nSupplementType >= 2 && page->m_nSupplementType <= 4) {
            ++cursor;
            continue;
        }
        // The cursor stays on this page, and the next section's call starts with it. A page
        // without a group goes to whichever section is being filled.
        if (!page->m_strGroupType.isEmpty() && page->m_strGroupType != section->m_strXmlName)
            return;
        page->LoadNodeStruct(true);
        // A page may still hang under another node; without this step two parents would list the
        // same page.
        if (page->m_pParent)
            page->m_pParent->RemoveChild(page);
        section->AddChild(page);
        ++cursor;
    }
}

CKvrNode* DocRootAddNode(CKvrNode* parent, const QString& name)
{
    // A leading "#" of a group name is dropped, as XML allows no such character in an element
    // name: "#Abc" becomes "Abc".
    auto* node = new CKvrNode(name.startsWith(u'#') ? name.mid(1) : name);
    parent->AddChild(node);
    return node;
}

// Hangs the pages under one node without looking at group or supplement type. With a null parent
// they still build their own structure, but their present parent is left as it is.
void DocRootLoadAllPages(CKvrEditorDoc& doc, CKvrNode* parent)
{
    for (CDocPageSettings* page : doc.m_DocumentPages) {
        page->LoadNodeStruct(true);
        if (!parent)
            continue;
        if (page->m_pParent)
            page->m_pParent->RemoveChild(page);
        parent->AddChild(page);
    }
}

} // namespace

// The reference is to the replaceable text itself, so a caller that must keep the present base
// across SetFilingSchemaBases has to copy it.
const QString& FilingSchemaBase() { return g_docRootSchemaBase; }
const QString& FilingOldSchemaBase() { return g_docRootOldSchemaBase; }

void SetFilingSchemaBases(const QString& base, const QString& oldBase)
{
    g_docRootSchemaBase = base;
    g_docRootOldSchemaBase = oldBase;
}

QString FoundingDeedTypeLabel(const QString& businessType)
{
    const int row = DocRootDeedRow(businessType);
    return row ? QString::fromUtf16(kDocRootDeedRows[row - 1].label) : QString();
}

QString FoundingDeedBodyName(const QString& businessType)
{
    // Rows count from 1 because 0 stands for no match: "2" reads entry 1, "ESzKftAlapítóOkirat".
    // LoadNodeStruct and FilingXmlRefusal both take the empty result as the sign of an unknown
    // type.
    const int row = DocRootDeedRow(businessType);
    return row ? QString::fromUtf16(kDocRootDeedRows[row - 1].body) : QString();
}

std::vector<int> FoundingDeedSections(const QString& businessType)
{
    // Codes a business type has beyond the common ones below. The two lists must not overlap:
    // duplicates are not removed, and a repeated code would create its section twice.
    static const std::vector<int> kDocRootDeedExtra[9] = {
        {1, 8, 10, 13, 17, 19, 20, 22, 23, 28},
        {3, 8, 10, 13, 22, 28},
        {4, 5, 8, 10, 11, 17, 18, 26},
        {6, 8, 10, 14, 15, 17, 21, 22, 24, 28},
        {7, 8, 10, 14, 16, 22, 28},
        {1, 8, 10, 11, 17, 18, 26},
        {2, 8, 10, 12, 22, 28},
        {1, 9, 13, 17, 19, 20, 22, 23, 28},
        {3, 9, 13, 22},
    };
    const int row = DocRootDeedRow(businessType);
    std::vector<int> codes;
    if (!row) {
        for (int code = 0; code < 34; ++code)
            codes.push_back(code);
        return codes;
    }
    codes = {0, 25, 27, 29, 30, 31, 32, 33};
    codes.insert(codes.end(), kDocRootDeedExtra[row - 1].begin(), kDocRootDeedExtra[row - 1].end());
    // DocRootFillSection takes pages in one forward pass, so the sections must come in code order.
    // For "9" the common codes and {3, 9, 13, 22} become 0, 3, 9, 13, 22, 25, 27, 29, 30, 31, 32,
    // 33.
    std::sort(codes.begin(), codes.end());
    return codes;
}

QString FilingNamespaceOfPrefix(const CKvrEditorDoc& doc, const QString& prefix)
{
    if (prefix.isEmpty())
        return {};
    // Imports are searched before the built-in prefixes; one without an address is passed over,
    // and the search falls through to the rules below.
    for (const CKvrEditorDoc::SchemaNamespace& ns : doc.m_SchemaImports)
        if (ns.prefix == prefix && !ns.uri.isEmpty())
            return ns.uri;
    if (prefix == u"xsi")
        return kDocRootXsiUri;
    const QString& base = g_docRootSchemaBase;
    const QString& version = doc.m_strXmlVersion;
    // The addresses for "ny", "lo", "cgt" and "cg" are built a second time in LoadNodeStruct for
    // the root's declarations. Both places must change together, or one prefix would stand for two
    // namespaces.
    if (prefix == u"ny")
        return base + QStringLiteral("cegnyomtatvany/cegnyomtatvany-%1#").arg(version);
    if (prefix == u"lo")
        return CompareVersions(doc.m_strVersion, QStringLiteral("4.4.0")) < 0
            ? base + QStringLiteral("letesitookirat-20240101#")
            : base + QStringLiteral("szerzodes_minta/szerzodes_minta-%1#").arg(version);
    if (prefix == u"cgt")
        return base + QStringLiteral("cgturlap%1#").arg(version);
    if (prefix == u"cg")
        return base + QStringLiteral("cegnyomtatvany%1#").arg(version);
    // A section schema the program has not read: a namespace of that prefix in the form type's
    // schema folder, so the file stays readable by every namespace-aware reader.
    const QString folder = doc.m_eFormDocType == kFormFoundingDeed ? QStringLiteral("szerzodes_minta/")
                                                                     : QStringLiteral("cegnyomtatvany/");
    // For a prefix "ab" and version "5" on a form other than a founding deed this gives the base
    // followed by "cegnyomtatvany/ab-5#"; without a version it ends in "ab#".
    return base + folder + prefix + (version.isEmpty() ? QString() : u'-' + version) + u'#';
}

QString CKvrEditorDoc::FilingXmlRefusal() const
{
    // The same test by which LoadNodeStruct leaves a deed without a body, so the refusal and the
    // tree agree. An empty answer means there is no objection.
    if (m_eFormDocType == kFormFoundingDeed && FoundingDeedBodyName(m_strBusinessType).isEmpty())
        return QStringLiteral("A létesítő okirat típusa (\"%1\") ismeretlen, ezért az XML nem készíthető el!")
            .arg(m_strBusinessType);
    return {};
}

void CKvrEditorDoc::LoadNodeStruct()
{
    CTraceScope scope(u"CKvrEditorDoc::LoadNodeStruct");
    // The root starts empty on each run. Attributes left from an earlier one would keep their old
    // import addresses, and would be missing from the newly emptied order list.
    FreeNodeTree();
    m_Attributes.clear();
    m_RootAttributeOrder.clear();

    const QString& base = g_docRootSchemaBase;
    const QString xmlVersion = m_strXmlVersion;
    size_t cursor = 0;

    if (IsCompanyRequestForm(m_eFormDocType)) {
        // The form's version picks the layout, the XML version goes into the addresses. Version
        // 2.3.4 gets the older base and an unprefixed namespace, 3.0.0 the current base and still
        // no prefix, 4.0.0 the "ny" prefix and the schema folder.
        if (CompareVersions(m_strVersion, QStringLiteral("4.0.0")) < 0) {
            const QString& prefix =
                CompareVersions(m_strVersion, QStringLiteral("2.3.5")) < 0 ? g_docRootOldSchemaBase : base;
            const QString ns = prefix + QStringLiteral("cegnyomtatvany%1#").arg(xmlVersion);
            m_strXmlName = QStringLiteral("Nyomtatvány");
            DocRootSet(*this, QStringLiteral("xmlns"), ns);
            DocRootSet(*this, QStringLiteral("xmlns:xsi"), kDocRootXsiUri);
            // The value is a pair separated by a space: the namespace, then the address of its
            // schema file.
            DocRootSet(*this, QStringLiteral("xsi:schemaLocation"),
                       ns + u' ' + prefix + QStringLiteral("cegnyomtatvany%1.xsd").arg(xmlVersion));
        } else {
            const QString ns = base + QStringLiteral("cegnyomtatvany/cegnyomtatvany-%1#").arg(xmlVersion);
            m_strXmlName = QStringLiteral("ny:Nyomtatvány");
            DocRootSet(*this, QStringLiteral("xmlns:ny"), ns);
            DocRootSet(*this, QStringLiteral("xmlns:xsi"), kDocRootXsiUri);
            DocRootSet(*this, QStringLiteral("xsi:schemaLocation"),
                       ns + u' ' + base + QStringLiteral("cegnyomtatvany/cegnyomtatvany-%1.xsd").arg(xmlVersion));
            DocRootImports(*this);
        }
        CKvrNode* request = DocRootAddNode(this, GetFormDocTypeName(m_eFormDocType));
        request->SetAttribute(QStringLiteral("Cégforma"), m_strBusinessType);
        std::vector<QString> sections;
        if (m_eFormDocType == kFormCompanyRegistration)
            sections = {GetRovatGroupName(0), GetRovatGroupName(1), GetRovatGroupName(2)};
        else if (m_eFormDocType == kFormChangeRegistration)
            sections = {GetRovatGroupName(3), GetRovatGroupName(4), GetRovatGroupName(5)};
        else
            sections = {GetNkGroupName(0), GetNkGroupName(1)};
        // A section's node is created even when no page falls into it. Pages of supplement types 2
        // to 4 are passed over just for a name reservation.
        for (const QString& name : sections)
            DocRootFillSection(*this, DocRootAddNode(request, name), cursor,
                               m_eFormDocType == kFormNameReservation);
    } else if (m_eFormDocType == kFormFoundingDeed) {
        const bool older = CompareVersions(m_strVersion, QStringLiteral("4.4.0")) < 0;
        m_strXmlName = QStringLiteral("lo:LétesítőOkirat");
        DocRootSet(*this, QStringLiteral("xmlns:xsi"), kDocRootXsiUri);
        const QString ns = older ? base + QStringLiteral("letesitookirat-%1#").arg(QStringLiteral("20240101"))
                                 : base + QStringLiteral("szerzodes_minta/szerzodes_minta-%1#").arg(xmlVersion);
        DocRootSet(*this, QStringLiteral("xmlns:lo"), ns);
        DocRootImports(*this);
        DocRootSet(*this, QStringLiteral("xsi:schemaLocation"),
                   ns + u' '
                       + (older ? base + QStringLiteral("letesitookirat-%1.xsd").arg(xmlVersion)
                                : base + QStringLiteral("szerzodes_minta/szerzodes_minta-%1.xsd").arg(xmlVersion)));
        CKvrNode* header = DocRootAddNode(this, QStringLiteral("NyomtatványkitöltőAdatok"));
        // Created as empty elements in this order; no value is set here.
        for (const char16_t* child : {u"CégMegnevezése", u"AlkalmazásNeve", u"AlkalmazásVerziója",
                                      u"XmlGenerálásIdőpontja"})
            DocRootAddNode(header, QString::fromUtf16(child));
        const QString bodyName = FoundingDeedBodyName(m_strBusinessType);
        if (bodyName.isEmpty()) {
            // No body element for this business type: the pages keep their own structure but hang
            // nowhere, and the filing-XML commands refuse the document (FilingXmlRefusal).
            TracePrint(u"BusinessType=%s has no deed body", m_strBusinessType);
            DocRootLoadAllPages(*this, nullptr);
            return;
        }
        CKvrNode* body = DocRootAddNode(this, bodyName);
        for (int code : FoundingDeedSections(m_strBusinessType))
            DocRootFillSection(*this, DocRootAddNode(body, GetLoGroupName(code)), cursor, false);
    } else if (m_eFormDocType == kFormCompanyLegality) {
        m_strXmlName = QStringLiteral("cgt:Nyomtatvány");
        const QString ns = base + QStringLiteral("cgturlap%1#").arg(xmlVersion);
        DocRootSet(*this, QStringLiteral("xmlns:cgt"), ns);
        DocRootSet(*this, QStringLiteral("xmlns:cg"), base + QStringLiteral("cegnyomtatvany%1#").arg(xmlVersion));
        DocRootSet(*this, QStringLiteral("xmlns:xsi"), kDocRootXsiUri);
        DocRootSet(*this, QStringLiteral("xsi:schemaLocation"),
                   ns + u' ' + base + QStringLiteral("cgturlap%1.xsd").arg(xmlVersion));
        DocRootLoadAllPages(*this, DocRootAddNode(this, QStringLiteral("cgt:Kérelem")));
    } else if (IsPaymentOrderForm(m_eFormDocType)) {
        m_strXmlName = QStringLiteral("root");
        DocRootLoadAllPages(*this, this);
    } else {
        // For the remaining form types the root gets no attributes, and m_strXmlName keeps
        // whatever it held before.
        DocRootLoadAllPages(*this, nullptr);
    }
}
