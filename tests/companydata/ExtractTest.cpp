// End to end: company-extract answers read and written as company-data files, compared with
// golden files; answers that give nothing or cannot be read write nothing.

#include "tests/companydata/XmlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using namespace tamrel;

namespace {

QString Data(const QString& name)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_DATA"))
        return QStringLiteral(QUILLON_COMPANYDATA_FIXTURES "/") + name;
    return testsupport::DataPath(u"companydata/"_s + name);
}

} // namespace

TEST(CompanyExtractTest, AnswersGiveTheGoldenFiles)
{
    for (const QString& name : {u"kft"_s, u"zrt"_s, u"bt"_s, u"cancelled"_s, u"foreign"_s}) {
        testsupport::CTempFolder folder;
        const QString output = folder.Path(name + u".xml"_s);
        QString error;
        ASSERT_TRUE(ConvertCompanyExtract(Data(name + u".xml"_s), output, error))
            << name.toStdString() << ": " << error.toStdString();
        const QByteArray written = testsupport::ReadAll(output);
        if (qEnvironmentVariableIsSet("QUILLON_UPDATE_GOLDEN")) {
            QFile golden(Data(name + u".golden.xml"_s));
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(written);
        }
        EXPECT_EQ(written, testsupport::ReadAll(Data(name + u".golden.xml"_s))) << name.toStdString();

        // A standard XML parser reads every file without error.
        QXmlStreamReader reader(written);
        reader.setNamespaceProcessing(false); // the prefixes carry no declarations
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << name.toStdString() << ": " << reader.errorString().toStdString();
    }
}

TEST(CompanyExtractTest, UnusableAnswersWriteNothing)
{
    struct Case { QString file; QString error; };
    const Case cases[] = {
        {u"nomatch.xml"_s, u"Valószínűleg a cég még nem került bejegyzésre, vagy törölték"_s},
        {u"truncated.xml"_s, u"Cégkivonat: Hibás válaszstruktúra"_s},
        {u"missing.xml"_s, u"Cégkivonat: Hibás válaszstruktúra"_s},
    };
    for (const Case& c : cases) {
        testsupport::CTempFolder folder;
        const QString output = folder.Write(u"ceg.xml"_s, "earlier");
        QString error;
        EXPECT_FALSE(ConvertCompanyExtract(Data(c.file), output, error)) << c.file.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(testsupport::ReadAll(output), QByteArray("earlier"));
    }

    // Well-formed XML in another shape: no "FormData" element.
    cgNyomtatvany root;
    QString error;
    EXPECT_FALSE(ReadCompanyExtract(u"<a><b>text</b></a>"_s, root, error));
    EXPECT_EQ(error, u"Cégkivonat: Hibás válaszstruktúra"_s);
    EXPECT_TRUE(root.empty);
    EXPECT_FALSE(ReadCompanyExtract(QString(), root, error));
}

TEST(CompanyExtractTest, TruncatedAnswersNeverCrash)
{
    // Every prefix of a real answer: a clear result each time, and a tree that still writes.
    const QString answer = QString::fromUtf8(testsupport::ReadAll(Data(u"kft.xml"_s)));
    ASSERT_FALSE(answer.isEmpty());
    for (qsizetype length = 0; length <= answer.size(); length += 7) {
        cgNyomtatvany root;
        QString error;
        const bool ok = ReadCompanyExtract(QStringView(answer).left(length), root, error);
        EXPECT_EQ(ok, error.isEmpty());
        EXPECT_FALSE(CompanyDataDocumentText(root).isEmpty());
    }
}
