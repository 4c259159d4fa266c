// The common filing-XML mappers of Ec, Kft, Kkt, Vi and Zrt (Bt: SzerzodesmintaBtXml.cpp).

#include "blockdocs/SzerzodesmintaCommonXml.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockItemTree.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"

#include <limits>

namespace {

// The office is read in the entry or below its person (RepresentativeOffice) and written in the
// entry, before the person, where the court's schema and the company data have it.
constexpr COfficerNames kEcOfficers = {
    u"Ügyvezető/AzEgyéniCégÜgyvezetője", u"r13:KépviseletMódja", u"tsz:TermészetesSzemély/szm:Személymutató",
    u"tisztseg:VezetőTisztségviselő", u"nev:Név", u"r13:Alrovat",
    u"tisztseg:Tisztség/tisztseg:VezetőTisztségviselő", {u"jv:Jogviszony", u"jv:Kezdete", u"jv:Vége"}};
// These element names also serve the Zrt, because kZrtOfficers refers to this very object. A name
// changed here therefore changes the officer entries of both forms, whereas the Ec and the Vi have
// sets of their own.
constexpr COfficerNames kKftOfficers = {
    u"Ügyvezető/Ügyvezetők", u"r13:KépviseletMódja", u"tsz:TermészetesSzemély/szm:Személymutató",
    u"tisztseg:VezetőTisztségviselő", u"nev:Név", u"r13:Alrovat",
    u"tisztseg:Tisztség/tisztseg:VezetőTisztségviselő", {u"jv:Jogviszony", u"jv:Kezdete", u"jv:Vége"}};
// The Vi writes its officer elements without namespace prefixes; like every form it reads them by
// local name, so downloaded (prefixed) entries are taken too.
constexpr COfficerNames kViOfficers = {
    u"Irodavezető/Irodavezető", u"KépviseletMódja", u"TermészetesSzemély/Személymutató",
    u"VezetőTisztségviselő", u"Név", u"Alrovat", u"Tisztség/VezetőTisztségviselő",
    {u"Jogviszony", u"Kezdete", u"Vége"}};
// The Zrt's officers are written as the Kft's, with their own office texts.
constexpr const COfficerNames& kZrtOfficers = kKftOfficers;

// Each representatives export in this file hands this path on to ExportSignatories, either
// directly (Kkt, Zrt) or through ExportOfficersAndSignatories (Ec, Kft, Vi).
const QString kMemberPath = QStringLiteral("TársaságiSzerződés/Tagok");

// The leading whole number of a text as a C reader takes it (blanks, sign, digits); 0 without
// digits. Saturates instead of overflowing.
long long CommonXmlLeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    // Reading ends at the first character that is not an ASCII digit, so "12 db" gives 12 and "db
    // 12" gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // Tested before the multiplication, because signed overflow is undefined. With
        // 922337203685477580 read so far, a further 7 still fits and gives exactly the largest
        // value, while a further 8 fails the test and saturates.
        if (value > (std::numeric_limits<long long>::max() - digit) / 10)
            return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
        value = value * 10 + digit;
    }
    // The value lies between 0 and the largest long long here, so the negation cannot overflow. A
    // sign without digits after it comes out as 0.
    return negative ? -value : value;
}

} // namespace

// ---------------------------------------------------------------- Ec

CEcCommonXml::CEcCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode)
    : CSzerzodesmintaXml(doc, mode, formCode)
{
}

CEcCommonXml::~CEcCommonXml() = default;

void CEcCommonXml::ImportShortName(const XMLNode* section)
{
    // The base runs first. What follows only sets the underline of the legal-form options and
    // works on its own copy of the name, so the dots removed below are not removed from any
    // control.
    CSzerzodesmintaXml::ImportShortName(section);
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév"));
    const CSzerCtrl* shortName = block ? block->FindControl(QStringLiteral("CégRövidNeve")) : nullptr;
    QString text;
    // Without the control or a name in the section the options keep the state they had.
    if (!shortName || !PathText(section, u"r3:Alrovat/nev:Név", text))
        return;
    // A name may end in the abbreviation's dot: "Minta ec." has to be compared as "Minta ec". The
    // loop also takes several dots.
    while (text.endsWith(u'.'))
        text.chop(1);
    // The legal-form endings the name may carry are the postfix alternatives that name an option
    // of the block; the one the name ends with is chosen.
    for (const QString& alternative : shortName->Postfix.split(u'|')) {
        // Splitting at '|' gives an empty piece for a leading or doubled bar, and that must not be
        // looked up as a control name.
        CSzerCtrl* option = alternative.isEmpty() ? nullptr : block->FindControl(alternative);
        if (!option)
            continue;
        // For "Minta EC" and the alternative "ec" the last two characters match without regard to
        // case, so the option is underlined. For "kfc" the last three characters are " EC", so
        // that option is cleared. Each option found is written either way, which removes a choice
        // left from before.
        const QString end = text.size() > alternative.size() ? text.right(alternative.size()) : text;
        option->Underline = end.compare(alternative, Qt::CaseInsensitive) == 0;
    }
}

// Builds the name from the edited text and the chosen legal form, the reverse of what
// ImportShortName does with the ending.
void CEcCommonXml::ExportShortName(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév"));
    const CSzerCtrl* shortName = block ? block->FindControl(QStringLiteral("CégRövidNeve")) : nullptr;
    if (!shortName || !out)
        return;
    // The ending comes from the "ec" option alone: "Minta" becomes "Minta ec" when it is
    // underlined and "Minta kfc" when it is not. A block without that option gives the name
    // without an ending.
    QString text = shortName->EditText;
    if (const CSzerCtrl* ec = block->FindControl(QStringLiteral("ec")))
        text += ec->Underline ? QStringLiteral(" ec") : QStringLiteral(" kfc");
    XMLNode* name = CreatePath(out, u"r3:Alrovat/nev:Név");
    SetElementText(name, text);
    // The serial number and the change date belong to the entry, "r3:Alrovat", which is the parent
    // of the name element the path ends in.
    SetSerialNumber(name->parent);
    AddChangeDate(name->parent);
}

// Fills the rows below the parent block one by one: walk.Target() supplies the row for the current
// entry and walk.Placed() reports it as used. The shared ImportMemberBlock reaches this override
// through virtual dispatch, with "Tagok" as the parent.
void CEcCommonXml::ImportMembers(const XMLNode* section, CDataBlock* parent)
{
    CTraceScope scope(u"CEcCommonXml::ImportMembers");
    if (!section || !parent || !m_pDoc)
        return;
    CTreeFillScope fill(*m_pDoc);
    CBlockWalk walk(*m_pDoc, parent);
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        if (!entry->IsElement())
            continue;
        CDataBlock* target = walk.Target();
        if (!target)
            return; // stopped early: the list stays expanded
        const XMLNode* person = Find(entry, u"szm:Személymutató");
        if (person) {
            QString name;
            // A person without a name is passed over before walk.Placed(), so its row is not
            // reported as used.
            if (!PathText(person, u"nev:Név", name))
                continue;
            if (CSzerCtrl* control = target->FindControl(QStringLiteral("Név")))
                control->SetValue(name);
            QString mother;
            if (CSzerCtrl* control = target->FindControl(QStringLiteral("AnyjaNeve"));
                control && PathText(person, u"anev:AnyjaNeve", mother))
                control->SetValue(mother);
            // The home address stands under one of two elements, depending on whether it is in the
            // country or abroad; both end in the same "tc:TagoltCím" and go to the same control.
            SetAddressControl(target, QStringLiteral("Lakcím"),
                              FindFirstOf(person, u"szm:Lakóhely/tc:TagoltCím|szm:KülföldiLakóhely/tc:TagoltCím"));
        }
        walk.Placed();
    }
    fill.Collapse(parent);
}

// Has three outcomes: null when the block has no "Név" control and so is no member row, a bare
// "szm:Személymutató" when the name holds no value, and otherwise the element with name, mother's
// name and home address. The caller owns the result.
std::unique_ptr<XMLNode> CEcCommonXml::ExportMember(CDataBlock* block)
{
    const CSzerCtrl* name = block ? block->FindControl(QStringLiteral("Név")) : nullptr;
    if (!name)
        return nullptr;
    std::unique_ptr<XMLNode> person(Xml().CreateNode(QStringLiteral("szm:Személymutató")));
    if (!HoldsValue(name))
        return person;
    ExportControl(person.get(), u"nev:Név", QStringLiteral("Név"), block);
    ExportControl(person.get(), u"anev:AnyjaNeve", QStringLiteral("AnyjaNeve"), block);
    // The cast gives null when the control is missing or is no address control, so HoldsValue has
    // to stand before the dereference.
    auto* home = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("Lakcím")));
    if (HoldsValue(home))
        person->AppendChild(home->GetAddress(true));
    return person;
}

// Both steps read the same section, since signatories and managers are entries of one
// representatives section. The base goes first, as in the Kft, the Vi and the Zrt.
void CEcCommonXml::ImportSignatories(const XMLNode* section)
{
    CSzerzodesmintaXml::ImportSignatories(section);
    ImportVezetoTisztsegviselok(section);
}

// The work is done by the shared ImportOfficers. What is particular to the Ec is the set of names,
// whose target block is "Ügyvezető/AzEgyéniCégÜgyvezetője".
void CEcCommonXml::ImportVezetoTisztsegviselok(const XMLNode* section)
{
    CTraceScope scope(u"CEcCommonXml::ImportVezetoTisztsegviselok");
    ImportOfficers(section, kEcOfficers);
}

// ImportMemberBlock finds the "Tagok" block and calls the virtual ImportMembers, so the Ec's own
// version above reads the entries.
void CEcCommonXml::ImportTagok(const XMLNode* section)
{
    ImportMemberBlock(section);
}

void CEcCommonXml::ExportTagok(XMLNode* out, const XMLNode* source)
{
    ExportMemberBlock(out, source);
}

// The Ec passes true for blockItself where the Kft and the Vi pass false; the shared function
// hands the flag on to ExportOfficers.
void CEcCommonXml::ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source)
{
    CTraceScope scope(u"CEcCommonXml::ExportKepviseletreJogosultak");
    ExportOfficersAndSignatories(out, source, kEcOfficers, true, kMemberPath);
}

// ---------------------------------------------------------------- Kft

CKftCommonXml::CKftCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode)
    : CSzerzodesmintaXml(doc, mode, formCode)
{
}

CKftCommonXml::~CKftCommonXml() = default;

void CKftCommonXml::ImportSignatories(const XMLNode* section)
{
    CSzerzodesmintaXml::ImportSignatories(section);
    ImportVezetoTisztsegviselok(section);
}

// Differs from the Ec's import only in the names passed, that is, in the target block
// "Ügyvezető/Ügyvezetők".
void CKftCommonXml::ImportVezetoTisztsegviselok(const XMLNode* section)
{
    CTraceScope scope(u"CKftCommonXml::ImportVezetoTisztsegviselok");
    ImportOfficers(section, kKftOfficers);
}

// The Kft overrides neither ImportMembers nor ExportMember, so the base's versions handle its
// member rows.
void CKftCommonXml::ImportTagok(const XMLNode* section)
{
    ImportMemberBlock(section);
}

void CKftCommonXml::ExportTagok(XMLNode* out, const XMLNode* source)
{
    ExportMemberBlock(out, source);
}

// Depends on the block "Ügyvezető/Ügyvezetők": when it is missing, the shared function returns
// before writing managers or signatories.
void CKftCommonXml::ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source)
{
    CTraceScope scope(u"CKftCommonXml::ExportKepviseletreJogosultak");
    ExportOfficersAndSignatories(out, source, kKftOfficers, false, kMemberPath);
}

// ---------------------------------------------------------------- Kkt

CKktCommonXml::CKktCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode)
    : CSzerzodesmintaXml(doc, mode, formCode)
{
}

CKktCommonXml::~CKktCommonXml() = default;

// As with the Kft, the base's ImportMembers reads the entries, because the Kkt has no override.
void CKktCommonXml::ImportTagok(const XMLNode* section)
{
    ImportMemberBlock(section);
}

void CKktCommonXml::ExportTagok(XMLNode* out, const XMLNode* source)
{
    ExportMemberBlock(out, source);
}

void CKktCommonXml::ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source)
{
    // The set is empty when ExportSignatories gets it, because no officer export runs before it
    // here, unlike in the other forms of this file.
    CWrittenNames written;
    ExportSignatories(out, source, written, kMemberPath);
}

// ---------------------------------------------------------------- Vi

CViCommonXml::CViCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode)
    : CSzerzodesmintaXml(doc, mode, formCode)
{
}

CViCommonXml::~CViCommonXml() = default;

// The override is needed although it is empty: the request walk ties "r10:MűködésBefejezése" to
// this virtual method for every form, and without it the base's handling would run for a Vi.
void CViCommonXml::ImportOperatingPeriod(const XMLNode* section)
{
    Q_UNUSED(section);
}

// Writes no content. If the request has an "r10" section, the walk still puts out its element with
// the name and attributes copied from the source.
void CViCommonXml::ExportOperatingPeriod(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(out);
    Q_UNUSED(source);
}

void CViCommonXml::ImportSignatories(const XMLNode* section)
{
    CSzerzodesmintaXml::ImportSignatories(section);
    ImportVezetoTisztsegviselok(section);
}

// The names in kViOfficers carry no prefixes, unlike those the Ec and the Kft pass to the same
// function.
void CViCommonXml::ImportVezetoTisztsegviselok(const XMLNode* section)
{
    CTraceScope scope(u"CViCommonXml::ImportVezetoTisztsegviselok");
    ImportOfficers(section, kViOfficers);
}

// Builds a temporary "TermészetesSzemély" that holds the two parts of a member; ExportTagok copies
// the parts into an entry and drops the wrapper. Only the presence of the "Név" control is tested
// here, not its value: which rows count as members is decided by IsMemberBlock in the caller.
std::unique_ptr<XMLNode> CViCommonXml::ExportMember(CDataBlock* block)
{
    if (!block || !block->FindControl(QStringLiteral("Név")))
        return nullptr;
    std::unique_ptr<XMLNode> member(Xml().CreateNode(QStringLiteral("TermészetesSzemély")));
    XMLNode* person = AppendElement(member.get(), QStringLiteral("Személymutató"));
    ExportControl(person, u"Név", QStringLiteral("Név"), block);
    auto* home = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("Lakcím")));
    if (HoldsValue(home))
        person->AppendChild(home->GetAddress(true));
    // The service part is added even when none of its controls holds a value, so a member returned
    // from here has both children. Court name, address and extended jurisdiction follow in the
    // order of the calls below.
    XMLNode* office = AppendElement(member.get(), QStringLiteral("SzolgálatiHely"));
    ExportControl(office, u"BíróságNeve", QStringLiteral("SzolgálatiHelye"), block);
    // As with the home address, a missing control or one of another type turns into null in the
    // cast and is tested before use.
    auto* officeAddress = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("HivataliCím")));
    if (HoldsValue(officeAddress))
        office->AppendChild(officeAddress->GetAddress(true));
    ExportControl(office, u"IlletékességKiterjesztése", QStringLiteral("TagIlletékessége"), block);
    return member;
}

// Walks the section itself instead of using ImportMemberBlock, because a Vi member has a personal
// part and a service part, each with its own address control.
void CViCommonXml::ImportTagok(const XMLNode* section)
{
    CTraceScope scope(u"CViCommonXml::ImportTagok");
    CDataBlock* list = FindBlock(QStringLiteral("Tagok"));
    if (!list || !section || !m_pDoc)
        return;
    CTreeFillScope fill(*m_pDoc);
    CBlockWalk walk(*m_pDoc, list);
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        if (!entry->IsElement())
            continue;
        // The row is asked for before the entry is read; an entry without a name then leaves it
        // unplaced by skipping walk.Placed() at the end of the loop.
        CDataBlock* target = walk.Target();
        if (!target)
            return; // stopped early: the list stays expanded
        // By local name: the Vi's own export writes the members bare, downloads prefixed.
        QString name;
        if (!LocalPathText(entry, u"Személymutató/Név", name))
            continue;
        if (CSzerCtrl* control = target->FindControl(QStringLiteral("Név")))
            control->SetValue(name);
        SetAddressControl(target, QStringLiteral("Lakcím"), FindLocal(entry, u"Személymutató/Lakóhely/TagoltCím"));
        // Shared by the two lookups below. Each sets its control only when its own path was found,
        // so the court's name cannot end up in "TagIlletékessége".
        QString text;
        if (CSzerCtrl* control = target->FindControl(QStringLiteral("SzolgálatiHelye"));
            control && LocalPathText(entry, u"SzolgálatiHely/BíróságNeve", text))
            control->SetValue(text);
        SetAddressControl(target, QStringLiteral("HivataliCím"), FindLocal(entry, u"SzolgálatiHely/TagoltCím"));
        if (CSzerCtrl* control = target->FindControl(QStringLiteral("TagIlletékessége"));
            control && LocalPathText(entry, u"SzolgálatiHely/IlletékességKiterjesztése", text))
            control->SetValue(text);
        walk.Placed();
    }
    fill.Collapse(list);
}

// Writes one entry per member row, from the block tree alone; the source section is not consulted.
void CViCommonXml::ExportTagok(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CDataBlock* list = FindBlock(QStringLiteral("Tagok"));
    if (!list || !out || !m_pDoc)
        return;
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(list->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        // Member rows are taken to stand together at the start of the list: the first child that
        // is no member block ends the export, and children after it are not looked at.
        if (!IsMemberBlock(child))
            break;
        std::unique_ptr<XMLNode> member = ExportMember(child);
        if (!member)
            continue;
        // The entry takes the member's two parts; it carries no namespace prefix.
        XMLNode* entry = AppendElement(out, QStringLiteral("Alrovat"));
        SetSerialNumber(entry);
        // The parts are cloned because the temporary member still owns its children and is
        // destroyed at the end of this pass. Appending the originals would give them two owners.
        for (int k = 0; k < member->GetChildCount(); ++k)
            entry->AppendChild(member->GetChild(k)->Clone());
        AddChangeDate(entry);
    }
}

// Nothing is written when the block "Irodavezető/Irodavezető" is missing, since the shared
// function checks it first, and that holds for the signatories too.
void CViCommonXml::ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source)
{
    CTraceScope scope(u"CViCommonXml::ExportKepviseletreJogosultak");
    ExportOfficersAndSignatories(out, source, kViOfficers, false, kMemberPath);
}

// ---------------------------------------------------------------- Zrt

CZrtCommonXml::CZrtCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode)
    : CSzerzodesmintaXml(doc, mode, formCode)
{
}

CZrtCommonXml::~CZrtCommonXml() = default;

// Reached from the "r10" section of the request walk by virtual dispatch. Without the block the
// section is ignored.
void CZrtCommonXml::ImportOperatingPeriod(const XMLNode* section)
{
    if (CDataBlock* block = FindBlock(QStringLiteral("MűködésiIdőtartamForma/MűködésiIdőtartam")))
        ImportPeriodFromNode(section, block);
}

void CZrtCommonXml::ExportOperatingPeriod(XMLNode* out, const XMLNode* source)
{
    // When the block is missing, the section in the result keeps just the name and attributes the
    // walk has copied.
    if (CDataBlock* block = FindBlock(QStringLiteral("MűködésiIdőtartamForma/MűködésiIdőtartam")))
        ExportPeriodOfBlock(out, source, block);
}

void CZrtCommonXml::ImportSignatories(const XMLNode* section)
{
    CSzerzodesmintaXml::ImportSignatories(section);
    ImportVezetoTisztsegviselok(section);
}

// Works in two passes: first it collects the entries that matter, then it fills the blocks. The
// split is needed because a chief executive may come after board members in the section, and no
// board block may have been filled by then. The collected pointers are borrowed from the section
// and last only as long as it does.
void CZrtCommonXml::ImportVezetoTisztsegviselok(const XMLNode* section)
{
    CTraceScope scope(u"CZrtCommonXml::ImportVezetoTisztsegviselok");
    if (!section || !m_pDoc)
        return;
    std::vector<const XMLNode*> collected;
    bool chief = false;
    for (int i = 0; i < section->GetChildCount() && !chief; ++i) {
        const XMLNode* entry = section->GetChild(i);
        QString how;
        QString office;
        // An entry counts only with the representation "önálló" and a non-empty office; others are
        // passed over, a chief executive among them. The order of the tests matters, because
        // PathText fills a text before the next test reads it.
        if (!entry->IsElement() || !PathText(entry, u"r13:KépviseletMódja", how) || how != u"önálló" ||
            !PathText(RepresentativeOffice(entry), u"tisztseg:VezetőTisztségviselő", office) ||
            office.isEmpty())
            continue;
        if (office == u"vezérigazgató") {
            // The chief executive replaces whatever was collected and ends the loop. Board member,
            // chief, board member leaves just the chief.
            collected.assign(1, entry);
            chief = true;
        } else if (office == u"igazgatósági tag") {
            collected.push_back(entry);
        }
    }
    // Without a usable entry the blocks stay as they are, and no fill scope is opened.
    if (collected.empty())
        return;
    CTreeFillScope fill(*m_pDoc);
    // A company has either a chief executive or a board here, so this branch returns without
    // touching the chair and member blocks.
    if (chief) {
        if (CDataBlock* block = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/Vezérigazgató"))) {
            ImportPersonWithRelation(block, collected.front());
            fill.Collapse(block);
        }
        return;
    }
    CDataBlock* chair = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/IgazgatóságiElnökAdatai"));
    if (!chair)
        return;
    // Chair and members carry the same office text, "igazgatósági tag", so the position decides:
    // of three entries A, B and C, A goes to the chair block and B and C to the member rows.
    // ExportVezetoTisztsegviselok writes the chair first to match.
    ImportPersonWithRelation(chair, collected.front());
    fill.Collapse(chair);
    CDataBlock* members = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/IgazgatóságiTagok"));
    if (!members)
        return;
    CBlockWalk walk(*m_pDoc, members);
    // Starts at 1 because entry 0 is already in the chair block. With a single board member the
    // loop does not run.
    for (std::size_t i = 1; i < collected.size(); ++i) {
        CDataBlock* target = walk.Target();
        // Leaves the loop only, so the list is still collapsed below, while ImportMembers returns
        // at this point and leaves its list expanded.
        if (!target)
            break;
        ImportPersonWithRelation(target, collected[i]);
        walk.Placed();
    }
    fill.Collapse(members);
}

// The reverse of the import above: the management option decides which blocks are written, not
// which of them hold data. Chief executive data left in its block is not written while the board
// is chosen.
void CZrtCommonXml::ExportVezetoTisztsegviselok(XMLNode* out, CWrittenNames& written)
{
    CDataBlock* how = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/ÜgyvezetésMódja"));
    if (!how || !m_pDoc)
        return;
    // A missing "Vezérigazgató" option counts as not chosen, and the board is written.
    const CSzerCtrl* chiefOption = how->FindControl(QStringLiteral("Vezérigazgató"));
    if (chiefOption && chiefOption->Underline) {
        CDataBlock* chief = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/Vezérigazgató"));
        if (chief && !chief->IsEmpty())
            ExportOfficer(out, chief, kZrtOfficers, QStringLiteral("vezérigazgató"), written);
        return;
    }
    CDataBlock* chair = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/IgazgatóságiElnökAdatai"));
    if (!chair)
        return;
    // Has to come before the members, since the import takes the first board entry for the chair.
    // An empty chair block is left out without stopping the members.
    if (!chair->IsEmpty())
        ExportOfficer(out, chair, kZrtOfficers, QStringLiteral("igazgatósági tag"), written);
    CDataBlock* members = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/IgazgatóságiTagok"));
    if (!members)
        return;
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(members->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        // Rows are filled from the top, so the first one that is empty or has no name ends the
        // list.
        if (!child || child->IsEmpty() || !HoldsValue(child->FindControl(QStringLiteral("Név"))))
            break;
        ExportOfficer(out, child, kZrtOfficers, QStringLiteral("igazgatósági tag"), written);
    }
}

void CZrtCommonXml::ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source)
{
    CTraceScope scope(u"CZrtCommonXml::ExportKepviseletreJogosultak");
    CWrittenNames written;
    ExportVezetoTisztsegviselok(out, written);
    // Runs even when the officer export returned early, unlike in ExportOfficersAndSignatories,
    // where a missing block ends both. It has to come second, because it receives the set of names
    // passed to the officer export.
    ExportSignatories(out, source, written, kMemberPath);
}

void CZrtCommonXml::ImportTagok(const XMLNode* section)
{
    ImportMemberBlock(section);
}

void CZrtCommonXml::ExportTagok(XMLNode* out, const XMLNode* source)
{
    ExportMemberBlock(out, source);
}

// Turns one yes-or-no text into two opposite options. "igen" selects "BeleegyezésSzükséges" and
// clears "BeleegyezésNemSzükséges"; other texts, "nem" for instance, do the reverse.
void CZrtCommonXml::ImportReszvenyatruhazas(const XMLNode* section)
{
    CDataBlock* block = FindBlock(QStringLiteral("RészvényÁtruházás"));
    QString text;
    if (!block || !PathText(section, u"r0310:Alrovat/korlatozas:Korlátozás", text) || !m_pDoc)
        return;
    const bool needed = text == u"igen";
    if (!SetOption(block, QStringLiteral("BeleegyezésNemSzükséges"), !needed))
        return;
    // The block is collapsed only after both options have been set. The unnamed fill scope lives
    // just until the end of this statement.
    if (SetOption(block, QStringLiteral("BeleegyezésSzükséges"), needed))
        CTreeFillScope(*m_pDoc).Collapse(block);
}

// Writes the "BeleegyezésSzükséges" control alone; the import derives the opposite option from its
// text.
void CZrtCommonXml::ExportReszvenyatruhazas(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    if (CDataBlock* block = FindBlock(QStringLiteral("RészvényÁtruházás")))
        AddChangeDate(ExportControl(out, u"r0310:Alrovat/korlatozas:Korlátozás", QStringLiteral("BeleegyezésSzükséges"), block));
}

void CZrtCommonXml::ImportUgyvezetesTipusa(const XMLNode* section)
{
    CDataBlock* block = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/ÜgyvezetésMódja"));
    QString text;
    // "Típus" carries no namespace prefix.
    if (!block || !PathText(section, u"r0910:Alrovat/Típus", text) || !m_pDoc)
        return;
    // Only the exact text "igazgatóság" means a board. "egyszemélyes igazgatóság", which the
    // export writes when the board is not underlined, therefore selects "Vezérigazgató".
    const bool board = text == u"igazgatóság";
    CTreeFillScope fill(*m_pDoc);
    // The two options are set to opposite values, so a choice made before does not stay beside the
    // new one.
    SetOption(block, QStringLiteral("Vezérigazgató"), !board);
    SetOption(block, QStringLiteral("Igazgatóság"), board);
    fill.Collapse(block);
    // A Zrt (not an Ezrt) also calls its general meeting by the management type.
    if (m_nFormCode != kFormZrt)
        return;
    CDataBlock* meeting = FindBlock(QStringLiteral("TársaságTaggyűlése/TaggyűlésÖsszehívása"));
    // The second option and the collapse follow only if the first could be set, so a meeting block
    // without these options is left alone.
    if (!meeting || !SetOption(meeting, QStringLiteral("Vezérigazgató"), !board))
        return;
    SetOption(meeting, QStringLiteral("Igazgatóság"), board);
    fill.Collapse(meeting);
}

// The text depends on the "Igazgatóság" option alone; the "Vezérigazgató" option is not consulted.
void CZrtCommonXml::ExportUgyvezetesTipusa(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CDataBlock* block = FindBlock(QStringLiteral("IgazgatóságVezérigazgató/ÜgyvezetésMódja"));
    const CSzerCtrl* board = block ? block->FindControl(QStringLiteral("Igazgatóság")) : nullptr;
    if (!board || !out)
        return;
    XMLNode* type = CreatePath(out, u"r0910:Alrovat/Típus");
    // For a control of another type the element stays without text, but its entry still gets the
    // serial number and the change date.
    if (board->Type == 0 || board->Type == 11)
        SetElementText(type, board->Underline ? QStringLiteral("igazgatóság") : QStringLiteral("egyszemélyes igazgatóság"));
    SetSerialNumber(type->parent);
    AddChangeDate(type->parent);
}

void CZrtCommonXml::ImportReszvenyekSzama(const XMLNode* section)
{
    CDataBlock* block = FindBlock(QStringLiteral("Törzstőke/TörzsRészvények"));
    const XMLNode* shares = Find(section, u"r1010:Alrovat/reszveny:RészvényAdatok");
    CSzerCtrl* count = block ? block->FindControl(QStringLiteral("Darab")) : nullptr;
    QString text;
    if (!shares || !count || !PathText(shares, u"db:Darab", text) || !m_pDoc)
        return;
    // The count is stored even when the section has no nominal value. In that case the nominal
    // control keeps its content and the block is not collapsed.
    count->SetValue(text);
    CSzerCtrl* nominal = block->FindControl(QStringLiteral("Névérték"));
    if (nominal && PathText(shares, u"nevertek:Névérték", text)) {
        nominal->SetValue(text);
        CTreeFillScope(*m_pDoc).Collapse(block);
    }
}

void CZrtCommonXml::ExportReszvenyekSzama(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CDataBlock* block = FindBlock(QStringLiteral("Törzstőke/TörzsRészvények"));
    // An empty block adds no entry at all, so the section does not get share data made of empty
    // texts.
    if (!block || block->IsEmpty() || !out)
        return;
    XMLNode* entry = AppendEntry(out, QStringLiteral("r1010:"));
    XMLNode* shares = AppendElement(entry, QStringLiteral("reszveny:RészvényAdatok"));
    AppendTextElement(shares, QStringLiteral("reszveny:Részvényfajta"), QStringLiteral("Törzsrészvény"));
    const CSzerCtrl* countControl = block->FindControl(QStringLiteral("Darab"));
    const CSzerCtrl* nominalControl = block->FindControl(QStringLiteral("Névérték"));
    const QString count = countControl ? countControl->GetDisplayText() : QString();
    // A missing nominal value is written empty, and so are the words: never the count in its place.
    const QString nominal = nominalControl ? nominalControl->GetDisplayText() : QString();
    // Count and nominal value are written as the controls display them. The numbers parsed below
    // serve only the amount in words.
    AppendTextElement(shares, QStringLiteral("db:Darab"), count);
    AppendTextElement(shares, QStringLiteral("nevertek:Névérték"), nominal);
    AppendTextElement(shares, QStringLiteral("pn:Pénznem"), QStringLiteral("HUF"));
    QString words;
    if (nominalControl) {
        // A count of "100" and a nominal value of "5000" give 500000, which is then put into
        // words. The product goes on as a double, which is exact for whole numbers up to 2^53.
        const long long a = CommonXmlLeadingNumber(count);
        const long long b = CommonXmlLeadingNumber(nominal);
        long long total = 0;
        // A product beyond 64 bits has no words (NumberToWords leaves the text empty then).
        if (!__builtin_mul_overflow(a, b, &total))
            NumberToWords(double(total), 0, words);
    }
    AppendTextElement(shares, QStringLiteral("szovegesen:Szövegesen"), words);
}

// ---------------------------------------------------------------- shared by the forms

void CSzerzodesmintaXml::ExportOfficersAndSignatories(XMLNode* out, const XMLNode* source, const COfficerNames& names,
                                                      bool blockItself, const QString& memberPath)
{
    // The list block is a precondition for both steps: without it neither officers nor signatories
    // are written, and the section stays as the caller made it.
    if (!FindBlock(QString::fromUtf16(names.listBlock)))
        return;
    // One set serves both calls. ExportOfficers gets it first and ExportSignatories afterwards, so
    // the order of the two must stay.
    CWrittenNames written;
    ExportOfficers(out, names, blockItself, written);
    ExportSignatories(out, source, written, memberPath);
}

// Supplies the "Tagok" block to the virtual ImportMembers, so a form changes how its entries are
// read by overriding that method and not this one. Without the block the section is ignored.
void CSzerzodesmintaXml::ImportMemberBlock(const XMLNode* section)
{
    if (CDataBlock* list = FindBlock(QStringLiteral("Tagok")))
        ImportMembers(section, list);
}

// The counterpart for writing: ExportMemberList gets the same "Tagok" block, and nothing is
// written when the form has none.
void CSzerzodesmintaXml::ExportMemberBlock(XMLNode* out, const XMLNode* source)
{
    if (CDataBlock* list = FindBlock(QStringLiteral("Tagok")))
        ExportMemberList(out, source, list);
}
