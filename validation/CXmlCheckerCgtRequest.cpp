// The company-legality request: the case data, the submitting party and the statement, walked
// by the section table of the request.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"

#include "companydata/FilingSectionCodes.h"
#include "core/XMLTree.h"

namespace {

// Turns FindNode's status into a pointer: 0 with a node gives the node, and any other status gives
// null. A null start also gives null without a search, so callers can pass a section that
// WalkSections did not find.
XMLNode* CgtRequestFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

} // namespace

// Locates the request below node and hands its sections, numbers 0 to 2, to WalkSections. That
// calls back into CheckCgtSection for each section and keeps the highest result.
int CXmlChecker::CheckCgtRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list)
{
    XMLNode* request = CgtRequestFind(tree, node, u"cgt:Kérelem");
    // Kept as the court's checker does it: an error without a row.
    if (!request)
        return 3;
    // The lambda captures by reference, which holds because WalkSections calls it only before
    // returning. With a list and no walk flag the sections come in the order 0, 1, 2, and an
    // absent one arrives as null; otherwise they come in document order.
    return WalkSections(request, list, 0, 2, GetCgtSectionMap(), &GetCgtSectionName,
                        [&](int number, XMLNode* section) { return CheckCgtSection(number, tree, section, list); });
}

int CXmlChecker::CheckCgtSection(int number, XMLTree& tree, XMLNode* section, ICheckListControl* list)
{
    const QString& rowText = GetCgtSectionName(number);
    // The numbers must agree with GetCgtSectionMap and GetCgtSectionName, which WalkSections uses
    // to pair elements with numbers.
    switch (number) {
    case 0: return CheckCgtCaseData(tree, section, rowText, list);
    case 1: return CheckCgtSubmitter(tree, section, rowText, list);
    case 2: return CheckCgtStatement(tree, section, rowText, list);
    default: break;
    }
    // A number without a checker becomes a finding of severity 3, so it cannot pass as an accepted
    // section.
    CheckMessageList findings{{QStringLiteral("Ismeretlen rovat"), 3}};
    return AddListRows(tree, rowText, QString(), findings, list);
}

int CXmlChecker::CheckCgtCaseData(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    const XMLNode* company = CgtRequestFind(tree, section, u"cgt:EljárásAláVontCég");
    // Without company data, which includes a null section, no row is added. The 0 cannot lower the
    // walk's result, which starts at 1 and only rises.
    if (!company)
        return 0;
    CheckMessageList findings;
    QString text;
    // Only the length of the number is checked here.
    if (HasPathText(tree, company, u"cg:Cégjegyzékszám", text) && text.size() != 10)
        findings.append({QStringLiteral("A cég cégjegyzékszáma hibás"), 2});
    // An absent name is a finding, while an absent registry number is not: the length test above
    // runs only when a number was read.
    if (!HasPathText(tree, company, u"cg:Név", text))
        findings.append({QStringLiteral("A cég neve nincs megadva"), 3});
    return AddListRows(tree, section, rowText, nullptr, findings, list);
}

int CXmlChecker::CheckCgtSubmitter(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    CheckMessageList findings;
    auto add = [&](int severity, const char16_t* message) { findings.append({QString::fromUtf16(message), severity}); };
    QString text;
    if (!HasPathText(tree, section, u"cgt:EljárásbeliSzerep", text))
        add(3, u"A benyújtó fél eljárásbeli szerepe nincs kiválasztva");
    // Counts the ways the company is identified: the registry number is one, the foreign
    // registration (its number, its authority or both) is the other. Naming both ways gives 2 and
    // a finding; 0 gives none here.
    int identifications = 0;
    if (HasPathText(tree, section, u"cg:Cégjegyzékszám", text)) {
        identifications = 1;
        if (text.size() != 10)
            add(2, u"A cég cégjegyzékszáma hibás");
    }
    // Either half of the registration counts once, and the missing half is reported at severity 2.
    // With a registry number and only an authority name the count still reaches 2, so both
    // findings appear.
    if (HasPathText(tree, section, u"cgt:NyilvántartásiSzám", text)) {
        ++identifications;
        if (!HasPathText(tree, section, u"cgt:NyilvántartóHatóságNeve", text))
            add(2, u"A céget nyilvántartó hatóság neve nincs megadva");
    } else if (HasPathText(tree, section, u"cgt:NyilvántartóHatóságNeve", text)) {
        ++identifications;
        add(2, u"A cég nyilvántartási száma nincs megadva");
    }
    if (identifications == 2)
        add(3, u"A cégjegyzékszám/nyilvántartási szám hibásan van megadva");
    if (!HasPathText(tree, section, u"cg:Név", text))
        add(3, u"A cég neve nincs megadva");
    if (const XMLNode* address = CgtRequestFind(tree, section, u"cg:TagoltCím"))
        CheckAddress(tree, address, findings, QString(), ShowWarning(), nullptr, QStringLiteral("cg:"), QStringLiteral("cg:"));
    else
        add(3, u"A cég címe nincs megadva");
    const XMLNode* representative = CgtRequestFind(tree, section, u"cg:JogiKépviselőAdatai");
    const XMLNode* other = CgtRequestFind(tree, section, u"cgt:BenyújtóFélEgyébAdatai");
    // Exactly one of the two blocks may be present. When both are, only the conflict is reported
    // and neither block is examined.
    if (representative && other) {
        add(3, u"A \"Jogi képviselő adatai\" és a \"Benyujtó fél egyéb adatai\" egyidejúleg nem jelölhető be");
    } else if (representative) {
        CheckLegalRepresentative(tree, representative, findings, QString(), QStringLiteral("cg:"));
    } else if (!other) {
        add(3, u"A benyujtó fél egyéb adatai vagy a jogi képviselő adatai nincsenek kitöltve");
    } else if (!HasPathText(tree, other, u"cgt:E-mail", text)) {
        add(3, u"Az 'Elektronikus kézbesítési cím' nincs megadva");
    } else {
        // At this point text holds the e-mail read by the condition above. The pattern string is
        // built once, on the first call that gets here.
        static const QString pattern = QString::fromUtf16(checker_patterns::kCgtEmail);
        if (!RegexFullMatch(pattern, text))
            add(2, u"Az 'Elektronikus kézbesítési cím' hibásan van megadva");
    }
    return AddListRows(tree, section, rowText, nullptr, findings, list);
}

int CXmlChecker::CheckCgtStatement(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    CheckMessageList findings;
    QString text;
    // A missing statement is severity 3, one that fails the pattern severity 2, so a single call
    // yields at most one finding.
    if (!HasPathText(tree, section, u"", text)) {
        findings.append({QStringLiteral("A Nyilatkozat nincs kitöltve"), 3});
    } else {
        static const QString pattern = QString::fromUtf16(checker_patterns::kCgtStatement);
        if (!RegexFullMatch(pattern, text))
            findings.append({QStringLiteral("A 'Nyilatkozat' hibásan van megadva"), 2});
    }
    return AddListRows(tree, section, rowText, nullptr, findings, list);
}
