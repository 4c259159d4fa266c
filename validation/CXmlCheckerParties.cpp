// The sub-checks of the parties of the company requests: company identifier, delivery agent,
// company reference, officer, member, representatives of a minor; and the data-sheet blocks
// checked without a sub-section loop: attachments, documents not attached, legal representative.
// They append findings and never write rows.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"

#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "platform/Format.h"

namespace {

// An empty label leaves the message as it is; the label "A/B" gives "A/B: message".
QString PartyLabeled(const QString& label, const QString& message)
{
    return label.isEmpty() ? message : label + QStringLiteral(": ") + message;
}

// The label of a nested block: label, "/" (only after a label) and the block's element name.
QString PartyNestedLabel(const QString& label, const char16_t* element)
{
    // With the label "A" and the element "km:X" this gives "A/km:X"; with an empty label it gives
    // "km:X", without a leading slash.
    const QString name = QString::fromUtf16(element);
    return label.isEmpty() ? name : label + u'/' + name;
}

// Accepts a null start, which lets CheckOfficer search below a data block that may be absent
// without testing it first.
const XMLNode* PartyFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

} // namespace

// Runs through all its checks without stopping at the first finding, so one pass reports
// everything. The result is false as soon as one finding was added here, even of severity 2, or
// the EUID or address check failed.
bool CXmlChecker::CheckCompanyId(const XMLTree& tree, const XMLNode* id, CheckMessageList& findings,
                                 const QString& label)
{
    bool ok = true;
    // Ties the finding to the result: whatever is reported through this lambda also makes the
    // method return false.
    auto add = [&](int severity, const char16_t* message) {
        findings.append({PartyLabeled(label, QString::fromUtf16(message)), severity});
        ok = false;
    };
    QString text;

    // 1.-4. At most one identification. A foreign authority name counts as one even without
    // its number: the court's own check counts it so.
    int count = 0;
    // Sets the count to 1 even if the number is malformed, since a wrong registry number is still
    // an identification given.
    if (HasPathText(tree, id, u"cgjsz:Cégjegyzékszám", text)) {
        count = 1;
        if (!IsRegistryNumber(text))
            add(2, u"A cég cégjegyzékszáma hibás");
    }
    if (HasPathText(tree, id, u"nysz:NyilvántartásiSzám", text))
        ++count;
    // Both items are read before the test because the pair must be complete. Example: a registry
    // number plus a foreign authority name without its number brings the count to 2 and gives two
    // findings, the incomplete foreign pair and the multiple identification.
    const bool foreignNumber = HasPathText(tree, id, u"kny:KülföldiNyilvántartásiSzám", text);
    const bool foreignAuthority = HasPathText(tree, id, u"kny:KülföldiNyilvántartóHatóságNeve", text);
    if (foreignNumber || foreignAuthority) {
        ++count;
        if (!foreignNumber || !foreignAuthority)
            add(3, u"A cég külföldi nyilvántartási száma/nyilvántartó hatóság hibás");
    }
    // A count of 0 is accepted here without a finding; only 2 or more is reported.
    if (count > 1)
        add(3, u"A cégjegyzékszám/nyilvántartási szám többszörösen van megadva");

    // 5.-7. EUID, name, address.
    if (!CheckEuid(tree, id, findings, label))
        ok = false;
    if (!HasPathText(tree, id, u"nev:Név", text))
        add(3, u"A cég neve nincs megadva");
    // Absence of the address block is reported here, while errors inside it are reported by
    // CheckAddress, which then only has to lower the result.
    if (const XMLNode* address = PartyFind(tree, id, u"tc:TagoltCím")) {
        if (!CheckAddress(tree, address, findings, label, ShowWarning(), nullptr))
            ok = false;
    } else {
        add(3, u"A cég címe nincs megadva");
    }

    // 8.-9. Tax number; foreign tax id and country go together.
    if (HasPathText(tree, id, u"ca:Adószám", text) && !IsTaxNumber(text))
        add(3, u"A cég adószáma hibás");
    // The two flags must be equal: both given or both missing passes, exactly one of them is a
    // finding.
    const bool foreignTaxId = HasPathText(tree, id, u"ca:KülföldiAdószám", text);
    const bool country = HasPathText(tree, id, u"orszag:Ország", text);
    if (foreignTaxId != country)
        add(3, u"A cég külföldi közteherviselési azonosítója/Ország hibás");
    return ok;
}

// Checks the agent as a person or, failing that, as a company. Findings inside the block carry the
// nested label, while those made directly here carry the caller's label.
bool CXmlChecker::CheckDeliveryAgent(const XMLTree& tree, const XMLNode* agent, CheckMessageList& findings,
                                     const QString& label)
{
    const QString agentLabel = PartyNestedLabel(label, u"km:KézbesítésiMegbízott");
    // A person agent is checked as a person only.
    if (const XMLNode* person = PartyFind(tree, agent, u"szm:Személymutató"))
        return CheckPerson(tree, person, findings, agentLabel);
    // Reached only when no person block was found, so a company block beside a person is not
    // looked at.
    if (const XMLNode* company = PartyFind(tree, agent, u"ca:CégAzonosító")) {
        bool ok = true;
        // Kept as the court checks it: a wrong registry number of an agent company is warned
        // twice, under the caller's label here and under the agent's label by CheckCompanyId.
        QString number;
        if (HasPathText(tree, company, u"cgjsz:Cégjegyzékszám", number) && !IsRegistryNumber(number)) {
            findings.append({PartyLabeled(label, QStringLiteral("A cég cégjegyzékszáma hibás")), 2});
            ok = false;
        }
        if (!CheckCompanyId(tree, company, findings, agentLabel))
            ok = false;
        return ok;
    }
    // Neither a person nor a company was found, so the block is there but says nothing about who
    // the agent is.
    findings.append({PartyLabeled(label, QStringLiteral("A kézbesítési megbízott adatai nincsenek megadva")), 3});
    return false;
}

// The result tells whether the reference is complete, not whether its data is correct. It is false
// when the reference or the identifier is missing, or when foreign data comes without an agent.
// Errors inside the identifier or the agent show up in the findings alone.
bool CXmlChecker::CheckCompanyReference(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings,
                                        const QString& label, bool foreignAllowed)
{
    const XMLNode* reference = PartyFind(tree, element, u"cm:Cégmutató");
    if (!reference)
        return false; // the caller reports it in its own words
    // Without the identifier there is nothing to test for foreign data, so the method ends here,
    // before the agent is looked at.
    const XMLNode* id = PartyFind(tree, reference, u"ca:CégAzonosító");
    if (!id) {
        findings.append({PartyLabeled(label, QStringLiteral("A cég adatai nincsenek megadva")), 3});
        return false;
    }
    // The nested findings do not change the result.
    CheckCompanyId(tree, id, findings, label);
    // The agent is a sibling of the identifier: it is searched below the reference, not below the
    // identifier.
    const XMLNode* agent = PartyFind(tree, reference, u"km:KézbesítésiMegbízott");
    if (agent)
        CheckDeliveryAgent(tree, agent, findings, label);
    // Callers that accept foreign companies without an agent leave here; the test below is for the
    // others.
    if (foreignAllowed)
        return true;
    // Foreign data by presence alone (an empty element counts).
    bool foreign = false;
    // One hit is enough, and once the flag is set the remaining look-ups are skipped. An empty
    // country element makes the company foreign here, although CheckCompanyId, which asks for
    // text, does not count it as given.
    for (const char16_t* path : {u"kny:KülföldiNyilvántartásiSzám", u"kny:KülföldiNyilvántartóHatóságNeve",
                                 u"ca:KülföldiAdószám", u"orszag:Ország"})
        foreign = foreign || PartyFind(tree, id, QStringView(path));
    // The presence of an agent is enough; findings made while checking it do not bring the result
    // down.
    if (!foreign || agent)
        return true;
    findings.append({PartyLabeled(label, QStringLiteral("Külföldi cím esetén meg kell adni kézbesítési megbízottat")), 3});
    return false;
}

// Only a missing natural person ends the check early. All later steps run whatever the earlier
// ones found, so the findings cover the person, the office, the certificate, the agent and the
// representatives in one pass.
bool CXmlChecker::CheckOfficer(const XMLTree& tree, const XMLNode* entry, CheckMessageList& findings,
                               const QString& label)
{
    bool ok = true;
    auto add = [&](int severity, const char16_t* message) {
        findings.append({PartyLabeled(label, QString::fromUtf16(message)), severity});
        ok = false;
    };

    // 1.-3. The natural person, its data and a foreign residence without an agent.
    const XMLNode* person = PartyFind(tree, entry, u"tsz:TermészetesSzemély");
    if (!person) {
        add(3, u"A személy adatai nincsenek megadva");
        return false;
    }
    const XMLNode* data = PartyFind(tree, person, u"szm:Személymutató");
    // Missing data does not end the check: the agent, the office and the certificate lie outside
    // this block and can still be tested.
    if (!data)
        add(3, u"A személy adatai nincsenek megadva");
    else if (!CheckPerson(tree, data, findings, label))
        ok = false;
    const XMLNode* agent = PartyFind(tree, person, u"km:KézbesítésiMegbízott");
    // With a null data block the look-up yields null, so no second finding is added for a person
    // whose data is missing altogether.
    if (PartyFind(tree, data, u"szm:KülföldiLakóhely/tc:TagoltCím") && !agent)
        add(3, u"Külföldi cím esetén meg kell adni kézbesítési megbízottat");

    // 4.-5. Office codes: executive (E), officer (O), free text (F).
    if (const XMLNode* office = PartyFind(tree, entry, u"tisztseg:Tisztség")) {
        QString executive;
        QString officer;
        QString freeText;
        // Presence is kept apart from the text, because an element that is there but empty gets a
        // different message from one that is missing.
        const bool hasExecutive = PartyFind(tree, office, u"tisztseg:VezetőTisztségviselő") != nullptr;
        const bool hasOfficer = PartyFind(tree, office, u"tisztseg:Tisztségviselő") != nullptr;
        HasPathText(tree, office, u"tisztseg:VezetőTisztségviselő", executive);
        HasPathText(tree, office, u"tisztseg:Tisztségviselő", officer);
        HasPathText(tree, office, u"tisztseg:Tisztség", freeText);
        // The executive element takes precedence: once it is present, the officer element is not
        // tested for text. Example: a filled executive office beside an empty officer element
        // gives no finding here.
        if (hasExecutive) {
            if (executive.isEmpty())
                add(3, u"A vezető tisztségviselő funkciója nincs megadva");
        } else if (!hasOfficer) {
            add(3, u"A személy tisztsége nincsenek megadva");
        } else if (officer.isEmpty()) {
            add(3, u"A tisztségviselő funkciója nincs megadva");
        }
        // Free text excludes both coded offices, so one filled code next to it is enough for the
        // finding.
        if (!freeText.isEmpty() && (!executive.isEmpty() || !officer.isEmpty()))
            add(3, u"A szöveges tisztség mezőt csak törlésnél lehet kitölteni");
    }

    // 6. Signing certificate. Kept as the court checks it: a certificate with characters outside
    // the PEM block is reported but does not fail the officer.
    if (PartyFind(tree, person, u"szat:AláíróTanúsítvány")) {
        QString certificate;
        // Built on the first certificate and kept for the later ones, so the pattern is converted
        // just once.
        static const QString pattern = QString::fromUtf16(checker_patterns::kCertificate);
        // Three outcomes: a text that CheckText rejects is reported and fails the officer, an
        // accepted empty text passes, and an accepted non-empty one must match the pattern as a
        // whole.
        if (!CheckText(tree, person, u"szat:AláíróTanúsítvány", true, 0, &certificate))
            add(3, u"Az aláíró tanusítvány nincs megadva");
        else if (!certificate.isEmpty() && !RegexFullMatch(pattern, certificate))
            findings.append(
                {PartyLabeled(label, QStringLiteral("Az aláíró tanusítvány nem használható karaktert tartalmaz")), 3});
    }

    // 7.-8. Delivery agent, representatives of a minor.
    if (agent && !CheckDeliveryAgent(tree, agent, findings, label))
        ok = false;
    // The representatives are optional: an absent block is accepted, and a present one takes part
    // in the result.
    if (const XMLNode* minors = PartyFind(tree, person, u"szat:KiskorúKépviselője"))
        if (!CheckMinorsRepresentatives(tree, minors, findings, label))
            ok = false;
    return ok;
}

// Sorts the entry by which of the two blocks it holds. Person alone goes to CheckOfficer, company
// alone to CheckCompanyReference, neither is a finding, and both together depend on the flag.
bool CXmlChecker::CheckMember(const XMLTree& tree, const XMLNode* entry, CheckMessageList& findings,
                              const QString& label, bool personAndCompanyAllowed)
{
    const XMLNode* person = PartyFind(tree, entry, u"tsz:TermészetesSzemély");
    const XMLNode* company = PartyFind(tree, entry, u"cm:Cégmutató");
    // The whole entry is handed on, not the person block: CheckOfficer finds that block itself and
    // also needs the office element lying beside it.
    if (person && !company)
        return CheckOfficer(tree, entry, findings, label);
    if (person && company) {
        // Kept as the court checks it: where both are allowed, neither block is checked.
        if (personAndCompanyAllowed)
            return true;
        findings.append({PartyLabeled(label, QStringLiteral("Tagként nem adható meg egyidejüleg személy és cég")), 3});
        return false;
    }
    // Foreign companies are passed as not allowed, so a member company with foreign data must name
    // a delivery agent.
    if (company)
        return CheckCompanyReference(tree, entry, findings, label, false);
    findings.append({PartyLabeled(label, QStringLiteral("Nincs megadva tagként személy vagy cég")), 3});
    return false;
}

// Treats every element child as one representative, whatever its name, and checks them all,
// collecting the findings in one list. A null element counts as correct, because the block is
// optional.
bool CXmlChecker::CheckMinorsRepresentatives(const XMLTree& tree, const XMLNode* element,
                                             CheckMessageList& findings, const QString& label)
{
    bool ok = true;
    auto add = [&](int severity, const char16_t* message) {
        findings.append({PartyLabeled(label, QString::fromUtf16(message)), severity});
        ok = false;
    };
    if (!element)
        return true;
    // Used for the nested address and agent checks; the findings made through the lambda above
    // carry the plain label.
    const QString representativesLabel = PartyNestedLabel(label, u"szat:KiskorúKépviselője");
    QString text;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        const XMLNode* representative = element->GetChild(i);
        if (!representative || !representative->IsElement())
            continue;
        if (!HasPathText(tree, representative, u"nev:Név", text))
            add(3, u"A kiskorú képviselőjének neve nincs megadva");
        if (!HasPathText(tree, representative, u"anev:AnyjaNeve", text))
            add(3, u"A kiskorú képviselőjének anyja neve nincs megadva");

        // Counts the tax identifier and the statement that there is none; exactly one of them must
        // be filled. Neither gives 0 and the message of the empty block, both give 2 and the
        // message of the wrong identifier.
        int identifiers = 0;
        if (HasPathText(tree, representative, u"aj:AdóazonosítóJel", text)) {
            identifiers = 1;
            if (!IsTaxId(text))
                add(2, u"A személy adóazonosító jele hibás");
        }
        // The element has to hold text to count; mere presence is not enough.
        if (HasPathText(tree, representative, u"naj:NincsAdóazonosítóJel", text))
            ++identifiers;
        if (identifiers == 0)
            add(3, u"A személy adóazonosító blokkja nincs kitöltve");
        else if (identifiers == 2)
            add(3, u"A személy adóazonosítója hibásan van megadva");

        // The foreign residence is looked up only when the domestic one is missing, so with both
        // present the domestic one is checked.
        const XMLNode* residence = PartyFind(tree, representative, u"szat:Lakóhely");
        if (!residence)
            residence = PartyFind(tree, representative, u"szat:KülföldiLakóhely");
        // Both flags stay false unless an address was checked. They decide below whether a missing
        // agent is reported.
        bool valid = false;
        bool hungarian = false;
        if (!residence) {
            add(3, u"A kiskorú képviselőjének lakóhelye vagy külföldi lakóhelye nincs megadva");
        } else if (const XMLNode* address = PartyFind(tree, residence, u"tc:TagoltCím")) {
            // The last argument brings back whether the address is Hungarian, which the agent rule
            // below needs.
            valid = CheckAddress(tree, address, findings, representativesLabel, ShowWarning(), &hungarian);
            if (!valid)
                ok = false;
        } else {
            add(3, u"A kiskorú képviselőjének lakóhelye/külföldi lakóhelye hibásan van megadva");
        }

        // An agent that is given is checked in any case. A missing one is reported only for an
        // address that passed and is not Hungarian: with a faulty address valid is false, so the
        // person gets the address findings without a further one about the agent.
        if (const XMLNode* agent = PartyFind(tree, representative, u"km:KézbesítésiMegbízott")) {
            if (!CheckDeliveryAgent(tree, agent, findings, representativesLabel))
                ok = false;
        } else if (valid && !hungarian) {
            add(3, u"A kiskorú képviselője kézbesítési megbízottjának adatai nincs megadva");
        }
    }
    return ok;
}

// Compares the stated number of attachments with the children present, then checks each entry.
// Which items are demanded depends on the document's original version: those after 1.1.4 must
// state the total, those up to 1.1.4 must state the copies of each attachment.
void CXmlChecker::CheckAttachments(const XMLTree& tree, const XMLNode* section, CheckMessageList& findings)
{
    if (!section)
        return;
    const QString origVersion = DocOrigVersion();
    const QString limit = QStringLiteral("1.1.4");
    // This total includes the element holding the stated number, which is why the comparison below
    // adds 1 to that number.
    const int children = CountLiveChildren(tree, section, true);
    int first = 0;
    QString text;
    if (HasPathText(tree, section, u"melleklet:MellékletekSzáma", text)) {
        // Example: a stated 2 with two attachments gives 3 children, and 2 + 1 = 3 passes. A
        // stated 2147483647 plus 1 would overflow an int. The number is compared only if IsInteger
        // accepted it, because of the short circuit.
        int count = 0;
        // Compared in 64 bits: a huge count is simply wrong.
        if (!IsInteger(tree, section, u"melleklet:MellékletekSzáma", false, 0, &count)
            || qint64(count) + 1 != qint64(children))
            findings.append({QStringLiteral("Hibás a mellékletek száma"), 2});
        // The loop skips by position, not by name, so it relies on the number element being the
        // first element of the section.
        first = 1;
    } else if (children > 0 && CompareVersions(origVersion, limit) > 0) {
        // Reached only when there are children and the version is above the limit: a document of
        // version 1.1.4 without the number gets no finding, one of version 1.1.5 does.
        findings.append({QStringLiteral("Nincs megadva a mellékletek száma"), 2});
    }
    // The complement of the version test above, with the limit itself on this side: 1.1.4 still
    // has its copies checked, 1.1.5 no longer.
    const bool countCopies = CompareVersions(origVersion, limit) <= 0;
    int number = 0;
    int seen = 0;
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        // The counter moves only for elements, because the earlier conditions cut the expression
        // short. With first = 1 the first element sees 0 < 1 and is skipped; the second sees 1 <
        // 1, which is false, and becomes attachment 1.
        if (!entry || !entry->IsElement() || seen++ < first)
            continue;
        ++number;
        if (!HasPathText(tree, entry, u"melleklet:Megnevezés", text))
            findings.append({platform::FormatW(u"A(z) %d. melléklet megnevezése hiányzik", number), 3});
        if (countCopies && !IsNonZeroNumber(tree, entry, u"db:Darab", true))
            findings.append({platform::FormatW(u"A(z) %d. melléklet darabszáma hiányzik", number), 2});
    }
}

// Works like the entry loop of CheckAttachments, but without a stated total and without a version
// test: the numbering starts at the first element and the copies are demanded in every version.
void CXmlChecker::CheckUnattachedDocuments(const XMLTree& tree, const XMLNode* section, CheckMessageList& findings)
{
    if (!section)
        return;
    int number = 0;
    QString text;
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        if (!entry || !entry->IsElement())
            continue;
        // Numbers the elements from 1 for the messages; other nodes between them do not shift the
        // numbering.
        ++number;
        if (!HasPathText(tree, entry, u"Megnevezés", text))
            findings.append({platform::FormatW(u"A(z) %d. melléklet megnevezése hiányzik", number), 3});
        if (!IsNonZeroNumber(tree, entry, u"db:Darab", true))
            findings.append({platform::FormatW(u"A(z) %d. melléklet darabszáma hiányzik", number), 2});
    }
}

// Accepts a null element and reports it as a missing section, so callers can pass on the section
// without testing it. The name, address and e-mail are then checked independently of each other.
void CXmlChecker::CheckLegalRepresentative(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings,
                                           const QString& firstPrefix, const QString& secondPrefix)
{
    if (!element) {
        findings.append({QStringLiteral("Hiányzó rovat!"), 3});
        return;
    }
    // Kept as the callers pass it: a first prefix ("ck:", "vb:", "nk:") only selects the fixed
    // names of the company requests and is itself never used in a name.
    QString nameElement;
    QString addressElement;
    QString firstMail;
    QString secondMail;
    QString addressPrefix;
    QString countryPrefix;
    // Example: "nk:" as the first prefix leads to "nev:Név" and "tc:TagoltCím". With an empty
    // first prefix the second one is put before the plain names, so "x:" would give "x:Név", and
    // an empty second prefix simply "Név".
    if (!firstPrefix.isEmpty()) {
        nameElement = QStringLiteral("nev:Név");
        addressElement = QStringLiteral("tc:TagoltCím");
        firstMail = QStringLiteral("jka:E-mail");
        secondMail = QStringLiteral("email:E-mail");
        addressPrefix = QStringLiteral("tc:");
        countryPrefix = QStringLiteral("orszag:");
    } else {
        nameElement = secondPrefix + QStringLiteral("Név");
        addressElement = secondPrefix + QStringLiteral("TagoltCím");
        firstMail = secondPrefix + QStringLiteral("E-mail");
        // This naming scheme has a single e-mail element, so the second look-up below just repeats
        // the first.
        secondMail = firstMail;
        // The prefixes are handed on to CheckAddress, so they have to follow the same naming
        // scheme as the address element.
        addressPrefix = secondPrefix;
        countryPrefix = secondPrefix;
    }

    QString text;
    if (!HasPathText(tree, element, nameElement, text))
        findings.append({QStringLiteral("A jogi képviselő neve nincs megadva"), 3});
    if (const XMLNode* address = PartyFind(tree, element, addressElement))
        CheckAddress(tree, address, findings, QString(), ShowWarning(), nullptr, addressPrefix, countryPrefix);
    else
        findings.append({QStringLiteral("A jogi képviselő címe nincs megadva"), 3});

    QString mail;
    // The second element is tried only when the first one fails, and mail then holds the text of
    // the one that succeeded. Only when both fail is the address missing, with severity 3; a text
    // of the wrong form is severity 2.
    if (!CheckText(tree, element, firstMail, true, 0, &mail) && !CheckText(tree, element, secondMail, true, 0, &mail)) {
        findings.append({QStringLiteral("A jogi képviselő 'E-mail' adata nincs megadva"), 3});
    } else {
        static const QString pattern = QString::fromUtf16(checker_patterns::kEmail);
        if (!RegexFullMatch(pattern, mail))
            findings.append({QStringLiteral("A jogi képviselő 'E-mail' adata hibás"), 2});
    }
}
