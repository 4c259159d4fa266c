// Parsing, serialising, files and deep documents of the XML tree.

#include "core/CIOTextFile.h"
#include "core/XMLEntity.h"
#include "core/XMLTree.h"
#include "platform/CodePages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using testsupport::CTempFolder;
using testsupport::Hex;
using testsupport::ReadAll;

namespace {

struct CRootDeleter
{
    void operator()(XMLNode* n) const { delete n; }
};
using CRoot = std::unique_ptr<XMLNode, CRootDeleter>;

// The string layout of the parsed text at the indent; "FAIL" when the parse fails.
QString RoundTrip(const XMLTree& tree, const QString& text, int indent = 0, QStringView prefix = {},
                  bool dropWhitespace = true)
{
    XMLNode* root = nullptr;
    if (tree.Parse(text, root, prefix, dropWhitespace) != 0) {
        EXPECT_EQ(root, nullptr);
        return u"FAIL"_s;
    }
    CRoot owner(root);
    QString out;
    tree.ToString(root, out, prefix, {}, indent);
    return out;
}

// Every node in document order with its kind, name, attribute text and child count, so that
// two adjacent text nodes differ from one.
QString Dump(const XMLNode* root)
{
    QString out;
    std::vector<const XMLNode*> stack{root};
    while (!stack.empty()) {
        const XMLNode* n = stack.back();
        stack.pop_back();
        out += u"[%1|%2|%3|%4]"_s.arg(n->IsElement() ? 1 : 0).arg(n->GetName(), n->GetAttributes()).arg(n->GetChildCount());
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(n->GetChild(i));
    }
    return out;
}

} // namespace

TEST(XMLParserTest, DocumentsAndTheirStringLayout)
{
    const XMLTree& tree = XMLTree::Shared();
    struct Case
    {
        const char16_t* input;
        int indent;
        const char16_t* output;
    };
    const Case cases[] = {
        {u"<a>x</a>", 0, u"<a>x</a>\r\n"},
        {u"<a>\r\n <b/>\r\n</a>", 0, u"<a>\r\n <b/>\r\n</a>\r\n"},
        {u"<a>\r\n <b/>\r\n</a>", -1, u"<a><b/>\r\n</a>"},
        {u"<?xml version=\"1.0\"?><!-- c > d --><!DOCTYPE a [<!ENTITY e \"x\">]><a/>", 0, u"<a/>\r\n"},
        // CDATA content is held escaped by the non-translating tree: the output is XML
        {u"<a><![CDATA[1<2]]></a>", 0, u"<a>1&lt;2</a>\r\n"},
        {u"<a><![CDATA[x>y]]></a>", 0, u"<a>x&gt;y</a>\r\n"}, // CDATA ends at "]]>" only
        {u"<a><![CDATA[x &amp; <b>]]></a>", 0, u"<a>x &amp;amp; &lt;b&gt;</a>\r\n"},
        // a DOCTYPE's comments, processing instructions and literals may hold '<' and '>'
        {u"<!DOCTYPE a [<!-- a <b -->]><a>x</a>", 0, u"<a>x</a>\r\n"},
        {u"<!DOCTYPE a [<!-- a > b -->]><a>x</a>", 0, u"<a>x</a>\r\n"},
        {u"<!DOCTYPE a [<!ENTITY e \"<x\">]><a>x</a>", 0, u"<a>x</a>\r\n"},
        {u"<!DOCTYPE a [<!ATTLIST a t CDATA '>'><?pi > ?>]><a>x</a>", 0, u"<a>x</a>\r\n"},
        {u"<!DOCTYPE a SYSTEM \"a>b.dtd\"><a>x</a>", 0, u"<a>x</a>\r\n"},
        {u"<a><a>1</a><a/></a>", 0, u"<a>\r\n <a>1</a>\r\n <a/>\r\n</a>\r\n"},
        {u"<a></a>", 0, u"<a></a>\r\n"},
        {u"<a\r\nid=\"1\"\r\n  k='x\r\ny'>t\r\nu</a >", 0, u"<a id=\"1\"  k='xy'>tu</a>\r\n"},
        {u"<a t=\"x>y\"/>", 0, u"<a t=\"x>y\"/>\r\n"},
        // only a quote after '=' opens a value: a stray apostrophe does not swallow the tag's '>'
        {u"<a t=it's>x</a>", 0, u"<a t=it's>x</a>\r\n"},
        {u"<a t=it's\r\nk=\"1\">x</a>", 0, u"<a t=it's k=\"1\">x</a>\r\n"},
        {u"<a><b><c>1</c></b>2</a>", 1, u"\r\n <a>\r\n  <b>\r\n   <c>1</c>\r\n  </b>2\r\n </a>\r\n"},
        {u"<a>1&lt;2 &#65;</a>", 0, u"<a>1&lt;2 &#65;</a>\r\n"}, // no translation: raw text kept
        {u"<a/><b>x</b>", 0, u"<a>\r\n <b>x</b>\r\n</a>\r\n"}, // later top-level content joins the root
        {u"junk<a/>", 0, u"<a/>\r\n"},
        // malformed anywhere: -1 and no tree
        {u"", 0, u"FAIL"},
        {u"no tags", 0, u"FAIL"},
        {u"<a>", 0, u"FAIL"},
        {u"<a><b></a>", 0, u"FAIL"},
        {u"<a></b></a>", 0, u"FAIL"},
        {u"<a>x</a></a>", 0, u"FAIL"},
        {u"<a b=\"1></a>", 0, u"FAIL"},
        {u"<a><!-- open </a>", 0, u"FAIL"},
        {u"<a><![CDATA[x</a>", 0, u"FAIL"},
        {u"<!DOCTYPE a [<!-- open ]><a>x</a>", 0, u"FAIL"},
        {u"<!DOCTYPE a [<!ENTITY e \"x]><a>x</a>", 0, u"FAIL"},
        {u"<a><</a>", 0, u"FAIL"},
        {u"<a>x<", 0, u"FAIL"},
        {u"<>", 0, u"FAIL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundTrip(tree, QString::fromUtf16(c.input), c.indent), QString::fromUtf16(c.output))
            << QString::fromUtf16(c.input).toStdString();
}

// An empty text parses to nothing and leaves a tree the caller holds as it was; a text that
// yields no root replaces it with null.
TEST(XMLParserTest, EmptyTextKeepsTheHeldTree)
{
    const XMLTree& tree = XMLTree::Shared();
    XMLNode* root = tree.CreateNode(u"old"_s);
    XMLNode* const held = root;
    EXPECT_EQ(tree.Parse(QString(), root), -1);
    ASSERT_EQ(root, held);
    EXPECT_EQ(root->GetName(), u"old");
    EXPECT_EQ(tree.Parse(u"no tags"_s, root), -1);
    EXPECT_EQ(root, nullptr);
}

TEST(XMLParserTest, WhitespaceTranslationAndEmptyElementNames)
{
    XMLTree translating(nullptr, true);
    EXPECT_EQ(RoundTrip(translating, u"<a>&#65;&amp;&nbsp;</a>"_s), u"<a>A&amp;</a>\r\n");
    EXPECT_EQ(RoundTrip(translating, u"<a>AT&T Kft</a>"_s), u"<a>AT&amp;T Kft</a>\r\n");
    EXPECT_EQ(RoundTrip(translating, u"<a>'\"</a>"_s), u"<a>&apos;&quot;</a>\r\n");

    const XMLTree& shared = XMLTree::Shared();
    EXPECT_EQ(RoundTrip(shared, u"<a> <b/> </a>"_s, 0, {}, false), u"<a> \r\n <b/> \r\n</a>\r\n");

    // Elements empty by their name are written as a start and an end tag, which reads back
    // into the same tree.
    XMLTree html(nullptr, false, {u"BR"_s});
    const QString indented = RoundTrip(html, u"<p>a<br>b</p>"_s);
    EXPECT_EQ(indented, u"<p>a\r\n <br></br>b\r\n</p>\r\n");
    // Without the layout's line breaks (which add a blank to mixed text) the tree is the same.
    const QString written = RoundTrip(html, u"<p>a<br>b</p>"_s, -1);
    EXPECT_EQ(written, u"<p>a<br></br>b\r\n</p>");
    XMLNode* first = nullptr;
    XMLNode* second = nullptr;
    ASSERT_EQ(html.Parse(u"<p>a<br>b</p>"_s, first), 0);
    CRoot firstOwner(first);
    ASSERT_EQ(html.Parse(written, second), 0);
    CRoot secondOwner(second);
    EXPECT_EQ(Dump(second), Dump(first));
    EXPECT_EQ(RoundTrip(html, u"<p><br/><br></br ><br>x</p>"_s), u"<p>\r\n <br/>\r\n <br></br>\r\n <br></br>x\r\n</p>\r\n");
    EXPECT_EQ(RoundTrip(html, u"<p><br>x</br></p>"_s), u"FAIL"); // only right after it
}

// CDATA keeps its text under both kinds of tree, and what is written reads back the same.
TEST(XMLParserTest, CDataKeepsItsText)
{
    XMLTree translating(nullptr, true);
    const XMLTree& shared = XMLTree::Shared();
    const QString document = u"<a><![CDATA[x &amp; y &lt;z&gt; &nbsp;|]]></a>"_s;
    struct Case
    {
        const XMLTree* tree;
        const char16_t* text;
    };
    const Case cases[] = {
        {&translating, u"x &amp; y &lt;z&gt; &nbsp;|"},
        {&shared, u"x &amp;amp; y &amp;lt;z&amp;gt; &amp;nbsp;|"},
    };
    for (const Case& c : cases) {
        XMLNode* root = nullptr;
        ASSERT_EQ(c.tree->Parse(document, root), 0);
        CRoot owner(root);
        QString text;
        EXPECT_EQ(c.tree->GetText(root, text), 0);
        EXPECT_EQ(text, QString::fromUtf16(c.text));
        QString written;
        c.tree->ToString(root, written);
        EXPECT_FALSE(written.contains(u"<z>"_s)) << written.toStdString();
        XMLNode* again = nullptr;
        ASSERT_EQ(c.tree->Parse(written, again), 0) << written.toStdString();
        CRoot againOwner(again);
        EXPECT_EQ(Dump(again), Dump(root));
    }
    // The shared tree never writes a bare '<' from CDATA.
    EXPECT_EQ(RoundTrip(shared, u"<a><![CDATA[1<2]]></a>"_s), u"<a>1&lt;2</a>\r\n");
    EXPECT_EQ(RoundTrip(translating, u"<a><![CDATA[1<2 & 3]]></a>"_s), u"<a>1&lt;2 &amp; 3</a>\r\n");
}

// Attribute look-ups and changes through the tree see attributes only, never text inside
// another attribute's quoted value; the written element stays well-formed.
TEST(XMLParserTest, AttributeNamesInsideOtherValues)
{
    const XMLTree& tree = XMLTree::Shared();
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(u"<r t=\"x id=5\" id=\"7\"/>"_s, root), 0);
    CRoot owner(root);
    QString value;
    EXPECT_EQ(tree.GetAttribute(root, u"id", value), 0);
    EXPECT_EQ(value, u"7");
    EXPECT_EQ(tree.SetAttribute(root, u"id", u"9"), 0);
    EXPECT_EQ(tree.GetAttribute(root, u"t", value), 0);
    EXPECT_EQ(value, u"x id=5");
    QString written;
    tree.ToString(root, written, {}, {}, -1);
    EXPECT_EQ(written, u"<r t=\"x id=5\" id=\"9\"/>");
    EXPECT_EQ(tree.SetAttribute(root, u"id", u""), 0);
    tree.ToString(root, written, {}, {}, -1);
    EXPECT_EQ(written, u"<r t=\"x id=5\"/>");
    XMLNode* again = nullptr;
    EXPECT_EQ(tree.Parse(written, again), 0);
    delete again;
}

TEST(XMLParserTest, PrefixFilter)
{
    const XMLTree& tree = XMLTree::Shared();
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(u"<?xml version=\"1.0\"?><ns:a x=\"1\"><ns:b>1</ns:b><c>2</c></ns:a>", root, u"ns"), 0);
    CRoot owner(root);
    EXPECT_EQ(root->GetName(), u"a");
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(0)->GetName(), u"b");
    EXPECT_FALSE(root->GetChild(1)->IsElement());
    EXPECT_EQ(root->GetChild(1)->GetName(), u"<c>2</c>");
    QString out;
    tree.ToString(root, out, u"ns", u"<?xml version=\"1.0\"?>\r\n", 0);
    EXPECT_EQ(out, u"<?xml version=\"1.0\"?>\r\n<ns:a x=\"1\">\r\n <ns:b>1</ns:b><c>2</c>\r\n</ns:a>\r\n");

    XMLNode* other = tree.CreateNode(u"old"_s); // a tree already held is replaced
    EXPECT_EQ(tree.Parse(u"<c><ns:a/></c>", other, u"ns"), -1); // the first element is foreign
    EXPECT_EQ(other, nullptr);
}

TEST(XMLParserTest, ParseStartTag)
{
    struct Case
    {
        const char16_t* tag;
        const char16_t* name;
        const char16_t* attributes;
        bool selfClosing;
    };
    const Case cases[] = {
        {u"<a>", u"a", u"", false},
        {u" a/", u"a", u"", true},
        {u"a id=\"1\"  k='2' /", u"a", u"id=\"1\"  k='2'", true},
        {u"ns:a\u00A0x=1", u"ns:a", u"x=1", false},
    };
    for (const Case& c : cases) {
        QString name, attributes;
        bool selfClosing = !c.selfClosing;
        EXPECT_EQ(XMLTree::ParseStartTag(QStringView(c.tag), name, attributes, selfClosing), 0);
        EXPECT_EQ(name, QString::fromUtf16(c.name));
        EXPECT_EQ(attributes, QString::fromUtf16(c.attributes));
        EXPECT_EQ(selfClosing, c.selfClosing);
    }
}

TEST(XMLParserTest, FilesInEveryEncodingAndSaving)
{
    CTempFolder dir;
    const XMLTree& tree = XMLTree::Shared();
    const QString text = u"<a n=\"Ő\">árvíztűrő tükörfúrógép</a>"_s;
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(text, root), 0);
    CRoot owner(root);

    // Encoding 0 now means UTF-8 with its byte-order mark, which LoadFile tells apart again.
    const QString path0 = dir.Path(u"zero.xml"_s);
    ASSERT_EQ(tree.SaveFile(root, path0, {}, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0, 0, true), 0);
    EXPECT_TRUE(ReadAll(path0).startsWith(Hex("EF BB BF 3C 3F")));
    for (int encoding : {0, 2, 3, 4, 5}) {
        for (bool direct : {false, true}) {
            const QString path = dir.Path(u"e%1.xml"_s.arg(encoding));
            ASSERT_EQ(tree.SaveFile(root, path, {}, {}, 0, encoding, direct), 0);
            XMLNode* loaded = nullptr;
            // Files with a byte-order mark are told by it (FF FE 00 00 is UTF-32LE); ANSI
            // has none and no declaration, and is read as Windows-1250.
            ASSERT_EQ(tree.LoadFile(path, loaded, {}, true, 0), 0) << encoding;
            CRoot loadedOwner(loaded);
            QString again;
            tree.ToString(loaded, again, {}, {}, -1);
            EXPECT_EQ(again, text) << encoding << direct;
        }
    }
    EXPECT_TRUE(ReadAll(dir.Path(u"e3.xml"_s)).startsWith(Hex("EF BB BF")));

    XMLNode* missing = tree.CreateNode(u"x"_s);
    EXPECT_EQ(tree.LoadFile(dir.Path(u"nope.xml"_s), missing), -1);
    EXPECT_EQ(missing, nullptr);
    dir.Write(u"bad.xml"_s, "<a><b></a>");
    EXPECT_EQ(tree.LoadFile(dir.Path(u"bad.xml"_s), missing), -1);
    // A failed save leaves the old file as it was, byte for byte: writing is cut off by a
    // file-size limit, in both layouts.
    EXPECT_EQ(tree.SaveFile(root, dir.Path(u"no/such/dir.xml"_s)), -1);
    const QByteArray oldBytes = ReadAll(path0);
    XMLNode* big = tree.CreateNode(u"big"_s);
    CRoot bigOwner(big);
    for (int i = 0; i < 2000; ++i)
        tree.SetText(big->AddChild(XMLNodeData{u"item"_s, {}, true, false, false}), u"árvíztűrő tükörfúrógép"_s);
    for (bool direct : {false, true}) {
        struct rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = tree.SaveFile(big, path0, {}, {}, 0, 0, direct);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(result, -1) << direct;
        EXPECT_EQ(ReadAll(path0), oldBytes) << direct;
    }
    EXPECT_EQ(QDir(dir.Path(QString())).entryList(QDir::Files).filter(u".tmp"_s), QStringList());
    EXPECT_EQ(tree.SaveFile(root, path0, {}, {}, 0, 0), 0);

    // ReadFile parses a counted stretch of an open file.
    CIOTextFile file(TextEncodingAnsi);
    ASSERT_EQ(file.Open(dir.Write(u"two.xml"_s, "<a>1</a><b>2</b>"), u"rb"_s), 0);
    XMLNode* first = nullptr;
    ASSERT_EQ(tree.ReadFile(file, 8, first), 0);
    CRoot firstOwner(first);
    EXPECT_EQ(first->GetName(), u"a");
    EXPECT_EQ(first->GetChildCount(), 1);
}

// A file without a byte-order mark is read in the encoding its XML declaration names (any
// letter case); without a declaration it is Windows-1250. The company-data file is written as
// UTF-8 without a mark.
TEST(XMLParserTest, DeclaredEncodingWithoutByteOrderMark)
{
    CTempFolder dir;
    const XMLTree& tree = XMLTree::Shared();
    const QString text = u"Győr Šoproň"_s;
    struct Case
    {
        const char* declaration;
        QByteArray body;
    };
    const QByteArray utf8 = text.toUtf8();
    const QByteArray latin2 = platform::WideToIso88592(text);
    const QByteArray cp1250 = platform::WideToCp1250(text);
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", utf8},
        {"<?xml version='1.0' encoding='utf-8' standalone='yes'?>", utf8},
        {"  <?xml version=\"1.0\" encoding = \"ISO-8859-2\"?>", latin2},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>", latin2},
        {"<?xml version=\"1.0\" encoding=\"Windows-1250\"?>", cp1250},
        {"<?xml version=\"1.0\"?>", cp1250},
        {"", cp1250},
    };
    ASSERT_NE(latin2, cp1250); // Š differs between the two code pages
    // ISO-8859-1 is read as such: its "õ" (F5) is "ő" in the Hungarian code pages.
    {
        XMLNode* root = nullptr;
        ASSERT_EQ(tree.LoadFile(dir.Write(u"l1.xml"_s, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xF5</a>"),
                                root),
                  0);
        CRoot owner(root);
        QString value;
        EXPECT_EQ(tree.GetText(root, value), 0);
        EXPECT_EQ(value, u"\u00F5"_s);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        const QByteArray bytes = QByteArray(c.declaration) + "<cegadatok><nev>" + c.body + "</nev></cegadatok>";
        XMLNode* root = nullptr;
        ASSERT_EQ(tree.LoadFile(dir.Write(u"d.xml"_s, bytes), root), 0);
        CRoot owner(root);
        QString value;
        EXPECT_EQ(tree.GetText(root, value, u"nev"), 0);
        EXPECT_EQ(value, text);
    }
    // UTF-16LE text without a mark starts "<?" in two-byte units.
    QByteArray utf16;
    const QString doc = u"<?xml version=\"1.0\"?><a>"_s + text + u"</a>"_s;
    for (QChar ch : doc)
        utf16.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.LoadFile(dir.Write(u"w.xml"_s, utf16), root), 0);
    CRoot owner(root);
    QString value;
    EXPECT_EQ(tree.GetText(root, value), 0);
    EXPECT_EQ(value, text);
    // A named encoding skips its own byte-order mark.
    XMLNode* named = nullptr;
    ASSERT_EQ(tree.LoadFile(dir.Write(u"b.xml"_s, Hex("EF BB BF") + "<a>" + utf8 + "</a>"), named, {}, true, 3), 0);
    CRoot namedOwner(named);
    EXPECT_EQ(tree.GetText(named, value), 0);
    EXPECT_EQ(value, text);
}

TEST(XMLParserTest, WriteFileDirectStreamLayout)
{
    CTempFolder dir;
    const XMLTree& tree = XMLTree::Shared();
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(u"<a>\r\n <b/>\r\n <c>x</c></a>", root), 0);
    CRoot owner(root);
    CIOTextFile file(TextEncodingUtf8);
    const QString path = dir.Path(u"s.xml"_s);
    ASSERT_EQ(file.Open(path, u"wb"_s), 0);
    EXPECT_EQ(tree.WriteFile(root, file, {}, u"<h/>", 0, true), 0);
    file.Close();
    EXPECT_EQ(ReadAll(path), QByteArray("<h/><a>\r\n <b/>\r\n <c>x</c></a>"));
}

// 200,000 levels: parse, serialise both ways, copy and free without touching the call stack.
TEST(XMLParserTest, DeepNestingNeverRecurses)
{
    constexpr int kDepth = 200000;
    QString text;
    text.reserve(kDepth * 8 + 8);
    for (int i = 0; i < kDepth; ++i)
        text.append(u"<d k=\"1\">");
    text.append(u'x');
    for (int i = 0; i < kDepth; ++i)
        text.append(u"</d>");
    const XMLTree& tree = XMLTree::Shared();
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(text, root), 0);
    CRoot owner(root);
    QString out;
    tree.ToString(root, out, {}, {}, -1);
    EXPECT_EQ(out.size(), text.size() + (kDepth - 1) * 2); // a CR LF before every end tag but the innermost
    CRoot copy(root->Clone());
    XMLNode* deepest = copy.get();
    while (deepest->GetChildCount())
        deepest = deepest->GetChild(0);
    EXPECT_EQ(deepest->GetName(), u"x");
    CTempFolder dir;
    EXPECT_EQ(tree.SaveFile(copy.get(), dir.Path(u"deep.xml"_s), {}, {}, -1, 3, true), 0);
    XMLNode* loaded = nullptr;
    ASSERT_EQ(tree.LoadFile(dir.Path(u"deep.xml"_s), loaded), 0);
    CRoot loadedOwner(loaded);
    QString path;
    tree.GetNodePath(deepest, path, u'/');
    EXPECT_EQ(path.size(), kDepth * 2);
}

// A file is decoded and parsed piece by piece. Every kind of construct is placed so that the
// end of the first piece falls at each position inside it; the tree must be the one the whole
// text gives (or both must fail).
TEST(XMLParserTest, FilesParsedInPiecesMatchTheWholeText)
{
    constexpr int kPiece = 8192; // characters decoded per read
    struct CCase
    {
        QString open, construct, close, prefix;
    };
    const QString longText = QString(20000, u'ő');
    const CCase cases[] = {
        {u"<a>"_s, u"<b x=\"1\" y='>'>szöveg</b >"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<![CDATA[1<2 árvíztűrő]]>"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<!-- megjegyzés <b> -->"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<!DOCTYPE x [<!ENTITY e \"f\">]>"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<!DOCTYPE x [<!-- <y --><!ENTITY e \"<f>\">]>"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<br></br><br >x<br/>"_s, u"</a>"_s, {}}, // "br" is empty by its name here
        {u"<a>"_s, u"<?pi x?>"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<b\r\nx=\"1\r\n2\"/>"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<b k=\""_s + longText + u"\">"_s + longText + u"</b>"_s, u"</a>"_s, {}},
        {u"<ns:a>"_s, u"<ns:b>1</ns:b><c x=\"2\">3</c></ns:b"_s, u"</ns:a>"_s, u"ns"_s},
        {u"<ns:a>"_s, u"<c>2</c><ns:b/>"_s, u"</ns:a>"_s, u"ns"_s},
        {u"<a>"_s, u"<bcd\tx='1' >t\r\nu</bcd><c\u00A0/><d  >v</d><e/>w"_s, u"</a>"_s, {}},
        {u"<a>"_s, u"<b>"_s, u"</a>"_s, {}},              // never closed: fails either way
        {u"<a>"_s, u"<b x=\"1>"_s, u"</a>"_s, {}},        // unterminated quote
        {u"<a>"_s, u"x</a>\0<<"_s, QString(), {}},        // a zero character ends the document
    };
    const XMLTree tree(nullptr, false, {u"br"_s});
    CTempFolder dir;
    int index = 0;
    for (const CCase& c : cases) {
        for (int k = 0; k <= c.construct.size() + 1 && k <= 40; ++k) {
            const int pad = kPiece - int(c.open.size()) - k;
            const QString text = c.open + QString(pad, u'p') + c.construct + c.close;
            SCOPED_TRACE(std::to_string(index) + " k=" + std::to_string(k));
            XMLNode* whole = nullptr;
            const int wholeResult = tree.Parse(text, whole, c.prefix);
            CRoot wholeOwner(whole);
            const QString path = dir.Write(u"p.xml"_s, "\xEF\xBB\xBF" + text.toUtf8());
            XMLNode* loaded = nullptr;
            ASSERT_EQ(tree.LoadFile(path, loaded, c.prefix), wholeResult);
            CRoot loadedOwner(loaded);
            if (wholeResult != 0)
                continue;
            ASSERT_EQ(Dump(loaded), Dump(whole));
        }
        ++index;
    }

    // Declarations and a comment before the root that run over several pieces.
    const QString prolog = u"<?xml version=\"1.0\"?><!--"_s + QString(3 * kPiece, u'-') + u" -->\r\n<a k=\"v\"/>"_s;
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.LoadFile(dir.Write(u"prolog.xml"_s, "\xEF\xBB\xBF" + prolog.toUtf8()), root), 0);
    CRoot owner(root);
    EXPECT_EQ(root->GetName(), u"a");
    EXPECT_EQ(root->GetAttributes(), u"k=\"v\"");
}

// Parsed nodes get child arrays of their final size, parent pointers set: on the fast paths
// packed into shared blocks (exactly the count), on the general ones an array of their own with
// one free slot (null). Appending later grows them by the usual steps either way; a packed array
// is first copied into one of its own.
TEST(XMLParserTest, ParsedChildListsAreExactAndStillGrow)
{
    const XMLTree& tree = XMLTree::Shared();
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "general");
        XMLTree::SetFastParsing(fast);
        XMLNode* root = nullptr;
        ASSERT_EQ(tree.Parse(u"<a><b>x</b><c/><d><e/></d></a>"_s, root), 0);
        XMLTree::SetFastParsing(true);
        CRoot owner(root);
        std::vector<const XMLNode*> stack{root};
        while (!stack.empty()) {
            const XMLNode* n = stack.back();
            stack.pop_back();
            if (n->children.Count() == 0) {
                EXPECT_EQ(n->children.Items(), nullptr) << n->GetName().toStdString();
                continue;
            }
            EXPECT_EQ(n->children.IsPacked(), fast);
            if (fast) {
                EXPECT_EQ(n->children.Capacity(), n->children.Count());
            } else {
                EXPECT_EQ(n->children.Capacity(), n->children.Count() + 1);
                EXPECT_EQ(n->children.Items()[n->children.Count()], nullptr);
            }
            for (int i = 0; i < n->GetChildCount(); ++i) {
                EXPECT_EQ(n->GetChild(i)->parent, n);
                stack.push_back(n->GetChild(i));
            }
        }
        root->AddChild(XMLNodeData{u"f"_s, {}, true, false, false}); // 4 children fill 4 slots
        EXPECT_FALSE(root->children.IsPacked());
        EXPECT_EQ(root->children.Capacity(), 6);
        EXPECT_EQ(root->children.Items()[4], nullptr);
        EXPECT_EQ(root->children.Items()[5], nullptr);
        QString out;
        tree.ToString(root, out, {}, {}, -1);
        EXPECT_EQ(out, u"<a><b>x</b><c/><d><e/>\r\n</d><f></f>\r\n</a>");
    }
}

// The elements of a parse share one name object per name, and nodes of a parse share blocks of
// child arrays: each node still changes alone, and a subtree taken out of its tree lives on
// after the tree is freed (the blocks go with their last array: AddressSanitizer checks).
TEST(XMLParserTest, SharedNamesAndPackedArraysStayIndependent)
{
    const XMLTree tree;
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(u"<a><b k=\"1\"><c>x</c><c>y</c></b><b><c>z</c></b><b/></a>"_s, root), 0);
    XMLNode* first = root->GetChild(0);
    XMLNode* second = root->GetChild(1);
    EXPECT_EQ(first->GetName().constData(), second->GetName().constData());
    first->MutableName().append(u'2');
    second->GetChild(0)->SetName(u"d"_s);
    tree.SetAttribute(second, u"m", u"2");
    first->GetChild(1)->SetAttributes(u"n=\"3\""_s);
    first->InsertChild(tree.CreateNode(u"e"_s), 1);
    XMLNode* copy = second->Clone();
    second->DeleteChild(0);
    QString out;
    tree.ToString(root, out, {}, {}, -1);
    EXPECT_EQ(out, u"<a><b2 k=\"1\"><c>x</c><e></e><c n=\"3\">y</c>\r\n</b2><b m=\"2\"></b><b/>\r\n</a>"_s);
    // A text node keeps attribute text given to it, copies included.
    XMLNode* text = first->AddChild(XMLNodeData{u"t"_s, u"k=\"v\""_s, false, false, false});
    EXPECT_EQ(text->GetAttributes(), u"k=\"v\"");
    const std::unique_ptr<XMLNode> textCopy(text->Clone());
    EXPECT_EQ(textCopy->GetAttributes(), u"k=\"v\"");
    XMLNode* kept = root->GetChild(0);
    root->DetachChild(kept);
    tree.DeleteNode(root);
    out.clear();
    tree.ToString(kept, out, {}, {}, -1);
    EXPECT_EQ(out, u"<b2 k=\"1\"><c>x</c><e></e><c n=\"3\">y</c>t\r\n</b2>"_s);
    out.clear();
    tree.ToString(copy, out, {}, {}, -1);
    EXPECT_EQ(out, u"<b m=\"2\"><d>z</d>\r\n</b>"_s);
    tree.DeleteNode(kept);
    tree.DeleteNode(copy);
}

// Repeated short attribute texts and texts share one string; changing one node's copy leaves
// the others as they were.
TEST(XMLParserTest, RepeatedShortTextsAreSharedSafely)
{
    const XMLTree tree(nullptr, true);
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(u"<a><b k=\"1\">igen</b><b k=\"1\">igen</b><b k=\"1\">ig&amp;en</b></a>"_s, root), 0);
    CRoot owner(root);
    XMLNode* first = root->GetChild(0);
    XMLNode* second = root->GetChild(1);
    EXPECT_EQ(first->GetAttributes().constData(), second->GetAttributes().constData());
    EXPECT_EQ(first->GetChild(0)->GetName().constData(), second->GetChild(0)->GetName().constData());
    ASSERT_EQ(tree.SetAttribute(first, u"k", u"2"), 0);
    tree.SetText(second, u"nem");
    QString out;
    tree.ToString(root, out, {}, {}, -1);
    EXPECT_EQ(out, u"<a><b k=\"2\">igen</b><b k=\"1\">nem</b><b k=\"1\">ig&amp;en</b>\r\n</a>");
}

// Longer texts and attribute texts of one parse share blocks of memory: each stays its own
// string (zero-terminated, changed alone), and one kept after its tree is gone still reads and
// grows correctly.
TEST(XMLParserTest, PackedTextsStayIndependent)
{
    const XMLTree tree;
    XMLNode* root = nullptr;
    ASSERT_EQ(tree.Parse(u"<a><b k=\"hosszabb attribútum szöveg, harmincnál több\">Első hosszabb szöveg, harminckét "
                         u"betűnél hosszabb</b><b k=\"második hosszabb attribútum szövege itt\">Második hosszabb "
                         u"szöveg, harminckét betűnél hosszabb</b></a>"_s,
                         root),
              0);
    XMLNode* first = root->GetChild(0);
    XMLNode* second = root->GetChild(1);
    QString kept = second->GetChild(0)->GetName();
    QString keptAttributes = second->GetAttributes();
    EXPECT_EQ(kept.utf16()[kept.size()], 0);
    EXPECT_EQ(keptAttributes.utf16()[keptAttributes.size()], 0);
    ASSERT_EQ(tree.SetAttribute(first, u"k", u"új érték, szintén jó hosszú, hogy ne legyen rövid"), 0);
    first->GetChild(0)->MutableName().append(u" és még több");
    QString out;
    tree.ToString(root, out, {}, {}, -1);
    EXPECT_EQ(out, u"<a><b k=\"új érték, szintén jó hosszú, hogy ne legyen rövid\">Első hosszabb szöveg, harminckét "
                   u"betűnél hosszabb és még több</b><b k=\"második hosszabb attribútum szövege itt\">Második hosszabb "
                   u"szöveg, harminckét betűnél hosszabb</b>\r\n</a>"_s);
    tree.DeleteNode(root);
    QString grown = kept;
    grown.append(u" — megtartva");
    grown.prepend(u"» ");
    EXPECT_EQ(kept, u"Második hosszabb szöveg, harminckét betűnél hosszabb"_s);
    EXPECT_EQ(grown, u"» Második hosszabb szöveg, harminckét betűnél hosszabb — megtartva"_s);
    EXPECT_EQ(keptAttributes, u"k=\"második hosszabb attribútum szövege itt\""_s);
    // The last string of its block grows in place, over room no one else uses now.
    grown = QString();
    keptAttributes = QString();
    QString alone = std::move(kept);
    alone.append(u" + húsz betű még ide");
    EXPECT_EQ(alone, u"Második hosszabb szöveg, harminckét betűnél hosszabb + húsz betű még ide"_s);
    alone.append(QString(3000, u'x'));
    EXPECT_EQ(alone.size(), 72 + 3000);
    EXPECT_EQ(alone.utf16()[alone.size()], 0);
}

// Nodes are made and freed on several threads at once (they share one pool of node slots).
// Names and texts repeated in a document take their references in batches while it is parsed;
// the spare ones go back when the parse ends, and a freed tree gives its references back counted
// per object, so that a string kept after its tree is freed is its data's only holder (detached),
// and a change to one never shows in another.
TEST(XMLParserTest, BatchedReferencesAreExactAfterTheParse)
{
    const XMLTree tree;
    const CTempFolder folder;
    QString text = u"<a>"_s;
    for (int i = 0; i < 3000; ++i)
        text += u"<b k=\"1\">igen</b><c k=\"hosszabb attribútum szöveg, amely nem rövid szöveg\">%1 hosszabb szöveg, "
                u"több mint harminckét karakter</c>"_s.arg(i % 7);
    text += u"</a>"_s;
    const QString path = folder.Path(u"refs.xml"_s);
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file);
        XMLNode* root = nullptr;
        ASSERT_EQ(file ? tree.LoadFile(path, root) : tree.Parse(text, root), 0);
        ASSERT_EQ(root->GetChildCount(), 6000);
        // One copy of each distinct piece of shared data (texts may share a packed block).
        std::vector<QString> kept;
        const auto keep = [&](QString s) {
            for (QString& k : kept)
                if (k.data_ptr().d_ptr() == s.data_ptr().d_ptr())
                    return;
            kept.push_back(std::move(s));
        };
        for (const int i : {0, 1, 2999 * 2, 2999 * 2 + 1}) {
            const XMLNode* n = root->GetChild(i);
            keep(n->GetName());
            keep(n->GetAttributes());
            keep(n->GetChild(0)->GetName());
        }
        XMLNode* b = root->GetChild(2);
        b->SetAttributes(u"k=\"2\""_s);
        EXPECT_EQ(root->GetChild(4)->GetAttributes(), u"k=\"1\""_s);
        EXPECT_EQ(root->GetChild(0)->GetAttributes(), u"k=\"1\""_s);
        tree.DeleteNode(root);
        for (const QString& k : kept)
            EXPECT_TRUE(k.isDetached()) << k.toStdString();
    }
}

TEST(XMLParserTest, TreesOnSeveralThreads)
{
    QString text = u"<a>"_s;
    for (int i = 0; i < 2000; ++i)
        text += u"<b n=\"%1\">%1</b>"_s.arg(i);
    text += u"</a>"_s;
    std::vector<XMLNode*> roots(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                XMLNode* root = nullptr;
                XMLTree::Shared().Parse(text, root);
                XMLNode* keep = root->Clone();
                delete root;
                delete roots[std::size_t(t * 2 + round % 2)];
                roots[std::size_t(t * 2 + round % 2)] = keep;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (XMLNode*& root : roots) {
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetChildCount(), 2000);
        QString value;
        EXPECT_EQ(XMLTree::Shared().GetAttribute(root->GetChild(1999), u"n", value), 0);
        EXPECT_EQ(value, u"1999");
        delete root;
    }
}

// The parser's fast paths (start tags told by one character, short texts taken straight from the
// table of repeats) build the same trees as its general paths: every document of the table is
// parsed both ways, by a plain and a translating tree with an empty-element name, with and
// without the prefix filter and whitespace dropping, from the string and from a file.
TEST(XMLParserTest, FastPathsBuildTheTreesOfTheGeneralPaths)
{
    std::vector<QString> documents = {
        u"<a><b k=\"1\">igen</b><b k=\"1\">igen</b><c/><d></d></a>"_s,
        u"<?xml version=\"1.0\"?><!-- m --><!DOCTYPE a [<!ENTITY x \"<y>\">]><a>t<![CDATA[<&>]]>u</a>"_s,
        u"<a>\r\n  <b>sor\r\nvég</b>\r\n  <b\r\nx=\"1\">  </b><br>x</br><br/></a>"_s,
        u"<a>&amp;&lt;&#337;&#x151;&nbsp;<b t='&quot;'>r&eacute;</b></a>"_s,
        u"<ns:a><ns:b q=\"a>b\">1</ns:b><c>nem</c><ns:c/>2</ns:a><!-- after -->"_s,
        u"<a><b>0123456789012345678901234567890</b><b>01234567890123456789012345678901</b>"
        u"<b>012345678901234567890123456789012</b></a>"_s,
        u"<a><?pi x?><b/ ><c a=b'c>d</c><</a>"_s, // broken: both ways fail alike
        u"<a><b></a>"_s,
        u"<a>x</a>trailing<b/>"_s,
        u"< a>x</ a>"_s,
        u"<a>text ending in <"_s,
        u"<a><b x = \"1>2\" y =\t'3>4'>t</b ><c k=v\"w>u</c><d k=\"v\" 'x>y</d><e k=\"a\"\"b>c\">v</e></a>"_s,
        u"<a><b k=\"0123456789>0123\" l='\"x\"' m=\"'\">t</b\t><ns:b k='>'>x</ns:b></a>"_s,
    };
    // End tags taken in place on the fast paths: names with quotes, names that are a prefix of
    // the open one or longer, stray end tags.
    for (const char16_t* row : {u"<a><b=\"x y\">t</b=\"x></a>", u"<a><b='q'>t</b='q'></a>", u"<a><abc>t</ab></a>",
                                u"<a><ab>t</abc></a>", u"<a/></a>", u"<a><b>t</b></a></a>", u"<a><b>t</b\r\n></a>"})
        documents.push_back(QString::fromUtf16(row));
    // End tags and repeated names and texts compared unit by unit on the fast paths: every length
    // up to past the word-wise comparison, equal and differing in the first, a middle or the
    // last unit.
    for (int length = 1; length <= 40; ++length) {
        const QString name = QString(length, u'n');
        for (const int at : {0, length / 2, length - 1}) {
            QString other = name;
            other[at] = u'm';
            documents.push_back(u"<a><%1>%1</%1><%2 k=\"%1\">%2</%2><%1>%2</%2></a>"_s.arg(name, other));
        }
    }
    // Start tags split in one pass (the name's end and the tag's end): names ended by '>', "/>", a
    // space, tab or no-break space (one or several, before attributes, '/' or '>'); names holding
    // punctuation, a control or '=' before a quote; blanks before the name; line breaks after it.
    // Texts told in one pass: line breaks (CR, LF, both), only blanks, '&', after the root.
    // (These parse: the last three rows fail alike.)
    std::vector<QString> parsing;
    for (const char16_t* row :
         {u"<a><b\tk=\"1\"\t/><c\u00A0k='2'\u00A0>x</c><d  \t k=\"3\" \t/><d k=\"4\"  / ></d><e /><f/ ></f/><g//><h\t></h></a>",
          u"<a><b= \"x>y\">t</b=><c&d k=\"1\">t</c&d><e!#$%>u</e!#$%><f\u0001g>v</f\u0001g><h-i.j_k/></a>",
          u"<a><b  \r\n k=\"1\">t</b><c \n>u</c><d\t\rk='2'/><e k=\"1\r\n2\"/><f\r\n/></a>",
          u"<a><b/c>t</b/c>< d>u</d><e \u00A0 =\"'\">v</e></a>", u"<a>x\ry</a>", u"<a>x\ny<b/>  \r\n  z\r</a>",
          u"<a>  x  <b/>\u00A0\t</a>  ", u"<a><b/></a>\r\n szöveg ", u"<a k=\"v\">&amp;x\r\n&lt;<b>&gt;\n</b>a&amp;b</a>"})
        parsing.push_back(QString::fromUtf16(row));
    documents.insert(documents.end(), parsing.begin(), parsing.end());
    for (const char16_t* row : {u"<a><>x</a>", u"<a><b k=\"1\" ", u"<a><bcdefghijklmnop"})
        documents.push_back(QString::fromUtf16(row));
    // Attribute texts and texts found through the slot of the last one of the same element name:
    // repeats, alternations and more distinct texts than the table has slots (slots replaced under
    // a hint). More elements of one name than a batch of name references. Long: compared without
    // the prefix filter only, whitespace dropped.
    QString hinted = u"<a>"_s;
    for (int i = 0; i < 500; ++i)
        hinted += u"<b k=\"v%1\">%2</b><c k=\"%3\">%3</c>"_s.arg(i % 400).arg(i % 3).arg(i % 2 ? u"egy"_s : u"kettő"_s);
    const std::vector<QString> longDocuments = {hinted + u"</a>"_s,
                                                u"<a>"_s + QString(u"<b k=\"1\">x</b>"_s).repeated(4200) + u"</a>"_s};
    // More distinct element names than the parse interns, those past the bound repeated.
    QString manyNames = u"<a>"_s;
    for (int i = 0; i < 4200; ++i)
        manyNames += u"<n%1>t</n%1>"_s.arg(i);
    documents.push_back(manyNames + u"<n4150 k=\"v\"/><n4199>x</n4199><n4199/><n7/></a>"_s);
    const XMLTree plain;
    const XMLTree translating(nullptr, true, {u"br"_s});
    const CTempFolder folder;
    const QString path = folder.Path(u"fast.xml"_s);
    // The tree as a string of every node with its flags; "FAIL" when the parse fails.
    const auto parse = [&](const XMLTree& tree, const QString& text, QStringView prefix, bool drop, bool file,
                           int encoding = TextEncodingUtf8) {
        XMLNode* root = nullptr;
        const int rc = file ? tree.LoadFile(path, root, prefix, drop, encoding) : tree.Parse(text, root, prefix, drop);
        CRoot owner(root);
        if (rc != 0)
            return u"FAIL"_s;
        QString out;
        std::vector<const XMLNode*> stack{root};
        while (!stack.empty()) {
            const XMLNode* n = stack.back();
            stack.pop_back();
            out += u"[%1%2%3|%4|%5|%6]"_s.arg(int(n->IsElement())).arg(int(n->IsEmpty()))
                       .arg(int(n->IsSelfClosing())).arg(n->GetName(), n->GetAttributes()).arg(n->GetChildCount());
            for (int i = n->GetChildCount() - 1; i >= 0; --i)
                stack.push_back(n->GetChild(i));
        }
        // Then edited: every element renamed, the ones with children given one more, and then
        // their first child freed (the parser's child arrays and shared names change alike).
        std::vector<XMLNode*> elements{root};
        for (std::size_t at = 0; at < elements.size(); ++at) {
            XMLNode* n = elements[at];
            for (int i = 0; i < n->GetChildCount(); ++i)
                if (n->GetChild(i)->IsElement())
                    elements.push_back(n->GetChild(i));
        }
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) { // the deepest first
            XMLNode* n = *it;
            n->MutableName().append(u'2');
            if (n->HasNoChildren())
                continue;
            n->AddChild(XMLNodeData{u"új"_s, u"k=\"1\""_s, true, false, false});
            n->DeleteChild(0);
        }
        QString edited;
        tree.ToString(root, edited, {}, {}, -1);
        return out + edited;
    };
    int succeeded = 0;
    for (const QString& text : longDocuments) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        out.close();
        for (const XMLTree* tree : {&plain, &translating})
            for (const bool file : {false, true}) {
                SCOPED_TRACE((text.left(64) + u" file="_s + QString::number(file) + u" translate="_s +
                              QString::number(tree->Translates())).toStdString());
                const QString fast = parse(*tree, text, {}, true, file);
                XMLTree::SetFastParsing(false);
                const QString general = parse(*tree, text, {}, true, file);
                XMLTree::SetFastParsing(true);
                EXPECT_EQ(fast.toStdString(), general.toStdString());
                EXPECT_NE(fast, u"FAIL"_s);
            }
    }
    for (const QString& text : documents) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        out.close();
        for (const XMLTree* tree : {&plain, &translating})
            for (const QStringView prefix : {QStringView(), QStringView(u"ns")})
                for (const bool drop : {true, false})
                    for (const bool file : {false, true}) {
                        SCOPED_TRACE((text + u" prefix="_s + prefix.toString() + u" drop="_s + QString::number(drop) +
                                     u" file="_s + QString::number(file) + u" translate="_s +
                                     QString::number(tree->Translates())).toStdString());
                        const QString fast = parse(*tree, text, prefix, drop, file);
                        XMLTree::SetFastParsing(false);
                        const QString general = parse(*tree, text, prefix, drop, file);
                        XMLTree::SetFastParsing(true);
                        EXPECT_EQ(fast.toStdString(), general.toStdString());
                        succeeded += fast != u"FAIL"_s;
                        if (!prefix.isEmpty() || std::find(parsing.begin(), parsing.end(), text) == parsing.end())
                            continue;
                        EXPECT_NE(fast, u"FAIL"_s);
                    }
    }
    // UTF-8 files are decoded straight from their bytes on the fast path: the same units as the
    // text reader's, broken sequences included (a stray continuation byte leads a two-byte
    // sequence, five- and six-byte leads, 0xFE giving a zero that ends the document, values
    // above U+10FFFF cut to 16 bits, a sequence cut off by the end of the file dropped), with and
    // without a byte-order mark, and in documents long enough that sequences straddle the pieces.
    std::vector<QByteArray> files = {
        "\xEF\xBB\xBF<a>x</a>",
        "<a>\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91 \xF0\x9F\x98\x80</a>",
        "<a>\x80x\xBFy\xC3</a></a>",
        "<a>\xF8\x88\x80\x80\x80z\xFC\x84\x80\x80\x80\x80w\xF4\x90\x80\x80v\xED\xA0\x80</a>",
        "<a>u\xFE\x80\x80\x80\x80\x80v</a>",
        "<a>x</a>\xE2\x82",
        "<a>x\xF0\x9F\x98",
        "\xEF\xBB<a/>",
        QByteArray("<a>0123456789abcdef") + '\0' + QByteArray("ghij</a>"), // a zero ends the document
        QByteArray("<a>\xC3\xA1") + '\0' + QByteArray("0123456789abcdefghijklmnop</a>"),
        QByteArray("<a>0123456789abcdefghijklmnopqrstuvwxyz\xC3\xA1</a><b>") + '\0',
        // How LoadFile tells the encoding from the first bytes: marks, declarations, short files.
        "",
        "\xEF\xBB\xBF",
        "\xEF",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC5\x91</a>",
        "<?xml version='1.0' encoding = 'utf8' ?>\r\n<a>\xC5\x91</a>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><a>\xC5\x91</a>",
        "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><a>\xF5</a>",
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>\xF5</a>",
        "<a>\xF5</a>",
        QByteArray("\xFF\xFE<\0a\0>\0x\0<\0/\0a\0>\0", 18),
        QByteArray("<\0?\0x\0m\0l\0?\0>\0<\0a\0/\0>\0", 22),
        QByteArray("\xFE\xFF\0<\0a\0/\0>", 10),
    };
    for (int shift = 0; shift < 3; ++shift) {
        QByteArray big = "\xEF\xBB\xBF<a>" + QByteArray(shift, 'x');
        for (int i = 0; big.size() < 200 * 1024; ++i)
            big += "<b n=\"\xC5\x91\">" + QByteArray(i % 5, 'y') + "\xC5\x91\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82\xAC</b>";
        files.push_back(big + "</a>");
    }
    // Longer than what the direct path reads whole: read in pieces.
    files.push_back(files.back() + QByteArray(300 * 1024, ' ') + "<b>\xC5\x91</b>");
    for (const QByteArray& bytes : files) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        for (const XMLTree* tree : {&plain, &translating})
            for (const bool drop : {true, false})
                for (const int encoding : {0, int(TextEncodingUtf8)}) {
                    SCOPED_TRACE((bytes.left(64).toHex() + " drop=" + QByteArray::number(drop) + " encoding=" +
                                  QByteArray::number(encoding)).toStdString());
                    const QString fast = parse(*tree, {}, {}, drop, true, encoding);
                    XMLTree::SetFastParsing(false);
                    const QString general = parse(*tree, {}, {}, drop, true, encoding);
                    XMLTree::SetFastParsing(true);
                    EXPECT_EQ(fast.toStdString(), general.toStdString());
                    succeeded += fast != u"FAIL"_s;
                }
    }
    // Paths the direct path leaves to the general one or fails alike: a missing file, a folder,
    // a name with backslashes.
    QDir(folder.Path(u""_s)).mkpath(u"sub"_s);
    {
        QFile out(folder.Path(u"sub/in.xml"_s));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<a>x</a>");
    }
    for (const QString& name : {folder.Path(u"missing.xml"_s), folder.Path(u"sub"_s),
                                folder.Path(u"sub\\in.xml"_s), folder.Path(u"sub/in.xml"_s)}) {
        SCOPED_TRACE(name.toStdString());
        for (const int encoding : {0, int(TextEncodingUtf8)}) {
            XMLNode* fastRoot = nullptr;
            XMLNode* generalRoot = nullptr;
            const int fast = plain.LoadFile(name, fastRoot, {}, true, encoding);
            XMLTree::SetFastParsing(false);
            const int general = plain.LoadFile(name, generalRoot, {}, true, encoding);
            XMLTree::SetFastParsing(true);
            CRoot a(fastRoot), b(generalRoot);
            EXPECT_EQ(fast, general);
            EXPECT_EQ(fastRoot == nullptr, generalRoot == nullptr);
        }
    }
    EXPECT_GT(succeeded, 0);
}
