// The common filing-XML mapper of the Bt: its general and limited partners and its managers. The
// Bt writes its manager entries without namespace prefixes and reads them by local name, so that
// downloaded company data (prefixed) and its own exports (bare) both fill the blocks.

#include "blockdocs/SzerzodesmintaCommonXml.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockItemTree.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/Trace.h"
#include "core/XMLTree.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

// The managers by name in the order of their first appearance; a later entry of a name
// replaces the entry, not its place.
struct CBtManagers
{
    // The name index and the row list change together here, so the row count equals the number of
    // different names. Putting A, B and A again leaves two rows: A first, holding its second entry
    // and bits, then B.
    void Put(const QString& key, const XMLNode* entry, int bits)
    {
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, int(rows.size()));
            rows.push_back({entry, bits});
        } else {
            rows[std::size_t(*it)] = {entry, bits};
        }
    }
    struct Row
    {
        // Points into the section being imported and is not owned, so the rows must not outlive
        // that tree.
        const XMLNode* entry;
        // 1 stands for a general partner and 2 for a limited one, neither for a name in no list; 4
        // stands for a relation with an end date, 8 for one without. A limited partner with an end
        // date has 2 + 4 = 6.
        int bits;
    };
    // Holds positions, not pointers, because the rows may move in memory when the vector grows.
    // Rows are never removed, so a stored position stays right.
    QHash<QString, int> index;
    std::vector<Row> rows;
};

} // namespace

CBtCommonXml::CBtCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode)
    : CSzerzodesmintaXml(doc, mode, formCode)
{
}

CBtCommonXml::~CBtCommonXml() = default;

// The managers are matched against the names already standing in the partner blocks, so both
// partner lists must be filled before this runs; otherwise each manager counts as an outsider.
void CBtCommonXml::ImportSignatories(const XMLNode* section)
{
    CSzerzodesmintaXml::ImportSignatories(section);
    ImportVezetoTisztsegviselok(section);
}

void CBtCommonXml::ImportBeltagok(const XMLNode* section)
{
    if (CDataBlock* list = FindBlock(QStringLiteral("Beltagok")))
        ImportMembers(section, list);
}

void CBtCommonXml::ImportKultagok(const XMLNode* section)
{
    if (CDataBlock* list = FindBlock(QStringLiteral("Kültagok")))
        ImportMembers(section, list);
}

void CBtCommonXml::ExportBeltagok(XMLNode* out, const XMLNode* source)
{
    if (CDataBlock* list = FindBlock(QStringLiteral("Beltagok")))
        ExportMemberList(out, source, list);
}

void CBtCommonXml::ExportKultagok(XMLNode* out, const XMLNode* source)
{
    if (CDataBlock* list = FindBlock(QStringLiteral("Kültagok")))
        ExportMemberList(out, source, list);
}

// Works in three steps: collect the partner names, reduce the section to one row per manager name,
// then choose the blocks by the number of managers and their bits. Filling is left to
// FillKepviseloAdatai.
void CBtCommonXml::ImportVezetoTisztsegviselok(const XMLNode* section)
{
    CTraceScope scope(u"CBtCommonXml::ImportVezetoTisztsegviselok");
    CDataBlock* general = FindBlock(QStringLiteral("Beltagok"));
    if (!general || !section || !m_pDoc)
        return;
    CTreeFillScope fill(*m_pDoc);
    // The partners' names: the first field named holds the key, the second stands in while the
    // first holds no value; a partner without them ends the import.
    auto partnerNames = [&](CDataBlock* list, const QString& first, const QString& second, QSet<QString>& names) {
        // A missing list counts as one without partners and does not stop the import. This matters
        // for the limited partners, since the general list was checked above.
        if (!list)
            return true;
        for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(list->TreeItem)) {
            auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
            // The first empty block ends the list; partners standing after it are not read.
            if (!child || child->IsEmpty())
                break;
            const CSzerCtrl* a = child->FindControl(first);
            if (!a)
                return false;
            if (HoldsValue(a)) {
                names.insert(a->GetDisplayText());
                continue;
            }
            const CSzerCtrl* b = child->FindControl(second);
            if (!b)
                return false;
            names.insert(b->GetDisplayText());
        }
        return true;
    };
    QSet<QString> generalNames;
    QSet<QString> limitedNames;
    // The preferred field differs by list: general partners are looked up by company name first,
    // limited ones by personal name first.
    if (!partnerNames(general, QStringLiteral("Cégnév"), QStringLiteral("Név"), generalNames) ||
        !partnerNames(m_pDoc->FindBlockByPath(QStringLiteral("TársaságiSzerződés/Kültagok")), QStringLiteral("Név"),
                      QStringLiteral("Cégnév"), limitedNames))
        return;

    // A manager's office: "Tisztségviselő" as the court writes it, or "VezetőTisztségviselő" as
    // the Bt's own export writes it; in the entry or below its person.
    auto isManager = [](const XMLNode* entry) {
        const XMLNode* office = RepresentativeOffice(entry);
        QString text;
        // The office text must match exactly, and either spelling of the path is enough. The
        // second lookup reuses the same variable, which is harmless as each comparison directly
        // follows its own lookup.
        return (LocalPathText(office, u"Tisztségviselő", text) && text == u"ügyvezető") ||
               (LocalPathText(office, u"VezetőTisztségviselő", text) && text == u"ügyvezető");
    };
    CBtManagers managers;
    int summary = 0;
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        QString how;
        // An entry counts when it represents alone, names a natural person and holds the manager's
        // office. Other signatories in the same section are passed over here.
        if (!entry->IsElement() || !LocalPathText(entry, u"KépviseletMódja", how) || how != u"önálló" ||
            !FindLocal(entry, u"TermészetesSzemély/Személymutató") || !isManager(entry))
            continue;
        QString key;
        // The company's name goes before the person's: where a partner company manages through a
        // representative, it is the company that stands in the partner list.
        if (!LocalPathText(entry, u"Cégmutató/CégAzonosító/Név", key) &&
            !LocalPathText(entry, u"TermészetesSzemély/Személymutató/Név", key))
            continue;
        // A name found in both lists counts as a general partner.
        int bits = generalNames.contains(key) ? 1 : limitedNames.contains(key) ? 2 : 0;
        QString end;
        bits |= LocalPathText(entry, u"Jogviszony/Vége", end) && !end.isEmpty() ? 4 : 8;
        managers.Put(key, entry, bits);
        // Gathers the bits of each accepted entry, also of one whose row a later entry of the same
        // name replaces. An entry with an end date followed by one without gives 4 + 8 = 12 here,
        // while the row keeps 8.
        summary |= bits;
    }

    if (managers.rows.empty())
        return;
    if (managers.rows.size() == 1) {
        QString path = QStringLiteral("ÜzletvezetésKépviselet/BeltagokKültagokHatározottIdeig/KépviselőAdatai");
        // An indefinite relation is assumed only if no accepted entry had an end date. So 8 leads
        // to the single outsider's block, 9 or 10 to the partners' block, and 5 or 12 stays with
        // the fixed-term path set above.
        if ((summary & 12) == 8)
            path = (summary & 3) == 0 ? QStringLiteral("ÜzletvezetésKépviselet/EgyetlenTag/KépviselőAdatai")
                                      : QStringLiteral("ÜzletvezetésKépviselet/BeltagokKültagok/KépviselőAdatai");
        if (CDataBlock* block = FindBlock(path))
            FillKepviseloAdatai(managers.rows.front().entry, block);
        return;
    }
    CDataBlock* indefinite = FindBlock(QStringLiteral("ÜzletvezetésKépviselet/BeltagokKültagok"));
    // Several managers need the indefinite list with at least one child block, even if all of them
    // have end dates; without it the fixed-term list is not filled either.
    if (!indefinite || m_pDoc->m_BlockTree.GetChildCount(indefinite->TreeItem) == 0)
        return;
    CDataBlock* fixed = FindBlock(QStringLiteral("ÜzletvezetésKépviselet/BeltagokKültagokHatározottIdeig"));
    // Each row has exactly one of the bits 4 and 8, so it goes into one of the two lists, in order
    // of first appearance. Each list has a walk of its own.
    for (const auto& [list, wanted] : {std::pair{indefinite, 8}, std::pair{fixed, 4}}) {
        if (!list)
            continue;
        CBlockWalk walk(*m_pDoc, list);
        for (const CBtManagers::Row& row : managers.rows) {
            if ((row.bits & 12) != wanted)
                continue;
            CDataBlock* target = walk.Target();
            // With no target left, the remaining managers of this kind are dropped, and the loop
            // goes on to the other list.
            if (!target)
                break;
            FillKepviseloAdatai(row.entry, target);
            // Reported after the filling, once per manager, so that the walk can go on before the
            // next target is asked for.
            walk.Placed();
        }
    }
}

// Chooses the row table by whether the entry names a company: then the block's name is the
// company's and the person goes into the representative's fields. An entry with neither name
// leaves the block untouched.
void CBtCommonXml::FillKepviseloAdatai(const XMLNode* entry, CDataBlock* block)
{
    struct Row
    {
        const char16_t* path;
        const char16_t* control;
    };
    // The order of the rows matters, as a missing text ends the reading. The end date comes last
    // because an indefinite relation has none, and nothing after it can be lost.
    static const Row personRows[] = {
        {u"TermészetesSzemély/Személymutató/Név", u"Név"},
        {u"Jogviszony/Kezdete", u"JogviszonyKezdete"},
        {u"Jogviszony/Vége", u"JogviszonyVége"},
    };
    static const Row companyRows[] = {
        {u"Cégmutató/CégAzonosító/Név", u"Név"},
        {u"TermészetesSzemély/Személymutató/Név", u"KépviseletreJogosult"},
        {u"TermészetesSzemély/Személymutató/AnyjaNeve", u"KépviselőAnyjaNeve"},
        {u"TermészetesSzemély/Személymutató/Lakóhely/TagoltCím", u"KépviselőLakcíme"},
        {u"TermészetesSzemély/Személymutató/KülföldiLakóhely/TagoltCím", u"KépviselőLakcíme"},
        {u"Jogviszony/Kezdete", u"JogviszonyKezdete"},
        {u"Jogviszony/Vége", u"JogviszonyVége"},
    };
    if (!block)
        return;
    QString text;
    const bool company = LocalPathText(entry, u"Cégmutató/CégAzonosító/Név", text) && !text.isEmpty();
    if (!company && !(LocalPathText(entry, u"TermészetesSzemély/Személymutató/Név", text) && !text.isEmpty()))
        return;
    const Row* rows = company ? companyRows : personRows;
    const std::size_t count = company ? std::size(companyRows) : std::size(personRows);
    for (std::size_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf16(rows[i].control);
        CSzerCtrl* control = block->FindControl(name);
        // Tested before the text is looked up, so a row whose field the block lacks is skipped and
        // does not end the reading.
        if (!control)
            continue;
        // Fields made from parts take the XML element itself, not a text. A missing address
        // therefore does not end the reading, and the dates after it are still filled.
        if (control->Type == 5 || control->Type == 9) {
            SetAddressControl(block, name, FindLocal(entry, rows[i].path));
            continue;
        }
        // The rows are read in order and end at the first text that is missing.
        if (!LocalPathText(entry, rows[i].path, text))
            return;
        control->SetValue(text);
    }
}

// Builds one manager entry, owned by the caller, or null if the partner or its company name field
// is missing. For a company the person comes from the representative block, for a natural person
// from the partner; the dates block supplies the relation. The name under which the partner was
// written is added to the set.
std::unique_ptr<XMLNode> CBtCommonXml::CreateUgyvezetoAlrovat(CDataBlock* partner, CDataBlock* representative,
                                                              CDataBlock* dates, CWrittenNames& written)
{
    const CSzerCtrl* companyName = partner ? partner->FindControl(QStringLiteral("Cégnév")) : nullptr;
    if (!companyName)
        return nullptr;
    const bool company = HoldsValue(companyName);
    CDataBlock* source = company ? representative : partner;
    // The element names are the same in both cases; only the fields they are read from differ.
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"Név", company ? u"KépviseletreJogosult" : u"Név"},
        {u"AnyjaNeve", company ? u"KépviselőAnyjaNeve" : u"AnyjaNeve"},
        {u"Lakcím", company ? u"KépviselőLakcíme" : u"Lakcím"},
    };
    std::unique_ptr<XMLNode> entry(Xml().CreateNode(QStringLiteral("Alrovat")));
    AppendTextElement(entry.get(), QStringLiteral("KépviseletMódja"), QStringLiteral("önálló"));
    // The office in the entry, before the person, where the court's schema has it.
    SetElementText(CreatePath(entry.get(), u"Tisztség/VezetőTisztségviselő"), QStringLiteral("ügyvezető"));
    XMLNode* person = CreatePath(entry.get(), u"TermészetesSzemély/Személymutató");
    for (const auto& [element, field] : rows) {
        const CSzerCtrl* control = source ? source->FindControl(QString::fromUtf16(field)) : nullptr;
        if (!HoldsValue(control))
            continue;
        if (QStringView(element) == u"Lakcím") {
            if (auto* address = dynamic_cast<const CSzerCtrlAddress*>(control))
                person->AppendChild(address->GetAddress(true));
            continue;
        }
        AppendTextElement(person, QString::fromUtf16(element), control->GetDisplayText());
        // For a company this name is merely its representative's; the company's own name is
        // recorded further down.
        if (!company && QStringView(element) == u"Név")
            written.insert(control->GetDisplayText());
    }
    if (company) {
        XMLNode* identity = CreatePath(entry.get(), u"Cégmutató/CégAzonosító");
        const CSzerCtrl* kind = partner->FindControl(QStringLiteral("NyilvántartásiszámTip"));
        const CSzerCtrl* number = partner->FindControl(QStringLiteral("Cégjegyzékszám"));
        // Without both fields the entry is returned as built so far: the person is in it, but no
        // company name and no dates, and the name is not recorded as written.
        if (!kind || !number)
            return entry;
        // The kind field only decides the element's name; the text comes from the number field in
        // both cases.
        AppendTextElement(identity, HoldsValue(kind) ? QStringLiteral("NyilvántartásiSzám") : QStringLiteral("Cégjegyzékszám"),
                          number->GetDisplayText());
        AppendTextElement(identity, QStringLiteral("Név"), companyName->GetDisplayText());
        written.insert(companyName->GetDisplayText());
        auto* seat = dynamic_cast<const CSzerCtrlAddress*>(partner->FindControl(QStringLiteral("Székhely")));
        if (!seat)
            return entry;
        identity->AppendChild(seat->GetAddress(false));
    }
    // The same element names that the import reads back as Jogviszony/Kezdete and Jogviszony/Vége.
    static const char16_t* const relation[3] = {u"Jogviszony", u"Kezdete", u"Vége"};
    WriteRelationDates(entry.get(), dates, relation);
    AddChangeDate(entry.get());
    return entry;
}

// Writes all general partners as managers. Each partner block serves as its own representative,
// and all entries share the dates of the option block.
void CBtCommonXml::ExportBeltagokKepviselete(XMLNode* out, CDataBlock* option, CWrittenNames& written)
{
    CDataBlock* list = FindBlock(QStringLiteral("Beltagok"));
    if (!list || !out || !m_pDoc)
        return;
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(list->TreeItem)) {
        auto* partner = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        if (!IsMemberBlock(partner))
            break;
        if (std::unique_ptr<XMLNode> entry = CreateUgyvezetoAlrovat(partner, partner, option, written))
            SetSerialNumber(out->AppendChild(entry.release()));
    }
}

// Writes the partners named in the option's child blocks, in the order of those children. The
// partner's own data comes from its list, the representative and the dates from the child.
void CBtCommonXml::ExportKijeloltUgyvezetok(XMLNode* out, CDataBlock* option, CWrittenNames& written)
{
    CDataBlock* general = FindBlock(QStringLiteral("Beltagok"));
    CDataBlock* limited = FindBlock(QStringLiteral("Kültagok"));
    if (!general || !limited || !option || !out || !m_pDoc)
        return;
    QHash<QString, CDataBlock*> partners;
    for (CDataBlock* list : {general, limited}) {
        for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(list->TreeItem)) {
            auto* partner = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
            if (!IsMemberBlock(partner))
                break;
            const CSzerCtrl* name = partner->FindControl(QStringLiteral("Név"));
            if (!name)
                continue;
            const CSzerCtrl* companyName = partner->FindControl(QStringLiteral("Cégnév"));
            const CSzerCtrl* key = HoldsValue(name) ? name : HoldsValue(companyName) ? companyName : nullptr;
            // The first partner of a name is kept. As the general list is read first, a name
            // standing in both lists leads to the general partner's block.
            if (key && !partners.contains(key->GetDisplayText()))
                partners.insert(key->GetDisplayText(), partner);
        }
    }
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(option->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        const CSzerCtrl* name = child ? child->FindControl(QStringLiteral("Név")) : nullptr;
        // The match is by exact display text; a child naming no known partner is skipped and the
        // loop goes on.
        CDataBlock* partner = name ? partners.value(name->GetDisplayText()) : nullptr;
        if (!partner)
            continue;
        if (std::unique_ptr<XMLNode> entry = CreateUgyvezetoAlrovat(partner, child, child, written))
            SetSerialNumber(out->AppendChild(entry.release()));
    }
}

// Goes through the options in tree order and exports the first one that is filled in. The position
// alone decides how an option is tested and written, so reordering the blocks in the template
// changes the result.
void CBtCommonXml::ExportUgyvezetesKepviselet(XMLNode* out, CWrittenNames& written)
{
    CDataBlock* options = FindBlock(QStringLiteral("ÜgyvezetésKépviselet"));
    if (!options || !m_pDoc)
        return;
    int index = 0;
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(options->TreeItem)) {
        auto* option = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        const int position = index++;
        if (!option || position >= 5)
            break;
        // The first and third options stand for all general partners, so the child blocks of the
        // option are not consulted.
        if (position == 0 || position == 2) {
            if (!option->IsEmpty()) {
                ExportBeltagokKepviselete(out, option, written);
                return;
            }
        } else if (position == 1 || position == 3) {
            // The second and fourth options are judged by their first child: if that is empty, the
            // option counts as not chosen even if later children are filled.
            HBLOCKITEM first = m_pDoc->m_BlockTree.GetChildItem(option->TreeItem);
            auto* firstChild = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(first));
            if (firstChild && !firstChild->IsEmpty()) {
                ExportKijeloltUgyvezetok(out, option, written);
                return;
            }
        } else if (!option->IsEmpty()) {
            // The fifth option is judged by its own block, but its managers are read from its
            // children like those of the second and fourth.
            ExportKijeloltUgyvezetok(out, option, written);
            return;
        }
    }
}

void CBtCommonXml::ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source)
{
    CTraceScope scope(u"CBtCommonXml::ExportKepviseletreJogosultak");
    CWrittenNames written;
    // Must run before the signatories, which receive the set of names filled here; in the other
    // order they would get an empty one.
    ExportUgyvezetesKepviselet(out, written);
    ExportSignatories(out, source, written, QStringLiteral("TársaságiSzerződés/Beltagok|TársaságiSzerződés/Kültagok"));
}
