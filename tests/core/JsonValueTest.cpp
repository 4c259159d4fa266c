#include "core/JsonValue.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The first element of an array text, decoded.
JsonValue FirstOf(const QString& arrayText)
{
    JsonValue root = JsonValue::Parse(arrayText);
    JsonValue first = root.At(0);
    first.Data()->EnsureParsed();
    return first;
}

TEST(JsonValue, ParseAcceptsOnlyContainers)
{
    for (const char* bad : {"", "   ", "1", "\"a\"", "[1", "{\"a\":1", "[1]x", "{]", "[", "/[1]", "// c\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(JsonValue::Parse(QString::fromUtf8(bad)), std::invalid_argument);
    }
    for (const char* good : {"[]", "{}", " [ 1 , 2 ] ", "{\"a\" : 1}\n", "[1]\xC3\xA9 trailing text"}) {
        SCOPED_TRACE(good);
        EXPECT_NO_THROW(JsonValue::Parse(QString::fromUtf8(good)));
    }
    // The root stays unsplit until it is looked into.
    JsonValue root = JsonValue::Parse(u"[1,2]");
    EXPECT_EQ(root.Type(), JsonArray);
    EXPECT_FALSE(root.Data()->IsParsed());
    EXPECT_EQ(root.Data()->RawText(), u"[1,2]");
    EXPECT_EQ(root.Count(), 2);
    EXPECT_TRUE(root.Data()->IsParsed());
}

TEST(JsonValue, ClassifiesAndDecodesValues)
{
    struct Case {
        const char* text; // one array element
        std::uint8_t type;
        const char16_t* asString;
        double asNumber;
    };
    const Case cases[] = {
        {"1", JsonNumber, u"1", 1},
        {"-1.5e3", JsonNumber, u"-1.5e3", -1500},
        {"+2", JsonNumber, u"+2", 2},
        {".5", JsonNumber, u".5", 0.5},
        {"-.5", JsonNull, u"null", 0},
        {"0", JsonNumber, u"0", 0},
        {"0.25", JsonNumber, u"0.25", 0.25},
        {"08", JsonNull, u"null", 0},
        {"0x1F", JsonNumber, u"0x1F", 0},
        {"0X1F", JsonNull, u"null", 0},
        {"017", JsonNumber, u"017", 17},
        {"0e5", JsonNumber, u"0e5", 0},
        {"1e", JsonNull, u"null", 0},
        {"1.2.3", JsonNull, u"null", 0},
        {"1e999", JsonNull, u"null", 0},
        {"-1e999", JsonNull, u"null", 0},
        {"1e-400", JsonNumber, u"1e-400", 0}, // too small for a double: reads 0, stays a number
        {"-0.001e-999", JsonNumber, u"-0.001e-999", 0},
        {"true", JsonBoolean, u"true", 1},
        {"false", JsonBoolean, u"false", 0},
        {"True", JsonNull, u"null", 0},
        {"null", JsonNull, u"null", 0},
        {"nul", JsonNull, u"null", 0},
        {"bare", JsonNull, u"null", 0},
        {"\"\"", JsonString, u"", 0},
        {"\"12.5kg\"", JsonString, u"12.5kg", 12.5},
        {"\"a\\\"b\"", JsonString, u"a\"b", 0},
        {"\"\\n\\r\\t\\b\\f\\v\\\\\\/\\q\"", JsonString, u"\n\r\t\b\f\v\\/q", 0},
        {"\"\\x41\\101\\u0151\"", JsonString, u"AA\u0151", 0},
        {"\"\\ud83d\\ude00\"", JsonString, u"\U0001F600", 0},
        {"\"\xC3\xA1rv\xC3\xADz\"", JsonString, u"\u00E1rv\u00EDz", 0},
        {"\"\\x4\"", JsonNull, u"null", 0},
        {"\"\\u12g4\"", JsonNull, u"null", 0},
        {"\"\\18\"", JsonNull, u"null", 0},
        {"\"a\\\"", JsonNull, u"null", 0}, // the escaped quote does not end the string
        {"[]", JsonArray, u"", 0},
        {"{}", JsonObject, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue v = FirstOf(QStringLiteral("[") + QString::fromUtf8(c.text) + QStringLiteral("]"));
        EXPECT_EQ(v.Type(), c.type);
        EXPECT_EQ(v.AsString(), QString::fromUtf16(c.asString));
        EXPECT_DOUBLE_EQ(v.AsNumber(), c.asNumber);
    }
}

TEST(JsonValue, ArraysSplitWithTheTrailingCommaRule)
{
    JsonValue a = JsonValue::Parse(u"[1, 2,]");
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.At(0).AsNumber(), 1);
    EXPECT_EQ(a.At(1).AsNumber(), 2);
    EXPECT_EQ(a.At(2).Type(), JsonNull);
    EXPECT_EQ(a.At(2).AsString(), u"null");

    JsonValue empties = JsonValue::Parse(u"[,]");
    EXPECT_EQ(empties.Count(), 2);

    // A top-level ':' turns the whole array null; one inside a nested value does not.
    JsonValue withColon = JsonValue::Parse(u"[[1, \"a\":2], [\"x:y\", {\"k\":1}]]");
    EXPECT_EQ(withColon.At(0).Count(), 0);
    withColon.At(0).Data()->EnsureParsed();
    EXPECT_EQ(withColon.At(0).Type(), JsonNull);
    EXPECT_EQ(withColon.At(0).AsString(), u"null");
    EXPECT_EQ(withColon.At(1).Count(), 2);
    EXPECT_EQ(withColon.At(1).At(0).AsString(), u"x:y");

    // An escaped quote neither ends the string nor confuses the split around it.
    JsonValue quoted = JsonValue::Parse(uR"(["a\",b", "c]", 3])");
    ASSERT_EQ(quoted.Count(), 3);
    EXPECT_EQ(quoted.At(0).AsString(), u"a\",b");
    EXPECT_EQ(quoted.At(1).AsString(), u"c]");
    EXPECT_EQ(quoted.At(2).AsNumber(), 3);
}

TEST(JsonValue, ObjectsFindMembersByExactName)
{
    JsonValue o = JsonValue::Parse(uR"({"status": "OK", "result": {"hit-count": 42, "items": [{"id": "a\u00e9"}]},
                                       "errorcode": null, "Status": 1, "esc\"aped": true})");
    ASSERT_EQ(o.Count(), 5);
    JsonValue* status = o.Find(u"status");
    ASSERT_NE(status, o.End());
    EXPECT_EQ(status->AsString(), u"OK");
    EXPECT_EQ(status->GetName(), u"status");
    EXPECT_EQ(o.Find(u"Status")->AsNumber(), 1);
    EXPECT_EQ(o.Find(u"errorcode")->AsString(), u"null");
    EXPECT_EQ(o.Find(u"esc\"aped")->AsString(), u"true");
    EXPECT_EQ(o.Find(u"missing"), o.End());

    JsonValue& result = *o.Find(u"result");
    EXPECT_EQ(result.Find(u"hit-count")->AsNumber(), 42);
    EXPECT_EQ(result.Find(u"items")->At(0).Find(u"id")->AsString(), u"a\u00e9");

    // Looking into a value that is not a container.
    EXPECT_EQ(status->Find(u"x"), nullptr);
    EXPECT_EQ(status->Begin(), nullptr);
    EXPECT_EQ(status->End(), nullptr);
}

TEST(JsonValue, MalformedObjectsBecomeNull)
{
    struct Case {
        const char16_t* text;
        qsizetype members; // -1: the object turned null
    };
    const Case cases[] = {
        {u"[{\"a\":1,\"b\"}]", -1},      // a member without ':'
        {u"[{\"a\"}]", -1},
        {u"[{,}]", -1},
        {u"[{\"a\":1,}]", 1},            // nothing after a trailing comma is no member
        {u"[{\"a\":1:2}]", 1},           // the value runs to the next ',': 1:2 is no literal
        {u"[{\"\\x4\":1}]", -1},         // an invalid escape in a name
        {u"[{\"a\":{\"b\":[1,2]},\"c\":3}]", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        JsonValue root = JsonValue::Parse(QString::fromUtf16(c.text));
        JsonValue& o = root.At(0);
        const qsizetype count = o.Count();
        if (c.members < 0) {
            EXPECT_EQ(o.Type(), JsonNull);
            EXPECT_EQ(o.AsString(), u"null");
            EXPECT_EQ(count, 0);
        } else {
            EXPECT_EQ(o.Type(), JsonObject);
            EXPECT_EQ(count, c.members);
        }
    }
    JsonValue colon = JsonValue::Parse(u"{\"a\":1:2}");
    EXPECT_EQ(colon.Find(u"a")->AsString(), u"null");
}

TEST(JsonValue, CommentsAttachToTheValueAfterThem)
{
    JsonValue o = JsonValue::Parse(u"# first\r\n// second\n{ /* a */ \"m\": 1, // of n\n \"n\": [ /*e*/ 2 ] }");
    EXPECT_EQ(o.Data()->Comment(), u" first\n second");
    EXPECT_EQ(o.Find(u"m")->Data()->Comment(), u" a ");
    JsonValue& n = *o.Find(u"n");
    EXPECT_EQ(n.Data()->Comment(), u" of n");
    EXPECT_EQ(n.At(0).Data()->Comment(), u"e");
    EXPECT_EQ(n.At(0).AsNumber(), 2);

    // Quotes and brackets inside a comment do not disturb the split.
    JsonValue tricky = JsonValue::Parse(u"[1, /* \"] , { */ 2]");
    ASSERT_EQ(tricky.Count(), 2);
    EXPECT_EQ(tricky.At(1).AsNumber(), 2);

    // An unclosed block comment ends the text.
    EXPECT_THROW(JsonValue::Parse(u"[1] /* open"), std::invalid_argument);
    EXPECT_THROW(JsonValue::Parse(u"[1, /* open ]"), std::invalid_argument);
}

TEST(JsonValue, TextEndsAtACharacterOutsideTheRange)
{
    // Outside strings, a character above 126 or a lone '/' ends the text; inside strings every
    // character is allowed.
    JsonValue a = JsonValue::Parse(u"[\"\u0151\x01\"]\u00e9[2, 3]");
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.At(0).AsString(), u"\u0151\x01");
    EXPECT_EQ(JsonValue::Parse(u"[4] / [5]").At(0).AsNumber(), 4);
}

TEST(JsonValue, SharedValuesAreCopiedBeforeBeingLookedInto)
{
    JsonValue first = JsonValue::Parse(u"{\"a\": [1, 2], \"b\": \"x\"}");
    ASSERT_EQ(first.Count(), 2);
    JsonValue second = JsonValue::NewShared(first);
    EXPECT_EQ(first.Data(), second.Data());
    EXPECT_EQ(first.Data()->RefCount(), 2u);

    // Finding on the second handle detaches a private copy; clearing it leaves the first whole.
    ASSERT_NE(second.Find(u"a"), second.End());
    EXPECT_NE(first.Data(), second.Data());
    EXPECT_EQ(first.Data()->RefCount(), 1u);
    second.Find(u"a")->Clear();
    EXPECT_EQ(second.Find(u"a")->Count(), 0);
    EXPECT_EQ(first.Find(u"a")->Count(), 2);
    second.Clear();
    EXPECT_EQ(second.Count(), 0);
    EXPECT_EQ(first.Count(), 2);

    // A child taken out by copy shares with the tree until it is looked into.
    JsonValue child = first.At(0);
    EXPECT_EQ(child.Data(), first.At(0).Data());
    child.Clear();
    EXPECT_EQ(child.Count(), 0);
    EXPECT_EQ(first.At(0).Count(), 2);

    // The deep copy keeps the parse state: an unsplit container stays unsplit.
    JsonValue lazy = JsonValue::Parse(u"[[1, [2]], 3]");
    JsonValue lazyCopy = lazy;
    EXPECT_EQ(lazyCopy.Count(), 2);
    EXPECT_FALSE(lazyCopy.At(0).Data()->IsParsed());
    EXPECT_EQ(lazyCopy.At(0).At(1).At(0).AsNumber(), 2);
}

TEST(JsonValue, ClearSplitsAnUnsplitContainerFirst)
{
    // A malformed container not yet split turns null when cleared, as when counted.
    JsonValue root = JsonValue::Parse(u"[[1, \"a\":2], {\"a\"}, [1, 2]]");
    for (const qsizetype i : {0, 1}) {
        JsonValue& bad = root.At(i);
        EXPECT_FALSE(bad.Data()->IsParsed());
        bad.Clear();
        EXPECT_EQ(bad.Type(), JsonNull);
        EXPECT_EQ(bad.AsString(), u"null");
        EXPECT_EQ(bad.Begin(), nullptr);
    }
    JsonValue& good = root.At(2);
    good.Clear();
    EXPECT_EQ(good.Type(), JsonArray);
    EXPECT_EQ(good.Count(), 0);
    EXPECT_NE(good.Begin(), nullptr);
}

TEST(JsonValue, AtThrowsOutOfRange)
{
    JsonValue a = JsonValue::Parse(u"[1, 2]");
    EXPECT_NO_THROW(a.At(1));
    EXPECT_THROW(a.At(2), std::out_of_range);
    EXPECT_THROW(a.At(-1), std::out_of_range);
    EXPECT_THROW(a.At(0).At(0), std::out_of_range);
    JsonValue empty = JsonValue::Parse(u"[]");
    EXPECT_THROW(empty.At(0), std::out_of_range);
    EXPECT_EQ(empty.Begin(), empty.End());
    EXPECT_EQ(empty.Count(), 0);
}

TEST(JsonValue, BuiltValues)
{
    JsonValue array = JsonValue::New(JsonValueData::New(JsonArray));
    EXPECT_TRUE(array.Data()->IsParsed());
    EXPECT_EQ(array.Count(), 0);
    ASSERT_NE(array.Data()->Children(), nullptr);
    for (int i = 0; i < 9; ++i)
        array.Data()->Children()->Append(JsonValue());
    EXPECT_EQ(array.Data()->Children()->Capacity(), 16);
    EXPECT_EQ(array.At(8).AsString(), u"null");
    JsonValue copy = JsonValue::New(JsonValueData::NewCopy(*array.Data()));
    EXPECT_EQ(copy.Count(), 9);
    EXPECT_EQ(JsonValue::New(JsonValueData::New(JsonString)).AsString(), u"");
    JsonValueData::Delete(nullptr);
    JsonValue::Delete(new JsonValue(copy));
}

// Nesting never becomes a depth of calls: parsing, walking, copying and releasing 100,000 levels.
TEST(JsonValue, DeepNestingNeedsNoRecursion)
{
    constexpr int kDepth = 100000;
    QString arrays = QString(kDepth, u'[') + QStringLiteral("7") + QString(kDepth, u']');
    JsonValue root = JsonValue::Parse(arrays);
    JsonValue* v = &root;
    for (int i = 1; i < kDepth; ++i)
        v = &v->At(0);
    EXPECT_EQ(v->At(0).AsNumber(), 7);

    // Sharing the fully split tree and looking into the copy copies it whole.
    JsonValue shared = root;
    EXPECT_EQ(shared.Count(), 1);
    EXPECT_NE(shared.Data(), root.Data());

    QString objects;
    for (int i = 0; i < kDepth; ++i)
        objects += QStringLiteral("{\"a\":");
    objects += QStringLiteral("1") + QString(kDepth, u'}');
    JsonValue o = JsonValue::Parse(objects);
    JsonValue* w = &o;
    for (int i = 0; i < kDepth; ++i)
        w = w->Find(u"a");
    EXPECT_EQ(w->AsString(), u"1");

    // Unbalanced deep input: every level is split without trouble and ends in null.
    JsonValue unbalanced = JsonValue::Parse(QString(kDepth, u'[') + QStringLiteral("]"));
    EXPECT_EQ(unbalanced.Count(), 1);
    EXPECT_EQ(unbalanced.At(0).Type(), JsonNull);
}

} // namespace
