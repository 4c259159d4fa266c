// The handler's steps around one document: the identity and issuer parts of its identifier, the
// lookups at its start, the derived values, digests and change state at its end, and its row in
// the document store.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"

#include "core/HungarianChars.h"
#include "core/KvrJournal.h"
#include "core/TextConversions.h"

#include <algorithm>
#include <iterator>

namespace ConvToXML2 {
namespace {

// Splits a document identifier into issuer, form, year and serial parts, fills the record from the
// lookups and finds by MD5 comparison whether the document changed. SetDocumentId leaves issuer
// group, abbreviations and gazettes in m_Record; FinishDocument turns them into derived fields,
// feeds the digests in m_DocData and compares them with m_OldMd5Info. SaveDocumentRow writes the
// results as columns, so it has to come after FinishDocument. m_Record.Database must be set
// beforehand, since keys, lookups and one year rule depend on it.
const QString kIdentityDocTypes = QStringLiteral(".doc.docx.vyx.vy2.vyx2.wmx.xls.xlsx.pdf.mn1.epub.");
// Both lists are searched for the extension with a dot on each side, so only whole names match:
// .doc. is found, .do. is not. An empty extension never matches.
const QString kIdentityAttachedTypes = QStringLiteral(".doc.docx.vyx.vy2.vyx2.wmx.xls.xlsx.pdf.mn1.epub.txt.abr.abs.");
constexpr int kIdentitySecondGroupDatabase = 701;
constexpr int kIdentityCodeLimit = 15;

bool IdentityDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Empty, non-numeric or overflowing text gives 0. FinishDocument has to tell these from a real
// number and therefore parses the text itself.
int IdentityDatabaseNumber(const QString& database)
{
    bool ok = false;
    const int n = database.toInt(&ok);
    return ok ? n : 0;
}

std::string IdentityLatin2(const QString& text)
{
    return WideToLatin2(text, -1).toStdString();
}

QString IdentityJoinPieces(const TextList& list)
{
    QString out;
    bool first = true;
    for (const TextPiece& p : list) {
        if (!first)
            out += u' ';
        out += QString(reinterpret_cast<const QChar*>(p.text), p.Count());
        first = false;
    }
    return out;
}

void IdentityFeedOptional(SDocData& data, const std::optional<QString>& text)
{
    if (text)
        AddDigestText(data, *text);
}

void IdentityFeedList(SDocData& data, const TextList& list)
{
    for (const TextPiece& p : list)
        AddDigestPiece(data, p);
}

// Only the first 32 characters of the stored text count, the length of an MD5 in hex. An empty
// stored digest means there is nothing to compare with and gives ChangeNew.
int IdentityState(const std::string& stored, const std::string& now)
{
    const std::string kept = stored.substr(0, 32);
    if (kept.empty())
        return ChangeNew;
    return kept == now ? ChangeUnchanged : ChangeChanged;
}

} // namespace

// Fails only on a null id; an identifier of another shape returns true with the parts it lacks
// left empty. Each output may be null, and those given are cleared first. For a0340012.tv the
// results are extension tv, form 0, year 2003, serial 40012 and combined tv0.
bool BoriToIndexXMLHandler::getKibocsatoFormID(const QString* id, QString* extension, QString* form, QString* year,
                                               QString* serial, QString* combined) const
{
    for (QString* out : {extension, form, year, serial, combined}) {
        if (out)
            out->clear();
    }
    if (!id) {
        if (m_pJournal)
            m_pJournal->Printf(u"getKibocsatoFormID: hibás paraméter: pID=%s", JOURNAL_ERROR, QStringLiteral("NULL"));
        return false;
    }
    const QString& s = *id;
    const qsizetype dot = s.lastIndexOf(u'.');
    // The extension is kept whole, however long.
    const QString ext = dot >= 0 ? s.mid(dot + 1) : QString();
    if (extension)
        *extension = ext;
    // mn1 is also in the attached list, so this test must come first: such an identifier gets its
    // extension and nothing else.
    if (ext.compare(u"mn1", Qt::CaseInsensitive) == 0)
        return true;
    // Attached types have a fixed form and no year or serial, whatever the rest of the name: x.pdf
    // gives form 0 and combined pdf0.
    if (kIdentityAttachedTypes.contains((u'.' + ext + u'.').toLower())) {
        if (form)
            *form = QStringLiteral("0");
        if (combined)
            *combined = ext + u'0';
        return true;
    }
    // The code below reads fixed positions up to index 8, so shorter identifiers must leave here
    // with only their extension.
    if (s.size() < 10 || s.size() > 14)
        return true;
    QChar f = s[3];
    // Digits 1 to 9 count as form 0, while a letter is kept as the form. The serial needs the
    // original digit and reads s[3] again.
    if (f >= u'1' && f <= u'9')
        f = u'0';
    if (form)
        *form = QString(f);
    const bool dotAtNine = s[8] == u'.';
    const bool digits12 = IdentityDigit(s[1]) && IdentityDigit(s[2]);
    QString y;
    // The first character picks the century: a03 becomes 2003, 995 becomes 1995 and 867 becomes
    // 1867.
    if ((s[0] == u'a' || s[0] == u'A') && digits12 && dotAtNine) {
        y = u"20"_qs + s.mid(1, 2);
    } else if ((s[0] == u'8' || s[0] == u'9') && digits12 && dotAtNine) {
        y = u'1' + s.left(3);
    } else {
        const int db = IdentityDatabaseNumber(m_Record.Database);
        // Databases 77 and 777 accept the other leading digits too, so 723 gives 1723; 000 stays
        // without a year.
        if ((db == 77 || db == 777) && IdentityDigit(s[0]) && digits12 && s.left(3) != u"000" && dotAtNine)
            y = u'1' + s.left(3);
    }
    if (year)
        *year = y;
    if (serial) {
        bool fourDigits = dotAtNine;
        for (int i = 4; i < 8; ++i)
            fourDigits = fourDigits && IdentityDigit(s[i]);
        // The serial has five digits. A digit in the fourth place is its first one, otherwise 0
        // stands there: 99540123.tv gives 40123, 995H0123.tv gives 00123.
        if (fourDigits)
            *serial = (f == u'0' ? QString(s[3]) : QStringLiteral("0")) + s.mid(4, 4);
    }
    if (combined)
        *combined = ext + f;
    return true;
}

bool BoriToIndexXMLHandler::SetDocumentId(const QString& docId)
{
    IndexRecord& r = m_Record;
    const int db = IdentityDatabaseNumber(r.Database);
    QString ext, combined;
    if (!getKibocsatoFormID(&docId, &ext, nullptr, nullptr, nullptr, &combined))
        return false;
    r.DocType = kIdentityDocTypes.contains((u'.' + ext + u'.').toLower()) ? ext : QStringLiteral("bfi");

    r.KibocsatoCsoport.reset();
    r.KibocsatoTeljes.reset();
    r.KibocsatoDontvenyTipus.reset();
    r.KibocsatoSDB = 0;
    r.KibocsatoOsszesitettTipus.reset();
    if (m_pIssuerGroupLookup) {
        const std::string code = IdentityLatin2(combined.left(kIdentityCodeLimit));
        IssuerGroup group;
        bool found = m_pIssuerGroupLookup->Lookup(m_nLookupContext, db, code, group) && !group.group.empty();
        // A hit counts only if it names a group. The second attempt starts from a blank
        // IssuerGroup, so nothing the first one filled in can mix with its result.
        if (!found) {
            group = IssuerGroup();
            found = m_pIssuerGroupLookup->Lookup(m_nLookupContext, kIdentitySecondGroupDatabase, code, group)
                && !group.group.empty();
        }
        if (found) {
            r.KibocsatoCsoport = ToWideOwned(group.group);
            r.KibocsatoTeljes = ToWideOwned(group.fullName);
            r.KibocsatoDontvenyTipus = ToWideOwned(group.decisionType);
            r.KibocsatoSDB = group.sdb;
            // Left absent when empty, because GenIndex stores this field whenever the optional
            // holds a value, even an empty one.
            if (!group.combinedType.empty())
                r.KibocsatoOsszesitettTipus = ToWideOwned(group.combinedType);
        } else if (m_pJournal) {
            m_pJournal->Printf(u"nincs kibocsatocsoport.", JOURNAL_WARNING);
        }
    }
    const std::string id8 = IdentityLatin2(docId);
    if (m_pAbbrevLookup) {
        r.Abbreviations.clear();
        r.Keywords.clear();
        m_pAbbrevLookup->Lookup(m_nLookupContext, db, id8, r.Abbreviations, r.Keywords);
        r.CounterAbbreviations.clear();
        r.CounterKeywords.clear();
        // For these databases the counter lists stay empty, so FinishDocument builds no
        // PultRovidites entries and GenIndex writes no RoviditesVan field.
        static const int skipped[] = {60, 61, 62, 77, 100, 101, 760, 761, 762, 777};
        if (std::find(std::begin(skipped), std::end(skipped), db) == std::end(skipped))
            m_pAbbrevLookup->Lookup(m_nLookupContext, db, id8, r.CounterAbbreviations, r.CounterKeywords);
    }
    if (m_pGazetteLookup) {
        r.Gazettes.clear();
        m_pGazetteLookup->Lookup(m_nLookupContext, db, id8, r.Gazettes);
        if (m_pTitleRow)
            m_pTitleRow->gazettes = r.Gazettes;
    }
    return true;
}

bool BoriToIndexXMLHandler::CollectAuthors()
{
    TextList& list = m_Record.Meta[MetaSzerzo];
    list.Clear();
    for (const QString& author : m_Authors)
        list.Add(TextPiece{m_Record.Own(author), static_cast<std::int32_t>(author.size())});
    return true;
}

// Both lists are emptied first, so without a receiver they end up empty. A lookup that is not set
// is passed over, but a nonzero result ends the loop, and the second lookup is then not asked. The
// method returns true in each case.
bool BoriToIndexXMLHandler::FetchRelatedDocuments(const QString& docId)
{
    TextList* lists[2] = {&m_Record.Meta[MetaFasttextCalder], &m_Record.Meta[MetaMinilmSbert]};
    lists[0]->Clear();
    lists[1]->Clear();
    if (!m_pSolrSink)
        return true;
    const int db = IdentityDatabaseNumber(m_Record.Database);
    ILinkLookup* lookups[2] = {m_pLinkLookupIn, m_pLinkLookupOut};
    for (int i = 0; i < 2; ++i) {
        if (!lookups[i])
            continue;
        QStringList texts;
        if (lookups[i]->Lookup(m_nLookupContext, db, docId, texts) != 0)
            break;
        for (const QString& t : texts)
            lists[i]->Add(TextPiece{m_Record.Own(t), static_cast<std::int32_t>(t.size())});
    }
    return true;
}

// The derived fields are set before m_DocData is tested, so a false result still leaves keys,
// issuer parts, joined abbreviations and titles filled in.
bool BoriToIndexXMLHandler::FinishDocument(const QString& docId)
{
    IndexRecord& r = m_Record;
    const QString idoMin = r.IdoMin.Text().toString();
    r.ID = docId + u'-' + r.Database + u'-' + idoMin;
    r.adatbazis_docid = r.Database + u'-' + docId;
    QString priority;
    bool numeric = false;
    const int db = r.Database.toInt(&numeric);
    // Empty must be tested before numeric, because empty text also fails to parse and would get
    // 9990. Document X in database 25 has an ID starting with X-25- but a PriorityID starting with
    // X-2-.
    if (r.Database.isEmpty())
        priority = QStringLiteral("9999");
    else if (!numeric)
        priority = QStringLiteral("9990");
    else if (db == 25)
        priority = QStringLiteral("2");
    else if (db == 57)
        priority = QStringLiteral("3");
    else if (db == 9990)
        priority = QStringLiteral("9990");
    else
        priority = r.Database.left(15);
    r.PriorityID = docId + u'-' + priority + u'-' + idoMin;

    r.TimePriority.reset();
    if (r.SortDate.HasText()) {
        // The database number sits above the low 32 bits and the date within them, so values order
        // by database first, then by date. Database 2 with date value 5 gives 8589934597; a
        // non-numeric database counts as 0.
        const std::int64_t value = std::int64_t(numeric ? db : 0) * (std::int64_t(1) << 32) + r.SortDate.Value();
        r.TimePriority = QString::number(value);
    }

    r.Kibocsato.reset();
    r.KibocsatoTipus.reset();
    r.KibocsatoEv.reset();
    r.KibocsatoSorszam.reset();
    r.KibocsatoFacet.reset();
    QString ext, form, year, serial, combined;
    // On success all five optionals hold a value, possibly empty. GenIndex then stores an empty
    // KibocsatoTipus but leaves out the other four when they are empty.
    if (getKibocsatoFormID(&docId, &ext, &form, &year, &serial, &combined)) {
        r.Kibocsato = ext;
        r.KibocsatoTipus = form;
        r.KibocsatoEv = year;
        r.KibocsatoSorszam = serial;
        r.KibocsatoFacet = combined;
    }

    r.Rovidites.clear();
    r.RoviditesTeljes.clear();
    r.PultRovidites.clear();
    r.PultRoviditesTeljes.clear();
    struct Pass
    {
        const std::vector<AbbreviationEntry>* abbreviations;
        const std::vector<std::string>* keywords;
        QStringList* shortForms;
        QStringList* fullForms;
    };
    const Pass passes[2] = {{&r.Abbreviations, &r.Keywords, &r.Rovidites, &r.RoviditesTeljes},
                            {&r.CounterAbbreviations, &r.CounterKeywords, &r.PultRovidites, &r.PultRoviditesTeljes}};
    for (const Pass& pass : passes) {
        if (pass.abbreviations->empty() && pass.keywords->empty())
            continue;
        QString keywordText;
        // Each full form carries all keywords after a hash: F with keywords a and b gives "F#a b "
        // with a trailing space. Keywords without an abbreviation still yield one full form,
        // starting with the hash, and no short form.
        for (const std::string& k : *pass.keywords)
            keywordText += ToWideOwned(k) + u' ';
        for (const AbbreviationEntry& a : *pass.abbreviations) {
            pass.shortForms->append(ToWideOwned(a.shortForm));
            pass.fullForms->append(ToWideOwned(a.fullForm) + u'#' + keywordText);
        }
        if (pass.abbreviations->empty() && !keywordText.isEmpty())
            pass.fullForms->append(u'#' + keywordText);
    }
    const QStringList* lists[4] = {&r.Rovidites, &r.RoviditesTeljes, &r.PultRovidites, &r.PultRoviditesTeljes};
    for (int i = 0; i < 4; ++i) {
        m_JoinedAbbreviations[i].clear();
        if (lists[i]->isEmpty())
            continue;
        // Semicolons enclose each value, as in ;a;b;. An empty list gives an empty string instead
        // of a lone semicolon, and SaveDocumentRow omits the column by that.
        m_JoinedAbbreviations[i] = QStringLiteral(";");
        for (const QString& v : *lists[i])
            m_JoinedAbbreviations[i] += v + u';';
    }
    m_TitleText[0] = IdentityJoinPieces(r.MainTitle1);
    m_TitleText[1] = IdentityJoinPieces(r.MainTitle2);

    if (!m_DocData)
        return false;
    SDocData& data = *m_DocData;
    // MD5 depends on order, so the sequence from here to FinalizeDigests must stay as it is.
    // Moving, adding or dropping a value alters the digests of untouched documents, which then no
    // longer match the stored ones.
    AddDigestText(data, m_TitleText[0]);
    AddDigestText(data, m_TitleText[1]);
    if (m_pTitleRow) {
        m_pTitleRow->title1 = m_TitleText[0];
        m_pTitleRow->title2 = m_TitleText[1];
    }
    for (const GazetteEntry& g : r.Gazettes) {
        for (MD5Context& digest : data.md5) {
            for (const std::string* t : {&g.key, &g.identifier, &g.name, &g.edition, &g.fullTitle, &g.year, &g.month,
                                         &g.number, &g.date, &g.appearance})
                digest.Update(t->data(), t->size());
        }
    }
    AddDigestText(data, r.Kihirdetes.Text());
    AddDigestText(data, r.HatalybaLepes.Text());
    AddDigestText(data, r.Hatalytalan.Text());
    for (const QString& joined : m_JoinedAbbreviations)
        AddDigestText(data, joined);
    for (const auto* t : {&r.Kibocsato, &r.KibocsatoCsoport, &r.KibocsatoDontvenyTipus, &r.KibocsatoEv,
                          &r.KibocsatoFacet, &r.KibocsatoOsszesitettTipus})
        IdentityFeedOptional(data, *t);
    AddDigestText(data, r.KibocsatoSDB != 0 ? u"1" : u"0");
    for (const auto* t : {&r.KibocsatoSorszam, &r.KibocsatoTeljes, &r.KibocsatoTipus})
        IdentityFeedOptional(data, *t);
    IdentityFeedList(data, r.Meta[MetaPertargyV3]);
    IdentityFeedList(data, r.Meta[MetaPertargyfaV3]);
    for (const TextList& level : r.SubjectLevels)
        IdentityFeedList(data, level);

    // Finalizing ends both MD5 contexts, so all feeding must be done by now. CompareDigests reads
    // the hex texts written here.
    FinalizeDigests();
    if (m_OldMd5Info)
        CompareDigests(r.ID, m_nLineFlags & kLineFlagInsertions, *m_OldMd5Info);
    return true;
}

void BoriToIndexXMLHandler::FinalizeDigests()
{
    if (!m_DocData)
        return;
    for (int i = 0; i < 2; ++i)
        m_DocData->md5Hex[i] = m_DocData->md5[i].FinalHex().toStdString();
}

// The flag selects both the digest compared and the state that is set. GenIndex chooses the state
// by the same line flag, so the two must be kept in step.
void BoriToIndexXMLHandler::CompareDigests(const QString& id, bool insertionOption, const OldMd5Info& old)
{
    if (!m_DocData)
        return;
    SDocData& data = *m_DocData;
    const auto found = old.find(IdentityLatin2(id));
    const std::string stored = found != old.end() ? found->second.md5 : std::string();
    if (insertionOption) {
        data.secondChangeState = IdentityState(stored, data.md5Hex[1]);
        data.secondChanged = data.secondChangeState != ChangeUnchanged;
    } else {
        data.changeState = IdentityState(stored, data.md5Hex[0]);
        data.changed = data.changeState != ChangeUnchanged;
    }
    for (auto& [docId, doc] : data.insertedDocs) {
        const auto entry = old.find(docId);
        // An insertion already seen keeps its state, since GenIndex passes over it without looking
        // at that state.
        if (entry != old.end() && entry->second.seen)
            continue;
        doc.changeState = IdentityState(entry != old.end() ? entry->second.md5 : std::string(), doc.md5);
        doc.md5changed = doc.changeState != ChangeUnchanged;
    }
}

// Columns guarded by a test are not set when their value is empty, so they keep what ClearCurrent
// left in them.
bool BoriToIndexXMLHandler::SaveDocumentRow(const QString& docId)
{
    if (!m_DocData || !m_OldMd5Info)
        return false;
    IndexRecord& r = m_Record;
    DocDatabaseForUpdate& u = m_Update;
    u.ClearCurrent();
    auto text = [&u](const char* column, const QString& value) { u.SetText(column, WideToUtf8(value).toStdString()); };
    auto optional = [&text](const char* column, const std::optional<QString>& value) {
        if (value && !value->isEmpty())
            text(column, *value);
    };
    u.SetText("md5", m_DocData->md5Hex[0]);
    text("id", r.ID);
    text("adatbazis_docid", r.adatbazis_docid);
    text("priorityid", r.PriorityID);
    text("database", r.Database);
    text("doctype", r.DocType.value_or(QString()));
    text("idomin", r.IdoMin.Text().toString());
    text("idomax", r.IdoMax.Text().toString());
    u.SetInteger("idomindec", r.IdoMinDecValue);
    u.SetInteger("idomaxdec", r.IdoMaxDecValue);
    optional("timepriority", r.TimePriority);
    text("kihirdetes", r.Kihirdetes.Text().toString());
    text("hatalybalepes", r.HatalybaLepes.Text().toString());
    text("hatalytalan", r.Hatalytalan.Text().toString());
    u.SetInteger("idoallapotok", r.Idoallapotok.toInt());
    optional("kibocsato", r.Kibocsato);
    optional("kibocsatotipus", r.KibocsatoTipus);
    optional("kibocsatoev", r.KibocsatoEv);
    optional("kibocsatosorszam", r.KibocsatoSorszam);
    optional("kibocsatofacet", r.KibocsatoFacet);
    optional("kibocsatoteljes", r.KibocsatoTeljes);
    optional("kibocsatocsoport", r.KibocsatoCsoport);
    optional("dontvenytipus", r.KibocsatoDontvenyTipus);
    if (r.KibocsatoSDB == 1)
        u.SetInteger("sdb", 1);
    optional("kibocsatoosszesitetttipus", r.KibocsatoOsszesitettTipus);
    if (!m_JoinedAbbreviations[0].isEmpty())
        text("rovidites", m_JoinedAbbreviations[0]);
    if (!m_JoinedAbbreviations[1].isEmpty())
        text("roviditesteljes", m_JoinedAbbreviations[1]);
    text("lawid", docId);
    if (!m_TitleText[0].isEmpty())
        text("maintitle1", m_TitleText[0]);
    if (!m_TitleText[1].isEmpty())
        text("maintitle2", m_TitleText[1]);
    if (!r.adatbazis_datum.isEmpty())
        text("adatbazisdatum", r.adatbazis_datum);
    SetRunStamp(r.RunStamp);
    text("updated", r.RunStamp);

    // The earlier saved mark is copied first, so saveCurrent receives it with each insertion. The
    // map itself is updated only after a result of 0, and a failed save leaves it unmarked.
    for (auto& [id, doc] : m_DocData->insertedDocs) {
        const auto entry = m_OldMd5Info->find(id);
        doc.saved = entry != m_OldMd5Info->end() && entry->second.saved;
    }
    if (u.saveCurrent(*m_DocData) != 0)
        return false;
    // The index operator also creates entries for insertions that the old map did not have.
    for (const auto& [id, doc] : m_DocData->insertedDocs)
        (*m_OldMd5Info)[id].saved = true;
    return true;
}

} // namespace ConvToXML2
