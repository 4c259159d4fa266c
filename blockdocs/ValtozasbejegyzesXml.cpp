// The change-request mappers: per form, the sections it handles besides the standard ones, which
// of them lose their deleted entries before the import, and how its walk differs.

#include "blockdocs/ValtozasbejegyzesXml.h"

#include "blockdocs/SzerzodesmintaRequestXml.h"
#include "core/XMLTree.h"

using requestxml::Read;
using requestxml::Write;
using M = CSzerzodesmintaXml;

namespace {

// Describes six change-request forms as constant tables and gives each a thin mapper class that
// hands its table to the shared import or export. A section row joins a group, an element name,
// direction flags, a reader and a writer; a form row wraps the section table with the settings of
// the walk. ImportFromXml and ExportToXml enter the inherited ImportRequest and ExportRequest with
// the same form constant, so an edit to a table reaches both directions. The mapper classes add no
// state of their own.
constexpr unsigned kVkBoth = CRequestSection::Import | CRequestSection::Export;
// The Filter bit takes out the entries marked as deleted before the reader runs. The flags are
// separate bits joined with |, which is how a row can add ZrtOnly to them as well.
constexpr unsigned kVkFiltered = kVkBoth | CRequestSection::Filter;
// Goes with a null writer: without the Export bit there is nothing to call on export, so the bit
// and the writer have to be changed together.
constexpr unsigned kVkImportFiltered = CRequestSection::Import | CRequestSection::Filter;

// In all six tables the signatories are read by the shared M::ImportSignatories but written by the
// form's own common class, so a change to that reader reaches every form while a change to a
// writer stays within one.
const CRequestSection kBtVkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kVkFiltered,
     Read<&M::ImportSignatories>, Write<&CBtCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::FormDependent, u"r0106:BetétiTársaságBeltagja", kVkFiltered,
     Read<&CBtCommonXml::ImportBeltagok>, Write<&CBtCommonXml::ExportBeltagok>},
    {ERequestGroup::FormDependent, u"r0206:BetétiTársaságKültagja", kVkFiltered,
     Read<&CBtCommonXml::ImportKultagok>, Write<&CBtCommonXml::ExportKultagok>},
};
// The first flag is true here and false in the other five forms. The initializer names the section
// table, so the table has to stand above it.
const CRequestForm kBtVkForm = {true, u"MűködésiIdőtartam", true, true, kBtVkSections};

const CRequestSection kEcVkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kVkFiltered,
     Read<&M::ImportSignatories>, Write<&CEcCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::FormDependent, u"r0111:Cégtulajdonos", kVkFiltered,
     Read<&CEcCommonXml::ImportTagok>, Write<&CEcCommonXml::ExportTagok>},
};
const CRequestForm kEcVkForm = {false, u"MűködésiIdőtartam", true, true, kEcVkSections};

const CRequestSection kKftVkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kVkFiltered,
     Read<&M::ImportSignatories>, Write<&CKftCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", kVkFiltered,
     Read<&M::ImportSupervisoryBoard>, Write<&M::ExportSupervisoryBoard>},
    {ERequestGroup::FormDependent, u"r0109:KftTagokAdatai", kVkFiltered,
     Read<&CKftCommonXml::ImportTagok>, Write<&CKftCommonXml::ExportTagok>},
};
const CRequestForm kKftVkForm = {false, u"MűködésiIdőtartam", true, true, kKftVkSections};

// Three differently named form-dependent elements go through one reader and one writer, so
// ImportTagok and ExportTagok have to cope with each of them, and a change made for one element
// affects the other two.
const CRequestSection kKktVkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kVkFiltered,
     Read<&M::ImportSignatories>, Write<&CKktCommonXml::ExportKepviseletreJogosultak>},
    // The board is read but not written.
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", kVkImportFiltered,
     Read<&M::ImportSupervisoryBoard>, nullptr},
    {ERequestGroup::FormDependent, u"r0101:VállalatTípusa", kVkFiltered,
     Read<&CKktCommonXml::ImportTagok>, Write<&CKktCommonXml::ExportTagok>},
    {ERequestGroup::FormDependent, u"r0201:VállalatIrányításiForma", kVkFiltered,
     Read<&CKktCommonXml::ImportTagok>, Write<&CKktCommonXml::ExportTagok>},
    {ERequestGroup::FormDependent, u"r0103:KözkeresetiTársaságTagjai", kVkFiltered,
     Read<&CKktCommonXml::ImportTagok>, Write<&CKktCommonXml::ExportTagok>},
};
const CRequestForm kKktVkForm = {false, u"MűködésiIdőtartam", true, true, kKktVkSections};

const CRequestSection kViVkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kVkFiltered,
     Read<&M::ImportSignatories>, Write<&CViCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", kVkFiltered,
     Read<&M::ImportSupervisoryBoard>, Write<&M::ExportSupervisoryBoard>},
    {ERequestGroup::FormDependent, u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", kVkFiltered,
     Read<&CViCommonXml::ImportTagok>, Write<&CViCommonXml::ExportTagok>},
};
// Differs from the other five forms: there is no MűködésiIdőtartam path, and the last two flags
// are false.
const CRequestForm kViVkForm = {false, nullptr, false, false, kViVkSections};

// The two General rows are filtered; the four form-dependent rows are not, so their readers do
// meet entries marked as deleted and have to handle them.
const CRequestSection kZrtVkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kVkFiltered,
     Read<&M::ImportSignatories>, Write<&CZrtCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", kVkFiltered,
     Read<&M::ImportSupervisoryBoard>, Write<&M::ExportSupervisoryBoard>},
    // The Zrt's own sections keep their deleted entries.
    {ERequestGroup::FormDependent, u"r0110:RészvényesekAdatai", kVkBoth,
     Read<&CZrtCommonXml::ImportTagok>, Write<&CZrtCommonXml::ExportTagok>},
    // An Ezrt has no share transfer.
    {ERequestGroup::FormDependent, u"r0310:Részvényátruházás", kVkBoth | CRequestSection::ZrtOnly,
     Read<&CZrtCommonXml::ImportReszvenyatruhazas>, Write<&CZrtCommonXml::ExportReszvenyatruhazas>},
    {ERequestGroup::FormDependent, u"r0910:ÜgyvezetésTípusa", kVkBoth,
     Read<&CZrtCommonXml::ImportUgyvezetesTipusa>, Write<&CZrtCommonXml::ExportUgyvezetesTipusa>},
    {ERequestGroup::FormDependent, u"r1010:RészvényekSzámaNévértéke", kVkBoth,
     Read<&CZrtCommonXml::ImportReszvenyekSzama>, Write<&CZrtCommonXml::ExportReszvenyekSzama>},
};
// The path has two steps here, an outer MűködésiIdőtartamForma and the element within it, where
// the other forms that have a path name the element directly.
const CRequestForm kZrtVkForm = {false, u"MűködésiIdőtartamForma/MűködésiIdőtartam", true, true, kZrtVkSections};

} // namespace

// The mode 1 is fixed here and in the five constructors below, so a caller picks the document and
// the form code but cannot turn the mapper into one for another request kind.
CBtValtozasbejegyzesXml::CBtValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CBtCommonXml(doc, 1, formCode)
{
}

CBtValtozasbejegyzesXml::~CBtValtozasbejegyzesXml() = default;

std::unique_ptr<XMLNode> CBtValtozasbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kBtVkForm);
}

// The pointer is const, yet the filtered sections lose their deleted entries in the given request
// itself. A caller that still needs those entries has to read them before this call.
void CBtValtozasbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kBtVkForm);
}

CEcValtozasbejegyzesXml::CEcValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CEcCommonXml(doc, 1, formCode)
{
}

CEcValtozasbejegyzesXml::~CEcValtozasbejegyzesXml() = default;

std::unique_ptr<XMLNode> CEcValtozasbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kEcVkForm);
}

void CEcValtozasbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kEcVkForm);
}

// The form code, 18 by default or 16 for an Ekft, is passed on unchanged; both codes use the same
// kKftVkForm table.
CKftValtozasbejegyzesXml::CKftValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CKftCommonXml(doc, 1, formCode)
{
}

CKftValtozasbejegyzesXml::~CKftValtozasbejegyzesXml() = default;

std::unique_ptr<XMLNode> CKftValtozasbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kKftVkForm);
}

void CKftValtozasbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kKftVkForm);
}

CKktValtozasbejegyzesXml::CKktValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CKktCommonXml(doc, 1, formCode)
{
}

CKktValtozasbejegyzesXml::~CKktValtozasbejegyzesXml() = default;

std::unique_ptr<XMLNode> CKktValtozasbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kKktVkForm);
}

void CKktValtozasbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kKktVkForm);
}

CViValtozasbejegyzesXml::CViValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CViCommonXml(doc, 1, formCode)
{
}

CViValtozasbejegyzesXml::~CViValtozasbejegyzesXml() = default;

std::unique_ptr<XMLNode> CViValtozasbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kViVkForm);
}

void CViValtozasbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kViVkForm);
}

// A Zrt and an Ezrt (17) share kZrtVkForm; within the table the difference between them is carried
// by the ZrtOnly bit on the share-transfer row.
CZrtValtozasbejegyzesXml::CZrtValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CZrtCommonXml(doc, 1, formCode)
{
}

CZrtValtozasbejegyzesXml::~CZrtValtozasbejegyzesXml() = default;

std::unique_ptr<XMLNode> CZrtValtozasbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kZrtVkForm);
}

void CZrtValtozasbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kZrtVkForm);
}
