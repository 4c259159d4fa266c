// Writing the company-data file: amounts in words, the encoding of values, the file layout and
// the safe replacement of the file.

#include "companydata/cgAlrovatok.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "tests/companydata/ModelTestSupport.h"
#include "tests/companydata/XmlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <limits>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tamrel;

namespace {

// The texts of every element named name, read back by Qt's standard XML reader; fails the test
// on any well-formedness error.
QStringList StandardRead(const QByteArray& bytes, const QString& name)
{
    QStringList texts;
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false); // the file declares no namespaces for its prefixes
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == name)
            texts << reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

} // namespace

TEST(CompanyDataWriterTest, AmountsInWords)
{
    struct Case { double amount; QString words; };
    const Case cases[] = {
        {0, u"Nulla"_s},
        {1500, u"Egyezerötszáz"_s},
        {2000, u"Kettőezer"_s},
        {2345, u"Kettőezer háromszáznegyvenöt"_s},
        {1001500, u"Egymillió egyezer ötszáz"_s},
        {21, u"Huszonegy"_s},
        {10, u"Tíz"_s},
        {0.5, u"Nulla egész öt tized"_s},
        {1234.567, u"Egyezerkétszázharmincnégy egész ötvenhét század"_s},
        {0.001, u"Nulla"_s},
        {3000000, u"Hárommillió"_s},
        // Negative, beyond six groups, not a number: empty, but still marked.
        {-5, QString()},
        {1e21, QString()},
        {std::numeric_limits<double>::quiet_NaN(), QString()},
    };
    for (const Case& c : cases) {
        modeltest::CTestNode parent;
        cgItem item;
        item.Bind(u"r0410:Szövegesen"_s, &parent, false);
        item.NumberToHungarianWords(c.amount);
        EXPECT_EQ(item.value, c.words) << c.amount;
        EXPECT_TRUE(item.hasData && parent.hasData) << c.amount;
    }
}

TEST(CompanyDataWriterTest, ServiceNumbersUseTheDecimalPoint)
{
    struct Case { QString text; double number; };
    const Case cases[] = {
        {u"1234.56"_s, 1234.56}, {u"  -12.5 Ft"_s, -12.5}, {u"+7"_s, 7}, {u"3e3"_s, 3000},
        {u".5"_s, 0.5},          {u"1 234"_s, 1},          {u"abc"_s, 0}, {u""_s, 0},
        {u"inf"_s, 0},           {u"nan"_s, 0},            {u"1e999"_s, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ReadServiceNumber(c.text), c.number) << c.text.toStdString();

    cgItem item;
    item.SetNumberInWords(u"1234.56"_s);
    EXPECT_EQ(item.value, u"Egyezerkétszázharmincnégy egész ötvenhat század"_s);
    item.SetProductInWords(u"200"_s, u"100000"_s);
    EXPECT_EQ(item.value, u"Húszmillió"_s);
    item.SetProductInWords(u"3"_s, u"0.5"_s);
    EXPECT_EQ(item.value, u"Egy egész öt tized"_s);
}

TEST(CompanyDataWriterTest, ValuesAreEncodedAndTheFileStaysWellFormed)
{
    const QString value = u"A & B <C> \"D\" 'E'\r\nsecond\tline"_s;
    EXPECT_EQ(EncodeCompanyDataText(value),
              u"A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos;&#13;&#10;second&#9;line"_s);
    EXPECT_EQ(EncodeCompanyDataText(u"bell\x07"_s), u"bell "_s);

    cgNyomtatvany root;
    auto& names = root.request.altalanosAdatok.cegnev;
    auto& alrovat = static_cast<cgCegnevAlrovat&>(names.AppendAlrovat(names.CreateAlrovat()));
    alrovat.Bind(&names, false);
    alrovat.sorszam.SetValue(u"1\"2"_s, false);
    alrovat.nev.SetValue(value, true);

    const QString text = CompanyDataDocumentText(root);
    EXPECT_TRUE(text.contains(u"<r2:Alrovat sorszám=\"1&quot;2\">\n"_s)) << text.toStdString();

    // A standard parser reads the file and gets the value back with its line breaks.
    testsupport::CTempFolder folder;
    QString error;
    ASSERT_TRUE(WriteCompanyDataFile(root, folder.Path(u"ceg.xml"_s), error)) << error.toStdString();
    const QStringList read = StandardRead(testsupport::ReadAll(folder.Path(u"ceg.xml"_s)), u"nev:Név"_s);
    // The data sheet's name comes first, empty; then the subsection's.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1], value);
}

TEST(CompanyDataWriterTest, FileIsUtf8WithoutBomAndCrLf)
{
    cgNyomtatvany root;
    root.request.cegjegyzekszam.SetValue(u"0109123456"_s, true);
    testsupport::CTempFolder folder;
    const QString path = folder.Path(u"ceg.xml"_s);
    QString error;
    ASSERT_TRUE(WriteCompanyDataFile(root, path, error));
    const QByteArray bytes = testsupport::ReadAll(path);

    QString expected = CompanyDataDocumentText(root);
    expected.replace(u"\n"_s, u"\r\n"_s);
    EXPECT_EQ(bytes, expected.toUtf8());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                 "<?xml-stylesheet type=\"text/xsl\" href=\"Pemdor.xslt\"?>\r\n<ny:Nyomtatv"));
    EXPECT_TRUE(bytes.endsWith("</ny:Nyomtatv\xC3\xA1ny>\r\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // Only the file itself is left behind.
    EXPECT_EQ(QDir(folder.Path(QString())).entryList(QDir::Files), QStringList{u"ceg.xml"_s});
}

TEST(CompanyDataWriterTest, FailedWriteKeepsWhatWasThere)
{
    cgNyomtatvany root;
    testsupport::CTempFolder folder;
    QString error;

    // A folder that does not exist: nothing is created, the error says why.
    const QString missing = folder.Path(u"nincs/ceg.xml"_s);
    EXPECT_FALSE(WriteCompanyDataFile(root, missing, error));
    EXPECT_TRUE(error.startsWith(u"A cégadat-fájl"_s)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // A path that is a folder is not replaced.
    QDir(folder.Path(QString())).mkdir(u"mappa"_s);
    EXPECT_FALSE(WriteCompanyDataFile(root, folder.Path(u"mappa"_s), error));
    EXPECT_TRUE(QFileInfo(folder.Path(u"mappa"_s)).isDir());

    // A successful write replaces an earlier file whole.
    const QString path = folder.Write(u"ceg.xml"_s, QByteArray(10000, 'x'));
    ASSERT_TRUE(WriteCompanyDataFile(root, path, error));
    EXPECT_FALSE(testsupport::ReadAll(path).contains("xxxx"));
}

// Company data saved into the common documents folder never go through a link planted there: at
// the name, or as a folder on the way.
TEST(CompanyDataWriterTest, ALinkInTheCommonFolderIsNeverWrittenThrough)
{
    cgNyomtatvany root;
    testsupport::CTempFolder folder;
    QDir().mkpath(folder.Path(u"kozos"_s));
    QDir().mkpath(folder.Path(u"sajat"_s));
    const QString secret = folder.Write(u"sajat/ceg.xml"_s, "titok");
    SetCommonDocumentsFolderSource([&] { return folder.Path(u"kozos"_s); });
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(folder.Path(u"kozos/ceg.xml"_s)).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(folder.Path(u"sajat"_s)).constData(),
                        QFile::encodeName(folder.Path(u"kozos/Ugyfelek"_s)).constData()),
              0);
    for (const QString& name : {u"kozos/ceg.xml"_s, u"kozos/Ugyfelek/ceg.xml"_s}) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        EXPECT_FALSE(WriteCompanyDataFile(root, folder.Path(name), error));
        EXPECT_EQ(error, LinkRefusedMessage());
        EXPECT_EQ(testsupport::ReadAll(secret), QByteArray("titok"));
    }
    SetCommonDocumentsFolderSource({});
}
