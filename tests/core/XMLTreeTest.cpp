// Nodes, child lists, paths, text and attributes of the XML tree.

#include "core/XMLTree.h"
#include "core/XMLEntity.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Parse hands out a raw pointer that its caller has to delete. CRoot does that at the end of the
// test's scope, including when an ASSERT returns early.
struct CRootDeleter
{
    void operator()(XMLNode* n) const { delete n; }
};
using CRoot = std::unique_ptr<XMLNode, CRootDeleter>;

// The check is an EXPECT, so a failed parse is reported but the test goes on with whatever Parse
// left in root, null included.
CRoot ParseOk(const XMLTree& tree, const QString& text)
{
    XMLNode* root = nullptr;
    EXPECT_EQ(tree.Parse(text, root), 0) << text.toStdString();
    return CRoot(root);
}

// The first of the three flags separates elements from text nodes: it is true here and false where
// a test builds a text node by hand.
XMLNodeData Element(const QString& name)
{
    return XMLNodeData{name, {}, true, false, false};
}

} // namespace

TEST(XMLNodeTest, ChildListGrowsAndKeepsAFreeSlot)
{
    // One slot beyond the last child stays allocated and null, so Items() can be walked until a
    // null pointer. The list therefore grows when an insertion would fill it, not when it is
    // already full: 9 children fit into 10 slots, while the 10th raises the capacity to 15 (10 *
    // 1.5) and the 15th to 22 (15 * 1.5, rounded down).
    XMLNode root(Element(u"r"_s));
    std::vector<int> capacities;
    for (int i = 0; i < 16; ++i) {
        root.AddChild(Element(QString::number(i)));
        capacities.push_back(root.children.Capacity());
        EXPECT_LT(root.children.Count(), root.children.Capacity());
        EXPECT_EQ(root.children.Items()[root.children.Count()], nullptr);
    }
    EXPECT_EQ(capacities[8], 10);  // 9 children
    EXPECT_EQ(capacities[9], 15);  // the 10th
    EXPECT_EQ(capacities[14], 22); // the 15th
}

TEST(XMLNodeTest, InsertRemoveMoveCopy)
{
    XMLNode root(Element(u"r"_s));
    XMLNode* a = root.AddChild(Element(u"a"_s));
    XMLNode* c = root.AddChild(Element(u"c"_s));
    // Inserting at 1 pushes c from index 1 to 2, which the IndexOfChild check below relies on.
    XMLNode* b = root.AddChildAt(Element(u"b"_s), 1);
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChild(1), b);
    EXPECT_EQ(b->parent, &root);
    EXPECT_EQ(root.GetChild(3), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    EXPECT_EQ(root.IndexOfChild(c), 2);

    // An index above the count inserts nothing and loses nothing.
    EXPECT_EQ(root.AddChildAt(Element(u"x"_s), 5), nullptr);
    EXPECT_FALSE(root.DeleteChild(3));
    EXPECT_EQ(root.GetChildCount(), 3);

    // Detaching takes the node out of the list without deleting it, so the pointer stays usable
    // and must be inserted again to be owned by a tree.
    root.DetachChild(a);
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.IndexOfChild(a), -1);
    EXPECT_EQ(a->parent, &root); // keeps its old parent until inserted elsewhere
    // Index 2 equals the current count, which is still valid and appends. The order is now b, c,
    // a.
    EXPECT_TRUE(root.InsertChild(a, 2));
    EXPECT_EQ(root.GetChild(2), a);

    // A text node carries its text in the name field, so GetName() returns it further down.
    a->AddChild(XMLNodeData{u"t"_s, {}, false, false, false});
    // The arguments are the new parent, the position in its list and the index in this node's
    // list. Here index 2 is a, which leaves b and c under root.
    EXPECT_TRUE(root.MoveChildTo(c, 0, 2)); // a moves under c
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(c->GetChild(0), a);
    EXPECT_EQ(a->parent, c);
    EXPECT_FALSE(root.MoveChildTo(c, 0, 7));
    // Child 0 of c is a itself, so this would make a its own parent and cut the branch off from
    // the root.
    EXPECT_FALSE(c->MoveChildTo(a, 0, 0)); // not into its own subtree

    // The copy is deep and goes in front, giving copy, b, c under root. Its nodes are new and
    // their parent pointers lead into the copy, not back to c.
    EXPECT_TRUE(c->CopyTo(&root, 0));
    XMLNode* copy = root.GetChild(0);
    ASSERT_NE(copy, c);
    ASSERT_EQ(copy->GetChildCount(), 1);
    EXPECT_EQ(copy->GetChild(0)->GetName(), u"a");
    EXPECT_EQ(copy->GetChild(0)->GetChild(0)->GetName(), u"t");
    EXPECT_EQ(copy->GetChild(0)->parent, copy);

    EXPECT_TRUE(root.DeleteChild(0));
    root.DeleteChildren();
    EXPECT_TRUE(root.HasNoChildren());
}

// Within one parent the moved child lands in front of the child that stood at the position.
TEST(XMLNodeTest, MoveWithinOneParent)
{
    struct Case
    {
        int position;
        int index;
        const char* order;
    };
    // Positions count in the list as it stands before the move. With position 2 and index 0, a
    // lands in front of c and so ends at index 1: "bac". Position 3 is the end of the list. A
    // child moved in front of itself or of its next sibling stays where it is, and the call still
    // returns true.
    const Case cases[] = {
        {0, 2, "cab"}, {1, 2, "acb"}, {2, 2, "abc"}, {3, 2, "abc"},
        {0, 0, "abc"}, {1, 0, "abc"}, {2, 0, "bac"}, {3, 0, "bca"},
    };
    for (const Case& c : cases) {
        XMLNode root(Element(u"r"_s));
        for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
            root.AddChild(Element(name));
        EXPECT_TRUE(root.MoveChildTo(&root, c.position, c.index));
        QString order;
        for (int i = 0; i < root.GetChildCount(); ++i)
            order += root.GetChild(i)->GetName();
        EXPECT_EQ(order, QString::fromLatin1(c.order)) << c.position << " " << c.index;
    }
}

TEST(XMLNodeTest, IteratorWithAndWithoutName)
{
    const XMLTree& tree = XMLTree::Shared();
    CRoot root = ParseOk(tree, u"<r>t<x/><y/><x id=\"2\"/></r>"_s);
    XMLChildIterator all(root.get());
    XMLNode* child = nullptr;
    // A start value that is not among the expected kinds shows that the 3 checked after the loop
    // was set by Next.
    int kind = -5;
    std::vector<int> kinds;
    while (all.Next(child, kind) == 0 && child)
        kinds.push_back(kind);
    // Text reports kind 0 and elements report 1. The call after the last child sets kind to 3 and
    // ends the loop; only a further call is checked for -1.
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(all.Next(child, kind), -1);

    XMLChildIterator named(root.get());
    int found = 0;
    // With a name there is no separate end step returning 0, otherwise found would be 3. Text and
    // y are passed over, and the failing call resets child to null.
    while (named.Next(child, kind, u"x") == 0)
        ++found;
    EXPECT_EQ(found, 2);
    EXPECT_EQ(child, nullptr);
}

TEST(XMLTreeTest, FindNodeAndText)
{
    const XMLTree& tree = XMLTree::Shared();
    CRoot root = ParseOk(tree, u"<r><x>1</x><x id=\"9\">2</x><p>a<b>x</b>c</p><e/></r>"_s);
    XMLNode* found = nullptr;
    // An empty path means the start node itself.
    EXPECT_EQ(tree.FindNode(root.get(), found, u""), 0);
    EXPECT_EQ(found, root.get());
    // A leading, trailing or doubled slash makes an empty step, which fails just like a name that
    // does not exist. The result pointer is cleared, so the root found above does not linger.
    for (const char16_t* bad : {u"/x", u"x/", u"q", u"p//b"}) {
        EXPECT_EQ(tree.FindNode(root.get(), found, bad), -1) << QString::fromUtf16(bad).toStdString();
        EXPECT_EQ(found, nullptr);
    }
    ASSERT_EQ(tree.FindNode(root.get(), found, u"x"), 0);
    QString value;
    EXPECT_EQ(tree.GetAttribute(found, u"id", value), -1); // the first x has none

    QString text;
    // Only the direct text children are joined: "a" and "c" without the "x" inside b.
    EXPECT_EQ(tree.GetText(root.get(), text, u"p"), 0);
    EXPECT_EQ(text, u"ac");
    EXPECT_EQ(tree.GetPathText(root.get(), text, u"p/b"), 0);
    EXPECT_EQ(text, u"x");
    // An element without text counts as a failure, and the "x" left from the previous call is
    // cleared.
    EXPECT_EQ(tree.GetText(root.get(), text, u"e"), -1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(tree.GetText(root.get(), text, u"nope"), -1);
}

TEST(XMLTreeTest, ReadAttributeCases)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* name;
        int result;
        const char16_t* value;
    };
    // A name has to match as a whole, so "id" is not found in "idx", nor is "dx". A bare word
    // without '=' is passed over, an unquoted value ends at a blank, and a value whose closing
    // quote is missing runs to the end of the text.
    const Case cases[] = {
        {u"idx=\"5\" id=\"3\"", u"id", 0, u"3"},
        {u"idx=\"5\" id=\"3\"", u"dx", -1, u""},
        // names inside quoted values are skipped
        {u"a=\"x id=5 y\"", u"id", -1, u""},
        {u"t=\"x id=5\" id=\"7\"", u"id", 0, u"7"},
        {u"t='a=\"1\"' a=\"2\"", u"a", 0, u"2"},
        {u"flag id=\"4\"", u"flag", -1, u""},
        {u"flag id=\"4\"", u"id", 0, u"4"},
        {u"a = 'q r' b=plain c=\"x", u"a", 0, u"q r"},
        {u"a = 'q r' b=plain c=\"x", u"b", 0, u"plain"},
        {u"a = 'q r' b=plain c=\"x", u"c", 0, u"x"},
        {u"a=", u"a", -1, u""},
        {u"ab=\"1\"", u"", -1, u""},
    };
    for (const Case& c : cases) {
        // The old content must be gone after failures too: those cases expect an empty string.
        QString out = u"junk"_s;
        EXPECT_EQ(XMLTree::ReadAttribute(QStringView(c.text), QStringView(c.name), out), c.result)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(out, QString::fromUtf16(c.value));
    }
}

TEST(XMLTreeTest, WriteAttributeCases)
{
    struct Case
    {
        const char16_t* before;
        const char16_t* name;
        const char16_t* value;
        int result;
        const char16_t* after;
    };
    // An empty value removes the attribute, and removing an absent one succeeds without a change.
    // Replacing or removing leaves one blank at the joints, while appending keeps the existing
    // spacing. A value with double quotes is put between single quotes; one with both kinds cannot
    // be written. Unlike reading, writing refuses an unclosed quote or a name without '=', and the
    // text then stays as it was.
    const Case cases[] = {
        {u"a=\"1\"  b=\"2\"  c=\"3\"", u"b", u"", 0, u"a=\"1\" c=\"3\""},
        {u"a=\"1\"  b=\"2\"  c=\"3\"", u"b", u"9", 0, u"a=\"1\" b=\"9\" c=\"3\""},
        {u"a=\"1\"  b=\"2\"  c=\"3\"", u"d", u"4", 0, u"a=\"1\"  b=\"2\"  c=\"3\" d=\"4\""},
        {u"", u"d", u"4", 0, u"d=\"4\""},
        {u"a=\"1\"", u"a", u"", 0, u""},
        {u"a=\"1\"", u"a", u"x \"y\"", 0, u"a='x \"y\"'"},
        // a double quote is never written between double quotes, blank or not
        {u"a=\"1\"", u"a", u"say\"hi\"", 0, u"a='say\"hi\"'"},
        {u"a=\"1\"", u"a", u"it's \"x\"", -1, u"a=\"1\""},
        {u"a=\"1", u"a", u"2", -1, u"a=\"1"},
        {u"x=\"1\" a", u"a", u"2", -1, u"x=\"1\" a"},
        // names and '=' inside other values are not attributes
        {u"t=\"x id=5\" id=\"7\"", u"id", u"9", 0, u"t=\"x id=5\" id=\"9\""},
        {u"t=\"x id=5\"", u"id", u"9", 0, u"t=\"x id=5\" id=\"9\""},
        {u"t=\"x id=5\" id=\"7\"", u"id", u"", 0, u"t=\"x id=5\""},
        {u"t='id=\"1\"' u=\"2\"", u"id", u"", 0, u"t='id=\"1\"' u=\"2\""},
        {u"flag id=\"4\"", u"flag", u"1", -1, u"flag id=\"4\""},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf16(c.before);
        EXPECT_EQ(XMLTree::WriteAttribute(text, QStringView(c.name), QStringView(c.value)), c.result)
            << QString::fromUtf16(c.before).toStdString();
        EXPECT_EQ(text, QString::fromUtf16(c.after));
    }
}

TEST(XMLTreeTest, AttributesThroughTheTree)
{
    // The flag turns on entity translation. It belongs to the tree object and not to the nodes, so
    // the same nodes can be read raw through one tree and decoded through the other.
    XMLTree translating(nullptr, true);
    const XMLTree& shared = XMLTree::Shared();
    CRoot root = ParseOk(shared, u"<r n=\"  -42x\" d=\"3.25e1\" t=\"a &amp; b\"><c k=\"v\"/></r>"_s);
    std::int32_t n = 7;
    // Leading blanks are skipped and parsing stops at the first character that is no digit, so "
    // -42x" gives -42.
    EXPECT_EQ(shared.GetAttributeInt(root.get(), u"n", n), 0);
    EXPECT_EQ(n, -42);
    // The reset makes it visible that a missing attribute leaves the caller's value alone, which
    // lets callers preset a default.
    n = 7;
    EXPECT_EQ(shared.GetAttributeInt(root.get(), u"missing", n), -1);
    EXPECT_EQ(n, 7);
    double d = 0;
    EXPECT_EQ(shared.GetAttributeDouble(root.get(), u"d", d), 0);
    EXPECT_DOUBLE_EQ(d, 32.5);

    QString value;
    EXPECT_EQ(shared.GetAttribute(root.get(), u"t", value), 0);
    EXPECT_EQ(value, u"a &amp; b");
    EXPECT_EQ(translating.GetAttribute(root.get(), u"t", value), 0);
    EXPECT_EQ(value, u"a & b");
    EXPECT_EQ(shared.GetAttribute(root.get(), u"k", value, u"c"), 0);
    EXPECT_EQ(value, u"v");
    // A missing child reads like a present, empty attribute.
    value = u"junk"_s;
    EXPECT_EQ(shared.GetAttribute(root.get(), u"k", value, u"nochild"), 0);
    EXPECT_TRUE(value.isEmpty());

    // The value holds markup characters and single quotes; encoding on write and decoding on read
    // have to cancel out.
    EXPECT_EQ(translating.SetAttribute(root.get(), u"t", u"<x> & 'y'"), 0);
    EXPECT_EQ(translating.GetAttribute(root.get(), u"t", value), 0);
    EXPECT_EQ(value, u"<x> & 'y'");
    EXPECT_EQ(shared.SetAttributeInt(root.get(), u"k", -5, u"c"), 0);
    EXPECT_EQ(root->GetChild(0)->GetAttributes(), u"k=\"-5\"");
    EXPECT_EQ(shared.SetAttributeDouble(root.get(), u"f", u"%.2f", 1.5, u"c"), 0);
    EXPECT_EQ(root->GetChild(0)->GetAttributes(), u"k=\"-5\" f=\"1.50\"");
    // Writing needs the child to exist and does not create it, whereas reading from a missing
    // child succeeds.
    EXPECT_EQ(shared.SetAttribute(root.get(), u"k", u"1", u"nochild"), -1);
}

TEST(XMLTreeTest, SetTextOnSharedAndTranslatingTrees)
{
    XMLTree translating(nullptr, true);
    const XMLTree& shared = XMLTree::Shared();
    CRoot root = ParseOk(shared, u"<r><c>old<d/></c></r>"_s);
    QString out;

    // Both the old text and the d element are replaced. The translating tree takes the string
    // literally, stores it unescaped in one text node, and escapes it only in ToString.
    EXPECT_EQ(translating.SetText(root.get(), u"1 < 2", u"c"), 0);
    XMLNode* c = root->GetChild(0);
    ASSERT_EQ(c->GetChildCount(), 1);
    EXPECT_EQ(c->GetChild(0)->GetName(), u"1 < 2");
    translating.ToString(c, out);
    EXPECT_EQ(out, u"<c>1 &lt; 2</c>\r\n");

    // The shared tree parses the string as markup, so the '<' breaks it. The failure is not rolled
    // back: the former content is gone and the part before the '<' remains.
    EXPECT_EQ(shared.SetText(root.get(), u"1 < 2", u"c"), -1);
    ASSERT_EQ(c->GetChildCount(), 1);
    EXPECT_EQ(c->GetChild(0)->GetName(), u"1 ");

    // Fragments through the shared instance become elements; line breaks and blanks stay.
    EXPECT_EQ(shared.SetText(c, u"<a x=\"1\">p\r\nq</a> "), 0);
    ASSERT_EQ(c->GetChildCount(), 2);
    EXPECT_EQ(c->GetChild(0)->GetName(), u"a");
    EXPECT_EQ(c->GetChild(0)->GetChild(0)->GetName(), u"p\r\nq");
    EXPECT_EQ(c->GetChild(1)->GetName(), u" ");

    EXPECT_EQ(shared.SetText(root.get(), u"", u"c"), 0);
    EXPECT_TRUE(c->HasNoChildren());
    EXPECT_EQ(shared.SetText(root.get(), u"x", u"missing"), -1);
    EXPECT_EQ(shared.SetText(c, u"<b>"), -1);
}

TEST(XMLTreeTest, EnsurePathAndNodePath)
{
    const XMLTree& tree = XMLTree::Shared();
    CRoot root = ParseOk(tree, u"<r><a/></r>"_s);
    // With true, the existing a is reused and only b is created. With false, a second a with its
    // own b is added, which is why root then has two children.
    XMLNode* b = tree.EnsurePath(root.get(), u"a/b", true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(b->parent, root->GetChild(0));
    XMLNode* b2 = tree.EnsurePath(root.get(), u"a/b", false);
    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_NE(b2, b);
    EXPECT_EQ(tree.EnsurePath(root.get(), u""), root.get());

    tree.SetText(b, u"text");
    QString path;
    // A text node adds a separator but no name, hence the trailing slash. A null QChar as
    // separator joins the names directly.
    EXPECT_EQ(tree.GetNodePath(b->GetChild(0), path, u'/'), 0);
    EXPECT_EQ(path, u"r/a/b/");
    tree.GetNodePath(b, path, QChar());
    EXPECT_EQ(path, u"rab");
}

TEST(XMLEntityTest, DecodeAndEncode)
{
    XMLEntity entity;
    struct Case
    {
        const char16_t* text;
        int result;
        const char16_t* decoded;
    };
    // Decoding carries on after a bad reference: the result is -1, but the rest of the text is
    // still delivered. Hexadecimal 151 is decimal 337, so both forms give the same letter, and
    // 128512 lies above 0xFFFF and becomes a surrogate pair. Character 0 is rejected and dropped.
    const Case cases[] = {
        {u"&#65;&amp;&nbsp;", -1, u"A&"},     // the unknown reference is dropped
        {u"AT&T Kft", 0, u"AT&T Kft"},         // no ';' after '&': kept literally
        {u"a & b; c", 0, u"a & b; c"},         // not a reference either
        {u"&lt;x&gt; &quot;&apos;", 0, u"<x> \"'"},
        {u"&#x151;&#337;", 0, u"őő"},
        {u"&#128512;", 0, u"\U0001F600"},
        {u"tail &", 0, u"tail &"},
        {u"&#0;x", -1, u"x"},
    };
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(entity.Decode(QStringView(c.text), out), c.result) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(out, QString::fromUtf16(c.decoded));
    }
    // An unknown set name fails before the output is touched, unlike a bad reference in the text.
    QString out = u"keep"_s;
    EXPECT_EQ(entity.Decode(u"x", out, u"nosuchset"), -1);
    EXPECT_EQ(out, u"keep");

    // Without entities of their own, a tab becomes a blank and a CR LF pair becomes a single
    // blank, so this text cannot be restored by decoding.
    EXPECT_EQ(entity.Encode(u"a\tb\r\nc", out), 0);
    EXPECT_EQ(out, u"a b c");
    EXPECT_EQ(entity.Encode(u"<&>'\"ő", out), 0);
    EXPECT_EQ(out, u"&lt;&amp;&gt;&apos;&quot;ő");

    // Once CR and LF have entities, they are encoded separately instead of being folded into a
    // blank, and the line break survives the round trip.
    XMLEntity app;
    app.AddEntity(u'\r', u"&cr;"_s);
    app.AddEntity(u'\n', u"&lf;"_s);
    EXPECT_EQ(app.Encode(u"a\r\nb", out), 0);
    EXPECT_EQ(out, u"a&cr;&lf;b");
    // Input and output are the same string, so Decode must not overwrite the output while it is
    // still reading from it.
    EXPECT_EQ(app.Decode(out, out), 0);
    EXPECT_EQ(out, u"a\r\nb");
    EXPECT_FALSE(app.SelectSet(u"other"));
    EXPECT_TRUE(app.SelectSet());
}
