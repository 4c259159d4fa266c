// The value readers of the content rules.

#include "ValidationTestSupport.h"

using namespace validationtest;

TEST(CheckerReaders, TextIntegerNumberAndDate)
{
    CXmlChecker checker;
    CStubDocument doc;
    XMLNode* root = doc.Load(QStringLiteral("<a><t>árvíztűrő</t><e></e><p><q>x</q></p></a>"));
    const XMLTree& tree = doc.m_tree;

    QString out = QStringLiteral("régi");
    EXPECT_TRUE(checker.HasPathText(tree, root, u"p/q", out));
    EXPECT_EQ(out, QStringLiteral("x"));
    out = QStringLiteral("régi");
    EXPECT_FALSE(checker.HasPathText(tree, root, u"p/nincs", out));
    EXPECT_FALSE(checker.HasPathText(tree, root, u"e", out)); // no text child counts as missing
    EXPECT_EQ(out, QStringLiteral("régi"));

    // CheckText: missing vs required, exact UTF-16 length.
    EXPECT_TRUE(checker.CheckText(tree, root, u"nincs", false, 0));
    EXPECT_TRUE(checker.CheckText(tree, root, u"t", false, 0));
    EXPECT_FALSE(checker.CheckText(tree, root, u"nincs", true, 0));
    EXPECT_TRUE(checker.CheckText(tree, root, u"t", true, 9, &out));
    EXPECT_FALSE(checker.CheckText(tree, root, u"t", true, 8, &out));
    EXPECT_EQ(out, QStringLiteral("árvíztűrő"));

    auto valueNode = [&](const QString& text) {
        return doc.Load(QStringLiteral("<v>%1</v>").arg(text));
    };
    const struct { const char16_t* text; bool integer; int value; bool nonZero; } numbers[] = {
        {u"12", true, 12, true},
        {u"  -7", true, -7, true},
        {u"+0", true, 0, false},
        {u"2147483647", true, 2147483647, true},
        {u"-2147483648", true, -2147483647 - 1, true},
        {u"2147483648", false, 0, true},     // beyond 32 bits: no wrap
        {u"99999999999999999999", false, 0, true},
        {u"12a", false, 0, false},
        {u"1.5", false, 0, true},
        {u"0.00", false, 0, false},
        {u"0", true, 0, false},
        {u"1,5", false, 0, false},
        {u"inf", false, 0, false},
        {u"nan", false, 0, false},
        {u"0x1A", false, 0, false},
        {u"1e3", false, 0, true},
        {u"1e", false, 0, false},
        {u".5", false, 0, true},
        {u"-", false, 0, false},
        {u"12 ", false, 0, false},
    };
    for (const auto& n : numbers) {
        XMLNode* v = valueNode(QString::fromUtf16(n.text));
        int value = -99;
        EXPECT_EQ(checker.IsInteger(tree, v, {}, true, 0, &value), n.integer) << QString::fromUtf16(n.text).toStdString();
        if (n.integer) {
            EXPECT_EQ(value, n.value);
        }
        EXPECT_EQ(checker.IsNonZeroNumber(tree, v, {}, true), n.nonZero) << QString::fromUtf16(n.text).toStdString();
    }
    XMLNode* v = valueNode(QStringLiteral("123"));
    EXPECT_FALSE(checker.IsInteger(tree, v, {}, true, 4));
    EXPECT_TRUE(checker.IsInteger(tree, v, {}, true, 3));
    EXPECT_TRUE(checker.IsInteger(tree, v, u"nincs", false, 3));
    EXPECT_FALSE(checker.IsNonZeroNumber(tree, v, u"nincs", true));

    QDateTime date;
    v = valueNode(QStringLiteral("1966-12-11"));
    EXPECT_TRUE(checker.IsDate(tree, v, {}, true, &date));
    EXPECT_EQ(date.date(), QDate(1966, 12, 11));
    v = valueNode(QStringLiteral("nem dátum"));
    EXPECT_FALSE(checker.IsDate(tree, v, {}, true, &date));
    EXPECT_FALSE(date.isValid());
    EXPECT_TRUE(checker.IsDate(tree, v, u"nincs", false, &date));
}

TEST(CheckerReaders, ChecksumsAndPatterns)
{
    const struct { const char* text; bool ok; } taxIds[] = {
        {"8365031230", true},   // weighted sum 120: remainder 10 counts as 0
        {"8365031231", false},
        {"8000000008", true},
        {"8000000007", false},
        {"800000000", false},
        {"80000000080", false},
        {"8a00000008", false},
    };
    for (const auto& t : taxIds)
        EXPECT_EQ(CXmlChecker::IsTaxId(QString::fromLatin1(t.text)), t.ok) << t.text;

    const struct { const char* text; bool ok; } taxNumbers[] = {
        {"12345676213", true},  // 9+14+9+4+45+42+21 = 144 → (10-4)%10 = 6
        {"12345675213", false},
        {"10000008000", false},
        {"10000001000", true},  // 9 → 1
        {"1234567621", false},
        {"1234567621x", false},
    };
    for (const auto& t : taxNumbers)
        EXPECT_EQ(CXmlChecker::IsTaxNumber(QString::fromLatin1(t.text)), t.ok) << t.text;

    const struct { const char* text; bool ok; } registry[] = {
        {"0109123456", true}, {"2023000001", true}, {"2123000001", false}, {"0124000001", false},
        {"0109123456 ", false}, {"010912345", false}, {"", false},
    };
    for (const auto& r : registry)
        EXPECT_EQ(CXmlChecker::IsRegistryNumber(QString::fromLatin1(r.text)), r.ok) << r.text;

    EXPECT_TRUE(RegexFullMatch(QStringLiteral("[A-Z]{2}[^ ]{2,15}\\..{3,35}"), QStringLiteral("HUOCCSZ.01-09-123456")));
    EXPECT_FALSE(RegexFullMatch(QStringLiteral("[A-Z]{2}[^ ]{2,15}\\..{3,35}"), QStringLiteral("huOCCSZ.01-09-123456")));
    EXPECT_FALSE(RegexFullMatch(QStringLiteral("ab("), QStringLiteral("ab(")));      // does not compile
    EXPECT_FALSE(RegexFullMatch(QStringLiteral("ab"), QString()));                   // null text
    EXPECT_FALSE(RegexFullMatch(QStringLiteral("ab"), QStringLiteral("abc")));       // the whole text
    // The cache gives the same answers on repeated calls.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(RegexFullMatch(QStringLiteral("a+b"), QStringLiteral("aaab")));
}

TEST(CheckerReaders, ChildrenAndFilledSections)
{
    CXmlChecker checker;
    CStubDocument doc;
    XMLNode* root = doc.Load(QStringLiteral("<r><a Törölve=\"true\"/>szöveg<b Törölve=\"false\"/><c/></r>"));
    EXPECT_EQ(checker.CountLiveChildren(doc.m_tree, root, false), 2);
    EXPECT_EQ(checker.CountLiveChildren(doc.m_tree, root, true), 3);
    EXPECT_EQ(checker.CountLiveChildren(doc.m_tree, nullptr, true), 0);
    EXPECT_FALSE(CXmlChecker::IsRovatFilled(root));
    root = doc.Load(QStringLiteral("<r><a><x/></a></r>"));
    EXPECT_TRUE(CXmlChecker::IsRovatFilled(root));
    EXPECT_FALSE(CXmlChecker::IsRovatFilled(nullptr));
    EXPECT_EQ(checker.AcceptRovat(doc.m_tree, root, nullptr), 1);
    EXPECT_EQ(checker.AcceptSubsections(doc.m_tree, root, nullptr), 1);
}
