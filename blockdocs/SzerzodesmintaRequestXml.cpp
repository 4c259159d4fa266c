// The request walk of the registration and change mappers: groups, sections, their handlers and
// the progress shown while walking; the deleted-entry filter of change requests.

#include "blockdocs/SzerzodesmintaRequestXml.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/SzerzodesmintaCommonXml.h"
#include "companydata/FilingSectionCodes.h"
#include "core/Trace.h"
#include "core/XMLTree.h"

#include <QScopeGuard>

using requestxml::Read;
using requestxml::Write;
using M = CSzerzodesmintaXml;

namespace {

// The flags are single bits: HandledRequestSection tests the bit of the current direction, and an
// entry without it is treated as not handled.
constexpr unsigned kRequestBoth = CRequestSection::Import | CRequestSection::Export;
// Filter takes effect only in ImportGroup and only in mode 1. The export and the registration
// import ignore it, which is why both request kinds can share one table.
constexpr unsigned kRequestFiltered = kRequestBoth | CRequestSection::Filter;

// The standard sections of the general group, the same for every form and both request kinds.
// The change request's table has no activities, so that row is never reached by a change
// mapper; every row is filtered there.
const CRequestSection kRequestGeneralSections[] = {
    {ERequestGroup::General, u"r2:Cégnév", kRequestFiltered, Read<&M::ImportCompanyName>, Write<&M::ExportCompanyName>},
    {ERequestGroup::General, u"r3:CégRövidNeve", kRequestFiltered,
     Read<&M::ImportShortName>, Write<&M::ExportShortName>},
    {ERequestGroup::General, u"r4:CégIdegenNeve", kRequestFiltered,
     Read<&M::ImportForeignName>, Write<&M::ExportForeignName>},
    {ERequestGroup::General, u"r5:CégSzékhelye", kRequestFiltered, Read<&M::ImportSeat>, Write<&M::ExportSeat>},
    {ERequestGroup::General, u"r6:CégTelephelye", kRequestFiltered, Read<&M::ImportSites>, Write<&M::ExportSites>},
    {ERequestGroup::General, u"r7:CégFióktelepe", kRequestFiltered,
     Read<&M::ImportBranches>, Write<&M::ExportBranches>},
    {ERequestGroup::General, u"r8:AlapítóOkiratKelte", kRequestFiltered,
     Read<&M::ImportDeedDate>, Write<&M::ExportDeedDate>},
    {ERequestGroup::General, u"r9:CégTevékenységiKöre", kRequestFiltered, Read<&M::ImportActivities>,
     Write<&M::ExportActivities>},
    {ERequestGroup::General, u"r10:MűködésBefejezése", kRequestFiltered, Read<&M::ImportOperatingPeriod>,
     Write<&M::ExportOperatingPeriod>},
    {ERequestGroup::General, u"r11:JegyzettTőke", kRequestFiltered, Read<&M::ImportSubscribedCapital>,
     Write<&M::ExportSubscribedCapital>},
    {ERequestGroup::General, u"r14:Könyvvizsgálók", kRequestFiltered,
     Read<&M::ImportAuditor>, Write<&M::ExportAuditor>},
    // Nothing is read, and the section is written with its attributes only.
    {ERequestGroup::General, u"r45:ElektronikusElérhetőség", kRequestFiltered, nullptr, nullptr},
    {ERequestGroup::General, u"r50:KözpontiÜgyintézésHelye", kRequestFiltered, Read<&M::ImportCentralAdministration>,
     Write<&M::ExportCentralAdministration>},
};

// The data sheet of a registration request: only the applicant is written.
const CRequestSection kRequestRegistrationSheet[] = {
    {ERequestGroup::DataSheet, u"ck:KérelmezőAdatai", CRequestSection::Export, nullptr,
     [](M& m, XMLNode* out, const XMLNode*) { m.WriteApplicant(out); }},
};

// The data sheet of a change request: the company's identity (never filtered).
const CRequestSection kRequestChangeSheet[] = {
    {ERequestGroup::DataSheet, u"ca:CégAzonosító", kRequestBoth, Read<&M::ImportCompanyIdentity>,
     [](M& m, XMLNode* out, const XMLNode*) { m.WriteApplicant(out); }},
    {ERequestGroup::DataSheet, u"nev:Név", kRequestBoth | CRequestSection::IntoGroup, Read<&M::ImportIdentityName>,
     [](M& m, XMLNode* group, const XMLNode*) { m.WriteApplicantName(group); }},
    {ERequestGroup::DataSheet, u"tc:TagoltCím", kRequestBoth | CRequestSection::IntoGroup, Read<&M::ImportIdentitySeat>,
     [](M& m, XMLNode* group, const XMLNode*) { m.WriteApplicantSeat(group); }},
};

// The group a group element stands for; -1 for "nk:Névfoglalások" and what the table lacks.
int RequestGroupKind(const XMLNode* node)
{
    // Text nodes between the groups come through here as well and are turned away before their
    // name is looked up.
    if (!node || !node->IsElement())
        return -1;
    const auto& groups = GetGroupCodeMap();
    const auto it = groups.find(node->GetName());
    if (it == groups.end())
        return -1;
    // Several codes stand for the same kind of group: 0, 3 and 6 for the data sheet, 1 and 4 for
    // the general data, 2 and 5 for the form-dependent data. Any other code gives -1, and both
    // walks then skip the group.
    switch (it->second) {
    case 0:
    case 3:
    case 6:
        return int(ERequestGroup::DataSheet);
    case 1:
    case 4:
        return int(ERequestGroup::General);
    case 2:
    case 5:
        return int(ERequestGroup::FormDependent);
    default:
        return -1;
    }
}

// The section's entry among the lists, for its group; null when none.
const CRequestSection* FindRequestSection(std::span<const CRequestSection> list, int kind, const QString& name)
{
    // Group and name must both match, so a section name standing in the wrong group is not handled
    // there. The first match wins, and the pointer returned leads into the list itself, which
    // therefore has to outlive its use.
    for (const CRequestSection& section : list) {
        if (int(section.group) == kind && name == QStringView(section.name))
            return &section;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- the walk

void CSzerzodesmintaXml::ImportRequest(const XMLNode* request, const CRequestForm& form)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportRequest");
    // The bar goes off however the walk ends, also when a handler runs out of memory.
    const auto off = qScopeGuard([this] {
        // The guard calls this from its destructor, possibly while another exception is on its
        // way. An exception leaving it there would end the program, so it is swallowed.
        try {
            Progress(-1, 0);
        } catch (...) {
        }
    });
    // Comes after the guard, so the progress bar is also switched off for a null request.
    if (!request)
        return;
    const int count = request->GetChildCount();
    for (int n = 0; n < count; ++n) {
        // With reverseImport the groups are visited from the last to the first: for three children
        // the indexes are 2, 1, 0. The sections within a group keep their order.
        const XMLNode* group = request->GetChild(form.reverseImport ? count - 1 - n : n);
        const int kind = RequestGroupKind(group);
        if (kind < 0)
            continue;
        // Starts the bar anew for each group, at 0 of the number of its children.
        Progress(group->GetChildCount(), 0);
        switch (ERequestGroup(kind)) {
        case ERequestGroup::DataSheet:
            ImportAdatlap(group, form);
            break;
        case ERequestGroup::General:
            ImportAltalanosAdatok(group, form);
            break;
        case ERequestGroup::FormDependent:
            ImportCegformatolFuggoAdatok(group, form);
            break;
        }
    }
}

// Builds a new tree along the given request: the heads of the request, its groups and its sections
// are copied, and the content comes from the section handlers. Groups without a known kind are
// left out. Returns null only for a null request, and the caller owns the result.
std::unique_ptr<XMLNode> CSzerzodesmintaXml::ExportRequest(const XMLNode* request, const CRequestForm& form)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ExportRequest");
    const auto off = qScopeGuard([this] {
        try {
            Progress(-1, 0);
        } catch (...) {
        }
    });
    if (!request)
        return nullptr;
    // A change request needs its date before the groups are walked, because section handlers call
    // AddChangeDate while writing their entries.
    if (mode == 1)
        ReadChangeDate();
    std::unique_ptr<XMLNode> result = CopyElementHead(request);
    // Runs forwards whatever reverseImport says, so the groups in the result keep the order of the
    // request.
    for (int n = 0; n < request->GetChildCount(); ++n) {
        const XMLNode* group = request->GetChild(n);
        const int kind = RequestGroupKind(group);
        if (kind < 0)
            continue;
        Progress(group->GetChildCount(), 0);
        std::unique_ptr<XMLNode> written;
        switch (ERequestGroup(kind)) {
        case ERequestGroup::DataSheet:
            written = ExportAdatlap(group, form);
            break;
        case ERequestGroup::General:
            written = ExportAltalanosAdatok(group, form);
            break;
        case ERequestGroup::FormDependent:
            written = ExportCegformatolFuggoAdatok(group, form);
            break;
        }
        // Exactly one of the cases has filled the pointer, since the negative kinds were skipped
        // above. Ownership passes to the result.
        result->AppendChild(written.release());
    }
    return result;
}

void CSzerzodesmintaXml::ImportAdatlap(const XMLNode* group, const CRequestForm& form)
{
    ImportGroup(group, int(ERequestGroup::DataSheet), form);
}

void CSzerzodesmintaXml::ImportAltalanosAdatok(const XMLNode* group, const CRequestForm& form)
{
    // A form without a periodPath gets no default period, and its group is imported directly.
    if (form.periodPath) {
        const QString path = QString::fromUtf16(form.periodPath);
        CDataBlock* period = nullptr;
        // The form decides how the path is resolved: through this mapper's FindBlock or through
        // the document's FindBlockByPath.
        if (form.periodBelowRoot)
            period = FindBlock(path);
        else if (m_pDoc)
            period = m_pDoc->FindBlockByPath(path);
        // When the form requires the block and it is missing, the whole general group is given up,
        // with the company name and the seat, and not just the period.
        if (!period && form.periodRequired)
            return;
        // The indefinite period is chosen until an "r10" section says otherwise.
        SetOption(period, QStringLiteral("Határozatlan"), true);
    }
    ImportGroup(group, int(ERequestGroup::General), form);
}

void CSzerzodesmintaXml::ImportCegformatolFuggoAdatok(const XMLNode* group, const CRequestForm& form)
{
    ImportGroup(group, int(ERequestGroup::FormDependent), form);
}

std::unique_ptr<XMLNode> CSzerzodesmintaXml::ExportAdatlap(const XMLNode* group, const CRequestForm& form)
{
    return ExportGroup(group, int(ERequestGroup::DataSheet), form);
}

std::unique_ptr<XMLNode> CSzerzodesmintaXml::ExportAltalanosAdatok(const XMLNode* group, const CRequestForm& form)
{
    return ExportGroup(group, int(ERequestGroup::General), form);
}

std::unique_ptr<XMLNode> CSzerzodesmintaXml::ExportCegformatolFuggoAdatok(const XMLNode* group,
                                                                         const CRequestForm& form)
{
    return ExportGroup(group, int(ERequestGroup::FormDependent), form);
}

namespace {

// The entry of a section the mapper handles in the direction (flag); null when it does not.
const CRequestSection* HandledRequestSection(const CRequestForm& form, std::int32_t mode, int formCode, int kind,
                                             const QString& name, unsigned direction)
{
    // Standard tables come first and the form's own list second. A form can therefore add sections
    // to the data sheet or the general group, but an entry of its own for a standard name such as
    // "r2:Cégnév" would not be reached. Form-dependent sections come from the form's list alone.
    const CRequestSection* found = nullptr;
    if (kind == int(ERequestGroup::DataSheet))
        found = FindRequestSection(mode == 1 ? std::span<const CRequestSection>(kRequestChangeSheet)
                                             : std::span<const CRequestSection>(kRequestRegistrationSheet),
                                   kind, name);
    else if (kind == int(ERequestGroup::General))
        found = FindRequestSection(kRequestGeneralSections, kind, name);
    if (!found)
        found = FindRequestSection(form.sections, kind, name);
    // The flag is tested on the entry found, without a further search. "ck:KérelmezőAdatai" has
    // only the export flag, so an import gets null for it even if the form's list had an entry of
    // that name.
    if (!found || !(found->flags & direction))
        return nullptr;
    // The shared form list may serve several form codes; entries marked ZrtOnly are handled for
    // code 20 alone.
    if ((found->flags & CRequestSection::ZrtOnly) && formCode != CZrtCommonXml::kFormZrt)
        return nullptr;
    return found;
}

} // namespace

// A section reaches its handler only if it passes each step: it is an element, its name is in the
// code map of the request kind, the mapper has an entry for it in this direction, and in a
// filtered change request it still has content after the deleted entries are removed.
void CSzerzodesmintaXml::ImportGroup(const XMLNode* group, int kind, const CRequestForm& form)
{
    const std::map<QString, int>& codes = mode == 1 ? GetVkRovatCodeMap() : GetCkRovatCodeMap();
    // Can be read once, because the filter below deletes children of a section and not sections of
    // the group.
    const int total = group->GetChildCount();
    for (int i = 0; i < total; ++i) {
        const XMLNode* section = group->GetChild(i);
        // A text between the sections is no section, whatever it reads.
        if (!section->IsElement() || !codes.count(section->GetName()))
            continue;
        // The position counts children of every sort, texts included, but is reported only for
        // known sections. The bar may therefore jump, and it need not reach the total.
        Progress(total, i + 1);
        const CRequestSection* entry =
            HandledRequestSection(form, mode, m_nFormCode, kind, section->GetName(), CRequestSection::Import);
        if (!entry)
            continue;
        // The import takes the caller's request as its own: deleted entries are removed from it.
        if (mode == 1 && (entry->flags & CRequestSection::Filter) &&
            !CValtozasbejegyzesXml::RemoveDeletedSubheads(const_cast<XMLNode*>(section)))
            continue;
        // An entry may lack a function: "r45:ElektronikusElérhetőség" is known to the table but
        // has nothing to read.
        if (entry->importFn)
            entry->importFn(*this, section);
    }
}

// Walks the source group as ImportGroup does, but builds a new group. Sections that are unknown or
// have no export entry are missing from the result, so their source content is not carried over.
// The source is only read, and no deleted-entry filter applies.
std::unique_ptr<XMLNode> CSzerzodesmintaXml::ExportGroup(const XMLNode* group, int kind, const CRequestForm& form)
{
    std::unique_ptr<XMLNode> out = CopyElementHead(group);
    const std::map<QString, int>& codes = mode == 1 ? GetVkRovatCodeMap() : GetCkRovatCodeMap();
    const int total = group->GetChildCount();
    for (int i = 0; i < total; ++i) {
        const XMLNode* section = group->GetChild(i);
        if (!section->IsElement() || !codes.count(section->GetName()))
            continue;
        Progress(total, i + 1);
        const CRequestSection* entry =
            HandledRequestSection(form, mode, m_nFormCode, kind, section->GetName(), CRequestSection::Export);
        if (!entry)
            continue;
        // Such a handler writes directly into the new group and makes its own element there, as
        // for "nev:Név" and "tc:TagoltCím". Copying the section's head as well would put that
        // element in twice.
        if (entry->flags & CRequestSection::IntoGroup) {
            if (entry->exportFn)
                entry->exportFn(*this, out.get(), section);
            continue;
        }
        // Only the name and attributes of the source section: its content is the handler's.
        std::unique_ptr<XMLNode> written = CopyElementHead(section);
        if (entry->exportFn)
            entry->exportFn(*this, written.get(), section);
        // Appended even when the handler wrote nothing, so a handled section stays in the result
        // with its attributes.
        out->AppendChild(written.release());
    }
    return out;
}

// Removes entries in place and tells whether the section still has something to import.
// ImportGroup skips the handler on false, which a null section gives as well.
bool CValtozasbejegyzesXml::RemoveDeletedSubheads(XMLNode* section)
{
    if (!section)
        return false;
    const XMLTree& xml = XMLTree::Shared();
    // Goes from the last child to the first, because a deletion shifts the indexes of the children
    // behind it. After child 3 is deleted, children 2, 1 and 0 are still where they were.
    for (int i = section->GetChildCount() - 1; i >= 0; --i) {
        const XMLNode* child = section->GetChild(i);
        if (!child->IsElement() || child->GetName() != u"Alrovat")
            break;
        QString deleted;
        // A result of 0 from GetAttribute means the attribute was found. Only the exact text
        // "true" marks an entry as deleted; one without the attribute or with "false" stays.
        if (xml.GetAttribute(child, u"Törölve", deleted) == 0 && deleted == u"true")
            section->DeleteChild(i);
    }
    // Children of any sort count, so false means that the section is completely empty, whether it
    // came that way or lost its last entry here.
    return section->GetChildCount() > 0;
}
