// The claim rows of the payment-order and enforcement-request forms: principal, interest, costs
// and (payment order only) evidence. Both forms share the structure; where they differ the
// rules take the form as a switch.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"

#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// Compared as a whole string, so the label must match the form's text exactly. If the two differ,
// the checks for a missing refinement simply do not fire. The payment-order interest rules do not
// use it; they read the leading number of the choice.
const QString kClaimRowsOther = QStringLiteral("999 - egyéb (kérjük nevezze meg)");

// Gives an empty string whenever HasPathText fails and drops whatever it may have left in text, so
// the rules can use isEmpty() as their one test for a missing value.
QString ClaimText(const CXmlChecker& checker, const XMLTree& tree, const XMLNode* node, QStringView path)
{
    QString text;
    if (!checker.HasPathText(tree, node, path, text))
        text.clear();
    return text;
}

// Every caller here rules out empty text first, so a pattern never has to decide about a missing
// value.
bool ClaimMatches(const char16_t* pattern, const QString& text)
{
    return RegexFullMatch(QString::fromUtf16(pattern), text);
}

// Tells a missing element from an empty one, which ClaimText cannot do. The rules for "to" need
// this difference.
XMLNode* ClaimFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

// A list rule over the rows from the index on: each row's findings listed at its code.
using ClaimRowChecks = std::function<void(const XMLNode* row, CheckMessageList& findings)>;

// Shared loop of all claim lists. The caller supplies the checks for one row and the item whose
// text labels it; the loop lists the findings and keeps the highest result. The result parameter
// is a starting value, so findings made before the rows are not lost. A null or empty section
// returns it unchanged.
int ClaimRows(CXmlChecker& checker, XMLTree& tree, XMLNode* section, int from, const QString& rowText,
              ICheckListControl* list, QStringView codeItem, const ClaimRowChecks& checks, int result = 1,
              bool onlyRows = false)
{
    // The index counts all children, including those that are not elements, so from must be a
    // child index and not a row number.
    for (int i = from; section && i < section->GetChildCount(); ++i) {
        const XMLNode* row = section->GetChild(i);
        if (!row || !row->IsElement())
            continue;
        // Evidence ends at the first child not named "row".
        if (onlyRows && row->GetName() != u"row")
            break;
        // A new list for each row keeps the findings of one row from being listed again under the
        // next.
        CheckMessageList findings;
        checks(row, findings);
        result = std::max(result, checker.AddListRows(tree, rowText, ClaimText(checker, tree, row, codeItem), findings, list));
        // Without a list nothing is shown, so the first 3 settles the result. With a list all rows
        // are visited.
        if (result == 3 && !list)
            break;
    }
    return result;
}

// The principal of either form.
int ClaimPrincipal(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                   ICheckListControl* list, bool enforcement, bool rowCurrency)
{
    CheckMessageList findings;
    // The currency stands once in the section for enforcement requests and for payment orders
    // without row currency. The remaining payment orders are checked row by row further down.
    if ((enforcement || !rowCurrency) && ClaimText(checker, tree, section, u"currency").isEmpty())
        findings.append({QStringLiteral("A pénznem nincs megadva"), 3});
    // Finds the child index of the first "row" and stops there. With a currency element at 0 and a
    // row at 1, first becomes 1 and the currency element is not checked as a row. It stays -1 when
    // there is no row.
    int first = -1;
    for (int i = 0; section && i < section->GetChildCount() && first < 0; ++i) {
        const XMLNode* child = section->GetChild(i);
        if (child && child->IsElement() && child->GetName() == u"row")
            first = i;
    }
    if (first < 0)
        findings.append({QStringLiteral("A követelésrész nincs megadva"), 3});
    // Section findings are listed first, with an empty label because they belong to no claim part.
    // Without any row the check ends with this result.
    const int result = checker.AddListRows(tree, rowText, QString(), findings, list);
    if ((result == 3 && !list) || first < 0)
        return result;
    // From the first row on, each element child is treated as a row whatever its name, since
    // onlyRows is left off. The section result is passed in as the start, so a missing currency
    // keeps the total at 3 even when all rows are correct.
    return ClaimRows(checker, tree, section, first, rowText, list, u"demandid",
                     [&](const XMLNode* row, CheckMessageList& f) {
                         auto add = [&](int severity, const char16_t* message) {
                             f.append({QString::fromUtf16(message), severity});
                         };
                         const QString demand = ClaimText(checker, tree, row, u"demandid");
                         // Enforcement requests test only the prefix "FKA/", payment orders the
                         // whole pattern. Missing is severity 3 and malformed 2 on both forms.
                         if (demand.isEmpty())
                             add(3, u"A követelésrész kód nincs megadva");
                         else if (enforcement ? !demand.startsWith(u"FKA/")
                                              : !ClaimMatches(checker_patterns::kClaimPartCode, demand))
                             add(2, u"A követelésrész kód hibásan van kitöltve");
                         // Kept as a lambda because the forms place this check differently:
                         // payment orders run it before the legal basis, enforcement requests
                         // after the right to be enforced. The order of the findings depends on
                         // it.
                         auto defendant = [&] {
                             const QString text = ClaimText(checker, tree, row, u"defendant");
                             if (text.isEmpty())
                                 add(3, u"A kötelezett nincs megadva");
                             else if (enforcement ? !(text.startsWith(u"SZA/") || text == u"egyetemleges")
                                                  : !ClaimMatches(checker_patterns::kClaimObligedCode, text))
                                 add(2, u"A kötelezett kódja hibásan van megadva");
                         };
                         if (!enforcement)
                             defendant();
                         const QString base = ClaimText(checker, tree, row, u"rightbase");
                         if (base.isEmpty())
                             add(3, u"A követelés alapjául szolgáló jogviszony nincs megadva");
                         // Choosing the "other" label requires the first refinement field to be
                         // filled; the enforced right below uses the second field in the same way.
                         if (base == kClaimRowsOther && ClaimText(checker, tree, row, claim_items::kRefinement1).isEmpty())
                             add(3, u"A követelési alapjául szolgáló jogviszony pontosítása nincs megadva");
                         const QString right = ClaimText(checker, tree, row, u"rightvalidation");
                         if (right.isEmpty())
                             add(3, u"Az érvényesíteni kívánt jog nincs megadva");
                         if (right == u"99 - egyéb pénzkövetelés (kérjük nevezze meg)"
                             && ClaimText(checker, tree, row, claim_items::kRefinement2).isEmpty())
                             add(3, u"Az érvényesíteni kívánt jog pontosítása nincs megadva");
                         if (enforcement)
                             defendant();
                         // The start date is mandatory on both forms, but a malformed one weighs 3
                         // on enforcement requests and 2 on payment orders.
                         if (ClaimText(checker, tree, row, u"from").isEmpty())
                             add(3, u"A jogviszony létrejötte nincs megadva");
                         else if (!checker.IsDate(tree, row, u"from", true))
                             add(enforcement ? 3 : 2, u"A jogviszony létrejöttének dátuma hibás ");
                         // Tests for the element and not for its text, so an empty "to" is not
                         // reported as missing; it goes to IsDate with a different last argument
                         // than "from".
                         if (!ClaimFind(tree, row, u"to"))
                             add(3, u"A követelés lejárata hiányzik");
                         else if (!checker.IsDate(tree, row, u"to", false))
                             add(2, u"A követelés lejárati dátuma hibás ");
                         if (!enforcement && rowCurrency) {
                             const QString currency = ClaimText(checker, tree, row, u"currency");
                             if (currency.isEmpty())
                                 add(3, u"A pénznem nincs megadva");
                             else if (!ClaimMatches(checker_patterns::kClaimCurrency, currency))
                                 add(2, u"A pénznem hibásan van kitöltve");
                         }
                         // Enforcement requests have one number check with one message at severity
                         // 3. Payment orders report a missing and a malformed amount separately,
                         // both at 2.
                         if (enforcement) {
                             if (!checker.IsNonZeroNumber(tree, row, u"amount", true))
                                 add(3, u"A részösszeg hibásan van megadva");
                         } else {
                             const QString amount = ClaimText(checker, tree, row, u"amount");
                             if (amount.isEmpty())
                                 add(2, u"Nincs részösszeg megadva");
                             else if (!ClaimMatches(checker_patterns::kAmount, amount))
                                 add(2, u"A részösszeg hibásan van kitöltve");
                         }
                         if (ClaimText(checker, tree, row, u"extradata").isEmpty())
                             add(3, u"A követelés azonosításához szükséges adatok hiányoznak");
                     },
                     result);
}

// The interest rows of either form.
int ClaimInterest(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                  ICheckListControl* list, bool enforcement)
{
    // Checks identifiers, amounts and currency for both forms first. The payment-order rules on
    // type, dates and period follow and end in a return; what stands after that return applies
    // only to enforcement requests.
    return ClaimRows(checker, tree, section, 0, rowText, list, u"interestid", [&](const XMLNode* row, CheckMessageList& f) {
        auto add = [&](int severity, const char16_t* message) { f.append({QString::fromUtf16(message), severity}); };
        auto text = [&](const char16_t* item) { return ClaimText(checker, tree, row, item); };
        const QString interestId = text(u"interestid");
        if (interestId.isEmpty())
            add(3, u"A kamatrész kód nincs megadva");
        else if (enforcement ? !interestId.startsWith(u"KMT/") : !ClaimMatches(checker_patterns::kInterestPartCode, interestId))
            add(2, u"A kamatrész kód hibásan van kitöltve");
        // Names what the interest is charged on. An enforcement request may refer to a claim part
        // (FKA/), another interest part (KMT/) or the whole claim.
        const QString id = text(u"id");
        if (id.isEmpty())
            add(3, u"A követelésrész kódja nincs megadva");
        else if (enforcement ? !(id.startsWith(u"FKA/") || id.startsWith(u"KMT/") || id == u"teljes követelés")
                             : !ClaimMatches(checker_patterns::kInterestClaimPart, id))
            add(2, u"A követelésrész kód hibásan van kitöltve");
        // The base amount is optional: an empty one gives no finding, and only a filled one is
        // checked.
        const QString amount = text(u"amount");
        if (!amount.isEmpty()
            && (enforcement ? !checker.IsNonZeroNumber(tree, row, u"amount", true) : !ClaimMatches(checker_patterns::kAmount, amount)))
            add(2, enforcement ? u"A tőkeösszeg hibásan van megadva" : u"A tőkeösszeg hibásan van kitöltve");
        const QString sum = text(u"sum");
        // Records whether the interest is given as a fixed sum and not by a rate. The rules on
        // currency, rate, end date and period all depend on it, so it must be settled before them.
        bool sumGiven = !sum.isEmpty();
        if (!sum.isEmpty()
            && (enforcement ? !checker.IsNonZeroNumber(tree, row, u"sum", true) : !ClaimMatches(checker_patterns::kAmount, sum))) {
            // After a malformed sum the forms part. On a payment order it still counts as given,
            // so an empty currency adds a second finding of severity 3. On an enforcement request
            // it counts as not given, and the currency may stay empty.
            add(2, enforcement ? u"Az összegszerűen megadott kamat hibásan van megadva" : u"A kamat hibásan van kitöltve");
            // On the enforcement form a sum is given only when it passed its number check.
            sumGiven = !enforcement;
        }
        const QString rate = text(u"interestrate");
        // On a payment order a sum and a rate exclude each other. Enforcement requests have no
        // such rule here.
        if (!enforcement && sumGiven && !rate.isEmpty())
            add(3, u"Összegszerű kamatkövetelés esetén a kamatláb kitöltése nem megengedett");
        const QString currency = text(u"currency");
        // The currency is required only with a fixed sum; interest given by a rate may leave it
        // out. A filled currency is matched against the pattern on payment orders only.
        if (currency.isEmpty() && sumGiven)
            add(3, u"A pénznem nincs megadva");
        if (!enforcement && !currency.isEmpty() && !ClaimMatches(checker_patterns::kClaimCurrency, currency))
            add(2, u"A pénznem hibásan van kitöltve");

        const QString from = text(u"from");
        const QString to = text(u"to");
        const QString frequency = text(u"frequ");
        const QString type = text(u"type");
        if (!enforcement) {
            if (type.isEmpty())
                add(3, u"A kamattípus nincs megadva");
            // The rules below use the number at the start of the choice: "999 - ..." gives 999 and
            // "5 - ..." gives 5. An empty type gives 0, so besides its own finding it is treated
            // as a type that needs a start date.
            const int code = CXmlChecker::LeadingInteger(type);
            if (code == 999 && text(claim_items::kRefinement2).isEmpty())
                add(3, u"A kamattípus pontosítása nincs megadva");
            // Type 5, the flat-rate recovery cost, must have no start date and every other type
            // must have one. A malformed date under type 5 gives two findings, one for the format
            // and one for being filled.
            if (!from.isEmpty()) {
                if (!checker.IsDate(tree, row, u"from", true))
                    add(3, u"A kamatkövetelés kezdetének időpontja hibás ");
                if (code == 5)
                    add(3, u"A kamatkövetelés kezdetének időpontja behajtási költségátalány jogcím esetén nem kitöltendő");
            } else if (code != 5) {
                add(3, u"A kamatkövetelés kezdetének időpontja nincs megadva");
            }
            // The end date is optional for interest by rate, required with a fixed sum, and not
            // allowed for type 5. A malformed one weighs 3 for type 999 and 2 for the others.
            if (!to.isEmpty()) {
                if (!checker.IsDate(tree, row, u"to", true))
                    add(code == 999 ? 3 : 2, u"A követelés lejárati dátuma hibás");
                if (code == 5)
                    add(3, u"A követelés lejárati dátuma behajtási költségátalány jogcím esetén nem kitöltendő");
            } else if (sumGiven && code != 5) {
                add(3, u"Összegszerűen megadott kamat esetén kötelezően kitöltendő");
            }
            const int period = CXmlChecker::LeadingInteger(frequency);
            // A rate requires a period and a fixed sum forbids one. If a row has both rate and
            // sum, filling or clearing the period only swaps one finding for the other; one of the
            // two amounts has to go.
            if (frequency.isEmpty() && !rate.isEmpty())
                add(3, u"kamatlábbal meghatározott kamatkövetelés esetén a kamatperiódus kötelezően kitöltendő");
            if (!frequency.isEmpty() && sumGiven)
                add(3, u"Összegszerű kamatkövetelés esetén a kamatperiódus kitöltése nem megengedett");
            // Types 2 and 3 are statutory interest, which accepts only a period starting with the
            // number 1. A type "2 - ..." with a period "999 - ..." gives this finding, and a
            // second one if the refinement is empty too. An empty period is left to the rule on
            // rates.
            if (!frequency.isEmpty() && !sumGiven && (code == 2 || code == 3) && period != 1)
                add(3, u"Törvényes kamat esetén a kamatperiódus kötelezően '1 - éves'");
            if (period == 999 && text(claim_items::kRefinement1).isEmpty())
                add(3, u"A kamatperiódus pontosítása nincs megadva");
            // Leaves only the checks of this row; ClaimRows continues with the next one.
            return;
        }
        if (from.isEmpty())
            add(3, u"A jogviszony létrejötte nincs megadva");
        else if (!checker.IsDate(tree, row, u"from", true))
            add(3, u"A jogviszony létrejöttének dátuma hibás ");
        // The element must exist even when it is empty. A fixed sum changes the last argument of
        // IsDate and raises a failed date from severity 2 to 3.
        if (!ClaimFind(tree, row, u"to"))
            add(3, u"A követelés lejárata hiányzik");
        else if (!checker.IsDate(tree, row, u"to", sumGiven))
            add(sumGiven ? 3 : 2, u"A követelés lejárati dátuma hibás ");
        // Enforcement requests compare the whole "other" label where payment orders test for 999.
        // The first refinement field belongs to the period and the second to the type, as on the
        // payment order.
        if (text(claim_items::kRefinement1).isEmpty() && frequency == kClaimRowsOther)
            add(3, u"A kamatperiódus pontosítása nincs megadva");
        if (type.isEmpty())
            add(3, u"A kamattípus nincs megadva");
        if (text(claim_items::kRefinement2).isEmpty() && type == kClaimRowsOther)
            add(3, u"A kamattípus pontosítása nincs megadva");
    });
}

// The cost rows of either form.
int ClaimCosts(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
               bool enforcement)
{
    // Cost rows have no part code of their own, so the obliged party's code labels them in the
    // list. Each element child is a row, starting from the first.
    return ClaimRows(checker, tree, section, 0, rowText, list, u"defendant", [&](const XMLNode* row, CheckMessageList& f) {
        auto add = [&](int severity, const char16_t* message) { f.append({QString::fromUtf16(message), severity}); };
        auto text = [&](const char16_t* item) { return ClaimText(checker, tree, row, item); };
        const QString defendant = text(u"defendant");
        // Only the "SZA/" prefix is accepted on enforcement requests; the "egyetemleges" that the
        // principal allows is malformed here.
        if (defendant.isEmpty())
            add(3, u"A kötelezett kódja nincs megadva");
        else if (enforcement ? !defendant.startsWith(u"SZA/") : !ClaimMatches(checker_patterns::kCostObligedCode, defendant))
            add(2, u"A kötelezett kódja hibásan van kitöltve");
        const QString code = text(u"code");
        if (code.isEmpty())
            add(3, u"A költség jellege nincs megadva");
        if (code == kClaimRowsOther && text(claim_items::kRefinement).isEmpty())
            add(3, u"A pontosítás nincs megadva");
        const QString currency = text(u"currency");
        // Enforcement requests accept any currency text that is not empty; the pattern applies to
        // payment orders only.
        if (currency.isEmpty())
            add(3, u"A pénznem nincs megadva");
        else if (!enforcement && !ClaimMatches(checker_patterns::kCostCurrency, currency))
            add(2, u"A pénznem hibásan van megadva");
        // One check covers the amount on an enforcement request and ends the row. A payment order
        // goes on to tell a missing amount, severity 3, from a malformed one, severity 2.
        if (enforcement) {
            if (!checker.IsNonZeroNumber(tree, row, u"amount", true))
                add(3, u"Az összeg hiányzik vagy hibásan van megadva");
            return;
        }
        const QString amount = text(u"amount");
        if (amount.isEmpty())
            add(3, u"Az összeg nincs megadva");
        else if (!ClaimMatches(checker_patterns::kCostAmount, amount))
            add(2, u"Az összeg hibásan van megadva");
    });
}

} // namespace

// Reads the number at the start of a choice such as "999 - egyéb" and ignores the rest. Leading
// spaces and tabs are skipped and one sign is accepted. Text without digits there, including empty
// text, gives 0, so 0 cannot be told from a missing number.
int CXmlChecker::LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    // Reads the sign and steps past it in one expression; a plus sign is skipped too and leaves
    // negative false.
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    // The cap also keeps the multiplication in range, since ten times 2^40 plus a digit fits
    // easily in 64 bits, however many digits follow.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        // Saturates instead of wrapping: "4294968295" must not read as 999.
        value = std::min<long long>(value * 10 + (text.at(i).unicode() - u'0'), 1LL << 40);
    }
    value = negative ? -value : value;
    // Brings the value into the range of int. 4294968295 lies below the cap, so it arrives here
    // whole and becomes INT_MAX, where a plain cast would typically wrap it to 999.
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The version decides where the currency is expected, in the section or in each row. A null doc is
// compared as an empty version string.
int CXmlChecker::CheckPaymentOrderPrincipal(XMLTree& tree, XMLNode* section, const QString& rowText,
                                            IFormDocument* doc, ICheckListControl* list)
{
    // From form version 2.8.5 on each row has its currency; before it the section has one.
    const bool rowCurrency = CompareVersions(doc ? doc->Version() : QString(), QStringLiteral("2.8.5")) >= 0;
    return ClaimPrincipal(*this, tree, section, rowText, list, false, rowCurrency);
}

// There is no version switch here: an enforcement request has its currency in the section, so
// rowCurrency is false.
int CXmlChecker::CheckEnforcementPrincipal(XMLTree& tree, XMLNode* section, const QString& rowText,
                                           ICheckListControl* list)
{
    return ClaimPrincipal(*this, tree, section, rowText, list, true, false);
}

// Selects the payment-order branch of the shared rules, the one with the checks by type number.
int CXmlChecker::CheckPaymentOrderInterest(XMLTree& tree, XMLNode* section, const QString& rowText,
                                           ICheckListControl* list)
{
    return ClaimInterest(*this, tree, section, rowText, list, false);
}

int CXmlChecker::CheckEnforcementInterest(XMLTree& tree, XMLNode* section, const QString& rowText,
                                          ICheckListControl* list)
{
    return ClaimInterest(*this, tree, section, rowText, list, true);
}

int CXmlChecker::CheckPaymentOrderCosts(XMLTree& tree, XMLNode* section, const QString& rowText,
                                        ICheckListControl* list)
{
    return ClaimCosts(*this, tree, section, rowText, list, false);
}

// Selects the enforcement branch, where prefix and number checks replace most of the patterns.
int CXmlChecker::CheckEnforcementCosts(XMLTree& tree, XMLNode* section, const QString& rowText,
                                       ICheckListControl* list)
{
    return ClaimCosts(*this, tree, section, rowText, list, true);
}

// Evidence exists only on payment orders, so its rules stand here without a form switch. The last
// argument makes the loop stop at the first element not named "row"; the 1 before it is the usual
// starting result, spelled out only to reach that argument.
int CXmlChecker::CheckPaymentOrderEvidence(XMLTree& tree, XMLNode* section, const QString& rowText,
                                           ICheckListControl* list)
{
    return ClaimRows(*this, tree, section, 0, rowText, list, u"id",
                     [&](const XMLNode* row, CheckMessageList& f) {
                         // The row is labelled with the claim part it supports, and that reference
                         // is required: severity 3 when missing, 2 when malformed.
                         const QString id = ClaimText(*this, tree, row, u"id");
                         if (id.isEmpty())
                             f.append({QStringLiteral("A követelésrész kódja nincs megadva"), 3});
                         else if (!ClaimMatches(checker_patterns::kEvidenceClaimPart, id))
                             f.append({QStringLiteral("A követelésrész kódja hibásan van kitöltve"), 2});
                         const QString code = ClaimText(*this, tree, row, u"code");
                         if (code.isEmpty())
                             f.append({QStringLiteral("A bizonyíték fajtája nincs megadva"), 3});
                         // The same "other" label as in the cost rows requires a refinement; an
                         // empty code has already been reported and cannot match it.
                         if (code == kClaimRowsOther && ClaimText(*this, tree, row, claim_items::kRefinement).isEmpty())
                             f.append({QStringLiteral("A bizonyíték pontasítása nincs megadva"), 3});
                         // The date is optional. IsDate runs only on a filled one, so an empty
                         // date gives no finding and a malformed one gives severity 2.
                         if (!ClaimText(*this, tree, row, u"date").isEmpty() && !IsDate(tree, row, u"date", true))
                             f.append({QStringLiteral("A dátum hibás "), 2});
                     },
                     1, true);
}
