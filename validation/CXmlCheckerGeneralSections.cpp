// The rules of the general-data sections of the company requests (names, seat and branches,
// dates, activities, capital, predecessors and successors, chamber, dissolution, liquidation,
// electronic contacts, group membership, central administration, owner-rights holder,
// official electronic address) and of the enterprise-type and governance-form sections.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"

#include "config/CConfig.h"
#include "core/GeneralHelpers.h"
#include "core/ThrownText.h"
#include "core/XMLTree.h"
#include "platform/Format.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUri.hpp>

namespace {

// Ids passed to CConfig::GetListTable by way of CGeneralPickList. The types of succession, the
// activities and the types of capital merging each have a list of their own.
constexpr int kGeneralSuccessionList = 20;
constexpr int kGeneralActivityList = 39;
constexpr int kGeneralMergingList = 40;

// A pick list bound once for one rule call: lookups by the first defined column, the item text
// a bound parameter.
class CGeneralPickList
{
public:
    // Failures are swallowed here instead of being passed on. A list that cannot be read leaves
    // m_available false, and the rule goes on without it.
    CGeneralPickList(CConfig& config, int id)
    {
        try {
            if (config.GetListTable(m_table, m_columns, id) && m_columns.recordCount() >= 1) {
                // The column definition has to be selected first, because m_Name on the next line
                // is read from the current record.
                m_columns.getRecord(0);
                m_codeColumn = CConfig::DataColumnName(m_columns.m_Name);
                // Set last, so an exception from any earlier step leaves the list marked as
                // unavailable with no column name to search by.
                m_available = true;
            }
        } catch (const CThrownText&) {
        } catch (const sql::Exception&) {
        }
    }

    // To be asked before Lookup, since m_codeColumn is filled only on success. The succession
    // rules skip the code test when this is false, while CheckActivities falls back to a test for
    // completeness.
    bool Available() const { return m_available; }

    // Rows whose first column equals the code, -1 when the query failed; name: the second
    // column of the first row.
    int Lookup(const QString& code, QString* name = nullptr)
    {
        // Callers compare the result with 1. An unknown code (0), a code found twice (2) and a
        // failed query (-1) therefore all count as a mismatch.
        try {
            // Each call reopens the same table with a new filter, so one object serves a whole
            // section but holds the rows of the latest lookup only.
            if (!m_table.open(sql::Filter::Equals(m_codeColumn, code)))
                return -1;
            const int rows = m_table.recordCount();
            // The name stays as the caller passed it when no row matches or the column has no
            // value. Rows are counted from 0 here, whereas the second column is asked for as 2.
            if (name && rows > 0)
                if (const sql::Value* value = m_table.getRecord(0)->getValue(2))
                    *name = value->asString();
            return rows;
        } catch (const CThrownText&) {
            return -1;
        } catch (const sql::Exception&) {
            return -1;
        }
    }

private:
    sql::Table m_table;
    CColumnDefinitionTbl m_columns;
    // Worked out once in the constructor and reused as the filter column by every lookup.
    QString m_codeColumn;
    bool m_available = false;
};

// Turns the status code of FindNode into a pointer: any non-zero status gives null. A null start
// is accepted too, so the result of one search can be the start of the next without a test between
// them.
const XMLNode* GeneralFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

// Drops the status of GetPathText, so a caller cannot tell a missing element from an empty one. A
// null start gives an empty string. Use GeneralHasText where only presence matters.
QString GeneralText(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    QString text;
    if (start)
        tree.GetPathText(start, text, path);
    return text;
}

// Only the status decides, with zero meaning success; the text that was read is thrown away. A
// null start counts as having no text.
bool GeneralHasText(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    QString text;
    return start && tree.GetPathText(start, text, path) == 0;
}

void GeneralAdd(CheckMessageList& findings, int severity, const QString& message)
{
    // The initialiser takes the message first and the severity second, the reverse of the
    // parameter order.
    findings.append({message, severity});
}

// An address checked as most rules do: no label, ShowWarning, the usual prefixes.
void GeneralAddress(CXmlChecker& checker, const XMLTree& tree, const XMLNode* item, CheckMessageList& findings,
                    const QString& missing)
{
    // Only the absence of the address element is reported with the caller's text. Once the element
    // exists, its content is left to CheckAddress, which gets the same findings list.
    if (const XMLNode* address = GeneralFind(tree, item, u"tc:TagoltCím"))
        checker.CheckAddress(tree, address, findings, QString(), CXmlChecker::ShowWarning(), nullptr);
    else
        GeneralAdd(findings, 3, missing);
}

// The XML library's URI-reference test, a base URI assumed (relative references pass). The
// library is held initialised for the call (a counted initialisation when it already is).
bool GeneralIsValidUri(const QString& text)
{
    // A failed initialisation returns at once without reaching Terminate, which keeps the
    // library's count of initialisations balanced.
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        return false;
    }
    bool valid = false;
    try {
        // The cast relies on XMLCh being a 16-bit unit like QString's own, and on utf16()
        // returning zero-terminated data. The first argument is what makes relative references
        // acceptable.
        valid = xercesc::XMLUri::isValidURI(true, reinterpret_cast<const XMLCh*>(text.utf16()));
    } catch (...) {
        valid = false;
    }
    // Has to run whether the test passed, failed or threw, which is why the exception is caught
    // above instead of leaving the function.
    xercesc::XMLPlatformUtils::Terminate();
    return valid;
}

// The texts of the predecessor and successor rules and of their capital-merging variants.
struct CGeneralSuccessionTexts
{
    // Used by the merging rules only, when both kinds of succession section are filled.
    const char16_t* conflict;
    const char16_t* registryNumber;
    const char16_t* foreignRegistration;
    // Path of the name element, which differs between predecessor and successor. GeneralSuccession
    // reads it; GeneralMerging uses one fixed path for both directions.
    const char16_t* nameElement;
    const char16_t* name;
    const char16_t* address;
    const char16_t* date;
    // Path from the entry node to the plain succession section that must not be filled along with
    // the merging one. It is tried first, and otherCkPath only when it finds nothing.
    const char16_t* otherVkPath;
    const char16_t* otherCkPath;
};

// The values are matched to the fields by position and all have the same type, so two swapped
// texts would still compile. Keep the order of the struct in both tables.
constexpr CGeneralSuccessionTexts kGeneralPredecessorTexts = {
    u"A tőkeegyesítő jogelőd és a jogelőd egyszerre nem lehet kitöltve!",
    u"A jogelőd cég cégjegyzékszáma hibás",
    u"A cég külföldi nyilvántartási száma hibás",
    u"r16:JogelődElnevezése",
    u"A jogelőd cég elnevezése hibás",
    u"A jogelőd cég címe nincs megadva",
    u"Az átalakulás dátuma hibás",
    u"vk:VáltozásbejegyzésiKérelem/vk:ÁltalánosAdatok/r16:Jogelőd",
    u"ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r16:Jogelőd",
};

constexpr CGeneralSuccessionTexts kGeneralSuccessorTexts = {
    u"A tőkeegyesítő jogutódlás és a Jogutód egyszerre nem lehet kitöltve!",
    u"A jogutód cég cégjegyzékszáma hibás",
    u"A cég külföldi nyilvántartási száma/nyilvántartó hatóság hibás",
    u"r22:JogutódElnevezése",
    u"A jogutód elnevezése hibás vagy nincs megadva",
    u"A jogutód cég címe nincs megadva",
    u"Az átalakulás dátuma időpont hibás",
    u"vk:VáltozásbejegyzésiKérelem/vk:ÁltalánosAdatok/r22:Jogutód",
    u"ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r22:Jogutód",
};

// Exactly one of the foreign registry number and the foreign authority name has a text.
bool GeneralHalfForeignRegistration(const XMLTree& tree, const XMLNode* item)
{
    // With a number but no authority name the comparison is true != false, so the pair is
    // reported. Both present or both absent gives equal values and no finding, which leaves the
    // pair optional as a whole.
    return GeneralHasText(tree, item, u"kny:KülföldiNyilvántartásiSzám")
        != GeneralHasText(tree, item, u"kny:KülföldiNyilvántartóHatóságNeve");
}

// Common body of CheckPredecessor and CheckSuccessor. The flag selects the set of texts and
// decides whether the registry number and EUID are checked. The findings of one sub-section are
// gathered in the lambda, and CheckSubsections supplies the return value.
int GeneralSuccession(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                      ICheckListControl* list, bool predecessor)
{
    // An absent section gives 1 before any pick list is opened.
    if (!section)
        return 1;
    const CGeneralSuccessionTexts& texts = predecessor ? kGeneralPredecessorTexts : kGeneralSuccessorTexts;
    // The succession type is asked for from form version 3.18.1 on.
    const bool typed = CompareVersions(checker.DocVersion(), QStringLiteral("3.18.1")) >= 0;
    // Held by pointer so that forms older than the version limit do not open the list at all. It
    // stays null for them and may be used only behind the typed test.
    std::unique_ptr<CGeneralPickList> types;
    if (typed)
        types = std::make_unique<CGeneralPickList>(checker.Config(), kGeneralSuccessionList);
    // The lambda captures the local variables by reference, so it must not be kept beyond this
    // call.
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int index,
                                                                      CheckMessageList& findings) {
        // A missing type and an unknown type exclude each other, so at most one of the two
        // findings is added. When the list is unavailable, any type that is filled in passes.
        if (typed) {
            QString type;
            if (!checker.HasPathText(tree, child, u"jt:JogutódlásTípus", type))
                GeneralAdd(findings, 3, QStringLiteral("A jogutódlás típus nincs megadva!"));
            else if (types->Available() && types->Lookup(type) != 1)
                GeneralAdd(findings, 3, QStringLiteral("A jogutódlás típus megnevezés hibás!"));
        }
        // The registry number is optional: it is judged only when present, and its absence gives
        // no finding. Successors skip this whole block.
        if (predecessor) {
            QString number;
            if (checker.HasPathText(tree, child, u"cgjsz:Cégjegyzékszám", number)
                && !CXmlChecker::IsRegistryNumber(number))
                GeneralAdd(findings, 3, QString::fromUtf16(texts.registryNumber));
            checker.CheckEuid(tree, child, findings, QString());
        }
        if (GeneralHalfForeignRegistration(tree, child))
            GeneralAdd(findings, 3, QString::fromUtf16(texts.foreignRegistration));
        if (!GeneralHasText(tree, child, QStringView(texts.nameElement)))
            GeneralAdd(findings, 3, QString::fromUtf16(texts.name));
        GeneralAddress(checker, tree, child, findings, QString::fromUtf16(texts.address));
        // The first sub-section may not be a foreign organisation.
        if (index == 0) {
            // A missing address or country gives no finding here, the missing address being
            // reported just above. The comparison is exact: "AT" in the first sub-section is
            // reported, the same value in the second is not, and "hu" in lower case would not
            // count as "HU".
            QString country;
            if (const XMLNode* address = GeneralFind(tree, child, u"tc:TagoltCím"))
                if (checker.HasPathText(tree, address, u"orszag:Ország", country) && country != u"HU")
                    GeneralAdd(findings, 3, QStringLiteral("A jogelőd/jogutód nem lehet külföldi szervezet."));
        }
        // The date is passed as not required and its finding gets severity 2, whereas the dates
        // passed as required in this file get 3.
        if (!checker.IsDate(tree, child, u"atd:ÁtalakulásDátuma", false))
            GeneralAdd(findings, 2, QString::fromUtf16(texts.date));
    });
}

// Common body of the two capital-merging rules. Unlike GeneralSuccession it looks beyond its own
// section, through the entry node, to find out whether the plain succession section is filled as
// well.
int GeneralMerging(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                   ICheckListControl* list, const XMLNode* entryNode, bool predecessor)
{
    if (!section)
        return 1;
    const CGeneralSuccessionTexts& texts = predecessor ? kGeneralPredecessorTexts : kGeneralSuccessorTexts;
    // Both counts are taken before the sub-sections are walked, because the conflict concerns the
    // two sections as wholes and not a single sub-section.
    const int own = checker.CountLiveChildren(tree, section, false);
    // The entry node is searched for the change request first, then for the registration request.
    // If neither path leads anywhere, or the entry node is null, other stays null and is passed on
    // like that.
    const XMLNode* other = GeneralFind(tree, entryNode, QStringView(texts.otherVkPath));
    if (!other)
        other = GeneralFind(tree, entryNode, QStringView(texts.otherCkPath));
    const int others = checker.CountLiveChildren(tree, other, false);
    CGeneralPickList types(checker.Config(), kGeneralMergingList);
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // Both sections need at least one counted child. The text is added on each run of the
        // lambda, so with own = 2 and others = 1 each checked sub-section carries it, not just the
        // first.
        if (others > 0 && own > 0)
            GeneralAdd(findings, 3, QString::fromUtf16(texts.conflict));
        QString type;
        // The type is demanded whatever the form version, unlike in GeneralSuccession.
        if (!checker.HasPathText(tree, child, u"tjt:TőkeegyesítőJogutódlásTípus", type))
            GeneralAdd(findings, 3, QStringLiteral("A tőkeegyesítő jogutódlás típus nincs megadva!"));
        else if (types.Available() && types.Lookup(type) != 1)
            GeneralAdd(findings, 3, QStringLiteral("A tőkeegyesítő jogutódlás típus megnevezés hibás!"));
        QString number;
        // Checked for predecessors and successors alike, as is the EUID below, while
        // GeneralSuccession does so for predecessors only.
        if (checker.HasPathText(tree, child, u"cgjsz:Cégjegyzékszám", number) && !CXmlChecker::IsRegistryNumber(number))
            GeneralAdd(findings, 3, QString::fromUtf16(texts.registryNumber));
        checker.CheckEuid(tree, child, findings, QString());
        // The half-filled pair matters only when an EUID is given. Without one, a number lacking
        // its authority passes here, though GeneralSuccession would report it.
        if (GeneralHasText(tree, child, u"euid:EUID") && GeneralHalfForeignRegistration(tree, child))
            GeneralAdd(findings, 3, QString::fromUtf16(texts.foreignRegistration));
        if (!GeneralHasText(tree, child, u"te:TársaságElnevezése"))
            GeneralAdd(findings, 3, QString::fromUtf16(texts.name));
        GeneralAddress(checker, tree, child, findings, QString::fromUtf16(texts.address));
        if (!checker.IsDate(tree, child, u"atd:ÁtalakulásDátuma", false))
            GeneralAdd(findings, 2, QString::fromUtf16(texts.date));
    });
}

} // namespace

int CXmlChecker::CheckCompanyNameSection(XMLTree& tree, XMLNode* section, const QString& rowText,
                                         ICheckListControl* list, const QString& label)
{
    // Formatted once for the whole section. The label follows the article, so it must be a bare
    // noun.
    const QString missing = platform::FormatW(u"A %s nincs megadva", label);
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!GeneralHasText(tree, child, u"nev:Név"))
            GeneralAdd(findings, 3, missing);
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckAddressSection(XMLTree& tree, XMLNode* section, const QString& rowText,
                                     ICheckListControl* list, const QString& label)
{
    // With the label "székhely" this gives "A székhely nincs megadva". It is used only when the
    // address element itself is absent.
    const QString missing = platform::FormatW(u"A %s nincs megadva", label);
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        GeneralAddress(*this, tree, child, findings, missing);
        CheckChangeDate(tree, child, findings);
    });
}

// The caller supplies the path of the date, so one rule serves sections whose date elements
// differ. The date is required, and no change date is checked here.
int CXmlChecker::CheckDateSection(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                                  const QString& itemPath, const QString& label)
{
    // The label opens the sentence, so the caller has to include any article and capital letter in
    // it.
    const QString missing = platform::FormatW(u"%s nincs megadva vagy hibás", label);
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!IsDate(tree, child, itemPath, true))
            GeneralAdd(findings, 3, missing);
    });
}

int CXmlChecker::CheckActivities(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // Returns before the activity list is opened, so an absent section costs no query.
    if (!section)
        return 1;
    CGeneralPickList activities(Config(), kGeneralActivityList);
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // Missing elements arrive as empty strings and go through the same tests as filled ones,
        // so no separate presence check is needed while the list is available.
        const QString code = GeneralText(tree, child, u"teaor:TEÁOR25");
        const QString name = GeneralText(tree, child, u"r9:TevékenységiKörMegnevezés");
        const QString mark = GeneralText(tree, child, u"r9:Főtevékenység");
        if (activities.Available()) {
            QString listName;
            // The name is compared only after the code matched exactly one row, since otherwise
            // there is no single list name to compare with. Letter case is ignored, so a name
            // typed in capitals still passes.
            if (activities.Lookup(code, &listName) != 1)
                GeneralAdd(findings, 3, QStringLiteral("Hibás TEÁOR kód!"));
            else if (listName.compare(name, Qt::CaseInsensitive) != 0)
                GeneralAdd(findings, 3, QStringLiteral("Hibás TEÁOR megnevezés!"));
        } else if (code.isEmpty() || name.isEmpty()) {
            // Without the list neither value can be verified, so only an empty code or name is
            // reported.
            GeneralAdd(findings, 3, QStringLiteral("Hiányos TEÁOR kitöltés!"));
        }
        // The first sub-section is the main activity.
        if (child->GetName() == u"r9:Alrovat1") {
            // The main activity is recognised by its element name, not by the index that
            // CheckSubsections offers. The mark must be exactly "igen"; any other spelling counts
            // as not marked.
            if (mark != u"igen")
                GeneralAdd(findings, 3, QStringLiteral("A főtevékenység nincs bejelölve"));
        } else if (mark == u"igen") {
            // Together with the branch above this keeps the mark on the first sub-section alone:
            // required there, refused elsewhere.
            GeneralAdd(findings, 3, QStringLiteral("A főtevékenység be van jelölve"));
        }
    });
}

int CXmlChecker::CheckCapital(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!GeneralHasText(tree, child, u"r11:Összeg"))
            GeneralAdd(findings, 3, QStringLiteral("Az összeg nincs megadva, vagy hibás"));
        QString currency;
        // CheckText fills currency, and the comparison runs only if that check passed. "HUF"
        // equals its upper-case form and passes, while "huf" differs and is reported.
        if (!CheckText(tree, child, u"pn:Pénznem", true, 3, &currency) || currency != currency.toUpper())
            GeneralAdd(findings, 3, QStringLiteral("Hibás pénznem kód"));
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckPredecessor(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // True selects the predecessor texts and turns on the registry number and EUID checks.
    return GeneralSuccession(*this, tree, section, rowText, list, true);
}

int CXmlChecker::CheckSuccessor(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return GeneralSuccession(*this, tree, section, rowText, list, false);
}

int CXmlChecker::CheckMergingPredecessor(XMLTree& tree, XMLNode* section, const QString& rowText,
                                         ICheckListControl* list, const XMLNode* entryNode)
{
    // The entry node is handed on because the conflicting plain section lies outside the section
    // being checked.
    return GeneralMerging(*this, tree, section, rowText, list, entryNode, true);
}

int CXmlChecker::CheckMergingSuccessor(XMLTree& tree, XMLNode* section, const QString& rowText,
                                       ICheckListControl* list, const XMLNode* entryNode)
{
    return GeneralMerging(*this, tree, section, rowText, list, entryNode, false);
}

int CXmlChecker::CheckChamberMembership(XMLTree& tree, XMLNode* section, const QString& rowText,
                                        ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // Name and code are tested independently, so an empty sub-section gives two findings.
        if (!GeneralHasText(tree, child, u"nev:Név"))
            GeneralAdd(findings, 3, QStringLiteral("A kamara neve nincs megadva"));
        if (!GeneralHasText(tree, child, u"r18:Számjel"))
            GeneralAdd(findings, 3, QStringLiteral("A kamara számjele nincs megadva"));
    });
}

int CXmlChecker::CheckDissolutionDecision(XMLTree& tree, XMLNode* section, const QString& rowText,
                                          ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!IsDate(tree, child, u"r25:ElhatározásDátuma", true))
            GeneralAdd(findings, 3, QStringLiteral("A elhatározás dátuma időpont hibás vagy nincs megadva"));
    });
}

int CXmlChecker::CheckLiquidation(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // The start is required and gets severity 3. The end is passed as not required and gets 2.
        if (!IsDate(tree, child, u"r26:VégelszámolásKezdete", true))
            GeneralAdd(findings, 3, QStringLiteral("A végelszámolás kezdete időpont hibás vagy nincs megadva"));
        if (!IsDate(tree, child, u"r26:VégelszámolásVége", false))
            GeneralAdd(findings, 2, QStringLiteral("A végelszámolás vége időpont hibás"));
    });
}

int CXmlChecker::CheckElectronicContacts(XMLTree& tree, XMLNode* section, const QString& rowText,
                                         ICheckListControl* list)
{
    // The patterns are converted once, on the first call, and shared by all later ones.
    static const QString homePage = QString::fromUtf16(checker_patterns::kHomePage);
    static const QString email = QString::fromUtf16(checker_patterns::kEmail);
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        QString text;
        // An absent home page is accepted. A given one has to pass both tests, because the URI
        // test alone also lets relative references through.
        if (HasPathText(tree, child, u"r45:Honlap", text) && (!GeneralIsValidUri(text) || !RegexFullMatch(homePage, text)))
            GeneralAdd(findings, 2, QStringLiteral("A 'Honlap' hibásan van megadva"));
        // The delivery address is the one contact that must be given. The same variable is
        // refilled by each HasPathText call, so every pattern test has to stay tied to the read
        // just before it.
        if (!HasPathText(tree, child, u"r45:ElektronikusKézbesítésiCím", text))
            GeneralAdd(findings, 2, QStringLiteral("Az 'Elektronikus kézbesítési cím' nincs megadva"));
        else if (!RegexFullMatch(email, text))
            GeneralAdd(findings, 2, QStringLiteral("Az 'Elektronikus kézbesítési cím' hibásan van megadva"));
        // Optional, unlike the delivery address, but held to the same pattern when present.
        if (HasPathText(tree, child, u"r45:Email", text) && !RegexFullMatch(email, text))
            GeneralAdd(findings, 2, QStringLiteral("Az 'A cég e-mail címe' hibásan van megadva"));
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckGroupMembership(XMLTree& tree, XMLNode* section, const QString& rowText,
                                      ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!GeneralHasText(tree, child, u"r46:Minőség"))
            GeneralAdd(findings, 3, QStringLiteral("Az tagság minősége nincs megadva"));
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckCentralAdministration(XMLTree& tree, XMLNode* section, const QString& rowText,
                                            ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        GeneralAddress(*this, tree, child, findings, QStringLiteral("A központi ügyintézés címe nincs megadva"));
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckChangeDateOnly(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // For sections with no demand on their content apart from the change date.
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckOwnerRightsHolder(XMLTree& tree, XMLNode* section, const QString& rowText,
                                        ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!GeneralHasText(tree, child, u"nev:Név"))
            GeneralAdd(findings, 3, QStringLiteral("A cég neve nincs megadva"));
        GeneralAddress(*this, tree, child, findings, QStringLiteral("A cég címe nincs megadva"));
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckOfficialElectronicAddress(XMLTree& tree, XMLNode* section, const QString& rowText,
                                                ICheckListControl* list)
{
    // Converted once and kept for later calls, like the contact patterns.
    static const QString pattern = QString::fromUtf16(checker_patterns::kOfficialAddress);
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        QString text;
        // This path carries no namespace prefix, unlike the others in these rules. Missing and
        // malformed values exclude each other, so at most one finding comes from this pair.
        if (!HasPathText(tree, child, u"HivatalosElektronikusElérhetőség", text))
            GeneralAdd(findings, 3, QStringLiteral("A cég hivatalos elektronikus elérhetősége nincs megadva"));
        else if (!RegexFullMatch(pattern, text))
            GeneralAdd(findings, 3, QStringLiteral("A cég hivatalos elektronikus elérhetősége hibásan van megadva"));
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckEnterpriseType(XMLTree& tree, XMLNode* section, const QString& rowText,
                                     ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // The change date is still checked after a missing type, so both problems show up in one
        // pass.
        if (!GeneralHasText(tree, child, u"r0101:VállalatTípus"))
            GeneralAdd(findings, 3, QStringLiteral("A vállalat típusa nincs megadva, vagy hibás"));
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckGovernanceForm(XMLTree& tree, XMLNode* section, const QString& rowText,
                                     ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // Same scheme as the enterprise type: the presence test does not end the check, and the
        // change date is looked at in either case.
        if (!GeneralHasText(tree, child, u"r0201:Forma"))
            GeneralAdd(findings, 3, QStringLiteral("A vállalat irányítási formája nincs megadva, vagy hibás"));
        CheckChangeDate(tree, child, findings);
    });
}
