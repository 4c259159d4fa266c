// The sub-checks that many content rules share: structured address, natural person, tax
// identifier, amount and share data, EUID. They append findings and never write rows.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"
#include "validation/CheckerListCache.h"

#include "config/CConfig.h"
#include "core/GeneralHelpers.h"
#include "core/ThrownText.h"
#include "core/XMLTree.h"

#include <cmath>

namespace {

// Character sets of the address check (membership per UTF-16 unit).
constexpr char16_t kSubCheckStreetSet[] =
    u"0123456789-. ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÁÉÍÓÖŐÚÜŰáéíóöőúüű";
constexpr char16_t kSubCheckAlnumSet[] =
    u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÁÉÍÓÖŐÚÜŰáéíóöőúüű";
constexpr char16_t kSubCheckStreetEndSet[] =
    u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÁÉÍÓÖŐÚÜŰáéíóöőúüű.";
// Has no accented letters, so a house number such as "12/Á" gets the character finding, although
// its last letter passes the end test against kSubCheckAlnumSet.
constexpr char16_t kSubCheckHouseNumberSet[] =
    u"0123456789-/ ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char16_t kSubCheckFloorSet[] =
    u"0123456789.-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÁÉÍÓÖŐÚÜŰáéíóöőúüű";
// A floor may begin with a hyphen: "-1" passes both floor tests, because the hyphen stands in this
// set and in kSubCheckFloorSet.
constexpr char16_t kSubCheckFloorStartSet[] = u"-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char16_t kSubCheckDoorSet[] =
    u"0123456789./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÁÉÍÓÖŐÚÜŰáéíóöőúüű";

// The pick lists the address check reads.
constexpr int kSubCheckCountryList = 34;
// Looked up with two values, postal code then settlement, so the first two data columns of the
// list must keep that order.
constexpr int kSubCheckPostalCodeList = 35;
constexpr int kSubCheckStreetKindList = 31;

// True for an empty text, so a caller that requires a value has to test for emptiness itself. An
// accent stored as a separate combining mark fails, even when the composed letter is in the set.
bool SubCheckAllIn(QStringView text, QStringView set)
{
    for (QChar c : text)
        if (!set.contains(c))
            return false;
    return true;
}

// The emptiness test must come first, because front() needs at least one character. An empty text
// fails here, whereas it passes SubCheckAllIn.
bool SubCheckStartsIn(QStringView text, QStringView set)
{
    return !text.isEmpty() && set.contains(text.front());
}

bool SubCheckEndsIn(QStringView text, QStringView set)
{
    return !text.isEmpty() && set.contains(text.back());
}

// An empty label drops the ": " as well, so the message stands alone.
QString SubCheckLabeled(const QString& label, const QString& message)
{
    return label.isEmpty() ? message : label + QStringLiteral(": ") + message;
}

// Drops the return code of GetPathText: the address check goes by the text alone and treats an
// empty one as a missing part.
QString SubCheckText(const XMLTree& tree, const XMLNode* node, const QString& path)
{
    QString text;
    tree.GetPathText(node, text, path);
    return text;
}

} // namespace

// Returns true when no test failed. Result and findings can differ: with recordWarnings off, a
// gated failure still makes the result false but leaves no finding. The steps run in order and two
// of them can end the check early: a foreign country in step 2 and a legal representative's
// address in step 6.
bool CXmlChecker::CheckAddress(const XMLTree& tree, const XMLNode* address, CheckMessageList& findings,
                               const QString& label, bool recordWarnings, bool* hungarianAddress,
                               const QString& elementPrefix, const QString& countryPrefix)
{
    bool ok = true;
    // Set before the first early return, so the caller also gets a definite false for a foreign
    // address.
    if (hungarianAddress)
        *hungarianAddress = false;
    auto add = [&](int severity, const char16_t* message) {
        findings.append({SubCheckLabeled(label, QString::fromUtf16(message)), severity});
        ok = false;
    };
    // For failures that count as warnings (severity 2). The result turns false in either case;
    // only the finding depends on recordWarnings.
    auto gated = [&](const char16_t* message) {
        if (recordWarnings)
            findings.append({SubCheckLabeled(label, QString::fromUtf16(message)), 2});
        ok = false;
    };

    // 1. Settlement.
    const QString settlement = SubCheckText(tree, address, elementPrefix + QStringLiteral("Hely"));
    if (settlement.isEmpty())
        add(3, u"A helység neve hiányzik!");

    // 2. Country: a foreign address gets the settlement and country-list checks only.
    QString country;
    if (HasPathText(tree, address, countryPrefix + QStringLiteral("Ország"), country)) {
        // One matching row is the good case. -1 means the list is not available, which is not held
        // against the address; 0, several rows or a failed query (-2) all give the finding.
        const int rows = CountListRows(kSubCheckCountryList, {country});
        if (rows != -1 && rows != 1)
            gated(u"Az országkód hibás!");
        // Only the exact text "HU" goes on to the Hungarian rules. An address without a country
        // text never enters this block and is therefore checked as Hungarian too.
        if (country != u"HU")
            return ok;
    }

    // 3. Checked as a Hungarian address from here on.
    if (hungarianAddress)
        *hungarianAddress = true;
    const QString postalCode = SubCheckText(tree, address, elementPrefix + QStringLiteral("Irsz"));
    const QString street = SubCheckText(tree, address, elementPrefix + QStringLiteral("Terület"));
    const QString kind = SubCheckText(tree, address, elementPrefix + QStringLiteral("Jelleg"));

    // 4. Postal code with its settlement.
    if (postalCode.isEmpty()) {
        gated(u"Az irányítószám hiányzik!");
    } else {
        // Several rows for the same pair are accepted here, unlike in the country check, and an
        // unavailable list (-1) is passed over. With the settlement missing, the look-up still
        // runs on the empty text, so one gap can give two findings.
        const int rows = CountListRows(kSubCheckPostalCodeList, {postalCode, settlement});
        if (rows == 0 || rows == -2)
            add(3, u"Az irányítószám, és/vagy a helység neve hibás!");
    }

    // 5. Kind of public space; the legal representative's address is checked more loosely.
    const XMLNode* container = address ? address->parent : nullptr;
    // Recognised by the name of the parent element. Such an address may leave out the kind of
    // public space and skips the street and house number rules, but a kind that is given is still
    // looked up.
    const bool representative = container && container->GetName() == u"jka:JogiKépviselőAdatai";
    if (kind.isEmpty()) {
        if (!representative)
            gated(u"A közterület jellege nincs megadva! Amennyiben az SZL szerinti cím nem tartalmaz közterület "
                  u"jellege elemet, abban az esetben hagyja üresen ezt a mezőt. Az XML generálása így is lehetséges.");
    } else {
        const int rows = CountListRows(kSubCheckStreetKindList, {kind});
        if (rows != -1 && rows != 1)
            gated(u"A közterület jellege megnevezés hibás!");
    }

    // 6.
    if (representative)
        return ok;

    // 7. Street name.
    if (street.isEmpty()) {
        // A kind containing "hrsz" excuses the missing street name. The house number stays
        // mandatory in step 9.
        if (!kind.contains(u"hrsz"))
            add(2, u"A közterület neve nincs megadva!");
    } else {
        // The three tests are independent, so one name can collect several findings: "-Fő-" has
        // only permitted characters but fails both the start and the end test.
        if (!SubCheckAllIn(street, kSubCheckStreetSet))
            add(3, u"A közterület nevében csak betű, szám, kötőjel, pont, szóköz lehet!");
        if (!SubCheckStartsIn(street, kSubCheckAlnumSet))
            add(3, u"A közterület neve csak betűvel vagy számmal kezdődhet!");
        if (!SubCheckEndsIn(street, kSubCheckStreetEndSet))
            add(3, u"A közterület neve csak betűvel, számmal vagy ponttal végződhet!");
    }

    // 8.
    const QString houseNumber = SubCheckText(tree, address, elementPrefix + QStringLiteral("Hsz"));
    const QString building = SubCheckText(tree, address, elementPrefix + QStringLiteral("Épület"));
    const QString staircase = SubCheckText(tree, address, elementPrefix + QStringLiteral("Lépcsőház"));
    const QString floor = SubCheckText(tree, address, elementPrefix + QStringLiteral("Szint"));
    const QString door = SubCheckText(tree, address, elementPrefix + QStringLiteral("Ajtó"));

    // 9. House number.
    if (houseNumber.isEmpty()) {
        add(3, u"A házszám nincs megadva!");
    } else {
        // "12/A" passes all three tests; "12/" fails only the last one, because the slash may
        // stand inside but not at the end.
        if (!SubCheckAllIn(houseNumber, kSubCheckHouseNumberSet))
            add(3, u"A Házszámban/Hrsz-ben csak betű, szám, kötőjel, perjel, szóköz lehet!");
        if (!SubCheckStartsIn(houseNumber, kSubCheckAlnumSet))
            add(3, u"A Házszám/Hrsz csak betűvel vagy számmal kezdődhet!");
        if (!SubCheckEndsIn(houseNumber, kSubCheckAlnumSet))
            add(3, u"A Házszám/Hrsz csak betűvel vagy számmal végződhet!");
    }

    // 10. Optional parts.
    if (!building.isEmpty() && !SubCheckAllIn(building, kSubCheckAlnumSet))
        add(3, u"A épületben csak betű vagy szám lehet!");
    // Building and staircase take letters and digits only, so "A-B" gives a finding in either,
    // while a door such as "2/B" passes.
    if (!staircase.isEmpty() && !SubCheckAllIn(staircase, kSubCheckAlnumSet))
        add(3, u"A lépcsőházban csak betű vagy szám lehet!");
    if (!floor.isEmpty()) {
        if (!SubCheckAllIn(floor, kSubCheckFloorSet))
            add(3, u"Az emeletben csak betű, szám vagy pont lehet!");
        if (!SubCheckStartsIn(floor, kSubCheckFloorStartSet))
            add(3, u"Az emelet csak betűvel vagy számmal kezdődhet!");
    }
    if (!door.isEmpty()) {
        if (!SubCheckAllIn(door, kSubCheckDoorSet))
            add(3, u"Az ajtóban csak betű, szám, perjel vagy pont lehet!");
        if (!SubCheckStartsIn(door, kSubCheckAlnumSet))
            add(3, u"Az ajto csak betűvel vagy számmal kezdődhet!");
    }
    return ok;
}

// Returns false as soon as one rule fails, but goes on through all steps so that the list shows
// every problem at once. The result can be false without a new finding, when the address check
// failed only on warnings that ShowWarning() suppresses.
bool CXmlChecker::CheckPerson(const XMLTree& tree, const XMLNode* person, CheckMessageList& findings,
                              const QString& label)
{
    bool ok = true;
    auto add = [&](int severity, const char16_t* message) {
        findings.append({SubCheckLabeled(label, QString::fromUtf16(message)), severity});
        ok = false;
    };
    QString text;

    // 1.-3. Name, birth date, mother's name.
    if (!HasPathText(tree, person, u"nev:Név", text))
        add(3, u"A személy neve nincs megadva");
    QDateTime birth;
    // The parsed date is kept for the comparison with the tax identifier in step 4; that
    // comparison is skipped when no valid date came back.
    if (!IsDate(tree, person, u"szm:SzületésiIdő", false, &birth))
        add(3, u"A személy születési időpontja hibás vagy nincs megadva");
    if (!HasPathText(tree, person, u"anev:AnyjaNeve", text))
        add(3, u"A személy anyja neve nincs megadva");

    // 4. Domestic tax identifier: digits 2 to 6 count the days from 1867-01-01 to the birth.
    int identifications = 0;
    QString taxId;
    if (HasPathText(tree, person, u"aj:AdóazonosítóJel", taxId)) {
        // Counted by presence, before the identifier is tested. A wrong identifier therefore gets
        // its own finding and not the one for an empty identification block as well.
        ++identifications;
        if (!IsTaxId(taxId)) {
            add(2, u"A személy adóazonosító jele hibás");
        } else if (birth.isValid()) {
            // Calendar days (no time zone), moved half a second away from zero and truncated.
            const double days = double(QDate(1867, 1, 1).daysTo(birth.date()))
                + double(birth.time().msecsSinceStartOfDay()) / 86400000.0;
            // Half a second as a fraction of a day (0.5 / 86400). A time of 23:59:59.7 is thus
            // carried to the next day, while any time up to 23:59:59.4 stays on its own day.
            const double half = 1.0 / 172800.0;
            const qint64 whole = qint64(std::trunc(days + (days >= 0 ? half : -half)));
            // Characters 1 to 5, counted from zero, hold the day number. A birth on 1970-01-01 is
            // 37620 days after 1867-01-01, so the identifier must carry 37620 there.
            if (taxId.mid(1, 5).toLongLong() != whole)
                add(3, u"A személy születési időpontja hibás");
        }
    }

    // 5. Foreign tax identifier with its country.
    QString foreignId;
    QString country;
    const bool hasForeignId = HasPathText(tree, person, u"szm:KülföldiAdóazonosítóJel", foreignId);
    const bool hasCountry = HasPathText(tree, person, u"orszag:Ország", country);
    if (hasForeignId || hasCountry) {
        // Number and country together count as one identification. One without the other still
        // counts, and also gets the warning below.
        ++identifications;
        if (hasForeignId != hasCountry)
            add(2, u"A személy külföldi adóazonosító jele hibás");
    }

    // 6. Exactly one kind of identification.
    if (HasPathText(tree, person, u"naj:NincsAdóazonosítóJel", text))
        ++identifications;
    // The counter covers three kinds: domestic identifier, foreign identifier and the statement
    // that there is none. A domestic identifier together with that statement makes 2 and is an
    // error.
    if (identifications == 0)
        add(3, u"Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve");
    else if (identifications >= 2)
        add(3, u"A személy adóazonosítója hibásan van megadva");

    // 7. Residence.
    bool anyResidence = false;
    // Both residences are checked when both are present. A foreign residence without a country
    // text falls under the Hungarian rules of CheckAddress.
    for (const char16_t* path : {u"szm:Lakóhely/tc:TagoltCím", u"szm:KülföldiLakóhely/tc:TagoltCím"}) {
        XMLNode* address = nullptr;
        if (!person || tree.FindNode(person, address, QStringView(path)) != 0 || !address)
            continue;
        // Set once the address element exists, whatever its content, so a faulty address is not
        // reported as missing too.
        anyResidence = true;
        if (!CheckAddress(tree, address, findings, label, ShowWarning(), nullptr, QStringLiteral("tc:"),
                          QStringLiteral("orszag:")))
            ok = false;
    }
    if (!anyResidence)
        add(3, u"A személy lakóhelye nincs megadva");
    return ok;
}

// Gives at most one finding. A text of exactly 10 characters that IsTaxId refuses is reported as
// wrong; a missing text or one of another length is reported as wrong or missing. The label is put
// directly in front, so the caller supplies any separator.
void CXmlChecker::CheckTaxIdText(const XMLTree& tree, const XMLNode* element, QStringView path,
                                 CheckMessageList& findings, const QString& label)
{
    QString text;
    if (HasPathText(tree, element, path, text) && text.size() == 10) {
        if (!IsTaxId(text))
            findings.append({label + QStringLiteral("Hibás adóazonosító jel"), 3});
        return;
    }
    findings.append({label + QStringLiteral("Hibás vagy hiányzó adóazonosító jel"), 3});
}

// Shared by the share and bond sections and by CheckShareData. There is no return value: the
// caller learns of a failure only through the findings, which carry no label.
void CXmlChecker::CheckAmount(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings)
{
    QString text;
    if (!HasPathText(tree, element, u"db:Darab", text))
        findings.append({QStringLiteral("A darabszám nincs megadva, vagy hibás"), 3});
    if (!IsNonZeroNumber(tree, element, u"nevertek:Névérték", true))
        findings.append({QStringLiteral("A névérték nincs megadva, vagy hibás"), 3});
    QString currency;
    // The upper-case comparison runs only after CheckText has accepted the text, so currency is
    // filled by then. "Eur" differs from "EUR" and gives the finding.
    if (!CheckText(tree, element, u"pn:Pénznem", true, 3, &currency) || currency != currency.toUpper())
        findings.append({QStringLiteral("Hibás pénznem kód"), 3});
    if (!HasPathText(tree, element, u"szovegesen:Szövegesen", text))
        findings.append({QStringLiteral("Az összeg szövegesen nincs megadva, vagy hibás"), 3});
}

// Adds the kind of share to the amount rules; both read from the same element.
void CXmlChecker::CheckShareData(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings)
{
    QString text;
    if (!HasPathText(tree, element, u"reszveny:Részvényfajta", text))
        findings.append({QStringLiteral("A részvény fajtája nincs megadva, vagy hibás"), 3});
    CheckAmount(tree, element, findings);
}

// EUID and the statement that there is none exclude each other. With neither present, the finding
// depends on the document version: from 3.16.1 on it is an error, for an older document the check
// passes.
bool CXmlChecker::CheckEuid(const XMLTree& tree, const XMLNode* company, CheckMessageList& findings,
                            const QString& label)
{
    // Success is measured by growth of the list, so findings from earlier checks do not count. It
    // holds only while every failing branch below appends.
    const qsizetype before = findings.size();
    QString euid;
    QString none;
    const bool hasEuid = HasPathText(tree, company, u"euid:EUID", euid);
    const bool hasNone = HasPathText(tree, company, u"euid:NincsEUID", none);
    if (hasEuid) {
        if (hasNone)
            findings.append({SubCheckLabeled(label, QStringLiteral("Az EUID és annak hiánya egyidejüleg nem adható meg")), 3});
        else if (!RegexFullMatch(QString::fromUtf16(checker_patterns::kEuid), euid))
            findings.append({SubCheckLabeled(label, QStringLiteral("Hibás EUID azonosító")), 3});
    } else if (hasNone) {
        // Only the exact text "true" is accepted; "false" or "1" gives the finding.
        if (none != u"true")
            findings.append({label + QStringLiteral("euid:NincsEUID: Hibás XML tag"), 3});
    } else if (CompareVersions(DocVersion(), QStringLiteral("3.16.1")) >= 0) {
        findings.append({label + QStringLiteral("Hibás vagy hiányzó EUID azonosító"), 3});
    }
    return findings.size() == before;
}

// ---------------------------------------------------------------------------------------------
// Pick-list look-ups

namespace {

// Binds the list and names its data columns; false when the list is not available.
bool SubCheckBindList(CConfig& config, int listId, validation_detail::CListCache::CBinding& binding)
{
    CColumnDefinitionTbl columns;
    if (!config.GetListTable(binding.table, columns, listId))
        return false;
    for (int i = 0; i < columns.recordCount(); ++i) {
        // getRecord(i) loads the record into the fields of columns, so it must run before m_Name
        // is read. The order of the names decides which column each look-up value is compared
        // with.
        columns.getRecord(i);
        binding.columns.append(CConfig::DataColumnName(columns.m_Name));
    }
    return true;
}

// Lists above this size are asked row by row rather than held in memory.
constexpr int kSubCheckMemoryRows = 100000;

// SQLite's NOCASE folds only the 26 ASCII letters, so "É" and "é" stay different there. A full
// lower-casing would make the counts in memory differ from those of the queries.
QString SubCheckFoldAscii(const QString& text, bool noCase)
{
    if (!noCase)
        return text;
    QString folded = text;
    for (QChar& c : folded)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    return folded;
}

// The key of count values; a row's values are read from its column first on.
QString SubCheckRowKey(const QList<QString>& values, const QList<bool>& noCase, int count, int first = 0)
{
    // Each value is preceded by its length, so neighbours cannot run together: "ab","c" gives
    // "2:ab|1:c|" and "a","bc" gives "1:a|2:bc|".
    QString key;
    for (int i = 0; i < count; ++i)
        key += QString::number(values.at(first + i).size()) + u':'
            + SubCheckFoldAscii(values.at(first + i), noCase.value(first + i)) + u'|';
    return key;
}

// Loads the list's rows and the collation of its columns once; false leaves the binding to
// the row-by-row queries.
bool SubCheckLoadRows(validation_detail::CListCache::CBinding& binding)
{
    if (binding.rowsTried)
        return binding.rowsLoaded;
    // Set before the work starts, so a failed load, even one ended by an exception, is not
    // repeated for this binding. Look-ups then go to the queries.
    binding.rowsTried = true;
    sql::FieldList schemaFields;
    schemaFields.add(QStringLiteral("sql"), sql::ftText);
    sql::RecordSet schema(binding.table.handle(), schemaFields);
    schema.query(QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"),
                 {sql::Param::Text(binding.table.name())});
    const sql::Value* create = schema.getTopValue();
    if (!create || binding.table.totalRecordCount() > kSubCheckMemoryRows)
        return false;
    const QString createSql = create->asString();
    for (const QString& column : binding.columns) {
        // Takes the column's definition from the create statement, from its name to the next
        // comma, or to the last bracket for the final column. A name that is not found abandons
        // the load, because a wrong collation would give wrong counts.
        const qsizetype at = createSql.indexOf(sql::QuoteIdentifier(column) + u' ');
        if (at < 0)
            return false;
        qsizetype end = createSql.indexOf(u',', at);
        if (end < 0)
            end = createSql.lastIndexOf(u')');
        binding.noCase.append(createSql.mid(at, end - at).contains(QStringLiteral("COLLATE NOCASE")));
    }
    if (!binding.table.open())
        return false;
    for (int r = 0; r < binding.table.recordCount(); ++r) {
        const sql::Record* record = binding.table.getRecord(r);
        QList<QString> row;
        for (int c = 0; c < binding.columns.size(); ++c) {
            // Data column c is value c + 1 of the record.
            const sql::Value* value = record ? record->getValue(c + 1) : nullptr;
            row.append(value && !value->isNull() ? value->asString() : QString());
            // A null string stands for SQL NULL in the stored rows. An empty text must therefore
            // become empty but not null, or its row would drop out of the counts.
            if (value && !value->isNull() && row.last().isNull())
                row.last() = QStringLiteral("");
        }
        binding.rows.append(row);
    }
    binding.rowsLoaded = true;
    return true;
}

// Returns the number of matching rows, -1 when the list or one of the needed columns is not
// available, and -2 when the count fails. Callers rely on telling -1 from -2.
int SubCheckCountRows(validation_detail::CListCache::CBinding& binding, const QStringList& values, int first = 0)
{
    if (!binding.available || first < 0 || binding.columns.size() < first + values.size())
        return -1;
    sql::Filter where;
    for (int i = 0; i < values.size(); ++i)
        where.And(sql::Filter::Equals(binding.columns.at(first + i), values.at(i)));
    const std::int64_t count = binding.table.totalRecordCount(where);
    return count < 0 ? -2 : int(count);
}

} // namespace

CXmlChecker::CListScope::CListScope(CXmlChecker& checker) : m_checker(checker)
{
    // Scopes may nest: only the outermost one creates the cache and only its end drops it. The
    // checker must outlive the scope, which holds a reference to it.
    if (m_checker.m_nListScopes++ == 0)
        m_checker.m_pListCache = std::make_unique<validation_detail::CListCache>();
}

CXmlChecker::CListScope::~CListScope()
{
    if (--m_checker.m_nListScopes == 0)
        m_checker.m_pListCache.reset();
}

int CXmlChecker::CountListRows(int listId, const QStringList& values, int firstColumn)
{
    try {
        if (!m_pListCache) {
            // Without an open scope nothing is kept: each call binds the list, asks one query and
            // discards the binding.
            validation_detail::CListCache::CBinding binding;
            binding.available = SubCheckBindList(Config(), listId, binding);
            return SubCheckCountRows(binding, values, firstColumn);
        }
        auto found = m_pListCache->bindings.find(listId);
        if (found == m_pListCache->bindings.end()) {
            validation_detail::CListCache::CBinding binding;
            // A list that is not available is stored as such, so the binding is not tried again
            // within the scope. If the binding throws, nothing is stored and the next call tries
            // again.
            binding.available = SubCheckBindList(Config(), listId, binding);
            found = m_pListCache->bindings.emplace(listId, std::move(binding)).first;
        }
        // The key keeps the values apart by their lengths.
        QString key = QString::number(listId) + u'@' + QString::number(firstColumn);
        for (const QString& value : values)
            key += u'|' + QString::number(value.size()) + u':' + value;
        const auto known = m_pListCache->results.constFind(key);
        if (known != m_pListCache->results.constEnd())
            return known.value();
        validation_detail::CListCache::CBinding& binding = found->second;
        int rows = 0;
        // The column test keeps the row accesses below in range. When any condition fails,
        // SubCheckCountRows decides, giving -1 or asking the database.
        if (binding.available && firstColumn >= 0 && binding.columns.size() >= firstColumn + values.size()
            && SubCheckLoadRows(binding)) {
            const int count = int(values.size());
            // Counts by the number of columns compared and the first of them.
            const int shape = count + 1000 * firstColumn;
            auto counts = binding.counts.find(shape);
            if (counts == binding.counts.end()) {
                QHash<QString, int> table;
                for (const QList<QString>& row : binding.rows) {
                    bool nullValue = false;
                    // A row with NULL in a compared column is left out, as an SQL equality never
                    // matches NULL.
                    for (int i = 0; i < count; ++i)
                        nullValue = nullValue || row.at(firstColumn + i).isNull();
                    if (!nullValue)
                        ++table[SubCheckRowKey(row, binding.noCase, count, firstColumn)];
                }
                counts = binding.counts.insert(shape, table);
            }
            // SubCheckRowKey uses one index for the value and for its column's collation, so the
            // values are moved up behind firstColumn empty entries.
            QList<QString> padded(firstColumn);
            padded.append(values);
            rows = counts->value(SubCheckRowKey(padded, binding.noCase, count, firstColumn));
        } else {
            rows = SubCheckCountRows(binding, values, firstColumn);
        }
        // A failed query is not remembered, so the next call may still succeed. The answer -1 is
        // kept for the scope.
        if (rows != -2)
            m_pListCache->results.insert(key, rows);
        return rows;
    } catch (const CThrownText&) {
        // Failures become -2 instead of leaving the checker, so the remaining rules still run and
        // the caller decides what a failed look-up means.
        return -2;
    } catch (const sql::Exception&) {
        return -2;
    }
}
