// The standard section handlers of the filing-XML mappers: the sections every company form has.

#include "blockdocs/SzerzodesmintaXml.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockItemTree.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

// ---------------------------------------------------------------- import

void CSzerzodesmintaXml::ImportCompanyName(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportCompanyName");
    // A template without this block skips the section without touching the document. ImportControl
    // chooses the conversion by the type of the field, so no type check is needed here.
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév")))
        ImportControl(section, u"r2:Alrovat/nev:Név", QStringLiteral("Cégnév"), block);
}

void CSzerzodesmintaXml::ImportShortName(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportShortName");
    // The short name is a second field of the block that also holds the full name; only the
    // section and its prefix differ (r3 instead of r2).
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév")))
        ImportControl(section, u"r3:Alrovat/nev:Név", QStringLiteral("CégRövidNeve"), block);
}

// The request holds the foreign name and its short form in one text. It is cut at every comma, dot
// and slash; the first piece becomes the name, the second the short name, and later pieces are
// dropped. "Alfa Trade Ltd., ATL" gives "Alfa Trade Ltd" and "ATL": the dot closes the first
// piece, and the comma right after it finds an empty one and adds nothing.
void CSzerzodesmintaXml::ImportForeignName(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportForeignName");
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/CégIdegenNeve"));
    QString text;
    if (!block || !PathText(section, u"r4:Alrovat/nev:Név", text) || text.isEmpty())
        return;
    QStringList tokens;
    QString token;
    for (QChar c : std::as_const(text)) {
        if (c == u',' || c == u'.' || c == u'/') {
            // Neighbouring separators must not produce an empty piece, or the short name would
            // move from index 1 to index 2 and be lost.
            if (!token.isEmpty())
                tokens << token;
            token.clear();
        } else {
            token += c;
        }
    }
    // The last piece has no separator behind it, so the loop leaves it in token and it is added
    // here. A text without any separator becomes the only piece this way.
    if (!token.isEmpty())
        tokens << token;
    CSzerCtrl* name = block->FindControl(QStringLiteral("CégIdegenNeve"));
    // This check guards tokens[0] below: a text made of separators alone, such as "./", passes the
    // earlier test for an empty text but yields no piece.
    if (!name || tokens.isEmpty())
        return;
    name->SetValue(tokens[0].trimmed());
    // value(1) gives an empty string when there is only one piece, and the short-name field then
    // keeps what it had.
    const QString shortName = tokens.value(1).trimmed();
    if (CSzerCtrl* control = block->FindControl(QStringLiteral("RövidIdegenNév")); control && !shortName.isEmpty())
        control->SetValue(shortName);
}

void CSzerzodesmintaXml::ImportSeat(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportSeat");
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Székhely"));
    // SetAddressControl is both the step and the test: without the field or without an address in
    // the request it returns false, and the options and the central administration below stay as
    // they were.
    if (!block || !SetAddressControl(block, QStringLiteral("CégSzékhelye"), Find(section, u"r5:Alrovat/tc:TagoltCím")))
        return;
    // A seat is first taken to be the place of central administration too.
    // ImportCentralAdministration turns both options round when the request has that section, so
    // it has to run after this handler; in the reverse order the address it filled would be
    // emptied below.
    if (!SetOption(block, QStringLiteral("KözpontiÜgyintézésHelyeIs"), true))
        return;
    if (!SetOption(block, QStringLiteral("NemAKözpontiÜgyintézésHelye"), false))
        return;
    if (CSzerCtrl* central = block->FindControl(QStringLiteral("KözpontiÜgyintézésHelye"))) {
        central->SetValue(QString());
        // An address field forgets its address too, so that it is not written later.
        if (auto* address = dynamic_cast<CSzerCtrlAddress*>(central))
            address->Address.clear();
    }
}

void CSzerzodesmintaXml::ImportCentralAdministration(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportCentralAdministration");
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Székhely"));
    // The options are changed only once an address has really been stored, so a section without
    // one leaves the state set by ImportSeat.
    if (!block ||
        !SetAddressControl(block, QStringLiteral("KözpontiÜgyintézésHelye"), Find(section, u"r50:Alrovat/tc:TagoltCím")))
        return;
    if (!SetOption(block, QStringLiteral("KözpontiÜgyintézésHelyeIs"), false))
        return;
    // The two options form a pair and must end up opposite to each other: ImportSeat sets them on
    // and off, this handler off and on.
    SetOption(block, QStringLiteral("NemAKözpontiÜgyintézésHelye"), true);
}

void CSzerzodesmintaXml::ImportSites(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportSites");
    // Index 0 means that every entry is a site, unlike the activities, where the first entry is
    // handled apart. The list ends at the first entry without an address, so entries behind it are
    // not read.
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Telephelyek")))
        ImportControlList(section, 0, u"tc:TagoltCím", QStringLiteral("Telephely"), block);
}

void CSzerzodesmintaXml::ImportBranches(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportBranches");
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Fióktelepek")))
        ImportControlList(section, 0, u"tc:TagoltCím", QStringLiteral("Fióktelep"), block);
}

void CSzerzodesmintaXml::ImportDeedDate(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportDeedDate");
    CDataBlock* block = FindBlock(QStringLiteral("EgyébRendelkezések/TörvényiUtalás"));
    // Templates differ in where the deed date stands: in the sub-block or directly in its parent.
    // ExportDeedDate searches in the same order, and the two must stay in step so that the date is
    // read from the field it was stored in.
    if (!block)
        block = FindBlock(QStringLiteral("EgyébRendelkezések"));
    if (block)
        ImportControl(section, u"r8:Alrovat/r8:OkiratDátuma", QStringLiteral("OkiratDátuma"), block);
}

void CSzerzodesmintaXml::ImportActivities(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportActivities");
    CDataBlock* main = FindBlock(QStringLiteral("TevékenységiKörök/Főtevékenység"));
    // Without the main activity's block the other activities are not imported either, even if
    // their own block exists.
    if (!main)
        return;
    ImportControl(section, u"r9:Alrovat1/r9:TevékenységiKörMegnevezés", QStringLiteral("Főtevékenység"), main);
    // The entry at index 0 is the main activity.
    if (CDataBlock* others = FindBlock(QStringLiteral("TevékenységiKörök/EgyébTevékenységek")))
        ImportControlList(section, 1, u"r9:TevékenységiKörMegnevezés", QStringLiteral("Tevékenység"), others);
}

void CSzerzodesmintaXml::ImportOperatingPeriod(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportOperatingPeriod");
    if (CDataBlock* block = FindBlock(QStringLiteral("MűködésiIdőtartam")))
        ImportPeriodFromNode(section, block);
}

// The block is a parameter so that the same reading serves a period kept in a block other than the
// one ImportOperatingPeriod looks up. Each step needs the one before it: if either option field is
// missing, the end date is not read.
void CSzerzodesmintaXml::ImportPeriodFromNode(const XMLNode* section, CDataBlock* block)
{
    // The program's own export writes an empty section for an indefinite period: only an entry
    // makes the period definite (an entry without an end date as well).
    if (!block || !Find(section, u"r10:Alrovat"))
        return;
    if (!SetOption(block, QStringLiteral("Határozatlan"), false))
        return;
    if (!SetOption(block, QStringLiteral("Határozott"), true))
        return;
    if (!block->FindControl(QStringLiteral("Időtartamig")))
        return;
    // An entry without r10:BefejezésIdeje ends here with the period already marked definite and
    // the end-date field left as it was.
    QString text;
    if (PathText(section, u"r10:Alrovat/r10:BefejezésIdeje", text))
        SetDateControl(text, block, QStringLiteral("Időtartamig"));
}

// The amount is stored as the request gives it, and its wording is worked out from the same text,
// not read from the szovegesen:Szövegesen element that the export writes. With "3000000 Ft" the
// words for 3000000 are followed by " Ft".
void CSzerzodesmintaXml::ImportSubscribedCapital(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportSubscribedCapital");
    CDataBlock* block = FindBlock(QStringLiteral("Törzstőke/TörzstőkeAdatok"));
    if (!block)
        return;
    ImportControl(section, u"r11:Alrovat/r11:Összeg", QStringLiteral("Összeg"), block);
    QString amount;
    CSzerCtrl* words = block->FindControl(QStringLiteral("Szövegesen"));
    // A template without the wording field still gets its amount, because the amount was stored
    // before this check.
    if (!words || !PathText(section, u"r11:Alrovat/r11:Összeg", amount) || amount.isEmpty())
        return;
    // The text after the number's last digit ("Ft", "forint") follows the words; an amount that
    // does not start with a number or has no words (negative, too large) leaves the field alone.
    double value = 0;
    int decimals = 0;
    // ParseLocaleNumber works on this copy and leaves the rest of the text behind the number in
    // it; amount itself stays whole for the digit check below.
    QString suffix = amount;
    try {
        value = ParseLocaleNumber(suffix, decimals);
    } catch (const std::invalid_argument&) {
        return;
    }
    // An amount without a digit from 0 to 9 is turned away here, whatever value the parser made of
    // it, so that no words are written for a text that names no number.
    const bool hasDigit = std::any_of(amount.cbegin(), amount.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!hasDigit)
        return;
    QString text;
    NumberToWords(value, decimals, text);
    // No words means that the number cannot be spelled out; setting the field anyway would leave
    // the suffix alone in it.
    if (text.isEmpty())
        return;
    words->SetValue(text + suffix);
}

bool CSzerzodesmintaXml::RepresentativeName(const XMLNode* entry, QString& name)
{
    // The natural person is tried first and the company only when that gives no text, so an entry
    // holding both is known by the person's name.
    return PathText(entry, u"tsz:TermészetesSzemély/szm:Személymutató/nev:Név", name) ||
           PathText(entry, u"cm:Cégmutató/ca:CégAzonosító/nev:Név", name);
}

// The entries are gathered once and walked twice: first for independent representatives, then for
// joint ones. The first pass also picks out the appointed managers, which ImportManagers receives
// at the end. A section in any order therefore fills each list block in the order of the request.
void CSzerzodesmintaXml::ImportSignatories(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportSignatories");
    if (!section || !m_pDoc)
        return;
    // Blocks are filled and copied in both passes, so the updates of the tree stay suspended until
    // this method returns. The scope that ImportManagers opens lies inside this one.
    CTreeFillScope fill(*m_pDoc);
    std::vector<const XMLNode*> entries;
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        // The name is compared with its prefix, so only entries written exactly as r13:Alrovat
        // count; text nodes and other elements are passed over.
        if (entry->IsElement() && entry->GetName() == u"r13:Alrovat")
            entries.push_back(entry);
    }

    // Independent representatives; an appointed manager is one of them too.
    CDataBlock* independent = FindBlock(QStringLiteral("Cégjegyzés/ÖnállóCégjegyzők"));
    if (!independent)
        return;
    std::vector<const XMLNode*> managers;
    {
        CBlockWalk walk(*m_pDoc, independent);
        for (const XMLNode* entry : entries) {
            QString how;
            // An entry without a form of representation is skipped like one with another form;
            // neither uses up a block.
            if (!PathText(entry, u"r13:KépviseletMódja", how) || how != u"önálló")
                continue;
            QString office;
            // The entry is noted before its name is checked, since ImportManagers makes that check
            // itself. It then goes on as an ordinary independent representative. On export the set
            // of written names keeps such a person from appearing twice.
            if (PathText(RepresentativeOffice(entry), u"tisztseg:Tisztségviselő", office) && office == u"cégvezető")
                managers.push_back(entry);
            const XMLNode* person = Find(entry, u"tsz:TermészetesSzemély/szm:Személymutató");
            // A company can be a representative too. Both elements hold nev:Név as a direct child,
            // so the reading below serves either one.
            if (!person)
                person = Find(entry, u"cm:Cégmutató/ca:CégAzonosító");
            QString name;
            if (!PathText(person, u"nev:Név", name))
                continue;
            // The block is asked for only after the name has been found, so that an entry without
            // a name does not leave an empty block in the middle of the list. That matters because
            // ExportSignatories stops at the first empty block.
            CDataBlock* target = walk.Target();
            if (!target)
                break;
            if (CSzerCtrl* control = target->FindControl(QStringLiteral("Név")))
                control->SetValue(name);
            // The walk moves on only through this call; without it the next entry would not be
            // counted onto a block of its own.
            walk.Placed();
        }
        fill.Collapse(independent);
    }

    // Joint representatives with their co-signatories.
    CDataBlock* joint = FindBlock(QStringLiteral("Cégjegyzés/EgyüttesCégjegyzők"));
    if (!joint)
        return;
    {
        CBlockWalk walk(*m_pDoc, joint);
        for (const XMLNode* entry : entries) {
            QString how;
            QString name;
            // The name is read last, after the cheaper test of the representation, and an entry
            // failing any of the three conditions takes no block.
            if (!PathText(entry, u"r13:KépviseletMódja", how) || how != u"együttes" || !RepresentativeName(entry, name))
                continue;
            CDataBlock* target = walk.Target();
            if (!target)
                return;
            if (CSzerCtrl* control = target->FindControl(QStringLiteral("Név")))
                control->SetValue(name);
            QString others;
            if (PathText(entry, u"r13:MásikAláíróNeve", others)) {
                // Templates hold the co-signatories in one of two shapes: a single field that
                // takes the whole text, or child blocks that take one name each. "Alfa, Béta" goes
                // unchanged into the field, or is split at the comma into two child blocks. A
                // target with neither shape keeps only the representative's own name.
                // ExportSignatories tells the shapes apart by the same field.
                if (CSzerCtrl* other = target->FindControl(QStringLiteral("NévMásik"))) {
                    other->SetValue(others);
                } else if (m_pDoc->m_BlockTree.GetChildCount(target->TreeItem) > 0) {
                    // A second walk over the children of this one target; it grows the list of
                    // co-signatories independently of the outer walk over the representatives.
                    CBlockWalk inner(*m_pDoc, target);
                    for (const QString& part : others.split(u',')) {
                        const QString co = part.trimmed();
                        // Pieces that are blank after trimming are skipped, so "Alfa,,Béta" fills
                        // two blocks and leaves no empty one between them.
                        if (co.isEmpty())
                            continue;
                        CDataBlock* coBlock = inner.Target();
                        if (!coBlock)
                            break;
                        if (CSzerCtrl* control = coBlock->FindControl(QStringLiteral("Név")))
                            control->SetValue(co);
                        inner.Placed();
                    }
                }
            }
            walk.Placed();
        }
        fill.Collapse(joint);
    }

    ImportManagers(managers);
}

void CSzerzodesmintaXml::ImportManagers(const std::vector<const XMLNode*>& entries)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportManagers");
    // With no managers the block is not even looked up, so the option that allows an appointment
    // is not switched on below.
    CDataBlock* block = entries.empty() ? nullptr : FindBlock(QStringLiteral("Cégvezető/KinevezettCégvezetők"));
    if (!block || !m_pDoc)
        return;
    CTreeFillScope fill(*m_pDoc, block);
    CBlockWalk walk(*m_pDoc, block);
    for (const XMLNode* entry : entries) {
        // Only natural persons are looked for; a company entry has no such element, yields no name
        // and is skipped.
        const XMLNode* person = Find(entry, u"tsz:TermészetesSzemély/szm:Személymutató");
        QString name;
        if (!PathText(person, u"nev:Név", name))
            continue;
        CDataBlock* target = walk.Target();
        if (!target)
            break;
        CSzerCtrl* nameControl = target->FindControl(QStringLiteral("Név"));
        if (!nameControl)
            continue;
        nameControl->SetValue(name);
        // The result is ignored on purpose of the flow: a missing address does not keep the
        // manager out. The home in the country is tried first, then the foreign one.
        SetAddressControl(target, QStringLiteral("Lakcím"),
                          FindFirstOf(person, u"szm:Lakóhely/tc:TagoltCím|szm:KülföldiLakóhely/tc:TagoltCím"));
        QString start;
        const CSzerCtrl* startControl = target->FindControl(QStringLiteral("JogviszonyKezdete"));
        // Only the two field types that the mappers treat as dates, 8 (place and date) and 10,
        // take the start of the legal relation; a field of another type is left alone.
        if (startControl && (startControl->Type == 8 || startControl->Type == 10) &&
            PathText(entry, u"jv:Jogviszony/jv:Kezdete", start))
            SetDateControl(start, target, QStringLiteral("JogviszonyKezdete"));
        walk.Placed();
    }
    fill.Collapse(block);
    // The request named at least one manager, so the option is switched on even if none of the
    // entries could be placed in the list.
    if (CDataBlock* appointment = FindBlock(QStringLiteral("Cégvezető/CégvezetőKinevezése"))) {
        SetOption(appointment, QStringLiteral("Kinevezhető"), true);
        fill.Collapse(appointment);
    }
}

// An auditor is a person or a company acting through a person. The company's data go into fields
// of their own, and the names of the person fields are then exchanged, so that the lower half
// serves both cases: "Név" for an auditor who is a person, "MegbízottNeve" for the one appointed
// by a company.
void CSzerzodesmintaXml::ImportAuditor(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportAuditor");
    CDataBlock* block = FindBlock(QStringLiteral("Könyvvizsgáló/KönyvvizsgálóAdatai"));
    if (!block)
        return;
    QString personControls[3] = {QStringLiteral("Név"), QStringLiteral("AnyjaNeve"), QStringLiteral("Lakcím")};
    if (const XMLNode* company = Find(section, u"r14:Alrovat/cm:Cégmutató/ca:CégAzonosító")) {
        static const QStringView kinds[] = {u"cgjsz:Cégjegyzékszám", u"kny:KülföldiNyilvántartásiSzám"};
        // The first kind of number present decides, and the loop ends there even if its text is
        // empty. The position gives the kind for SetRegistrationNumber: 1 for
        // cgjsz:Cégjegyzékszám, 3 for the foreign register.
        for (int i = 0; i < 2; ++i) {
            if (!Find(company, kinds[i]))
                continue;
            QString number;
            if (PathText(company, kinds[i], number) && !number.isEmpty())
                SetRegistrationNumber(block, QStringLiteral("Cégjegyzékszám"), number, i == 0 ? 1 : 3);
            break;
        }
        ImportControl(company, u"nev:Név", QStringLiteral("Cégnév"), block);
        SetAddressControl(block, QStringLiteral("Székhely"), Find(company, u"tc:TagoltCím"));
        // From here on the person in the entry is the one acting for the company. All three names
        // must change together, or the data of one person would be spread over both sets of
        // fields.
        personControls[0] = QStringLiteral("MegbízottNeve");
        personControls[1] = QStringLiteral("MegbízottAnyjaNeve");
        personControls[2] = QStringLiteral("MegbízottLakcíme");
    }
    // The person stands beside the company in the entry, not below it, so the search starts again
    // from the section.
    const XMLNode* person = Find(section, u"r14:Alrovat/tsz:TermészetesSzemély/szm:Személymutató");
    QString name;
    CSzerCtrl* nameControl = block->FindControl(personControls[0]);
    // The name is the condition for everything that follows: without it the mother's name, the
    // home and the dates of the legal relation are not read. Company data stored above stay.
    if (!PathText(person, u"nev:Név", name) || name.isEmpty() || !nameControl)
        return;
    nameControl->SetValue(name);
    QString mother;
    if (CSzerCtrl* control = block->FindControl(personControls[1]); control && PathText(person, u"anev:AnyjaNeve", mother))
        control->SetValue(mother);
    SetAddressControl(block, personControls[2],
                      FindFirstOf(person, u"szm:Lakóhely/tc:TagoltCím|szm:KülföldiLakóhely/tc:TagoltCím"));
    // The dates have the same field names for both kinds of auditor, which is why they are not
    // part of personControls. Each is optional on its own.
    if (const XMLNode* relation = Find(section, u"r14:Alrovat/jv:Jogviszony")) {
        QString date;
        if (PathText(relation, u"jv:Kezdete", date))
            SetDateControl(date, block, QStringLiteral("JogviszonyKezdete"));
        if (PathText(relation, u"jv:Vége", date))
            SetDateControl(date, block, QStringLiteral("JogviszonyVége"));
    }
}

namespace {

// The supervisory board's element paths and the fields they fill, position by position; the
// first three below the person, the last two below the legal relation.
struct CBoardField
{
    // The path may list alternatives joined by "|"; the first one found is used, as for the home
    // in the country or abroad.
    const char16_t* path;
    const char16_t* control;
};
// The order of the rows carries meaning. ImportBoardMember takes rows 0 to 2 from the person and
// rows 3 and 4 from the legal relation, and treats row 3 as the start date. Its loop also has a
// fixed bound of five, so a new row needs changes there too.
constexpr CBoardField kBoardFields[] = {
    {u"nev:Név", u"Név"},
    {u"anev:AnyjaNeve", u"AnyjaNeve"},
    {u"szm:Lakóhely/tc:TagoltCím|szm:KülföldiLakóhely/tc:TagoltCím", u"Lakcím"},
    {u"jv:Kezdete", u"JogviszonyKezdete"},
    {u"jv:Vége", u"JogviszonyVége"},
};

} // namespace

// The chairman and the members go through the same table. Each row stands alone: a missing element
// or field skips that row and the rest are still filled, so a template may leave out fields it
// does not need.
void CSzerzodesmintaXml::ImportBoardMember(const XMLNode* entry, CDataBlock* block)
{
    const XMLNode* holders[2] = {Find(entry, u"tsz:TermészetesSzemély/szm:Személymutató"),
                                 Find(entry, u"jv:Jogviszony")};
    for (int i = 0; i < 5; ++i) {
        // Row 2, the home, is still looked up below the person; row 3, the start date, is the
        // first below the legal relation. Either holder may be null, which skips its rows.
        const XMLNode* holder = holders[i < 3 ? 0 : 1];
        const XMLNode* element = holder ? FindFirstOf(holder, QStringView(kBoardFields[i].path)) : nullptr;
        const QString name = QString::fromUtf16(kBoardFields[i].control);
        CSzerCtrl* control = element ? block->FindControl(name) : nullptr;
        if (!control)
            continue;
        // Address fields, types 5 and 9 here, take the element itself rather than its text,
        // because an address is made up of several parts.
        if (control->Type == 5 || control->Type == 9) {
            SetAddressControl(block, name, element);
            continue;
        }
        QString text;
        // GetText reports success with 0; an element without text leaves the field as it was.
        if (Xml().GetText(element, text) != 0)
            continue;
        if (control->Type == 8 || control->Type == 10) {
            SetDateControl(text, block, name);
            // For a date the fixed/indefinite pair has to follow. Row 3 tells SetRelationPair that
            // this was the start, row 4 that it was the end.
            SetRelationPair(block, i == 3);
        } else {
            control->SetValue(text);
        }
    }
}

// The position alone gives the role: the first entry is the chairman, all later ones are members.
// Of three entries, the first fills the chairman's block and the other two go into the member
// list. ExportSupervisoryBoard writes in the same order.
void CSzerzodesmintaXml::ImportSupervisoryBoard(const XMLNode* section)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportSupervisoryBoard");
    if (!section || !m_pDoc)
        return;
    CDataBlock* election = FindBlock(QStringLiteral("Felügyelőbizottság/FelügyelőbizottságVálasztása"));
    // The option is switched on before the entries are counted, so the mere presence of the
    // section marks the board as elected.
    if (!election || !SetOption(election, QStringLiteral("Kinevezhető"), true))
        return;
    CDataBlock* chair = FindBlock(QStringLiteral("Felügyelőbizottság/FelügyelőbizottságiElnökAdatai"));
    if (!chair)
        return;
    std::vector<const XMLNode*> entries;
    for (int i = 0; i < section->GetChildCount(); ++i) {
        // Every child element counts as an entry, whatever its name. Text nodes must be left out,
        // since otherwise white space between the elements would take the chairman's place at
        // index 0.
        if (section->GetChild(i)->IsElement())
            entries.push_back(section->GetChild(i));
    }
    if (entries.empty())
        return;
    ImportBoardMember(entries[0], chair);
    CDataBlock* members = FindBlock(QStringLiteral("Felügyelőbizottság/FelügyelőbizottságiTagok"));
    // A single entry is the chairman alone and needs no member list; likewise a template without
    // the list keeps the chairman already stored.
    if (entries.size() < 2 || !members)
        return;
    CTreeFillScope fill(*m_pDoc, members);
    CBlockWalk walk(*m_pDoc, members);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        CDataBlock* target = walk.Target();
        if (!target)
            break;
        ImportBoardMember(entries[i], target);
        walk.Placed();
    }
}

void CSzerzodesmintaXml::ImportIdentityName(const XMLNode* element)
{
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév"));
    // The identity data only fill a gap: once the block holds something, for example from
    // ImportCompanyName, it is not overwritten.
    if (block && block->IsEmpty())
        ImportControl(element, u"nev:Név", QStringLiteral("Cégnév"), block);
}

void CSzerzodesmintaXml::ImportIdentitySeat(const XMLNode* element)
{
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Székhely"));
    // The same rule for the seat. Only the address is stored here; the options for the central
    // administration, which ImportSeat sets, are not touched.
    if (block && block->IsEmpty())
        ImportControl(element, u"tc:TagoltCím", QStringLiteral("CégSzékhelye"), block);
}

void CSzerzodesmintaXml::ImportCompanyIdentity(const XMLNode* element)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportCompanyIdentity");
    // Each half checks its own block, so a missing seat can be filled in while an existing name is
    // kept, or the other way round.
    ImportIdentityName(element);
    ImportIdentitySeat(element);
}

// ---------------------------------------------------------------- export

void CSzerzodesmintaXml::ExportCompanyName(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportCompanyName");
    // ExportControl returns the numbered entry, or null when the field is missing, and the result
    // is passed on unchecked. AddChangeDate must therefore go on accepting null; this pattern
    // recurs in the handlers below.
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév")))
        AddChangeDate(ExportControl(out, u"r2:Alrovat/nev:Név", QStringLiteral("Cégnév"), block));
}

void CSzerzodesmintaXml::ExportShortName(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportShortName");
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév")))
        AddChangeDate(ExportControl(out, u"r3:Alrovat/nev:Név", QStringLiteral("CégRövidNeve"), block));
}

// Two fields go into one text, so ExportControl, which writes a single field, cannot be used. Its
// work is done by hand here: creating the path, writing the text, and numbering and dating the
// entry.
void CSzerzodesmintaXml::ExportForeignName(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportForeignName");
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/CégIdegenNeve"));
    if (!block || !out)
        return;
    XMLNode* nameElement = CreatePath(out, u"r4:Alrovat/nev:Név");
    const CSzerCtrl* name = block->FindControl(QStringLiteral("CégIdegenNeve"));
    if (!name)
        return;
    QString text = name->GetDisplayText();
    // The short name is joined with a comma, which is one of the separators ImportForeignName cuts
    // at: "Alfa Trade" and "AT" become "Alfa Trade, AT" and are read back as the same two values.
    // An empty short name adds no comma.
    if (const CSzerCtrl* shortName = block->FindControl(QStringLiteral("RövidIdegenNév"))) {
        const QString shortText = shortName->GetDisplayText();
        if (!shortText.isEmpty())
            text += QStringLiteral(", ") + shortText;
    }
    SetElementText(nameElement, text);
    // Climbs from the name element to its entry. The names are compared without their prefix, so
    // r4:Alrovat is found. The number is taken from the children of the entry's parent, so the
    // entry must already be attached, as CreatePath has done.
    for (XMLNode* node = nameElement; node; node = node->parent) {
        if (GetLocalName(node->GetName()) == u"Alrovat") {
            SetSerialNumber(node);
            AddChangeDate(node);
            break;
        }
    }
}

void CSzerzodesmintaXml::ExportSeat(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportSeat");
    // The path ends at the entry and not at tc:TagoltCím, which ImportSeat looks for below it: the
    // address field is written into the last element that the path names.
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Székhely")))
        AddChangeDate(ExportControl(out, u"r5:Alrovat", QStringLiteral("CégSzékhelye"), block));
}

void CSzerzodesmintaXml::ExportCentralAdministration(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportCentralAdministration");
    // The two options of the block are not consulted; the field alone decides what is written.
    // This is why ImportSeat has to empty it when the administration is at the seat.
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Székhely")))
        AddChangeDate(ExportControl(out, u"r50:Alrovat", QStringLiteral("KözpontiÜgyintézésHelye"), block));
}

void CSzerzodesmintaXml::ExportSites(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportSites");
    // With an empty path each entry itself receives the address. The list ends at the first child
    // block without the field.
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Telephelyek")))
        ExportControlList(out, {}, QStringLiteral("Telephely"), block);
}

void CSzerzodesmintaXml::ExportBranches(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportBranches");
    if (CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Fióktelepek")))
        ExportControlList(out, {}, QStringLiteral("Fióktelep"), block);
}

void CSzerzodesmintaXml::ExportDeedDate(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportDeedDate");
    CDataBlock* block = FindBlock(QStringLiteral("EgyébRendelkezések/TörvényiUtalás"));
    if (!block)
        block = FindBlock(QStringLiteral("EgyébRendelkezések"));
    // Unlike most sections the entry gets no change date: the deed date is itself the source from
    // which ReadChangeDate takes that date.
    if (block)
        ExportControl(out, u"r8:Alrovat/r8:OkiratDátuma", QStringLiteral("OkiratDátuma"), block);
}

void CSzerzodesmintaXml::ExportActivities(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportActivities");
    CDataBlock* main = FindBlock(QStringLiteral("TevékenységiKörök/Főtevékenység"));
    if (!main || !out)
        return;
    // Without its field the main activity is left out; the other activities are still written.
    if (XMLNode* entry = ExportControl(out, u"r9:Alrovat1/r9:TevékenységiKörMegnevezés",
                                       QStringLiteral("Főtevékenység"), main)) {
        // The marker goes into the entry that ExportControl returned, behind the description. It
        // must come before the change date, which closes the entry.
        AppendTextElement(entry, QStringLiteral("r9:Főtevékenység"), QStringLiteral("igen"));
        // The date is added directly and not through AddChangeDate, under two conditions: the
        // request is a change request and the document had a usable deed date.
        if (mode == 1 && changeDate.valid)
            AppendTextElement(entry, QStringLiteral("vi:VáltozásIdőpontja"), FilingDate(changeDate.value));
    }
    // The others must follow the main activity, because ImportActivities reads them from index 1
    // on.
    if (CDataBlock* others = FindBlock(QStringLiteral("TevékenységiKörök/EgyébTevékenységek")))
        ExportControlList(out, u"r9:TevékenységiKörMegnevezés", QStringLiteral("Tevékenység"), others);
}

void CSzerzodesmintaXml::ExportOperatingPeriod(XMLNode* out, const XMLNode* source)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ExportOperatingPeriod");
    if (CDataBlock* block = FindBlock(QStringLiteral("MűködésiIdőtartam")))
        ExportPeriodOfBlock(out, source, block);
}

void CSzerzodesmintaXml::ExportPeriodOfBlock(XMLNode* out, const XMLNode* source, CDataBlock* block)
{
    Q_UNUSED(source);
    const CSzerCtrl* indefinite = block ? block->FindControl(QStringLiteral("Határozatlan")) : nullptr;
    // The end date is written only when the option for an indefinite period exists and is not
    // underlined, that is, not chosen. Otherwise the section stays empty, which
    // ImportPeriodFromNode does not take for a definite period.
    if (indefinite && !indefinite->Underline)
        AddChangeDate(ExportControl(out, u"r10:Alrovat/r10:BefejezésIdeje", QStringLiteral("Időtartamig"), block));
}

void CSzerzodesmintaXml::ExportSubscribedCapital(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportSubscribedCapital");
    CDataBlock* block = FindBlock(QStringLiteral("Törzstőke/TörzstőkeAdatok"));
    if (!block || !out)
        return;
    // The entry is created once and the fields are then written below it with paths relative to
    // it. Paths beginning with r11:Alrovat would create a new entry for each field, since
    // ExportControl makes every step anew.
    XMLNode* entry = AppendEntry(out, QStringLiteral("r11:"));
    ExportControl(entry, u"r11:Összeg", QStringLiteral("Összeg"), block);
    // The currency is fixed; no field of the block is read for it.
    AppendTextElement(entry, QStringLiteral("pn:Pénznem"), QStringLiteral("HUF"));
    // The words are written as the field holds them and are not worked out again from the amount.
    ExportControl(entry, u"szovegesen:Szövegesen", QStringLiteral("Szövegesen"), block);
    // This comes last because the change date is meant for an entry that already holds a value,
    // and it closes the entry.
    AddChangeDate(entry);
}

void CSzerzodesmintaXml::ExportManagers(XMLNode* out, const XMLNode* source, CWrittenNames& written)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportManagers");
    CDataBlock* block = FindBlock(QStringLiteral("Cégvezető/KinevezettCégvezetők"));
    if (!block || !out || !m_pDoc)
        return;
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(block->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        const CSzerCtrl* name = child ? child->FindControl(QStringLiteral("Név")) : nullptr;
        // The list ends at the first child that is not a filled block of type 2 with a changed
        // name. With the children filled, filled, empty, filled, two managers are written; the
        // fourth is not reached.
        if (!child || child->GetType() != 2 || child->IsEmpty() || !name || name->IsUnchanged())
            break;
        XMLNode* entry = AppendEntry(out, QStringLiteral("r13:"));
        // Managers are written as independent representatives, the form under which
        // ImportSignatories looks for the office and finds them again.
        AppendTextElement(entry, QStringLiteral("r13:KépviseletMódja"), QStringLiteral("önálló"));
        // The office in the entry, before the person, where the checker and the company data read it.
        SetElementText(CreatePath(entry, u"tisztseg:Tisztség/tisztseg:Tisztségviselő"), QStringLiteral("cégvezető"));
        XMLNode* person = CreatePath(entry, u"tsz:TermészetesSzemély/szm:Személymutató");
        const QString text = name->GetDisplayText();
        AppendTextElement(person, QStringLiteral("nev:Név"), text);
        // The text shown in the field is the key. ExportSignatories compares the same kind of
        // text, so it can leave this person out of the independent representatives.
        written.insert(text);
        // The cast gives null both for a missing field and for one that is not an address, so one
        // test covers both. The new element passes to the tree with AppendChild.
        if (auto* home = dynamic_cast<const CSzerCtrlAddress*>(child->FindControl(QStringLiteral("Lakcím"))))
            person->AppendChild(home->GetAddress(true));
        const CSzerCtrl* start = child->FindControl(QStringLiteral("JogviszonyKezdete"));
        if (start && !start->IsUnchanged() && (start->Type == 8 || start->Type == 10)) {
            XMLNode* relation = AppendElement(entry, QStringLiteral("jv:Jogviszony"));
            QDate date;
            // A value that cannot be read as a date, even in a date field, gives the relation
            // without jv:Kezdete.
            if (ControlDate(start, date))
                AppendTextElement(relation, QStringLiteral("jv:Kezdete"), FilingDate(date));
        }
        AddChangeDate(entry);
    }
}

// The order is managers, independent, then joint representatives. The caller may pass in names it
// has already written, as for officers written before this call; those are skipped among the
// independent ones only, while joint representatives are written without regard to the set.
void CSzerzodesmintaXml::ExportSignatories(XMLNode* out, const XMLNode* source, CWrittenNames& written,
                                           const QString& memberPaths)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ExportSignatories");
    if (!out || !m_pDoc)
        return;
    ExportManagers(out, source, written);

    // The members by name, built once: the first child of each member block (in path order)
    // whose "Név" shows the name.
    std::vector<QHash<QString, CDataBlock*>> members;
    // The member lists are read at the first person that has to be written, and the flag is set at
    // once, so that a document without members or lists is not searched again for each person.
    bool membersRead = false;
    auto findMember = [&](const QString& name) -> CDataBlock* {
        if (!membersRead) {
            membersRead = true;
            for (const QString& path : memberPaths.split(u'|', Qt::SkipEmptyParts)) {
                // These are full paths, so the document is asked directly; FindBlock would put its
                // root path in front of them.
                CDataBlock* list = m_pDoc->FindBlockByPath(path);
                if (!list)
                    continue;
                // Each list found gets a table of its own, in the order of the paths, so that a
                // name found in an earlier list wins over the same name in a later one.
                QHash<QString, CDataBlock*>& byName = members.emplace_back();
                for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(list->TreeItem)) {
                    auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
                    const CSzerCtrl* control = child ? child->FindControl(QStringLiteral("Név")) : nullptr;
                    if (!control)
                        continue;
                    const QString key = control->GetDisplayText();
                    // When two members show the same name, the first one in the block order is
                    // kept; a plain insert would replace it by the later one.
                    if (!byName.contains(key))
                        byName.insert(key, child);
                }
            }
        }
        for (const auto& byName : members) {
            // value gives null for an unknown name, and the search goes on in the next list.
            if (CDataBlock* hit = byName.value(name))
                return hit;
        }
        return nullptr;
    };
    auto writePerson = [&](XMLNode* entry, const QString& name) {
        std::unique_ptr<XMLNode> member;
        // member stays null when nobody in the lists has the name or when ExportMember has no name
        // to write; the entry then gets the bare name below.
        if (CDataBlock* hit = findMember(name))
            member = ExportMember(hit);
        // For this one form the member's element is put inside a tsz:TermészetesSzemély element,
        // where the readers of an entry look for the person; for the other forms ExportMember's
        // element goes into the entry as it is.
        if (member && m_nFormCode == kFormEc) {
            XMLNode* wrapper = Xml().CreateNode(QStringLiteral("tsz:TermészetesSzemély"));
            // The member has to be released before the reset that follows: reset deletes what the
            // pointer still owns, and that element is by then a child of the wrapper.
            wrapper->AppendChild(member.release());
            member.reset(wrapper);
        }
        if (member)
            entry->AppendChild(member.release());
        else
            SetElementText(CreatePath(entry, u"tsz:TermészetesSzemély/szm:Személymutató/nev:Név"), name);
        AddChangeDate(entry);
    };

    if (CDataBlock* independent = FindBlock(QStringLiteral("Cégjegyzés/ÖnállóCégjegyzők"))) {
        for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(independent->TreeItem)) {
            auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
            const CSzerCtrl* name = child ? child->FindControl(QStringLiteral("Név")) : nullptr;
            // The same stopping rule as in ExportManagers: a gap ends the list.
            if (!child || child->GetType() != 2 || child->IsEmpty() || !name || name->IsUnchanged())
                break;
            const QString text = name->GetDisplayText();
            // A person written earlier is only passed over and does not end the list, unlike an
            // empty block.
            if (written.count(text))
                continue;
            XMLNode* entry = AppendEntry(out, QStringLiteral("r13:"));
            AppendTextElement(entry, QStringLiteral("r13:KépviseletMódja"), QStringLiteral("önálló"));
            writePerson(entry, text);
        }
    }

    CDataBlock* joint = FindBlock(QStringLiteral("Cégjegyzés/EgyüttesCégjegyzők"));
    if (!joint)
        return;
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(joint->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        const CSzerCtrl* name = child ? child->FindControl(QStringLiteral("Név")) : nullptr;
        // Here the name field alone decides, without a test for an empty block; the first child
        // with an unchanged name ends the list.
        if (!child || child->GetType() != 2 || !name || name->IsUnchanged())
            break;
        XMLNode* entry = AppendEntry(out, QStringLiteral("r13:"));
        AppendTextElement(entry, QStringLiteral("r13:KépviseletMódja"), QStringLiteral("együttes"));
        QString others;
        // The counterpart of the two shapes in ImportSignatories: the single field is copied
        // whole, the child blocks are joined. Children showing "Alfa" and "Béta" give "Alfa,
        // Béta", which the import splits at the comma again.
        if (const CSzerCtrl* other = child->FindControl(QStringLiteral("NévMásik"))) {
            others = other->GetDisplayText();
        } else {
            QStringList names;
            for (HBLOCKITEM coItem : m_pDoc->m_BlockTree.Children(child->TreeItem)) {
                auto* co = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(coItem));
                if (!co || co->GetType() != 2)
                    break;
                const CSzerCtrl* coName = co->FindControl(QStringLiteral("Név"));
                // A child without the field is passed over, while one whose field is still
                // unchanged ends the list, so that untouched blocks add no empty names.
                if (!coName)
                    continue;
                if (coName->IsUnchanged())
                    break;
                names << coName->GetDisplayText();
            }
            others = names.join(QStringLiteral(", "));
        }
        if (!others.isEmpty())
            AppendTextElement(entry, QStringLiteral("MásikAláíróNeve"), others);
        writePerson(entry, name->GetDisplayText());
    }
}

void CSzerzodesmintaXml::ExportAuditor(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportAuditor");
    CDataBlock* block = FindBlock(QStringLiteral("Könyvvizsgáló/KönyvvizsgálóAdatai"));
    // The check for an empty block comes before the entry is created, so a contract without an
    // auditor leaves the section without entries.
    if (!block || block->IsEmpty() || !out)
        return;
    XMLNode* entry = AppendEntry(out, QStringLiteral("r14:"));
    const CSzerCtrl* companyName = block->FindControl(QStringLiteral("Cégnév"));
    // A changed company name makes the auditor a company. The choice decides which three person
    // fields are read, matching the exchange of names in ImportAuditor.
    const bool company = companyName && !companyName->IsUnchanged();
    const CSzerCtrl* name = block->FindControl(company ? QStringLiteral("MegbízottNeve") : QStringLiteral("Név"));
    const CSzerCtrl* mother =
        block->FindControl(company ? QStringLiteral("MegbízottAnyjaNeve") : QStringLiteral("AnyjaNeve"));
    const CSzerCtrl* home = block->FindControl(company ? QStringLiteral("MegbízottLakcíme") : QStringLiteral("Lakcím"));

    // The person is written in both cases: as the auditor, or as the one acting for the company,
    // whose own element then follows beside it.
    XMLNode* person = CreatePath(entry, u"tsz:TermészetesSzemély/szm:Személymutató");
    // Without its name field the person's name is left out.
    if (name)
        AppendTextElement(person, QStringLiteral("nev:Név"), name->GetDisplayText());
    if (mother && !mother->IsUnchanged())
        AppendTextElement(person, QStringLiteral("anev:AnyjaNeve"), mother->GetDisplayText());
    if (auto* address = dynamic_cast<const CSzerCtrlAddress*>(home); address && !address->IsUnchanged())
        person->AppendChild(address->GetAddress(true));

    if (company) {
        XMLNode* identity = CreatePath(entry, u"cm:Cégmutató/ca:CégAzonosító");
        // Blanks and dashes are removed for the request: "01-10-654321" is written as
        // "0110654321". The import puts the dashes back through SetRegistrationNumber.
        if (const CSzerCtrl* number = block->FindControl(QStringLiteral("Cégjegyzékszám")))
            AppendTextElement(identity, QStringLiteral("cgjsz:Cégjegyzékszám"), BareRegistrationNumber(number->GetDisplayText()));
        AppendTextElement(identity, QStringLiteral("nev:Név"), companyName->GetDisplayText());
        // In these handlers GetAddress receives false for the seat of a company and true for the
        // home of a person.
        if (auto* seat = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("Székhely"))))
            identity->AppendChild(seat->GetAddress(false));
    }

    const CSzerCtrl* start = block->FindControl(QStringLiteral("JogviszonyKezdete"));
    // The start date governs the whole relation: while it is unchanged, the end date is not
    // written either.
    if (start && !start->IsUnchanged()) {
        XMLNode* relation = AppendElement(entry, QStringLiteral("jv:Jogviszony"));
        QDate date;
        if (ControlDate(start, date))
            AppendTextElement(relation, QStringLiteral("jv:Kezdete"), FilingDate(date));
        const CSzerCtrl* end = block->FindControl(QStringLiteral("JogviszonyVége"));
        // The variable is used again for the end date; the tests run in order, so the end date is
        // parsed only for a field that exists and was changed.
        if (end && !end->IsUnchanged() && ControlDate(end, date))
            AppendTextElement(relation, QStringLiteral("jv:Vége"), FilingDate(date));
    }
    if (mode == 1 && changeDate.valid)
        AppendTextElement(entry, QStringLiteral("vi:VáltozásIdőpontja"), FilingDate(changeDate.value));
}

void CSzerzodesmintaXml::ExportBoardMember(XMLNode* out, CDataBlock* block)
{
    XMLNode* entry = AppendEntry(out, QStringLiteral("r15:"));
    // The person and the relation are both created before any field is read, which fixes their
    // order in the entry. A member without dates therefore still gets an empty jv:Jogviszony.
    XMLNode* person = CreatePath(entry, u"tsz:TermészetesSzemély/szm:Személymutató");
    XMLNode* relation = CreatePath(entry, u"jv:Jogviszony");
    if (const CSzerCtrl* name = block->FindControl(QStringLiteral("Név")))
        AppendTextElement(person, QStringLiteral("nev:Név"), name->GetDisplayText());
    if (const CSzerCtrl* mother = block->FindControl(QStringLiteral("AnyjaNeve")))
        AppendTextElement(person, QStringLiteral("anev:AnyjaNeve"), mother->GetDisplayText());
    if (auto* home = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("Lakcím"))))
        person->AppendChild(home->GetAddress(true));
    QDate date;
    // The result of FindControl goes in unchecked and may be null for a template without the
    // field, so ControlDate has to treat null as no date.
    if (ControlDate(block->FindControl(QStringLiteral("JogviszonyKezdete")), date))
        AppendTextElement(relation, QStringLiteral("jv:Kezdete"), FilingDate(date));
    if (ControlDate(block->FindControl(QStringLiteral("JogviszonyVége")), date))
        AppendTextElement(relation, QStringLiteral("jv:Vége"), FilingDate(date));
    AddChangeDate(entry);
}

void CSzerzodesmintaXml::ExportSupervisoryBoard(XMLNode* out, const XMLNode* source)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportSupervisoryBoard");
    CDataBlock* block = FindBlock(QStringLiteral("Felügyelőbizottság/FelügyelőbizottságiTagok"));
    // The member block is required for the whole section: without it the chairman is not written
    // either.
    if (!block || !out || !m_pDoc)
        return;
    // Accepts null, so the chairman's block can be looked up and tested without a check of its
    // own.
    auto hasName = [](const CDataBlock* b) {
        const CSzerCtrl* name = b ? b->FindControl(QStringLiteral("Név")) : nullptr;
        return name && !name->IsUnchanged();
    };
    // The chairman the import fills comes first, so that an imported board is written back whole.
    CDataBlock* chair = FindBlock(QStringLiteral("Felügyelőbizottság/FelügyelőbizottságiElnökAdatai"));
    if (hasName(chair))
        ExportBoardMember(out, chair);
    // The list block may hold the fields of a member itself; if its name is filled, it is written
    // as one before its children.
    if (hasName(block))
        ExportBoardMember(out, block);
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(block->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        // The list ends at the first gap. A chairman and two filled members give three entries,
        // numbered as they are appended.
        if (!child || child->GetType() != 2 || child->IsEmpty() || !hasName(child))
            break;
        ExportBoardMember(out, child);
    }
}

void CSzerzodesmintaXml::WriteApplicant(XMLNode* element)
{
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév"));
    const CSzerCtrl* name = block ? block->FindControl(QStringLiteral("Cégnév")) : nullptr;
    // The applicant's name element has no namespace prefix.
    if (element && name)
        AppendTextElement(element, QStringLiteral("Név"), name->GetDisplayText());
    // The seat is written even when the name is missing, and a null element is passed on because
    // WriteApplicantSeat checks it.
    WriteApplicantSeat(element);
}

void CSzerzodesmintaXml::WriteApplicantName(XMLNode* element)
{
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Cégnév"));
    const CSzerCtrl* name = block ? block->FindControl(QStringLiteral("Cégnév")) : nullptr;
    // The same field as in WriteApplicant, but under the prefixed element name and without the
    // seat.
    if (element && name)
        AppendTextElement(element, QStringLiteral("nev:Név"), name->GetDisplayText());
}

void CSzerzodesmintaXml::WriteApplicantSeat(XMLNode* element)
{
    CDataBlock* block = FindBlock(QStringLiteral("Cégazonosítók/Székhely"));
    // A dynamic_cast of null gives null, so a missing block, a missing field and a field that is
    // not an address all end in the single test below.
    auto* seat = dynamic_cast<const CSzerCtrlAddress*>(block ? block->FindControl(QStringLiteral("CégSzékhelye")) : nullptr);
    if (element && seat)
        element->AppendChild(seat->GetAddress(false));
}
