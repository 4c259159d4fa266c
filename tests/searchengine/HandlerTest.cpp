// The indexer handler reading whole documents: envelope, body markers, titles, outputs, faults.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "searchengine/ConvToXML/IndexerDriver.h"

#include "tests/searchengine/CaptureJournal.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace ConvToXML2 {
using testsupport::CTempFolder;

namespace {

QString HandlerJoin(const TextList& list)
{
    QString out;
    for (const TextPiece& p : list)
        out += QString::fromUtf16(p.text, p.Count()) + QChar(p.Continues() ? u'+' : u'|');
    return out;
}

QByteArray HandlerUtf8(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// A handler with a recording journal, run through the driver on UTF-8 documents.
class HandlerFixture : public ::testing::Test
{
protected:
    HandlerFixture()
        : driver(handler)
    {
        handler.m_pJournal = &journal;
        driver.inputEncoding = EncodingUtf8;
    }

    bool RunText(const QString& text, const QString& database = QStringLiteral("7"))
    {
        IndexerJob job;
        job.fileName = folder.Write(QStringLiteral("doc.txt"), HandlerUtf8(text));
        job.docId = QStringLiteral("doc1");
        job.docNumber = 12;
        job.database = database;
        job.runStamp = QStringLiteral("20260101-120000");
        return driver.Run(job, 1, 1);
    }

    bool Has(const QString& line) const { return journal.lines.contains(line); }

    CTempFolder folder;
    CaptureJournal journal;
    BoriToIndexXMLHandler handler;
    CIndexerDriver driver;
};

} // namespace

TEST_F(HandlerFixture, Smoke)
{
    EXPECT_TRUE(RunText(u"@#W201001012010020199991231~@#M1A#biro-neve#SZOVEG#Kovács János~@EHU-BP~\n"
                        "@A1~Az első cím\n@1S1~Szöveg sora @Blábjegyzet~ vége.\n"_qs));
    IndexRecord& r = handler.m_Record;
    for (const QString& l : journal.lines)
        std::printf("J %s\n", l.toUtf8().constData());
    std::printf("FullText %s\n", HandlerJoin(r.FullText).toUtf8().constData());
    std::printf("MainTitles %s\n", HandlerJoin(r.MainTitles).toUtf8().constData());
    std::printf("MainTitle1 %s\n", HandlerJoin(r.MainTitle1).toUtf8().constData());
    std::printf("SubTitles %s\n", HandlerJoin(r.SubTitles).toUtf8().constData());
    std::printf("Footer %s\n", HandlerJoin(r.FooterText).toUtf8().constData());
    std::printf("Juris %s\n", HandlerJoin(r.Jurisdictions).toUtf8().constData());
    std::printf("Biro %s\n", HandlerJoin(r.Meta[MetaBiroNeve]).toUtf8().constData());
    std::printf("Dates %s %s %s sort %s\n", r.Kihirdetes.Text().toString().toUtf8().constData(),
                r.HatalybaLepes.Text().toString().toUtf8().constData(), r.Hatalytalan.Text().toString().toUtf8().constData(),
                r.SortDate.Text().toString().toUtf8().constData());
    std::printf("cc %d ccws %d\n", driver.DocData().counters.cc, driver.DocData().counters.ccws);
}

} // namespace ConvToXML2
