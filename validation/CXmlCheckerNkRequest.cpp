// The name-reservation request: its data sheet (walked by the section table of the request) and
// the list of reserved names.

#include "validation/CXmlChecker.h"

#include "companydata/FilingSectionCodes.h"
#include "core/XMLTree.h"

#include <algorithm>

namespace {

// Folds a null start and a failed search into a null result, so callers can chain look-ups and
// test one pointer.
XMLNode* NkRequestFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

} // namespace

// Returns 0 when the request element is absent, otherwise the highest result of its groups,
// starting from 1. A request without a known group therefore gives 1, not 0.
int CXmlChecker::CheckNkRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list)
{
    // The unprefixed name is tried first; the prefixed one is looked up only when that fails.
    XMLNode* request = NkRequestFind(tree, node, u"NévfoglalásiKérelem");
    if (!request)
        request = NkRequestFind(tree, node, u"nk:NévfoglalásiKérelem");
    if (!request)
        return 0;
    const std::map<QString, int>& groups = GetNkGroupCodeMap();
    int result = 1;
    for (int i = 0; i < request->GetChildCount(); ++i) {
        XMLNode* group = request->GetChild(i);
        if (!group || !group->IsElement())
            continue;
        const auto found = groups.find(group->GetName());
        // A group with an unmapped name is skipped and the walk goes on, unlike
        // CheckNkReservations, where an unmapped entry ends the walk.
        if (found == groups.end())
            continue;
        if (found->second == 0)
            result = std::max(result, CheckNkDataSheet(tree, group, list));
        else if (found->second == 1)
            result = std::max(result, CheckNkReservations(tree, group, list));
        // Without a list only the result matters and 3 settles it; with a list the walk must go on
        // so that the later groups still get their rows.
        if (result == 3 && !list)
            break;
    }
    return result;
}

int CXmlChecker::CheckNkDataSheet(XMLTree& tree, XMLNode* group, ICheckListControl* list)
{
    // The callback must cope with a null section: CheckNkSection decides for each number whether
    // absence is accepted or reported.
    return WalkSections(group, list, 0, 4, GetNkSectionMap(), &GetNkSectionName,
                        [&](int number, XMLNode* section) { return CheckNkSection(number, tree, section, list); });
}

// Gives 0 for a number outside 0 to 4 and 1 for an absent optional section (0, 1 and 3), which
// gets no row. The other paths collect findings and leave the result to AddListRows.
int CXmlChecker::CheckNkSection(int number, XMLTree& tree, XMLNode* section, ICheckListControl* list)
{
    if (number < 0 || number > 4)
        return 0;
    const QString& rowText = GetNkSectionName(number);
    CheckMessageList findings;
    auto add = [&](int severity, const char16_t* message) { findings.append({QString::fromUtf16(message), severity}); };
    QString text;
    switch (number) {
    case 0:
        if (!section)
            return 1;
        // The empty path addresses the section itself. The format is tested only when there is
        // text, so an empty number raises no finding.
        if (HasPathText(tree, section, u"", text) && !IsRegistryNumber(text))
            add(2, u"A megadott cégjegyzékszám hibás");
        break;
    case 1:
        if (!section)
            return 1;
        // An absent name section was accepted above, but one that is present without text is a
        // severity 3 finding.
        if (!HasPathText(tree, section, u"", text))
            add(3, u"Az elnevezés hibás vagy hiányzik");
        break;
    case 2:
        // The address is mandatory, so absence is a finding here. The return value of CheckAddress
        // is not needed, because its findings already go into the same list.
        if (section)
            CheckAddress(tree, section, findings, QString(), ShowWarning(), nullptr);
        else
            add(3, u"Hiányzó cím");
        break;
    case 3:
        if (!section)
            return 1;
        if (!IsInteger(tree, section, u"", false, 0))
            add(2, u"Hiányzó vagy hibás illetékösszeg");
        break;
    // The section may be null here: the sub-check reports that itself. The non-empty first prefix
    // makes it use the fixed element names.
    case 4: CheckLegalRepresentative(tree, section, findings, QStringLiteral("nk:"), QString()); break;
    default: return 0;
    }
    return AddListRows(tree, section, rowText, nullptr, findings, list);
}

// An absent group gives 1, while a group that is present but holds no element gives 3. Each entry
// is checked for a name and listed under its own element name.
int CXmlChecker::CheckNkReservations(XMLTree& tree, XMLNode* group, ICheckListControl* list)
{
    if (!group)
        return 1;
    // Only elements count as entries, so a group holding nothing but other nodes is still empty.
    // The scan stops at the first element.
    bool empty = true;
    for (int i = 0; i < group->GetChildCount() && empty; ++i)
        empty = !(group->GetChild(i) && group->GetChild(i)->IsElement());
    if (empty) {
        // One row straight into the list: no position, no image.
        if (list)
            list->AppendRow({QStringLiteral("nk:Névfoglalások"), 0, QString(), QStringLiteral("Nincs megadva névfoglalás")});
        // The 3 is returned with or without a list, so a caller that wants only the result learns
        // of the missing entries too.
        return 3;
    }
    const std::map<QString, int>& sections = GetNkSectionMap();
    int result = 1;
    for (int i = 0; i < group->GetChildCount(); ++i) {
        XMLNode* entry = group->GetChild(i);
        if (!entry || !entry->IsElement())
            continue;
        // An unknown entry ends the list; the rows already listed keep their severity, so a
        // report with error rows never passes.
        if (sections.find(entry->GetName()) == sections.end())
            return result;
        CheckMessageList findings;
        QString name;
        if (!HasPathText(tree, entry, u"nev:Név", name))
            findings.append({QStringLiteral("A név hibás vagy hiányzik"), 3});
        result = std::max(result, AddListRows(tree, entry, entry->GetName(), nullptr, findings, list));
        if (result == 3 && !list)
            break;
    }
    return result;
}
