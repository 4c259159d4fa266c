// A word processor's document as PDF pages for page backgrounds: the header and footer
// references taken out of a private copy's sections, the copy made by the fake "soffice" from
// other document kinds, and the user's file left as it was.
#include "integrations/word/DocxProperties.h"
#include "integrations/word/WordToPdfPages.h"

#include "platform/LibreOfficeRunner.h"
#include "tests/support/TestSupport.h"
#include "WordTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

using platform::CLibreOfficeRunner;
using wordtest::CFakeSoffice;
using wordtest::ZipEntries;

namespace {

// Two sections (one closed in a paragraph, the last in the body) with default, title-page and
// even-page references, a tracked change of the first section's properties naming a header,
// Windows line breaks and accented text; everything else must come through byte for byte.
const QByteArray kTwoSections =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">\r\n"
    "<w:body><w:p><w:pPr><w:sectPr>\r\n"
    "  <w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>\r\n"
    "  <w:headerReference w:type=\"first\" r:id=\"rIdH2\"></w:headerReference>\r\n"
    "  <w:footerReference w:type=\"first\" r:id=\"rIdF1\"/>\r\n"
    "  <w:titlePg/>\r\n"
    "  <w:sectPrChange w:id=\"1\" w:author=\"Szerkesztő\"><w:sectPr>"
    "<w:headerReference w:type=\"default\" r:id=\"rIdH1\"/></w:sectPr></w:sectPrChange>\r\n"
    "</w:sectPr></w:pPr><w:r><w:t>Első szakasz – árvíztűrő</w:t></w:r></w:p>\r\n"
    "<w:p><w:r><w:t>Második szakasz</w:t></w:r></w:p>\r\n"
    "<w:sectPr><w:headerReference w:type=\"even\" r:id=\"rIdH1\"/>"
    "<w:footerReference w:type=\"default\" r:id=\"rIdF1\"/><w:footerReference w:type=\"even\" r:id=\"rIdF1\"/>"
    "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:titlePg/></w:sectPr></w:body></w:document>";

// How many elements of that local name the main part holds.
int CountElements(const QByteArray& xml, const char* name)
{
    QXmlStreamReader reader(xml);
    int count = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String(name))
            ++count;
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return count;
}

// The main part with the named references cut out as text.
QByteArray Without(QByteArray xml, const char* name)
{
    const QString element = QString::fromLatin1(name);
    QString text = QString::fromUtf8(xml);
    text.remove(QRegularExpression(QStringLiteral("<w:%1 [^>]*/>").arg(element)));
    text.remove(QRegularExpression(QStringLiteral("<w:%1 [^>]*></w:%1>").arg(element)));
    return text.toUtf8();
}

class WordToPdfPagesTest : public ::testing::Test
{
protected:
    CFakeSoffice soffice;
    QTemporaryDir work;
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = work.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

} // namespace

TEST_F(WordToPdfPagesTest, TakesOutOnlyTheChosenReferencesAndKeepsThePackage)
{
    const QByteArray package = CFakeSoffice::MakeHeaderFooterDocx(kTwoSections);
    struct Row
    {
        bool headers;
        bool footers;
    };
    for (const Row row : {Row{true, false}, Row{false, true}, Row{true, true}}) {
        SCOPED_TRACE(testing::Message() << "headers " << row.headers << ", footers " << row.footers);
        const QString path = Write(QStringLiteral("két szakasz.docx"), package);
        const auto before = ZipEntries(path);
        QString error;
        ASSERT_TRUE(RemoveDocxHeaderFooterReferences(path, row.headers, row.footers, error)) << error.toStdString();
        const auto after = ZipEntries(path);
        ASSERT_EQ(after.size(), before.size());
        const QByteArray main = after.at(QStringLiteral("word/document.xml"));
        EXPECT_EQ(CountElements(main, "headerReference"), row.headers ? 0 : 4);
        EXPECT_EQ(CountElements(main, "footerReference"), row.footers ? 0 : 3);
        // Only the references went: the section properties' other children, the text and the
        // line breaks are as they were.
        QByteArray expected = kTwoSections;
        if (row.headers)
            expected = Without(expected, "headerReference");
        if (row.footers)
            expected = Without(expected, "footerReference");
        EXPECT_EQ(main, expected);
        EXPECT_EQ(CountElements(main, "titlePg"), 2);
        for (const auto& [name, data] : before) {
            if (name != QStringLiteral("word/document.xml")) {
                EXPECT_EQ(after.at(name), data) << name.toStdString();
            }
        }
    }

    // A file that is no Word package, or one whose main part is broken or missing, stays as it was.
    const QByteArray broken = CFakeSoffice::MakeHeaderFooterDocx("<w:document><w:body></w:document>");
    CZipWriter noMain({});
    noMain.Add(QStringLiteral("[Content_Types].xml"), "<Types/>");
    const QByteArray missing = noMain.Finish();
    for (const QByteArray& bad : {QByteArray("{\\rtf1 szöveg}"), broken, missing}) {
        const QString path = Write(QStringLiteral("hibás.docx"), bad);
        QString error;
        EXPECT_FALSE(RemoveDocxHeaderFooterReferences(path, true, true, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(testsupport::ReadAll(path), bad);
    }
}

// The office program gets the document itself while both are kept, else a private copy without
// the references (made a ".docx" by the program first when it is another kind); the user's file
// is never changed and the copy is gone afterwards.
TEST_F(WordToPdfPagesTest, ConvertsAPrivateCopyWithoutTheLeftOutParts)
{
    const QByteArray docx = CFakeSoffice::MakeHeaderFooterDocx();
    soffice.Write(QStringLiteral("fixed.docx"), docx);
    struct Row
    {
        const char* name;
        QByteArray bytes;
        bool header;
        bool footer;
        QStringList formats;
    };
    const QStringList pdfOnly{QStringLiteral("pdf")};
    const QStringList viaDocx{QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("pdf")};
    const Row rows[] = {
        {"szerződés.docx", docx, true, true, pdfOnly},
        {"szerződés.docx", docx, false, true, pdfOnly},
        {"szerződés.docx", docx, true, false, pdfOnly},
        // A package whatever its name says; an OpenDocument text named ".docx" is converted.
        {"szerződés.doc", docx, false, false, pdfOnly},
        {"szerződés.odt", "ODT-BYTES", true, false, viaDocx},
        {"szerződés.docx", "{\\rtf1 nem csomag}", false, true, viaDocx},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " header " << row.header << " footer " << row.footer);
        CFakeSoffice fake;
        fake.Write(QStringLiteral("fixed.docx"), docx);
        QTemporaryDir folder;
        const QString source = Write(QString::fromUtf8(row.name), row.bytes);
        CLibreOfficeRunner runner(fake.Program());
        QString pdf;
        QString error;
        ASSERT_TRUE(ConvertWordToPdfPages(runner, source, folder.path(), row.header, row.footer, pdf, error))
            << error.toStdString();
        EXPECT_EQ(QFileInfo(pdf).dir().canonicalPath(), QFileInfo(folder.path()).canonicalFilePath());
        EXPECT_EQ(QFileInfo(pdf).completeBaseName(), QStringLiteral("szerződés"));
        EXPECT_EQ(fake.Formats(), row.formats);
        EXPECT_EQ(testsupport::ReadAll(source), row.bytes);

        const auto runs = fake.Runs();
        const QString given = runs.back().back();
        const auto entries = ZipEntries(fake.Path(QStringLiteral("given-%1").arg(runs.size())));
        ASSERT_TRUE(entries.count(QStringLiteral("word/document.xml")));
        const QByteArray main = entries.at(QStringLiteral("word/document.xml"));
        EXPECT_EQ(CountElements(main, "headerReference"), row.header ? 1 : 0);
        EXPECT_EQ(CountElements(main, "footerReference"), row.footer ? 1 : 0);
        EXPECT_EQ(entries.count(QStringLiteral("word/header1.xml")), 1u);
        if (row.header && row.footer) {
            EXPECT_EQ(given, QFileInfo(source).absoluteFilePath());
        } else {
            EXPECT_NE(given, QFileInfo(source).absoluteFilePath());
            EXPECT_FALSE(QFileInfo::exists(given)) << "the private copy is removed";
        }
    }

    // A failed step says why and leaves nothing behind.
    for (const char* name : {"szerződés.docx", "szerződés.odt"}) {
        SCOPED_TRACE(name);
        CFakeSoffice fake;
        fake.SetMode("fail");
        QTemporaryDir folder;
        const QString source =
            Write(QString::fromUtf8(name), QByteArray(name).endsWith(".odt") ? QByteArray("ODT-BYTES") : docx);
        CLibreOfficeRunner runner(fake.Program());
        QString pdf;
        QString error;
        EXPECT_FALSE(ConvertWordToPdfPages(runner, source, folder.path(), false, false, pdf, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(pdf.isEmpty());
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
}
