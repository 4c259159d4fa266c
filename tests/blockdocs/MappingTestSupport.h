/*
 * Gives tests what they need to run filing XML through a block document and back. ReadFixture
 * loads a text, ParseRequest turns it into an owned node tree, CMappingDoc holds the document that
 * a mapper fills or reads, and WriteRequest flattens exported nodes to one line for comparison.
 * CTestMapper sends import and export through one name-to-handler table, so both directions cover
 * the same set of sections. Nearly all helpers report trouble as non-fatal test failures and carry
 * on, so a caller may get a null pointer or an empty text after a failure.
 */
#pragma once
// The filing-XML mapper tests: a mapper that dispatches the standard sections by name, a contract
// template loaded from the mapping fixtures, and the request tree the tests read and write with.

#include "BlockTestSupport.h"

#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/SzerzodesmintaXml.h"
#include "core/XMLTree.h"

#include <QFile>

#include <map>

namespace mappingtest {

// Requests are read and written decoded, as the form document's translating tree does.
inline const XMLTree& RequestTree()
{
    // Built on first use and shared by every parse, write and node creation here, so all requests
    // go through the same settings.
    static const XMLTree tree(nullptr, true);
    return tree;
}

// A result of 0 from Parse means success. The check does not stop the test, so after a failed
// parse the caller can receive a null pointer.
inline blocktest::XmlPtr ParseRequest(const QString& text)
{
    XMLNode* root = nullptr;
    EXPECT_EQ(RequestTree().Parse(text, root), 0) << text.toStdString();
    return blocktest::XmlPtr(root);
}

// A null node gives an empty text. Line breaks are removed everywhere, also inside values, so
// comparisons cannot detect a difference in them.
inline QString WriteRequest(const XMLNode* node)
{
    QString text;
    if (!node)
        return text;
    RequestTree().ToString(node, text, {}, {}, -1);
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

inline QString ReadFixture(const QString& name)
{
    QFile file(testsupport::DataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    // The declaration and the leading comment are not part of the element.
    const qsizetype comment = text.indexOf(u"-->");
    // Cuts just behind the first comment end: if it is found at index 40, the text is kept from
    // index 43. A fixture's first comment must therefore stand before its element, because one
    // inside the element would become the cut. Without a comment the declaration stays in the
    // text.
    if (comment >= 0)
        text = text.mid(comment + 3);
    return text.trimmed();
}

// A mapper whose request operations dispatch the standard sections by element name, as the
// per-form mappers do; it reports its walk as progress.
class CTestMapper : public CSzerzodesmintaXml
{
public:
    CTestMapper(CSzerzodesmintaDoc* doc, int mode, int formCode = 18) : CSzerzodesmintaXml(doc, mode, formCode) {}

    using CSzerzodesmintaXml::ControlDate;
    using CSzerzodesmintaXml::FindBlock;
    using CSzerzodesmintaXml::FormatRegistrationNumber;

    // The match is exact and includes the prefix, so the same local name under another prefix is
    // not a standard section.
    static bool IsStandardSection(const QString& name) { return Handlers().count(name) > 0; }

    // A section with no table entry is skipped silently, which lets ImportFromXml pass on every
    // child of a group unchecked.
    void ImportSection(const XMLNode* section)
    {
        auto it = Handlers().find(section->GetName());
        if (it != Handlers().end())
            it->second.first(*this, section);
    }
    // A new output section with the source's name and attributes, filled by its handler.
    blocktest::XmlPtr ExportSection(const XMLNode* section)
    {
        blocktest::XmlPtr out(RequestTree().CreateNode(section->GetName(), section->GetAttributes()));
        auto it = Handlers().find(section->GetName());
        // For an unlisted name the result stays a bare element with name and attributes but no
        // content, so ExportToXml checks the name first and clones such elements instead.
        if (it != Handlers().end())
            it->second.second(*this, out.get(), section);
        return out;
    }

    // Sections directly below the request or one group down.
    void ImportFromXml(const XMLNode* request) override
    {
        const int total = request->GetChildCount();
        // With three children the calls are (3, 0), (3, 1), (3, 2), (3, 3) and finally (-1, 0). An
        // empty request still reports (0, 0) and then (-1, 0).
        Progress(total, 0);
        for (int i = 0; i < total; ++i) {
            const XMLNode* child = request->GetChild(i);
            if (IsStandardSection(child->GetName()))
                ImportSection(child);
            else
                for (int k = 0; k < child->GetChildCount(); ++k)
                    ImportSection(child->GetChild(k));
            Progress(total, i + 1);
        }
        Progress(-1, 0);
    }
    // The request with each standard section replaced by its export; other elements copied.
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override
    {
        // In mode 1 this has to come before the loop, so that the date has been read before the
        // first section handler runs.
        if (mode == 1)
            ReadChangeDate();
        std::unique_ptr<XMLNode> out = CopyElementHead(request);
        for (int i = 0; i < request->GetChildCount(); ++i) {
            const XMLNode* child = request->GetChild(i);
            if (IsStandardSection(child->GetName())) {
                out->AppendChild(ExportSection(child).release());
                continue;
            }
            // The group is attached first and filled afterwards; the output tree owns it, and this
            // pointer only borrows it.
            XMLNode* group = out->AppendChild(CopyElementHead(child).release());
            for (int k = 0; k < child->GetChildCount(); ++k) {
                const XMLNode* section = child->GetChild(k);
                // Both branches yield a raw pointer whose ownership passes to the group.
                group->AppendChild(IsStandardSection(section->GetName()) ? ExportSection(section).release()
                                                                          : section->Clone());
            }
        }
        return out;
    }

private:
    using Import = std::function<void(CTestMapper&, const XMLNode*)>;
    using Export = std::function<void(CTestMapper&, XMLNode*, const XMLNode*)>;
    // The first handler of each pair imports and the second exports. Listing a name here also
    // makes it standard for IsStandardSection, so a new entry needs both handlers.
    static const std::map<QString, std::pair<Import, Export>>& Handlers()
    {
        using M = CTestMapper;
        static const std::map<QString, std::pair<Import, Export>> table = {
            {"r2:Cégnév", {&M::ImportCompanyName, &M::ExportCompanyName}},
            {"r3:CégRövidNeve", {&M::ImportShortName, &M::ExportShortName}},
            {"r4:CégIdegenNeve", {&M::ImportForeignName, &M::ExportForeignName}},
            {"r5:CégSzékhelye", {&M::ImportSeat, &M::ExportSeat}},
            {"r6:CégTelephelye", {&M::ImportSites, &M::ExportSites}},
            {"r7:CégFióktelepe", {&M::ImportBranches, &M::ExportBranches}},
            {"r8:AlapítóOkiratKelte", {&M::ImportDeedDate, &M::ExportDeedDate}},
            {"r9:CégTevékenységiKöre", {&M::ImportActivities, &M::ExportActivities}},
            {"r10:MűködésBefejezése", {&M::ImportOperatingPeriod, &M::ExportOperatingPeriod}},
            {"r11:JegyzettTőke", {&M::ImportSubscribedCapital, &M::ExportSubscribedCapital}},
            {"r13:KépviseletreJogosultak",
             {&M::ImportSignatories,
              [](M& m, XMLNode* out, const XMLNode* source) {
                  // ExportSignatories takes more arguments than the table's signature, hence the
                  // lambda. The name record is new on each call, so nothing gathered in one
                  // section carries over to the next.
                  CWrittenNames written;
                  m.ExportSignatories(out, source, written, QStringLiteral("TársaságiSzerződés/Tagok"));
              }}},
            {"r14:Könyvvizsgálók", {&M::ImportAuditor, &M::ExportAuditor}},
            {"r15:FelügyelőbizottságiTagok", {&M::ImportSupervisoryBoard, &M::ExportSupervisoryBoard}},
            {"r50:KözpontiÜgyintézésHelye", {&M::ImportCentralAdministration, &M::ExportCentralAdministration}},
            {"r0109:KftTagokAdatai",
             {[](M& m, const XMLNode* s) { m.ImportMembers(s, m.FindBlock(QStringLiteral("Tagok"))); },
              [](M& m, XMLNode* out, const XMLNode* s) {
                  // Looked up on each call, in the mapper being run, because the table itself is
                  // shared by all mappers.
                  m.ExportMemberList(out, s, m.FindBlock(QStringLiteral("Tagok")));
              }}},
        };
        return table;
    }
};

// A contract template from a mapping fixture (or a template text), its data tree built fresh.
class CMappingDoc
{
public:
    explicit CMappingDoc(const QString& templateText)
    {
        blocktest::XmlPtr templ = blocktest::ParseBlockXml(templateText);
        // The null test comes first, so a template that failed to parse is reported without being
        // dereferenced.
        EXPECT_TRUE(templ && doc.LoadTemplateFromXML(templ.get()));
        doc.OnDeleteWholeDocument();
    }
    static std::unique_ptr<CMappingDoc> FromFixture(const char* name)
    {
        return std::make_unique<CMappingDoc>(ReadFixture(QStringLiteral("blockdocs/mapping/") + QString::fromUtf8(name)));
    }

    // The two parts are joined without a separator: root "A" and path "B" give "AB", so the
    // caller's path must fit the end of the root path.
    CDataBlock* Block(const QString& path) const { return doc.FindBlockByPath(doc.m_strRootPath + path); }
    CSzerCtrl* Field(const QString& path, const QString& name) const
    {
        CDataBlock* block = Block(path);
        return block ? block->FindControl(name) : nullptr;
    }
    // A missing block or field gives a placeholder, which keeps it distinct from a field that is
    // present but empty.
    QString Text(const QString& path, const QString& name) const
    {
        CSzerCtrl* field = Field(path, name);
        return field ? field->GetDisplayText() : QStringLiteral("<none>");
    }
    void Set(const QString& path, const QString& name, const QString& value)
    {
        CSzerCtrl* field = Field(path, name);
        // The assertion leaves only this method; the calling test continues with the value unset.
        ASSERT_TRUE(field) << path.toStdString() << " " << name.toStdString();
        field->SetValue(value);
    }
    // The pointers are borrowed from the document. A missing parent gives an empty list, just like
    // a parent without children.
    std::vector<CDataBlock*> Children(const QString& path) const
    {
        std::vector<CDataBlock*> result;
        if (CDataBlock* parent = Block(path))
            for (HBLOCKITEM item : doc.m_BlockTree.Children(parent->TreeItem))
                result.push_back(static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(item)));
        return result;
    }
    // The "Név" (or other) texts of the children of a list block.
    QStringList ChildTexts(const QString& path, const QString& name) const
    {
        QStringList texts;
        for (CDataBlock* child : Children(path)) {
            CSzerCtrl* field = child->FindControl(name);
            // The placeholder keeps one entry per child, so positions match those in Children even
            // when a field is missing.
            texts << (field ? field->GetDisplayText() : QStringLiteral("<none>"));
        }
        return texts;
    }

    // Public so that tests can pass its address to a CTestMapper.
    CSzerzodesmintaDoc doc;
};

// The section fragments of the fixtures, by element name.
class CSectionFragments
{
public:
    CSectionFragments() : m_root(ParseRequest(ReadFixture(QStringLiteral("blockdocs/mapping/sections.xml")))) {}
    // The first match wins. The node belongs to this object and must not be used after it is gone;
    // a missing name fails the test and returns null, which ImportSection would dereference.
    const XMLNode* Get(const QString& name) const
    {
        // Testing the root in the loop condition makes a failed parse act like a file with no
        // fragments.
        for (int i = 0; m_root && i < m_root->GetChildCount(); ++i)
            if (m_root->GetChild(i)->GetName() == name)
                return m_root->GetChild(i);
        ADD_FAILURE() << "no fragment " << name.toStdString();
        return nullptr;
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; m_root && i < m_root->GetChildCount(); ++i)
            names << m_root->GetChild(i)->GetName();
        return names;
    }

private:
    blocktest::XmlPtr m_root;
};

} // namespace mappingtest
