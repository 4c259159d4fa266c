// Whole "a:" documents: sections found by number or name, the company-data file written from
// them, and bad input (malformed, truncated, deeply nested, missing) giving a clear error.

#include "companydata/cgReadAxml.h"
#include "tests/companydata/AxmlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace tamrel;

namespace {

// The tests compare the whole list of errors with this text, so a change of wording in the reader
// must be made here too.
const QString kMalformed = u"A cégadatok XML-dokumentuma hibás vagy csonka, ezért nem olvasható be."_s;

// AXML_FIXTURE_DIR must expand to a plain string literal, because it is joined with the file name
// at compile time.
QString FixturePath()
{
    return QStringLiteral(AXML_FIXTURE_DIR "/kft.xml");
}

// Writes the company data into a string instead of a file, so that a test can search the output
// for single lines.
QString Document(const cgNyomtatvany& root)
{
    QString out;
    QTextStream stream(&out);
    root.WriteDocument(stream, QString());
    stream.flush();
    return out;
}

// Adds up the subsections over all sections in the map. Zero means that reading added none, even
// if the sections themselves exist.
int SubsectionCount(const cgNyomtatvany& root)
{
    int count = 0;
    for (const auto& [number, rovat] : root.request.rovatByNumber)
        count += static_cast<int>(rovat->alrovats.size());
    return count;
}

} // namespace

TEST(AxmlDocumentTest, ReadsALimitedCompanyAndReportsTheUnknownElement)
{
    cgNyomtatvany root;
    const cgAxmlResult result = ReadCompanyDataXmlFile(root, FixturePath());
    EXPECT_EQ(result.sectionsRead, 5);
    // An unknown element is reported but does not stop the reading: the five sections are still
    // counted and their contents stored.
    EXPECT_EQ(result.errors, QStringList{u"A cégadatok ismeretlen elemet tartalmaznak: a:Ismeretlen"_s});
    EXPECT_FALSE(root.empty);

    const cgValtozasbejegyzesiKerelem& request = root.request;
    ASSERT_EQ(request.FindRovat(u"2"_s)->alrovats.size(), 1u);   // the ended name is left out
    // Casting to a reference throws std::bad_cast if the section holds another class, so a wrong
    // subsection type fails the test instead of being read as something it is not.
    const auto& nev = dynamic_cast<const cgCegnevAlrovat&>(*request.FindRovat(u"2"_s)->alrovats[0]);
    EXPECT_EQ(nev.sorszam.value, u"2"_s);
    EXPECT_EQ(nev.nev.value, u"Példa Kereskedelmi Kft."_s);

    const auto& tagok = request.FindRovat(u"1(09)"_s)->alrovats;
    ASSERT_EQ(tagok.size(), 2u);
    const auto& first = dynamic_cast<const cgKftTagokAdataiAlrovat&>(*tagok[0]);
    const auto& second = dynamic_cast<const cgKftTagokAdataiAlrovat&>(*tagok[1]);
    EXPECT_EQ(first.choice, 0);
    // The two members differ in kind: the second is a company, whose data is then found under
    // cegmutato.
    EXPECT_EQ(second.choice, 1);
    EXPECT_EQ(second.szavazatiJogMerteke.index, 0);
    EXPECT_EQ(second.cegmutato.cegAzonosito.tagoltCim.hely.value, u"Debrecen"_s);

    // The company-data file carries what was read.
    const QString written = Document(root);
    // These lines come from different sections, so they check reading and writing together: a
    // value stored in the wrong field would be missing or appear under another element.
    for (const QString& line : {u"<nev:Név>Példa Kereskedelmi Kft.</nev:Név>"_s, u"<tc:Terület>Váci</tc:Terület>"_s,
                                u"<r0410:Szövegesen>Hárommillió</r0410:Szövegesen>"_s,
                                u"<tisztseg:VezetőTisztségviselő>ügyvezető</tisztseg:VezetőTisztségviselő>"_s,
                                u"<r13:KépviseletMódja>önálló</r13:KépviseletMódja>"_s,
                                u"<szm:SzületésiIdő>1980-04-05</szm:SzületésiIdő>"_s,
                                u"<cgjsz:Cégjegyzékszám>0110041234</cgjsz:Cégjegyzékszám>"_s})
        EXPECT_TRUE(written.contains(line)) << line.toStdString();
    EXPECT_FALSE(written.contains(u"Régi Név"_s));
    EXPECT_FALSE(written.contains(u"nem rovat"_s));
}

TEST(AxmlDocumentTest, FilesInEachEncodingKeepTheAccents)
{
    // The letter Ő lies outside Latin-1, so decoding the bytes with a wrong encoding can't give
    // back the same name.
    const QString text = u"<a:CegAdatok><a:Rovat rovat=\"2\"><a:Elem><a:Nev>Őrző-Védő Kft.</a:Nev></a:Elem>"
                         u"</a:Rovat></a:CegAdatok>"_s;
    QByteArray utf16 = testsupport::Hex("FF FE");
    // The length is given in bytes, two for each UTF-16 unit. The units are copied in the
    // machine's own byte order, which agrees with the FF FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const std::pair<const char*, QByteArray> cases[] = {
        {"utf-8 without a mark", text.toUtf8()},
        {"utf-8 with a mark", testsupport::Hex("EF BB BF") + text.toUtf8()},
        {"utf-16le with a mark", utf16},
    };
    testsupport::CTempFolder folder;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        cgNyomtatvany root;
        const cgAxmlResult result = ReadCompanyDataXmlFile(root, folder.Write(u"ceg.xml"_s, bytes));
        EXPECT_TRUE(result.errors.isEmpty());
        ASSERT_EQ(root.request.FindRovat(u"2"_s)->alrovats.size(), 1u);
        EXPECT_EQ(dynamic_cast<const cgCegnevAlrovat&>(*root.request.FindRovat(u"2"_s)->alrovats[0]).nev.value,
                  u"Őrző-Védő Kft."_s);
    }
}

TEST(AxmlDocumentTest, BadDocumentsReadNothingAndSaySo)
{
    // The fourth text contains a complete entry before it breaks off. Even that must leave no
    // trace, so nothing may reach the root unless the whole document is well-formed.
    const QString cases[] = {
        QString(),
        u"nem XML"_s,
        u"<a:CegAdatok>"_s,
        u"<a:CegAdatok><a:Rovat rovat=\"2\"><a:Elem><a:Nev>X</a:Nev></a:Elem>"_s,
        u"<a:CegAdatok></a:Rovat>"_s,
        u"<a:CegAdatok><a:Rovat rovat=\"2\"></a:CegAdatok>"_s,
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        cgNyomtatvany root;
        const cgAxmlResult result = ReadCompanyDataXmlDocument(root, text);
        EXPECT_EQ(result.errors, QStringList{kMalformed});
        EXPECT_EQ(result.sectionsRead, 0);
        EXPECT_TRUE(root.empty);
        EXPECT_EQ(SubsectionCount(root), 0);
    }

    // The fixture cut anywhere before its end tag.
    const QByteArray bytes = testsupport::ReadAll(FixturePath());
    ASSERT_FALSE(bytes.isEmpty());
    // Exactly three bytes are dropped, so the fixture has to start with the UTF-8 mark EF BB BF.
    const QString full = QString::fromUtf8(bytes.mid(3));   // without the byte-order mark
    const qsizetype endTag = full.lastIndexOf(u"</a:CegAdatok>"_s);
    // lastIndexOf gives -1 when the end tag isn't found. Without this check the loop below would
    // then run zero times and pass.
    ASSERT_GT(endTag, 0);
    // The cuts fall at 0, 7, 14 and so on, all before the end tag, so the root element is never
    // closed. The first cut is the empty document.
    for (qsizetype cut = 0; cut < endTag; cut += 7) {
        cgNyomtatvany root;
        const cgAxmlResult result = ReadCompanyDataXmlDocument(root, QStringView(full).left(cut));
        ASSERT_EQ(result.errors, QStringList{kMalformed}) << cut;
        EXPECT_EQ(SubsectionCount(root), 0) << cut;
    }

    // Well-formed, but nothing the request knows.
    cgNyomtatvany root;
    // A root closed in its own tag is well-formed, so the message differs from the one for
    // malformed text, though the root stays empty in both cases.
    EXPECT_EQ(ReadCompanyDataXmlDocument(root, u"<a:CegAdatok/>"_s).errors,
              QStringList{u"A cégadatok egyetlen ismert rovatot sem tartalmaznak."_s});
    EXPECT_TRUE(root.empty);

    // A file that is not there.
    const QString missing = testsupport::CTempFolder().Path(u"nincs.xml"_s);
    cgNyomtatvany fromFile;
    const cgAxmlResult result = ReadCompanyDataXmlFile(fromFile, missing);
    EXPECT_EQ(result.errors, QStringList{u"A cégadatok fájlja nem olvasható: "_s + missing});
    EXPECT_TRUE(fromFile.empty);
}

TEST(AxmlDocumentTest, DeepNestingIsReadWithoutRecursion)
{
    // Deep enough that a parser or a destructor calling itself once per level would be likely to
    // exhaust the stack.
    constexpr int kDepth = 200000;
    QString deep;
    deep.reserve(kDepth * 8 + 200);
    for (int i = 0; i < kDepth; ++i)
        deep += u"<a:Cim>"_s;
    deep += u"<a:Helyseg>Mély</a:Helyseg>"_s;
    for (int i = 0; i < kDepth; ++i)
        deep += u"</a:Cim>"_s;

    // Nested inside an entry: the seat reads only the first level, which holds no settlement.
    cgNyomtatvany root;
    const cgAxmlResult result = ReadCompanyDataXmlDocument(
        root, u"<a:CegAdatok><a:Rovat rovat=\"5\"><a:Elem>"_s + deep + u"</a:Elem></a:Rovat></a:CegAdatok>"_s);
    EXPECT_TRUE(result.errors.isEmpty());
    ASSERT_EQ(root.request.FindRovat(u"5"_s)->alrovats.size(), 1u);
    const auto& szekhely = dynamic_cast<const cgCegSzekhelyeAlrovat&>(*root.request.FindRovat(u"5"_s)->alrovats[0]);
    EXPECT_TRUE(szekhely.tagoltCim.hely.value.isEmpty());

    // The same depth left unclosed is a truncated document.
    cgNyomtatvany broken;
    // An opening tag is 7 characters long, so the first 200000 * 7 = 1400000 characters are
    // exactly the opening tags, with no text and no end tag.
    EXPECT_EQ(ReadCompanyDataXmlDocument(broken, u"<a:CegAdatok>"_s + deep.left(kDepth * 7)).errors,
              QStringList{kMalformed});
}
