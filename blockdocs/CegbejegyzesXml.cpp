// The registration-request mappers: per form, the sections it handles besides the standard ones
// and how its walk differs (Bt imports its groups last to first; the operating-period step).

#include "blockdocs/CegbejegyzesXml.h"

#include "blockdocs/SzerzodesmintaRequestXml.h"
#include "core/XMLTree.h"

using requestxml::Read;
using requestxml::Write;
using M = CSzerzodesmintaXml;

namespace {

// For sections handled in both directions; a section carrying one flag alone is handled that way
// only.
constexpr unsigned kCkBoth = CRequestSection::Import | CRequestSection::Export;

// Each row ties a group and a request element to its reader and writer, wrapped so that member
// functions of different classes fit one table. Signatories are read by the shared base but
// written by the form's own class. The Bt's partners come in two elements, each with its own pair
// of methods.
const CRequestSection kBtCkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kCkBoth,
     Read<&M::ImportSignatories>, Write<&CBtCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::FormDependent, u"r0106:BetétiTársaságBeltagja", kCkBoth,
     Read<&CBtCommonXml::ImportBeltagok>, Write<&CBtCommonXml::ExportBeltagok>},
    {ERequestGroup::FormDependent, u"r0206:BetétiTársaságKültagja", kCkBoth,
     Read<&CBtCommonXml::ImportKultagok>, Write<&CBtCommonXml::ExportKultagok>},
};
// The Bt imports its partners (the last group) before the general data.
const CRequestForm kBtCkForm = {true, u"MűködésiIdőtartam", true, true, kBtCkSections};

// A single owner element takes the place of the Bt's two partner lists, and there is no
// supervisory board section.
const CRequestSection kEcCkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kCkBoth,
     Read<&M::ImportSignatories>, Write<&CEcCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::FormDependent, u"r0111:Cégtulajdonos", kCkBoth,
     Read<&CEcCommonXml::ImportTagok>, Write<&CEcCommonXml::ExportTagok>},
};
// Apart from the section table this differs from the Bt's description only in the first flag, the
// one that turns the import order round.
const CRequestForm kEcCkForm = {false, u"MűködésiIdőtartam", true, true, kEcCkSections};

// The supervisory board belongs to the general group, and both its reader and its writer come from
// the shared base, unlike the signatories' writer.
const CRequestSection kKftCkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kCkBoth,
     Read<&M::ImportSignatories>, Write<&CKftCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", kCkBoth,
     Read<&M::ImportSupervisoryBoard>, Write<&M::ExportSupervisoryBoard>},
    {ERequestGroup::FormDependent, u"r0109:KftTagokAdatai", kCkBoth,
     Read<&CKftCommonXml::ImportTagok>, Write<&CKftCommonXml::ExportTagok>},
};
// Same settings as the Ec and the Kkt; only the section table differs.
const CRequestForm kKftCkForm = {false, u"MűködésiIdőtartam", true, true, kKftCkSections};

// The null writer of the board goes with a direction mask that has no Export flag. The two must
// change together: adding the flag needs a writer as well.
const CRequestSection kKktCkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kCkBoth,
     Read<&M::ImportSignatories>, Write<&CKktCommonXml::ExportKepviseletreJogosultak>},
    // The board is read but not written.
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", CRequestSection::Import,
     Read<&M::ImportSupervisoryBoard>, nullptr},
    {ERequestGroup::FormDependent, u"r0103:KözkeresetiTársaságTagjai", kCkBoth,
     Read<&CKktCommonXml::ImportTagok>, Write<&CKktCommonXml::ExportTagok>},
};
// The missing board export is expressed in the section table alone, so this description needs no
// setting for it.
const CRequestForm kKktCkForm = {false, u"MűködésiIdőtartam", true, true, kKktCkSections};

// Takes the same two general sections as the Kft, board export included; only the signatories'
// writer and the member section are the Vi's own.
const CRequestSection kViCkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kCkBoth,
     Read<&M::ImportSignatories>, Write<&CViCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", kCkBoth,
     Read<&M::ImportSupervisoryBoard>, Write<&M::ExportSupervisoryBoard>},
    {ERequestGroup::FormDependent, u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", kCkBoth,
     Read<&CViCommonXml::ImportTagok>, Write<&CViCommonXml::ExportTagok>},
};
// A Vi has no operating-period step.
const CRequestForm kViCkForm = {false, nullptr, false, false, kViCkSections};

// The longest table: beside the shareholders it has share transfer, type of management and share
// figures, each with its own reader and writer. The mask carries the ZrtOnly limit together with
// the directions, so the transfer row needs no separate table for the Ezrt.
const CRequestSection kZrtCkSections[] = {
    {ERequestGroup::General, u"r13:KépviseletreJogosultak", kCkBoth,
     Read<&M::ImportSignatories>, Write<&CZrtCommonXml::ExportKepviseletreJogosultak>},
    {ERequestGroup::General, u"r15:FelügyelőbizottságiTagok", kCkBoth,
     Read<&M::ImportSupervisoryBoard>, Write<&M::ExportSupervisoryBoard>},
    {ERequestGroup::FormDependent, u"r0110:RészvényesekAdatai", kCkBoth,
     Read<&CZrtCommonXml::ImportTagok>, Write<&CZrtCommonXml::ExportTagok>},
    // An Ezrt has no share transfer.
    {ERequestGroup::FormDependent, u"r0310:Részvényátruházás", kCkBoth | CRequestSection::ZrtOnly,
     Read<&CZrtCommonXml::ImportReszvenyatruhazas>, Write<&CZrtCommonXml::ExportReszvenyatruhazas>},
    {ERequestGroup::FormDependent, u"r0910:ÜgyvezetésTípusa", kCkBoth,
     Read<&CZrtCommonXml::ImportUgyvezetesTipusa>, Write<&CZrtCommonXml::ExportUgyvezetesTipusa>},
    {ERequestGroup::FormDependent, u"r1010:RészvényekSzámaNévértéke", kCkBoth,
     Read<&CZrtCommonXml::ImportReszvenyekSzama>, Write<&CZrtCommonXml::ExportReszvenyekSzama>},
};
// The period step reads a fixed path, and without the block only the step is skipped.
const CRequestForm kZrtCkForm = {false, u"TársaságiSzerződés/MűködésiIdőtartam", false, false, kZrtCkSections};

} // namespace

// The fixed 0 is the mode of registration requests; the form code is passed on to the common base,
// which also receives the document.
CBtCegbejegyzesXml::CBtCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CBtCommonXml(doc, 0, formCode)
{
}

CBtCegbejegyzesXml::~CBtCegbejegyzesXml() = default;

// The returned tree belongs to the caller. Export and import use the same description, so a change
// to the section table reaches both directions, as far as the row's flags allow.
std::unique_ptr<XMLNode> CBtCegbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kBtCkForm);
}

// The reverse of the export, with the groups taken last to first as the description's first flag
// asks.
void CBtCegbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kBtCkForm);
}

CEcCegbejegyzesXml::CEcCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CEcCommonXml(doc, 0, formCode)
{
}

CEcCegbejegyzesXml::~CEcCegbejegyzesXml() = default;

std::unique_ptr<XMLNode> CEcCegbejegyzesXml::ExportToXml(const XMLNode* request)
{
    // The request is passed on as const, so the sections go into the returned tree and not into
    // the one given.
    return ExportRequest(request, kEcCkForm);
}

void CEcCegbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kEcCkForm);
}

// An Ekft uses this class too, with 16 in place of the default 18; both codes share one
// description.
CKftCegbejegyzesXml::CKftCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CKftCommonXml(doc, 0, formCode)
{
}

CKftCegbejegyzesXml::~CKftCegbejegyzesXml() = default;

std::unique_ptr<XMLNode> CKftCegbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kKftCkForm);
}

void CKftCegbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    ImportRequest(request, kKftCkForm);
}

CKktCegbejegyzesXml::CKktCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CKktCommonXml(doc, 0, formCode)
{
}

CKktCegbejegyzesXml::~CKktCegbejegyzesXml() = default;

std::unique_ptr<XMLNode> CKktCegbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kKktCkForm);
}

void CKktCegbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    // Reads the supervisory board as well, although the export through the same description leaves
    // it out.
    ImportRequest(request, kKktCkForm);
}

// Code 21 selects the Evi instead of the default 22, with no change to the sections listed.
CViCegbejegyzesXml::CViCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CViCommonXml(doc, 0, formCode)
{
}

CViCegbejegyzesXml::~CViCegbejegyzesXml() = default;

std::unique_ptr<XMLNode> CViCegbejegyzesXml::ExportToXml(const XMLNode* request)
{
    return ExportRequest(request, kViCkForm);
}

void CViCegbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    // With a null period path in the description, the operating period is not imported here.
    ImportRequest(request, kViCkForm);
}

CZrtCegbejegyzesXml::CZrtCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode)
    : CZrtCommonXml(doc, 0, formCode)
{
}

CZrtCegbejegyzesXml::~CZrtCegbejegyzesXml() = default;

std::unique_ptr<XMLNode> CZrtCegbejegyzesXml::ExportToXml(const XMLNode* request)
{
    // For an Ezrt (17) the share transfer is left out by its ZrtOnly flag, not by a test in this
    // method.
    return ExportRequest(request, kZrtCkForm);
}

void CZrtCegbejegyzesXml::ImportFromXml(const XMLNode* request)
{
    // A request without the operating-period block still has its other sections imported.
    ImportRequest(request, kZrtCkForm);
}
