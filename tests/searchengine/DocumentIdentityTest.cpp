// Document identity: issuer parts of identifiers, priority codes, abbreviations, the lookups, the
// store row.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "searchengine/ConvToXML/IndexerDriver.h"
#include "searchengine/ConvToXML/SolrCommand.h"

#include "tests/searchengine/CaptureJournal.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ConvToXML2 {
using testsupport::CTempFolder;

namespace {

// Makes a text list comparable as one string: "+" follows a piece that continues in the next one,
// "|" a piece that ends its value. A single complete value d-x becomes "d-x|".
QString IdentityJoin(const TextList& list)
{
    QString out;
    for (const TextPiece& p : list)
        out += QString::fromUtf16(p.text, p.Count()) + QChar(p.Continues() ? u'+' : u'|');
    return out;
}

// Knows database 701 only and notes each question as "database:code", so a test can check which
// databases were asked and in what order.
class IdentityGroups : public IIssuerGroupLookup
{
public:
    bool Lookup(int, int database, const std::string& code, IssuerGroup& out) override
    {
        asked.push_back(std::to_string(database) + ":" + code);
        if (database != 701)
            return false;
        // The byte 0xE1 is "á" in Latin-2; the record must hold it converted, as "Kormány".
        out.group = "Korm\xE1ny"; // lookups answer in Latin-2
        out.fullName = "Magyarorsz\xE1g Korm\xE1nya";
        out.decisionType = "rendelet";
        out.sdb = 1;
        return true;
    }
    std::vector<std::string> asked;
};

// Counts its calls. It appends to the abbreviations but replaces the keywords, so two calls can
// give the same abbreviation twice while the keywords stay "a" and "b".
class IdentityAbbreviations : public IAbbrevLookup
{
public:
    void Lookup(int, int, const std::string&, std::vector<AbbreviationEntry>& abbreviations,
                std::vector<std::string>& keywords) override
    {
        ++calls;
        if (withAbbreviations)
            abbreviations.push_back({"Ptk.", "Polg\xE1ri T\xF6rv\xE9nyk\xF6nyv"});
        keywords = {"a", "b"};
    }
    int calls = 0;
    bool withAbbreviations = false;
};

// Fills the list even when the result reports a failure, so a test can show that the handler goes
// by the result and drops what was returned. 0 means success.
class IdentityLinks : public ILinkLookup
{
public:
    explicit IdentityLinks(int result) : m_result(result) {}
    int Lookup(int, int, const QString& docId, QStringList& out) override
    {
        out = {docId + u"-x"_qs};
        return m_result;
    }

private:
    int m_result;
};

// Discards what it gets; the lookup test needs just its presence, as related documents aren't
// fetched without a sink.
class IdentitySink : public ISolrSink
{
public:
    void Send(std::unique_ptr<SOLRCommandDescriptor>) override {}
};

} // namespace

// For "997T0123.TV" the extension is TV, the form T, the year 1000 + 997 = 1997, the serial 0123
// padded to five digits, and the combined code extension plus form, TVT. "A1250045.KOR" shows the
// other shape: A12 gives 2012, the rest is the serial, and the form is "0". Parts that can't be
// read stay empty: in "997T01x3.TV" the serial is lost but the year is kept.
TEST(DocumentIdentityTest, IssuerPartsOfIdentifiers)
{
    struct Case
    {
        const char16_t* id;
        const char16_t* database;
        const char16_t* ext;
        const char16_t* form;
        const char16_t* year;
        const char16_t* serial;
        const char16_t* combined;
        const char16_t* docType;
    };
    const Case cases[] = {
        {u"997T0123.TV", u"1", u"TV", u"T", u"1997", u"00123", u"TVT", u"bfi"},
        {u"A1250045.KOR", u"1", u"KOR", u"0", u"2012", u"50045", u"KOR0", u"bfi"},
        {u"812M0012.HAT", u"1", u"HAT", u"M", u"1812", u"00012", u"HATM", u"bfi"},
        {u"100M2345.TV", u"77", u"TV", u"M", u"1100", u"02345", u"TVM", u"bfi"},
        {u"000M2345.TV", u"77", u"TV", u"M", u"", u"02345", u"TVM", u"bfi"},
        {u"100M2345.TV", u"1", u"TV", u"M", u"", u"02345", u"TVM", u"bfi"},
        {u"abc.pdf", u"1", u"pdf", u"0", u"", u"", u"pdf0", u"pdf"},
        {u"abc.TXT", u"1", u"TXT", u"0", u"", u"", u"TXT0", u"bfi"},
        {u"x.mn1", u"1", u"mn1", u"", u"", u"", u"", u"mn1"},
        {u"short.TV", u"1", u"TV", u"", u"", u"", u"", u"bfi"},
        {u"997T01x3.TV", u"1", u"TV", u"T", u"1997", u"", u"TVT", u"bfi"},
        {u"a.averyveryverylongextension", u"1", u"averyveryverylongextension", u"", u"", u"", u"", u"bfi"},
    };
    for (const Case& c : cases) {
        BoriToIndexXMLHandler h;
        // The database has to be set before the identifier is split, because the year depends on
        // it: 100M2345.TV gives 1100 in database 77 and no year in database 1.
        h.m_Record.Database = QString::fromUtf16(c.database);
        const QString id = QString::fromUtf16(c.id);
        QString ext, form, year, serial, combined;
        ASSERT_TRUE(h.getKibocsatoFormID(&id, &ext, &form, &year, &serial, &combined));
        const std::string name = id.toStdString();
        EXPECT_EQ(ext, QString::fromUtf16(c.ext)) << name;
        EXPECT_EQ(form, QString::fromUtf16(c.form)) << name;
        EXPECT_EQ(year, QString::fromUtf16(c.year)) << name;
        EXPECT_EQ(serial, QString::fromUtf16(c.serial)) << name;
        EXPECT_EQ(combined, QString::fromUtf16(c.combined)) << name;
        // The document type comes from the extension: pdf and mn1 keep their own, and the other
        // extensions in the table give "bfi".
        h.SetDocumentId(id);
        EXPECT_EQ(h.m_Record.DocType.value_or(QString()), QString::fromUtf16(c.docType)) << name;
    }
    CaptureJournal journal;
    BoriToIndexXMLHandler h;
    h.m_pJournal = &journal;
    EXPECT_FALSE(h.getKibocsatoFormID(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // value(0) gives an empty string for an empty list, so a missing journal line fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(journal.lines.value(0), u"2 getKibocsatoFormID: hibás paraméter: pID=NULL"_qs);
}

// The priority id is document id, priority code and date. The code comes from the database: 25
// gives 2 and 57 gives 3, no database gives 9999, and a text that isn't a number, such as x7,
// gives 9990.
TEST(DocumentIdentityTest, PriorityCodesAndTimePriority)
{
    struct Case
    {
        const char16_t* database;
        const char16_t* priorityId;
    };
    const Case cases[] = {
        {u"", u"d-9999-20100101"},  {u"x7", u"d-9990-20100101"}, {u"25", u"d-2-20100101"},
        {u"57", u"d-3-20100101"},   {u"9990", u"d-9990-20100101"}, {u"1", u"d-1-20100101"},
    };
    for (const Case& c : cases) {
        BoriToIndexXMLHandler h;
        h.m_Record.Database = QString::fromUtf16(c.database);
        h.m_Record.IdoMin.SetValue(0x20100101);
        h.FinishDocument(u"d"_qs);
        EXPECT_EQ(h.m_Record.PriorityID, QString::fromUtf16(c.priorityId));
    }
    BoriToIndexXMLHandler h;
    h.m_Record.Database = u"3"_qs;
    h.m_Record.SortDate.SetValue(-1);
    h.FinishDocument(u"d"_qs);
    // The priority fills the upper part of a 64-bit number and the signed sort date is added: 3 ×
    // 4294967296 - 1 = 12884901887. In 32 bits the product would overflow.
    EXPECT_EQ(h.m_Record.TimePriority.value_or(QString()), QString::number(3LL * (1LL << 32) - 1));
    // No earliest date was set, so the part after the last hyphen is empty. The separator stays.
    EXPECT_EQ(h.m_Record.ID, u"d-3-"_qs);
    EXPECT_EQ(h.m_Record.adatbazis_docid, u"3-d"_qs);
}

// One handler runs through several documents, so the later steps also check that values of the
// previous document are replaced or cleared.
TEST(DocumentIdentityTest, LookupsFillIssuerAbbreviationsAndRelatedDocuments)
{
    CaptureJournal journal;
    BoriToIndexXMLHandler h;
    IdentityGroups groups;
    IdentityAbbreviations abbreviations;
    h.m_pJournal = &journal;
    h.m_pIssuerGroupLookup = &groups;
    h.m_pAbbrevLookup = &abbreviations;
    h.m_Record.Database = u"77"_qs;
    SDocData data;
    h.m_DocData = &data;
    h.SetDocumentId(u"997T0123.TV"_qs);
    // The document's own database is asked first, with the combined code TVT; since it has no
    // group, 701 is asked with the same code.
    EXPECT_EQ(groups.asked, (std::vector<std::string>{"77:TVT", "701:TVT"}));
    EXPECT_EQ(h.m_Record.KibocsatoCsoport.value_or(QString()), u"Kormány"_qs);
    EXPECT_EQ(h.m_Record.KibocsatoSDB, 1);
    EXPECT_FALSE(h.m_Record.KibocsatoOsszesitettTipus.has_value());
    EXPECT_EQ(abbreviations.calls, 1) << "database 77 skips the second pair";
    h.FinishDocument(u"997T0123.TV"_qs);
    // The text is the full name, "#", then each keyword followed by a space. Without an
    // abbreviation the name part is empty, but the keywords are still kept.
    EXPECT_EQ(h.m_Record.RoviditesTeljes, QStringList{u"#a b "_qs});
    EXPECT_TRUE(h.m_Record.Rovidites.isEmpty());
    EXPECT_EQ(h.m_JoinedAbbreviations[1], u";#a b ;"_qs);

    abbreviations.withAbbreviations = true;
    h.m_Record.Database = u"7"_qs;
    h.SetDocumentId(u"997T0123.TV"_qs);
    // Database 7 asks for both pairs, raising the count from 1 to 3. Both calls return "Ptk.", yet
    // the lists checked below hold it once.
    EXPECT_EQ(abbreviations.calls, 3);
    h.FinishDocument(u"997T0123.TV"_qs);
    EXPECT_EQ(h.m_Record.Rovidites, QStringList{u"Ptk."_qs});
    EXPECT_EQ(h.m_Record.RoviditesTeljes, QStringList{u"Polgári Törvénykönyv#a b "_qs});
    EXPECT_EQ(h.m_Record.PultRovidites, QStringList{u"Ptk."_qs});

    // Related documents only with a receiver; a failing lookup ends both lists.
    IdentityLinks in(0), failing(1);
    IdentitySink sink;
    h.m_pLinkLookupIn = &in;
    h.m_pLinkLookupOut = &in;
    h.FetchRelatedDocuments(u"d"_qs);
    EXPECT_TRUE(h.m_Record.Meta[MetaFasttextCalder].IsEmpty());
    h.m_pSolrSink = &sink;
    h.FetchRelatedDocuments(u"d"_qs);
    EXPECT_EQ(IdentityJoin(h.m_Record.Meta[MetaFasttextCalder]), u"d-x|"_qs);
    EXPECT_EQ(IdentityJoin(h.m_Record.Meta[MetaMinilmSbert]), u"d-x|"_qs);
    // Just the first lookup fails; the second would still succeed. Both lists must end up empty,
    // including what the previous call put there.
    h.m_pLinkLookupIn = &failing;
    h.FetchRelatedDocuments(u"d"_qs);
    EXPECT_TRUE(h.m_Record.Meta[MetaFasttextCalder].IsEmpty());
    EXPECT_TRUE(h.m_Record.Meta[MetaMinilmSbert].IsEmpty());

    // Given in reverse order; the authors come out sorted, each as a complete value.
    h.m_Authors = {u"Zoltán"_qs, u"Anna"_qs};
    h.CollectAuthors();
    EXPECT_EQ(IdentityJoin(h.m_Record.Meta[MetaSzerzo]), u"Anna|Zoltán|"_qs);

    h.m_pIssuerGroupLookup = nullptr;
    struct NoGroups : IIssuerGroupLookup
    {
        bool Lookup(int, int, const std::string&, IssuerGroup&) override { return false; }
    } noGroups;
    h.m_pIssuerGroupLookup = &noGroups;
    // The group was found for this handler before. A lookup that finds nothing must clear it, or
    // the document would carry the issuer group of an earlier one.
    h.SetDocumentId(u"997T0123.TV"_qs);
    EXPECT_TRUE(journal.lines.contains(u"3 nincs kibocsatocsoport."_qs));
    EXPECT_FALSE(h.m_Record.KibocsatoCsoport.has_value());
}

// Follows one document from the input file through the driver to its row in the store, where the
// parts of the identifier, the title, the checksum and the run stamp meet.
TEST(DocumentIdentityTest, StoreRowAndSavedMarks)
{
    CTempFolder folder;
    BoriToIndexXMLHandler handler;
    CaptureJournal journal;
    handler.m_pJournal = &journal;
    ASSERT_TRUE(handler.m_Update.open(folder.Path(u"store.db"_qs)));
    // The store must be enabled and have a history id before the run; otherwise the save does
    // nothing or fails.
    handler.m_Update.SetEnabled(true);
    handler.m_Update.SetHistoryId(1);
    CIndexerDriver driver(handler);
    driver.inputEncoding = EncodingUtf8;
    IndexerJob job;
    job.fileName = folder.Write(u"doc.txt"_qs, QByteArray("\xEF\xBB\xBF") + u"\n@A1~Első cím\n"_qs.toUtf8());
    job.docId = u"997T0123.TV"_qs;
    job.database = u"7"_qs;
    job.idoMin = 0x20100101;
    job.runStamp = u"20260101-120000"_qs;
    driver.DocData();
    ASSERT_TRUE(driver.Run(job, 1, 1)) << journal.lines.join(u'\n').toStdString();
    const std::string md5 = driver.DocData().md5Hex[0];
    EXPECT_EQ(md5.size(), 32u);
    // The row is read through a separate connection after the store is closed, so the test sees
    // what was committed to the file and not the state of the handler's own connection.
    handler.m_Update.close();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.Path(u"store.db"_qs).toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select id, md5, lawid, maintitle1, kibocsato, doctype, updated from doc", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Columns are addressed by their place in the select list, so the list and the numbers below
    // must change together. A null column reads as an empty string.
    auto col = [st](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
    // The row's key is the identifier with priority 7 and the earliest date added, while lawid
    // keeps the bare identifier.
    EXPECT_EQ(col(0), u"997T0123.TV-7-20100101"_qs);
    EXPECT_EQ(col(1).toStdString(), md5);
    EXPECT_EQ(col(2), u"997T0123.TV"_qs);
    EXPECT_EQ(col(3), u"Első cím"_qs);
    EXPECT_EQ(col(4), u"TV"_qs);
    EXPECT_EQ(col(5), u"bfi"_qs);
    EXPECT_EQ(col(6), u"20260101-120000"_qs);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace ConvToXML2
