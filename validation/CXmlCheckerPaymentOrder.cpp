// The payment-order form and the enforcement-request form: the walk over their sections, the
// dispatchers, the header, bank and statement checks, the parties (with their pick-list look-ups)
// and the entry lists of the enforcement request. The claim rows are in
// CXmlCheckerClaimRows.cpp.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"

#include "companydata/FilingSectionCodes.h"
#include "core/XMLTree.h"
#include "platform/Format.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {

// The text of the item (empty when it has none).
QString PaymentText(const CXmlChecker& checker, const XMLTree& tree, const XMLNode* node, QStringView path)
{
    QString text;
    // Clearing on failure makes the result independent of what the look-up left behind. Callers
    // can therefore use isEmpty() as the one test for a missing item.
    if (!checker.HasPathText(tree, node, path, text))
        text.clear();
    return text;
}

// Counts elements only and gives 0 for a null node; the dispatchers use it to demand at least two
// parties.
int PaymentElementChildren(const XMLNode* node)
{
    int count = 0;
    for (int i = 0; node && i < node->GetChildCount(); ++i)
        count += node->GetChild(i) && node->GetChild(i)->IsElement() ? 1 : 0;
    return count;
}

const QString& PaymentPattern(const char16_t* pattern)
{
    // The patterns are few and live for the run; one QString each.
    static QHash<const char16_t*, QString> patterns;
    // The key is the address of the pattern, not its characters, so callers must pass constants
    // that live as long as the program. A pointer to a temporary buffer could later match an
    // unrelated entry.
    auto found = patterns.find(pattern);
    if (found == patterns.end())
        found = patterns.insert(pattern, QString::fromUtf16(pattern));
    // The reference points into the table. PaymentMatches uses it up at once; do not hold it
    // across another call, which may insert and move the entries.
    return found.value();
}

bool PaymentMatches(const char16_t* pattern, const QString& text)
{
    return RegexFullMatch(PaymentPattern(pattern), text);
}

// The country look-up of a party: exactly one record (a list that is not available skips it).
bool PaymentCountryFails(CXmlChecker& checker, const QString& country, bool enforcement)
{
    // The two forms use different lists for the same question. Of the row counts, 1 passes and -1
    // skips the check, while 0 or 2 and more fail.
    const int rows = enforcement ? checker.CountListRows(34, {country}, 1) : checker.CountListRows(13, {country});
    return rows != -1 && rows != 1;
}

// The address items of a party or an entry, from "country" to "address".
void PaymentAddressBlock(CXmlChecker& checker, const XMLTree& tree, const XMLNode* entry, CheckMessageList& findings,
                         bool enforcement, const QString& lastMessage)
{
    const QString country = PaymentText(checker, tree, entry, u"country");
    // Missing and unknown exclude each other: the look-up runs only for a country that is given,
    // so one item gives at most one finding.
    if (country.isEmpty())
        findings.append({QStringLiteral("Az ország nincs megadva"), 3});
    else if (PaymentCountryFails(checker, country, enforcement))
        findings.append({QStringLiteral("Az országnév hibás!"), 2});
    const QString postcode = PaymentText(checker, tree, entry, u"postcode");
    if (postcode.isEmpty())
        findings.append({QStringLiteral("Az irányítószám nincs megadva"), 3});
    const QString location = PaymentText(checker, tree, entry, u"location");
    if (location.isEmpty())
        findings.append({QStringLiteral("A települes nincs megadva"), 3});
    // The pair is looked up only for a Hungarian address with both items filled, since a missing
    // one has already been reported. Unlike the country, just 0 rows fail: several matches pass,
    // and so does -1 for a list that is not available.
    if (country == u"Magyarország" && !postcode.isEmpty() && !location.isEmpty()
        && checker.CountListRows(35, {postcode, location}) == 0)
        findings.append({QStringLiteral("Az irányítószám, és/vagy a helység neve hibás!"), 2});
    // The wording comes from the caller, because the real-estate entries ask for something other
    // than a plain address in this item.
    if (PaymentText(checker, tree, entry, u"address").isEmpty())
        findings.append({lastMessage, 3});
}

// The checks of one party of either form.
void PaymentParty(CXmlChecker& checker, const XMLTree& tree, const XMLNode* entry, CheckMessageList& findings,
                  bool enforcement)
{
    auto add = [&](int severity, const char16_t* message) { findings.append({QString::fromUtf16(message), severity}); };
    const QString person = PaymentText(checker, tree, entry, u"person");
    // The enforcement form asks only for the "SZA/" prefix, in exactly this case, while the
    // payment order matches the whole code against a pattern. A missing code is severity 3, a
    // wrong one 2.
    if (person.isEmpty())
        add(3, u"Az ügyfélkód nincs megadva");
    else if (enforcement ? !person.startsWith(u"SZA/") : !PaymentMatches(checker_patterns::kPersonCode, person))
        add(2, u"Az ügyfélkód hibásan van kitöltve");
    if (PaymentText(checker, tree, entry, u"code").isEmpty())
        add(3, u"A jogállás nincs megadva");
    if (PaymentText(checker, tree, entry, u"persontype").isEmpty())
        add(3, u"A személytípus nincs megadva");
    // Optional: an empty item passes. A filled one follows the same split between prefix and
    // pattern, with a pattern of its own for the payment order.
    const QString client = PaymentText(checker, tree, entry, u"client");
    if (!client.isEmpty()
        && (enforcement ? !client.startsWith(u"SZA/") : !PaymentMatches(checker_patterns::kRepresentedCode, client)))
        add(2, u"A képviselt személy kódja hibásan van kitöltve");
    if (PaymentText(checker, tree, entry, u"name").isEmpty())
        add(3, u"A név nincs megadva");
    PaymentAddressBlock(checker, tree, entry, findings, enforcement, QStringLiteral("A cím nincs megadva"));
    // The items below are checked for the payment order alone. All of them are optional and are
    // tested only when filled, with severity 2.
    if (enforcement)
        return;
    const QString office = PaymentText(checker, tree, entry, u"regoffice");
    if (!office.isEmpty()) {
        // Same rule as for the country: exactly one row passes, and an unavailable list skips the
        // check.
        const int rows = checker.CountListRows(12, {office});
        if (rows != -1 && rows != 1)
            add(2, u"A nyilvántartó hatóság megnevezése hibás!");
    }
    const QString phone = PaymentText(checker, tree, entry, u"phone");
    if (!phone.isEmpty() && !PaymentMatches(checker_patterns::kPhone, phone))
        add(2, u"A telefonszám hibásan van kitöltve");
    const QString mail = PaymentText(checker, tree, entry, u"email");
    if (!mail.isEmpty() && !PaymentMatches(checker_patterns::kPartyEmail, mail))
        add(2, u"Az e-mail cím hibásan van kitöltve");
    const QString delivery = PaymentText(checker, tree, entry, u"bailiffdelivery");
    if (!delivery.isEmpty() && !PaymentMatches(checker_patterns::kBailiffDelivery, delivery))
        add(2, u"A végrehajtói kézbesítési igény szövege hibás!");
}

// Every party element of the section through PaymentParty, each listed under the party's code;
// the pick lists are bound once for the whole party list. The highest severity, at least 1; a 3
// without a list ends the walk.
int PaymentPartyRows(CXmlChecker& checker, XMLTree& tree, const XMLNode* section, const QString& rowText,
                     ICheckListControl* list, bool enforcement)
{
    // The object is not used by name, but it must stay alive until the loop is done, because the
    // look-ups made in PaymentParty run within its scope.
    CXmlChecker::CListScope lists(checker);
    int result = 1;
    for (int i = 0; section && i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        if (!entry || !entry->IsElement())
            continue;
        CheckMessageList findings;
        // The findings start empty for each party, so a row shows nothing of the party before it.
        PaymentParty(checker, tree, entry, findings, enforcement);
        // A party without a code is still listed, with an empty position; its missing code is then
        // among the findings of that row.
        result = std::max(result, checker.AddListRows(tree, rowText, PaymentText(checker, tree, entry, u"person"),
                                                      findings, list));
        if (result == 3 && !list)
            break;
    }
    return result;
}

} // namespace

// The document is passed through for the sake of one section, the principal claim; the other
// sections do not use it.
int CXmlChecker::CheckPaymentOrder(XMLTree& tree, XMLNode* node, ICheckListControl* list, IFormDocument* doc)
{
    return WalkSections(node, list, 0, 23, GetPaymentOrderSectionMap(), &GetPaymentOrderSectionName,
                        [&](int number, XMLNode* section) {
                            return CheckPaymentOrderSection(number, tree, section, doc, list);
                        });
}

// Sections with a checker of their own return its result directly, and that checker writes the
// rows. The others add at most one finding, with severity 3, and end in the common AddListRows
// call. A missing section thus becomes one row under the section's name.
int CXmlChecker::CheckPaymentOrderSection(int number, XMLTree& tree, XMLNode* section, IFormDocument* doc,
                                          ICheckListControl* list)
{
    const QString& rowText = GetPaymentOrderSectionName(number);
    CheckMessageList findings;
    auto add = [&](const char16_t* message) { findings.append({QString::fromUtf16(message), 3}); };
    switch (number) {
    case 0:
        if (PaymentText(*this, tree, section, u"").isEmpty())
            add(u"A nyomtatvány verziószáma nincs megadva, vagy hibás");
        break;
    // Nothing is checked in these sections, yet they still go through the common AddListRows call,
    // with no findings.
    case 1: case 2: case 3: case 12:
        break;
    case 4:
        if (section)
            return CheckPaymentOrderHeader(tree, section, rowText, list);
        add(u"A közjegyző adatai hiányoznak");
        break;
    case 5:
        // Three cases: no section, fewer than two parties, or enough to check them one by one.
        // With one party element the finding is that there are too few, and that party's own data
        // is not looked at.
        if (!section)
            add(u"A személyi adatok hiányoznak");
        else if (PaymentElementChildren(section) >= 2)
            return CheckPaymentOrderPersons(tree, section, rowText, list);
        else
            add(u"Nincs elég személyi adat kitöltve");
        break;
    case 6:
        // Only the presence of the section is tested; its content is not read.
        if (!section)
            add(u"Az illetékes bíróság rovata hiányzik");
        break;
    case 7:
        if (section)
            return CheckPaymentOrderBank(tree, section, rowText, list);
        add(u"A bank rovata hiányzik");
        break;
    case 8:
        // The one section whose checker also needs the form document.
        if (section)
            return CheckPaymentOrderPrincipal(tree, section, rowText, doc, list);
        add(u"A követelési adatok hiányoznak");
        break;
    case 9:
        if (section)
            return CheckPaymentOrderInterest(tree, section, rowText, list);
        add(u"A kamat adatai hiányoznak");
        break;
    case 10:
        if (section)
            return CheckPaymentOrderCosts(tree, section, rowText, list);
        add(u"A költség adatok hiányoznak");
        break;
    case 11:
        if (section)
            return CheckPaymentOrderEvidence(tree, section, rowText, list);
        add(u"A rendelkezésre álló bizonyítékok hiányoznak");
        break;
    case 13: case 14:
        // Exactly "true": "True" or "1" is not a ticked box.
        if (PaymentText(*this, tree, section, u"") != u"true")
            add(u"A kötelező checkbox nincs bejelölve");
        break;
    default:
        // Numbers 15 to 23 belong to the form but have no check, so they pass without a finding.
        // Only a number outside the form ends up as unknown.
        if (number < 15 || number > 23)
            add(u"Ismeretlen rovat");
        break;
    }
    // Reached with and without findings. The empty position means that the row stands for the
    // section as a whole.
    return AddListRows(tree, rowText, QString(), findings, list);
}

// Both case numbers are optional and share one pattern; a filled one that does not match is
// severity 2. The findings of both go into one call under the same position.
int CXmlChecker::CheckPaymentOrderHeader(XMLTree& tree, XMLNode* section, const QString& rowText,
                                         ICheckListControl* list)
{
    CheckMessageList findings;
    const QString first = PaymentText(*this, tree, section, u"preliminarycase");
    if (!first.isEmpty() && !PaymentMatches(checker_patterns::kCaseNumber, first))
        findings.append({QStringLiteral("A korábban elutasított ügy száma hibásan van kitöltve"), 2});
    const QString second = PaymentText(*this, tree, section, u"preliminarycase2");
    if (!second.isEmpty() && !PaymentMatches(checker_patterns::kCaseNumber, second))
        findings.append({QStringLiteral("A költségkedvezményt engedélyező közjegyzői végzés száma hibásan van kitöltve"), 2});
    return AddListRows(tree, rowText, QStringLiteral("Fejléc"), findings, list);
}

int CXmlChecker::CheckPaymentOrderBank(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    CheckMessageList findings;
    // Both accounts get the same message, so two wrong numbers give two equal findings.
    for (const char16_t* item : {u"iban", u"iban2"}) {
        const QString account = PaymentText(*this, tree, section, item);
        if (!account.isEmpty() && !PaymentMatches(checker_patterns::kIban, account))
            findings.append({QStringLiteral("A nemzetközi bankszámlaszám hibásan van kitöltve"), 2});
    }
    return AddListRows(tree, rowText, QStringLiteral("A jogosult banki adatai"), findings, list);
}

// The false selects the payment-order rules of PaymentParty: code patterns instead of the prefix,
// and the checks of office, phone, e-mail and delivery text after the address.
int CXmlChecker::CheckPaymentOrderPersons(XMLTree& tree, XMLNode* section, const QString& rowText,
                                          ICheckListControl* list)
{
    return PaymentPartyRows(*this, tree, section, rowText, list, false);
}

// Walks the numbers 0 to 26; the callback also receives sections that are missing, which
// CheckEnforcementSection reports where the section is mandatory.
int CXmlChecker::CheckEnforcement(XMLTree& tree, XMLNode* node, ICheckListControl* list)
{
    return WalkSections(node, list, 0, 26, GetEnforcementSectionMap(), &GetEnforcementSectionName,
                        [&](int number, XMLNode* section) { return CheckEnforcementSection(number, tree, section, list); });
}

// Looks for the number in the table first and falls back to the switch. The table holds sections
// that follow one scheme, a checker when present and a message when absent; the switch holds those
// that need something else.
int CXmlChecker::CheckEnforcementSection(int number, XMLTree& tree, XMLNode* section, ICheckListControl* list)
{
    const QString& rowText = GetEnforcementSectionName(number);
    using EnforcementRule = int (CXmlChecker::*)(XMLTree&, XMLNode*, const QString&, ICheckListControl*);
    struct CEnforcementEntry
    {
        int number;
        EnforcementRule rule;
        // The message for a missing section; it is not used when the section is present.
        const char16_t* absent;
    };
    // A new section of this scheme needs just one line here and a checker with the common
    // signature. Its number must not also get a case in the switch, since a table entry returns
    // before the switch is reached.
    static const CEnforcementEntry kEnforcementRules[] = {
        {6, &CXmlChecker::CheckEnforcementBaseDocument,
         u"A végrehajtási kérelem alapjául szolgáló fizetési meghagyás adatai hiányoznak"},
        {7, &CXmlChecker::CheckEnforcementPrincipal, u"A követelési adatok hiányoznak"},
        {8, &CXmlChecker::CheckEnforcementInterest, u"A kamat adatai hiányoznak"},
        {9, &CXmlChecker::CheckEnforcementCosts, u"A eljárási költségek adatai hiányoznak"},
        {10, &CXmlChecker::CheckEnforcementCoDebtors,
         u"Az adós tartozásáért felelős egyéb szamélyekre vonatkozó adatok hiányoznak"},
        {12, &CXmlChecker::CheckEnforcementFinancialData,
         u"A követelések (pénzforgalmi, fizetési, értékpapír számlával kapcsolatos adatok) hiányoznak"},
        {13, &CXmlChecker::CheckEnforcementEmployers, u"A munkabér, egyéb járandóság adatai hiányoznak"},
        {14, &CXmlChecker::CheckEnforcementProperties, u"Az ingóság adatai hiányoznak"},
        {15, &CXmlChecker::CheckEnforcementRealEstate, u"Az ingatlan adatai hiányoznak"},
        {17, &CXmlChecker::CheckEnforcementExecutionCosts,
         u"A végrehajtással összefüggésben felmerült költségek hiányoznak"},
        {20, &CXmlChecker::CheckEnforcementStatements, u"A nyilatkozatok hiányoznak"},
    };
    CheckMessageList findings;
    auto add = [&](const char16_t* message) { findings.append({QString::fromUtf16(message), 3}); };
    const auto rule = std::find_if(std::begin(kEnforcementRules), std::end(kEnforcementRules),
                                   [number](const CEnforcementEntry& e) { return e.number == number; });
    // Both ways out of this block return, so the switch sees only numbers that have no table
    // entry.
    if (rule != std::end(kEnforcementRules)) {
        // Calls the checker through the member pointer on this object. The section is not null
        // here, so the checkers in the table need not report absence themselves.
        if (section)
            return (this->*(rule->rule))(tree, section, rowText, list);
        add(rule->absent);
        return AddListRows(tree, rowText, QString(), findings, list);
    }
    switch (number) {
    case 0:
        if (PaymentText(*this, tree, section, u"").isEmpty())
            add(u"A nyomtatvány verziószáma nincs megadva, vagy hibás");
        break;
    // A present section is accepted with 1 and gets no row; its content is not read. Only absence
    // leads to a finding.
    case 4:
        if (section)
            return 1;
        add(u"A közjegyző adatai hiányoznak");
        break;
    case 5:
        // As in the payment order, at least two elements are needed before the parties are checked
        // one by one.
        if (!section)
            add(u"A személyi adatok hiányoznak");
        else if (PaymentElementChildren(section) >= 2)
            return CheckEnforcementPersons(tree, section, rowText, list);
        else
            add(u"Nincs elég személyi adat kitöltve");
        break;
    // The section passes if the execution mode holds text; its value is not compared with
    // anything.
    case 16:
        if (PaymentText(*this, tree, section, u"executionmode").isEmpty())
            add(u"A végrehajtási terjedelem nincs megadva vagy hiányos");
        break;
    default:
        // Numbers within 0 to 26 that have neither a table entry nor a case, such as 1, 11 or 26,
        // pass without a finding; only those outside the range are unknown.
        if (number < 0 || number > 26)
            add(u"Ismeretlen rovat");
        break;
    }
    return AddListRows(tree, rowText, QString(), findings, list);
}

// The true selects the enforcement rules of PaymentParty: the "SZA/" prefix, the other country
// list and no checks after the address.
int CXmlChecker::CheckEnforcementPersons(XMLTree& tree, XMLNode* section, const QString& rowText,
                                         ICheckListControl* list)
{
    return PaymentPartyRows(*this, tree, section, rowText, list, true);
}

int CXmlChecker::CheckEnforcementBaseDocument(XMLTree& tree, XMLNode* section, const QString& rowText,
                                              ICheckListControl* list)
{
    CheckMessageList findings;
    if (PaymentText(*this, tree, section, u"basefmh").isEmpty())
        findings.append({QStringLiteral("A fizetési meghagyásos eljárás ügyszáma nincs megadva"), 3});
    // Emptiness is tested before the form, so a missing date gives one finding and not also that
    // of a wrong date. Both have severity 3.
    if (PaymentText(*this, tree, section, u"basefmhdate").isEmpty())
        findings.append({QStringLiteral("A fizetési meghagyás jogerőre emelkedésének napja nincs megadva"), 3});
    else if (!IsDate(tree, section, u"basefmhdate", true))
        findings.append({QStringLiteral("A fizetési meghagyás jogerőre emelkedésének napja hibás "), 3});
    return AddListRows(tree, rowText, QString(), findings, list);
}

// The parameters are unnamed because nothing is read, but the signature has to stay as it is for
// the rule table. A missing section is reported by the dispatcher, before this is called.
int CXmlChecker::CheckEnforcementCoDebtors(XMLTree&, XMLNode*, const QString&, ICheckListControl*)
{
    // The entries are walked by the court's checker without any check.
    return 1;
}

namespace {

// One entry list of the enforcement request: the items of each child, rows at "%d".
using EnforcementEntryChecks = std::function<void(const XMLNode* entry, CheckMessageList& findings)>;

// Carries the frame shared by the entry lists: the list scope, the numbering, the rows and the
// early end without a list. The caller supplies just the checks of one entry, which get a non-null
// element and append their findings. Returns the highest row result, at least 1.
int EnforcementEntries(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                       ICheckListControl* list, const EnforcementEntryChecks& checks)
{
    // Has to be declared before the loop and outlive it, so that the look-ups in the callback
    // share one scope.
    CXmlChecker::CListScope lists(checker);
    int result = 1;
    int number = 0;
    for (int i = 0; section && i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        if (!entry || !entry->IsElement())
            continue;
        // Counts elements from 1, so the second entry is listed at "2" even if other nodes stand
        // between the entries.
        ++number;
        CheckMessageList findings;
        checks(entry, findings);
        result = std::max(result, checker.AddListRows(tree, rowText, platform::FormatW(u"%d", number), findings, list));
        // A 3 cannot be improved by later entries, so without a list the walk may end; with a list
        // each entry still needs its row.
        if (result == 3 && !list)
            break;
    }
    return result;
}

} // namespace

int CXmlChecker::CheckEnforcementFinancialData(XMLTree& tree, XMLNode* section, const QString& rowText,
                                               ICheckListControl* list)
{
    // The three items are independent: an entry lacking all of them gives three findings in one
    // AddListRows call.
    return EnforcementEntries(*this, tree, section, rowText, list, [&](const XMLNode* entry, CheckMessageList& f) {
        if (PaymentText(*this, tree, entry, u"accountholder").isEmpty())
            f.append({QStringLiteral("A számlaszám nincs megadva"), 3});
        if (PaymentText(*this, tree, entry, u"bic").isEmpty())
            f.append({QStringLiteral("A szolgáltató neve nincs megadva"), 3});
        if (PaymentText(*this, tree, entry, u"text").isEmpty())
            f.append({QStringLiteral("A követelés nincs megadva"), 3});
    });
}

namespace {

// The messages of an enforcement entry that is named, identified and located.
struct EnforcementEntryMessages
{
    // Plain UTF-8 literals, converted with fromUtf8 at the time a finding is made; the struct does
    // not own them.
    const char* missingName;
    const char* missingIdentifier;
    const char* missingAddress;
};

// Serves the employers, the properties and the real estate, whose entries have the same items and
// differ only in wording. The messages are captured by reference, which holds because the entries
// are walked before this call returns.
int CheckNamedEnforcementEntries(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                                 ICheckListControl* list, const EnforcementEntryMessages& messages)
{
    return EnforcementEntries(checker, tree, section, rowText, list, [&](const XMLNode* entry, CheckMessageList& f) {
        if (PaymentText(checker, tree, entry, u"name").isEmpty())
            f.append({QString::fromUtf8(messages.missingName), 3});
        if (PaymentText(checker, tree, entry, u"identifiercode").isEmpty())
            f.append({QString::fromUtf8(messages.missingIdentifier), 3});
        // The true selects the enforcement country list. The look-ups run inside the scope opened
        // by EnforcementEntries. The last message is used just for an empty address item; the
        // country, postcode and location keep their common wording.
        PaymentAddressBlock(checker, tree, entry, f, true, QString::fromUtf8(messages.missingAddress));
    });
}

} // namespace

// Supplies nothing but the wording; the order of the three texts must follow the struct: name,
// identifier, address.
int CXmlChecker::CheckEnforcementEmployers(XMLTree& tree, XMLNode* section, const QString& rowText,
                                           ICheckListControl* list)
{
    return CheckNamedEnforcementEntries(*this, tree, section, rowText, list,
                                        {"A munkáltató neve nincs megadva",
                                         "A munkáltató nyilvántartási száma nincs megadva", "A cím nincs megadva"});
}

int CXmlChecker::CheckEnforcementProperties(XMLTree& tree, XMLNode* section, const QString& rowText,
                                            ICheckListControl* list)
{
    return CheckNamedEnforcementEntries(*this, tree, section, rowText, list,
                                        {"Az ingóság megjelölése nincs megadva",
                                         "Az ingóság egyéb azonosítója nincs megadva", "A cím nincs megadva"});
}

// The same three items are read as for the employers, but the messages call them the parcel
// number, the number of the title deed and the description of the property.
int CXmlChecker::CheckEnforcementRealEstate(XMLTree& tree, XMLNode* section, const QString& rowText,
                                            ICheckListControl* list)
{
    return CheckNamedEnforcementEntries(*this, tree, section, rowText, list,
                                        {"Az ingatlan helyrajzi száma nincs megadva",
                                         "A tulajdoni lap száma nincs megadva",
                                         "Az ingatlan természetbeni megjelölése nincs megadva"});
}

int CXmlChecker::CheckEnforcementExecutionCosts(XMLTree& tree, XMLNode* section, const QString& rowText,
                                                ICheckListControl* list)
{
    // Code, refinement and amount are tested one after another, so an entry with neither code nor
    // amount gives two findings, of severity 3 and 2.
    return EnforcementEntries(*this, tree, section, rowText, list, [&](const XMLNode* entry, CheckMessageList& f) {
        const QString code = PaymentText(*this, tree, entry, u"code");
        if (code.isEmpty())
            f.append({QStringLiteral("A költség típusa nincs megadva"), 3});
        // The whole text of the code is compared, not its number: only this exact entry asks for a
        // refinement. With any other code, or none, the refinement is not read.
        if (code == u"999 - egyéb (kérjük nevezze meg)" && PaymentText(*this, tree, entry, claim_items::kRefinement).isEmpty())
            f.append({QStringLiteral("A pontosítás nincs megadva"), 3});
        // A missing, malformed or zero amount ends in the same message, with severity 2 instead of
        // the 3 used for missing texts.
        if (!IsNonZeroNumber(tree, entry, u"amount", false))
            f.append({QStringLiteral("Az összeg hiányzik vagy hibásan van megadva"), 2});
    });
}

int CXmlChecker::CheckEnforcementStatements(XMLTree& tree, XMLNode* section, const QString& rowText,
                                            ICheckListControl* list)
{
    CheckMessageList findings;
    // Only its presence counts: "false" passes.
    if (PaymentText(*this, tree, section, u"statement0").isEmpty())
        findings.append({QStringLiteral("A kötelező checkbox nincs bejelölve"), 3});
    // The row's position is the name of the item itself, so the finding can be traced to the
    // statement it belongs to.
    return AddListRows(tree, rowText, QStringLiteral("statement0"), findings, list);
}
