// The change-registration request: the walk over its groups, the data-sheet sections of its own
// (four of them depend on the form version) and the general and company-form-dependent sections,
// which reach the company request's rules through the section-to-rule table by change code.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"
#include "validation/SectionRules.h"

#include "companydata/FilingSectionCodes.h"
#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"

#include <algorithm>

namespace {

// Checks a change-registration request and reports the worst severity found: 1 ok, 2 warning, 3
// error, with 0 when there is nothing to check. Control goes from the request to its groups, from
// each recognised group through WalkSections over a fixed range of section codes, and from there
// to one check per section. Codes 0 to 10 are checked here in a switch, while codes 11 to 83 are
// handed to rules looked up by code. The document supplies the form version and the head controls;
// it may be null.
XMLNode* VkRequestFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

// The first of the names that the section holds (the unprefixed name first); the first name
// when it holds none.
QStringView VkRequestName(const XMLTree& tree, const XMLNode* section, QStringView plain, QStringView prefixed)
{
    // The condition groups as (plain found or prefixed not found). The prefixed name is therefore
    // chosen only when it alone is present, and a null section gives the plain name.
    return VkRequestFind(tree, section, plain) || !VkRequestFind(tree, section, prefixed) ? plain : prefixed;
}

} // namespace

// Returns 0 when the node holds no request, otherwise at least 1. The company form is read once
// from the request and passed on to the form-dependent groups only.
int CXmlChecker::CheckVkRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list, IFormDocument* doc)
{
    XMLNode* request = VkRequestFind(tree, node, u"vk:VáltozásbejegyzésiKérelem");
    if (!request)
        return 0;
    QString companyForm;
    tree.GetAttribute(request, u"Cégforma", companyForm);
    const std::map<QString, int>& groups = GetGroupCodeMap();
    // Starting at 1 means a request without any recognised group counts as ok, and a group
    // returning 0 cannot lower the result.
    int result = 1;
    // Every group in document order, whatever the walk flag says.
    for (int i = 0; i < request->GetChildCount(); ++i) {
        XMLNode* group = request->GetChild(i);
        if (!group || !group->IsElement())
            continue;
        const auto found = groups.find(group->GetName());
        if (found == groups.end())
            continue;
        int value = 0;
        switch (found->second) {
        case 0: case 3: case 6: value = CheckVkDataSheet(tree, group, doc, list); break;
        case 1: case 4: value = CheckVkGeneralData(tree, node, group, doc, list); break;
        case 2: case 5: value = CheckVkFormDependentData(tree, group, list, companyForm); break;
        // This continue belongs to the for loop, so a mapped group with another code skips the
        // result update as well.
        default: continue;
        }
        result = std::max(result, value);
        // Nothing is worse than 3, so without a list the walk can stop. With a list it goes on, so
        // that later groups can still add their rows.
        if (result == 3 && !list)
            break;
    }
    return result;
}

int CXmlChecker::CheckVkDataSheet(XMLTree& tree, XMLNode* group, IFormDocument* doc, ICheckListControl* list)
{
    return WalkSections(group, list, 0, 10, GetVkRovatCodeMap(), &GetVkRovatName,
                        [&](int code, XMLNode* section) { return CheckVkSheetSection(code, tree, section, doc, list); });
}

int CXmlChecker::CheckVkGeneralData(XMLTree& tree, XMLNode* node, XMLNode* group, IFormDocument* doc,
                                    ICheckListControl* list)
{
    return WalkSections(group, list, 11, 40, GetVkRovatCodeMap(), &GetVkRovatName, [&](int code, XMLNode* section) {
        return CheckVkGeneralSection(code, tree, node, section, doc, list);
    });
}

int CXmlChecker::CheckVkFormDependentData(XMLTree& tree, XMLNode* group, ICheckListControl* list,
                                          const QString& companyForm)
{
    return WalkSections(group, list, 41, 83, GetVkRovatCodeMap(), &GetVkRovatName, [&](int code, XMLNode* section) {
        return CheckVkFormDependentSection(code, tree, section, list, companyForm);
    });
}

// Cases that break out of the switch share the AddListRows call at the end, even with no findings;
// the early returns bypass it. Section may be null, and each case decides whether that is an
// error.
int CXmlChecker::CheckVkSheetSection(int code, XMLTree& tree, XMLNode* section, IFormDocument* doc,
                                     ICheckListControl* list)
{
    if (code < 0 || code > 10)
        return 0;
    const QString& rowText = GetVkRovatName(code);
    // Without a document the version is empty, which is below every version.
    const bool newForm = CompareVersions(doc ? doc->Version() : QString(), QStringLiteral("3.16.0")) >= 0;
    CheckMessageList findings;
    auto add = [&](int severity, const char16_t* message) { findings.append({QString::fromUtf16(message), severity}); };
    switch (code) {
    case 0: {
        // Sections 0, 3 and 4 are checked from 3.16.0 on, section 2 only before it. With 3.15.0 or
        // no document this returns 1 even if the section is missing.
        if (!newForm)
            return 1;
        QString number;
        if (!section)
            add(3, u"Hiányzó cégjegyzékszám");
        else if (HasPathText(tree, section, u"", number) && !IsRegistryNumber(number))
            add(3, u"A cégjegyzékszám hibás");
        break;
    }
    case 1: {
        if (!section)
            return 1;
        // The filing names carry "nk:"/"nfh:"; the unprefixed names are read first.
        const QStringView reservation = VkRequestName(tree, section, u"Névfoglalás", u"nk:Névfoglalás");
        const QStringView decision = VkRequestName(tree, section, u"NévfoglalásiHatározat", u"nfh:NévfoglalásiHatározat");
        QString candidate;
        bool test = true;
        // The decision is tried only if the reservation fails its check, and the warning comes
        // only if both fail. When the decision passes but its element is absent, candidate keeps
        // whatever the first check left in it, and that is what the pattern below sees.
        if (!CheckText(tree, section, reservation, false, 10, &candidate)) {
            QString decisionText;
            if (CheckText(tree, section, decision, false, 10, &decisionText)) {
                if (VkRequestFind(tree, section, decision))
                    candidate = decisionText;
            } else {
                add(2, u"Hibás névfoglalási azonosító");
                test = false;
            }
        }
        static const QString pattern = QString::fromUtf16(checker_patterns::kNameReservation);
        // The third and fourth digits must be 00: 0100123456 matches, 0101123456 does not. The
        // test flag keeps the same message from being added a second time as an error.
        if (test && !candidate.isEmpty() && !RegexFullMatch(pattern, candidate))
            add(3, u"Hibás névfoglalási azonosító");
        break;
    }
    case 2:
        // The counterpart of section 0: newer forms skip the company identifier here.
        if (newForm)
            return 1;
        if (section)
            CheckCompanyId(tree, section, findings, QString());
        else
            add(3, u"Hiányzó rovat!");
        break;
    case 3:
        if (!newForm)
            return 1;
        // The empty path addresses the section element itself, so a missing section and a section
        // without a name get different messages.
        if (!section)
            add(3, u"Hiányzó rovat!");
        else if (!CheckText(tree, section, u"", true, 0))
            add(3, u"A cég neve nincs megadva");
        break;
    case 4:
        if (!newForm)
            return 1;
        if (section)
            CheckAddress(tree, section, findings, QString(), true, nullptr);
        else
            add(3, u"Hiányzó rovat!");
        break;
    case 5:
    case 6:
        // Both amounts are optional as sections, but a section that is present must pass the
        // integer check.
        if (!section)
            return 1;
        if (!IsInteger(tree, section, u"", false, 0))
            add(3, code == 5 ? u"Hiányzó vagy hibás illetékösszeg" : u"Hiányzó vagy hibás Költségtérítési összeg");
        break;
    case 7: CheckAttachments(tree, section, findings); break;
    case 8: CheckUnattachedDocuments(tree, section, findings); break;
    // The result comes straight from AcceptRovat; the findings list is not used for this section.
    case 9: return AcceptRovat(tree, section, list);
    case 10: CheckLegalRepresentative(tree, section, findings, QStringLiteral("vb:"), QString()); break;
    default: return 0;
    }
    return AddListRows(tree, section, rowText, nullptr, findings, list);
}

// Covers codes 11 to 40. A code without a rule gives 0, which leaves the caller's maximum
// unchanged.
int CXmlChecker::CheckVkGeneralSection(int code, XMLTree& tree, XMLNode* node, XMLNode* section, IFormDocument* doc,
                                       ICheckListControl* list)
{
    if (code < 11 || code > 40)
        return 0;
    const CSectionRule* rule = FindVkSectionRule(code);
    if (!rule)
        return 0;
    // Runs before the rule and only when a document is present. The unprefixed head name is tried
    // first, then the one with "ca:".
    if (code == 14 && doc) {
        // The company identifier's control is checked again (its icon in the structure tree);
        // the result is not used, the outer check's state is kept around it.
        CFormHeadSearch search;
        IFormNode* head = doc->FindFirstHead(search, QStringLiteral("CégAzonosító"));
        if (!head)
            head = doc->FindFirstHead(search, QStringLiteral("ca:CégAzonosító"));
        if (head)
            RunNestedControlCheck(head);
    }
    // These rules receive the outer node but an empty company form; the form-dependent ones get
    // the reverse, a null node and the real company form.
    const CSectionRuleArgs args{tree, section, GetVkRovatName(code), list, node, QString()};
    return rule->rule(*this, args);
}

// Covers codes 41 to 83 in the same way, without needing the document. The section may be judged
// differently by company form, so that value travels in the arguments.
int CXmlChecker::CheckVkFormDependentSection(int code, XMLTree& tree, XMLNode* section, ICheckListControl* list,
                                             const QString& companyForm)
{
    if (code < 41 || code > 83)
        return 0;
    const CSectionRule* rule = FindVkSectionRule(code);
    if (!rule)
        return 0;
    const CSectionRuleArgs args{tree, section, GetVkRovatName(code), list, nullptr, companyForm};
    return rule->rule(*this, args);
}
