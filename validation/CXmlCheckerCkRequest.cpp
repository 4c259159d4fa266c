// The company-registration request: the walk over its groups, the section walkers and the
// dispatchers of the data-sheet, general and company-form-dependent sections. The list-section
// rules are reached through the section-to-rule table.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"
#include "validation/SectionRules.h"

#include "companydata/FilingSectionCodes.h"
#include "core/Trace.h"
#include "core/XMLTree.h"

#include <algorithm>

namespace {

// Gives null for a null start or a nonzero FindNode status, so the section checks can look below
// an optional element without testing it first.
XMLNode* CkRequestFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

// The first child element of that name (visit by number).
XMLNode* CkRequestChild(XMLNode* group, const QString& name)
{
    // WalkSections may pass a null group; every section then counts as absent.
    if (!group || name.isEmpty())
        return nullptr;
    for (int i = 0; i < group->GetChildCount(); ++i) {
        XMLNode* child = group->GetChild(i);
        if (child && child->IsElement() && child->GetName() == name)
            return child;
    }
    return nullptr;
}

// General sections that must be filled.
bool CkRequestMustBeFilled(int code)
{
    // These codes all lie between 10 and 37. CheckCkGeneralSection reports them itself when
    // unfilled; the other codes go on to their rule even with a null section.
    switch (code) {
    case 10: case 11: case 14: case 17: case 18: case 20: case 21: case 26: return true;
    default: return false;
    }
}

} // namespace

// Walks the groups of the request in document order and sends each to one of three group checkers,
// which share WalkSections. The highest result wins. A missing request gives 0 and no row.
int CXmlChecker::CheckCkRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list)
{
    XMLNode* request = CkRequestFind(tree, node, u"ck:CégbejegyzésiKérelem");
    if (!request)
        return 0;
    // The request carries "Cégforma"; "r1:Cégforma" is read when it does not.
    QString companyForm;
    if (tree.GetAttribute(request, u"Cégforma", companyForm) != 0)
        tree.GetAttribute(request, u"r1:Cégforma", companyForm);
    const std::map<QString, int>& groups = GetGroupCodeMap();
    // The result starts at 1 and only rises through std::max, so a 0 from a group checker leaves
    // it unchanged.
    int result = 1;
    for (int i = 0; i < request->GetChildCount(); ++i) {
        XMLNode* group = request->GetChild(i);
        if (!group || !group->IsElement())
            continue;
        // An element whose name is not a known group is skipped and the walk goes on, unlike an
        // unknown section inside a group, which ends that group's walk.
        const auto found = groups.find(group->GetName());
        if (found == groups.end())
            continue;
        int value = 0;
        // Several group codes share one checker: 0, 3 and 6 are data sheets, 1 and 4 general data,
        // 2 and 5 form-dependent data. Only the last kind needs the company form read above.
        switch (found->second) {
        case 0: case 3: case 6: value = CheckCkDataSheet(tree, group, list); break;
        case 1: case 4: value = CheckCkGeneralData(tree, node, group, list); break;
        case 2: case 5: value = CheckCkFormDependentData(tree, group, list, companyForm); break;
        default: break;
        }
        // Without a list, 3 ends the walk, since no result ranks higher. With a list the walk
        // continues so that the later groups get their rows too.
        result = std::max(result, value);
        // A single-section fragment holds one group: the walk flag ends the walk after it.
        if ((result == 3 && !list) || m_bWalk)
            break;
    }
    return result;
}

// Runs dispatch over the sections of a group in one of two ways and returns the highest result, at
// least 1 unless an unknown section stops it. The range first to last limits only the second way;
// in the first, any code found in the map is dispatched.
int CXmlChecker::WalkSections(XMLNode* group, ICheckListControl* list, int first, int last,
                              const std::map<QString, int>& codes, const QString& (*nameOf)(int),
                              const SectionDispatch& dispatch)
{
    // Without a list, or with the walk flag set, only the elements actually present are visited,
    // in document order. Dispatch then never gets a null section, and a repeated section is
    // checked each time it occurs.
    if (!list || m_bWalk) {
        int result = 1;
        for (int i = 0; group && i < group->GetChildCount(); ++i) {
            XMLNode* child = group->GetChild(i);
            if (!child || !child->IsElement())
                continue;
            const auto found = codes.find(child->GetName());
            if (found == codes.end()) {
                // Kept as the court's checker does it: an unknown section ends the walk with 0.
                CTraceScope scope(u"CXmlChecker::WalkSections");
                TracePrint(u"Unknown section: %s", child->GetName());
                return 0;
            }
            result = std::max(result, dispatch(found->second, child));
            // Stops at 3 even when there is a list, which here means the walk flag is set.
            if (result == 3)
                return 3;
        }
        return result;
    }
    int result = 1;
    // With a list the codes are counted through in order, so rows follow the code order and not
    // the document. An absent section is dispatched as null, which lets a checker report it as
    // missing. Of repeated sections only the first is checked.
    for (int code = first; code <= last; ++code)
        result = std::max(result, dispatch(code, CkRequestChild(group, nameOf(code))));
    return result;
}

// Covers codes 0 to 9. The name-to-code map is the same one the other two groups use, so a walk in
// document order can deliver a code of another group; the section checker tests the range for that
// reason.
int CXmlChecker::CheckCkDataSheet(XMLTree& tree, XMLNode* group, ICheckListControl* list)
{
    return WalkSections(group, list, 0, 9, GetCkRovatCodeMap(), &GetCkRovatName,
                        [&](int code, XMLNode* section) { return CheckCkSheetSection(code, tree, section, list); });
}

// Covers codes 10 to 37. The node from which the request was searched is passed along because the
// general rules receive it in their arguments.
int CXmlChecker::CheckCkGeneralData(XMLTree& tree, XMLNode* node, XMLNode* group, ICheckListControl* list)
{
    return WalkSections(group, list, 10, 37, GetCkRovatCodeMap(), &GetCkRovatName, [&](int code, XMLNode* section) {
        return CheckCkGeneralSection(code, tree, node, section, list);
    });
}

// Covers codes 38 to 81 and carries the company form through to the rules.
int CXmlChecker::CheckCkFormDependentData(XMLTree& tree, XMLNode* group, ICheckListControl* list,
                                          const QString& companyForm)
{
    return WalkSections(group, list, 38, 81, GetCkRovatCodeMap(), &GetCkRovatName, [&](int code, XMLNode* section) {
        return CheckCkFormDependentSection(code, tree, section, list, companyForm);
    });
}

// Checks one data-sheet section. Most cases collect findings and break to the shared AddListRows
// at the end; an absent optional section returns 0 without a row, and cases 6 and 8 return the
// result of their own checker.
int CXmlChecker::CheckCkSheetSection(int code, XMLTree& tree, XMLNode* section, ICheckListControl* list)
{
    // A general section with code 12 found inside a data-sheet group ends here with 0, which
    // leaves the result of the walk as it was.
    if (code < 0 || code > 9)
        return 0;
    const QString& rowText = GetCkRovatName(code);
    CheckMessageList findings;
    auto add = [&](int severity, const char16_t* message) { findings.append({QString::fromUtf16(message), severity}); };
    switch (code) {
    case 0: {
        if (!section)
            return 0;
        // One text shared by both reads: a 9-character reservation without a decision is read
        // by the first and kept by the second (absent, so accepted), then fails the pattern.
        QString identifier;
        const bool read = CheckText(tree, section, u"nk:Névfoglalás", false, 10, &identifier)
            || CheckText(tree, section, u"nfh:NévfoglalásiHatározat", false, 10, &identifier);
        static const QString pattern = QString::fromUtf16(checker_patterns::kNameReservation);
        // A failed read is severity 2 and a text that fails the pattern is 3. An identifier that
        // stayed empty after an accepted read gives no finding.
        if (!read)
            add(2, u"Hibás névfoglalási azonosító");
        else if (!identifier.isEmpty() && !RegexFullMatch(pattern, identifier))
            add(3, u"Hibás névfoglalási azonosító");
        QString number;
        if (HasPathText(tree, section, u"cgjsz:Cégjegyzékszám", number) && !IsRegistryNumber(number))
            add(2, u"Hibás cégjegyzékszám");
        break;
    }
    case 1:
        // This section is mandatory: a null section becomes a finding and still goes to
        // AddListRows, where cases 0, 2, 3 and 8 return 0 instead.
        if (!section) {
            add(3, u"Hiányzó rovat!");
            break;
        }
        if (!CheckText(tree, section, u"nev:Név", true, 0))
            add(3, u"A cég neve nincs megadva");
        if (const XMLNode* address = CkRequestFind(tree, section, u"tc:TagoltCím"))
            CheckAddress(tree, address, findings, QString(), true, nullptr);
        else
            add(3, u"A cég címe nincs megadva");
        break;
    case 2:
    case 3:
        if (!section)
            return 0;
        // Both amounts go through the same check; the code only selects the message.
        if (!IsInteger(tree, section, u"", false, 0))
            add(2, code == 2 ? u"Hiányzó vagy hibás illetékösszeg" : u"Hiányzó vagy hibás Költségtérítési összeg");
        break;
    case 4: CheckAttachments(tree, section, findings); break;
    case 5: CheckUnattachedDocuments(tree, section, findings); break;
    case 6: return AcceptRovat(tree, section, list);
    case 7:
        if (!section)
            add(3, u"Hiányzó rovat!");
        else
            CheckAfaNyilatkozat(tree, section, findings, QStringLiteral("afa:"));
        break;
    case 8:
        if (!section)
            return 0;
        return CheckSmallTaxpayerStatement(tree, section, rowText, list, QStringLiteral("ck:"));
    case 9: CheckLegalRepresentative(tree, section, findings, QStringLiteral("ck:"), QString()); break;
    default: return 0;
    }
    return AddListRows(tree, section, rowText, nullptr, findings, list);
}

// Checks one general section in a fixed order: range, mandatory filling, the built-in check of
// code 10, then the rule table. Each step relies on the ones before it.
int CXmlChecker::CheckCkGeneralSection(int code, XMLTree& tree, XMLNode* node, XMLNode* section,
                                       ICheckListControl* list)
{
    if (code < 10 || code > 37)
        return 0;
    const QString& rowText = GetCkRovatName(code);
    CheckMessageList findings;
    // An unfilled mandatory section ends here with a single finding, so the code below never meets
    // codes such as 11 or 14 with an unfilled section.
    if (CkRequestMustBeFilled(code) && !IsRovatFilled(section)) {
        findings.append({QStringLiteral("Hiányzó rovat!"), 3});
        return AddListRows(tree, section, rowText, nullptr, findings, list);
    }
    // Code 10 is mandatory, so its section is filled by now. Either of the two names is enough;
    // the finding needs both reads to fail.
    if (code == 10) {
        if (!CheckText(tree, section, u"melleklet:Megnevezés", true, 0)
            && !CheckText(tree, section, u"r1:CégformaMegnevezés", true, 0))
            findings.append({QStringLiteral("A cégforma nincs megadva"), 3});
        return AddListRows(tree, section, rowText, nullptr, findings, list);
    }
    const CSectionRule* rule = FindCkSectionRule(code);
    if (!rule)
        return 0;
    // General rules get the node and an empty company form. Form-dependent rules get the reverse,
    // a null node and the real form, so a rule moved between the two ranges must not count on the
    // other field.
    const CSectionRuleArgs args{tree, section, rowText, list, node, QString()};
    return rule->rule(*this, args);
}

int CXmlChecker::CheckCkFormDependentSection(int code, XMLTree& tree, XMLNode* section, ICheckListControl* list,
                                             const QString& companyForm)
{
    if (code < 38 || code > 81)
        return 0;
    // The member and owner sections count only when present; the statement heads of the
    // document are checked again first, since their icons depend on the members.
    if (code == 40 || code == 41 || code == 42 || code == 55) {
        // Returns 1, the starting value of the walk, so an absent member or owner section neither
        // adds a row nor changes the result. For the other codes a null section is passed on to
        // the rule.
        if (!section)
            return 1;
        RefreshSmallTaxpayerHeads(tree, section);
    }
    const CSectionRule* rule = FindCkSectionRule(code);
    if (!rule)
        return 0;
    const CSectionRuleArgs args{tree, section, GetCkRovatName(code), list, nullptr, companyForm};
    return rule->rule(*this, args);
}
