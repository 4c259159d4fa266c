// Command descriptors and the step that packs full-text index documents into one.

#include "searchengine/ConvToXML/SolrCommand.h"

#include <CLucene.h>

#include <gtest/gtest.h>

namespace ConvToXML2 {

namespace {

// Returns what was written even when Write reports failure, so the comparison in the test still
// shows the text.
std::string WrittenCommand(SOLRCommandDescriptor& d, const std::string& indent)
{
    std::string out;
    EXPECT_TRUE(d.Write(out, indent));
    return out;
}

// Takes over the descriptors, so they can be examined after SendDocuments has returned.
class KeepingSink : public ISolrSink
{
public:
    void Send(std::unique_ptr<SOLRCommandDescriptor> descriptor) override { received.push_back(std::move(descriptor)); }
    std::vector<std::unique_ptr<SOLRCommandDescriptor>> received;
};

} // namespace

TEST(SolrCommandTest, EmptyDocumentWithAndWithoutIndentation)
{
    SOLRMultiDocumentCommandDescriptor d(nullptr);
    EXPECT_EQ(d.CommandKind(), 1);
    // A field needs a document to belong to; added before the first one it is dropped and appears
    // in none of the outputs.
    d.AddField(u"lost"_qs, u"no document yet"_qs, 1.0f);
    d.AddDocument(1.0f);
    EXPECT_EQ(WrittenCommand(d, ""), "<doc></doc>");
    // A non-empty indent also switches on the line breaks.
    EXPECT_EQ(WrittenCommand(d, "  "), "  <doc>\n  </doc>\n");
    d.AddDocument(2.5f);
    EXPECT_EQ(WrittenCommand(d, ""), "<doc></doc><doc boost=\"2.5\"></doc>");
}

// Fields come out sorted by name, then by boost: "first" with 1.0 stands before the 2.0 value that
// was added earlier. Values with the same name and boost keep the order in which they were added.
TEST(SolrCommandTest, FieldsAreGroupedSortedAndEscaped)
{
    SOLRMultiDocumentCommandDescriptor d(nullptr);
    d.AddDocument(1.0f);
    d.AddField(u"b"_qs, u"x<y & z>"_qs, 1.0f);
    // Text is taken literally, so an entity already in it is escaped once more.
    d.AddField(u"a"_qs, u"&amp;"_qs, 2.0f);
    d.AddField(u"a"_qs, u"first"_qs, 1.0f);
    d.AddField(u"b"_qs, u"second"_qs, 1.0f);
    // A lone surrogate has no UTF-8 form and is written as U+FFFD, the bytes EF BF BD.
    d.AddField(u"á"_qs, u"ő\xD800"_qs, 0.25f);
    EXPECT_EQ(WrittenCommand(d, ""),
              "<doc><field name=\"a\">first</field><field name=\"a\" boost=\"2.0\">&amp;amp;</field>"
              "<field name=\"b\">x&lt;y &amp; z&gt;</field><field name=\"b\">second</field>"
              "<field name=\"\xC3\xA1\" boost=\"0.2\">\xC5\x91\xEF\xBF\xBD</field></doc>");
    EXPECT_EQ(WrittenCommand(d, "\t"),
              "\t<doc>\n\t\t<field name=\"a\">first</field>\n\t\t<field name=\"a\" boost=\"2.0\">&amp;amp;</field>\n"
              "\t\t<field name=\"b\">x&lt;y &amp; z&gt;</field>\n\t\t<field name=\"b\">second</field>\n"
              "\t\t<field name=\"\xC3\xA1\" boost=\"0.2\">\xC5\x91\xEF\xBF\xBD</field>\n\t</doc>\n");
}

TEST(SolrCommandTest, MappingModes)
{
    FieldMapping mapping;
    EXPECT_TRUE(mapping.Add(u"Title"_qs, u"title_t"_qs, MappingJoin));
    EXPECT_TRUE(mapping.Add(u"Secret"_qs, QString(), MappingDrop));
    EXPECT_TRUE(mapping.Add(u"Keep"_qs, QString(), MappingEachValue));
    // Add accepts a mode it does not know, but the field is then left out of the output, as with
    // MappingDrop.
    EXPECT_TRUE(mapping.Add(u"Odd"_qs, QString(), 7));
    // The target name is written into an attribute, so names with XML characters are refused and
    // no mapping is stored.
    for (const QString& bad : {u"a\"b"_qs, u"a<b"_qs, u"a>b"_qs, u"a&b"_qs})
        EXPECT_FALSE(mapping.Add(u"X"_qs, bad, MappingEachValue));
    EXPECT_EQ(mapping.Find(u"X"_qs), nullptr);

    SOLRMultiDocumentCommandDescriptor d(&mapping);
    d.AddDocument(1.0f);
    // Joining works within one boost: "a&b" and "c" become a single field with a space between
    // them, while "d" with boost 3.0 stays apart.
    d.AddField(u"Title"_qs, u"a&b"_qs, 1.0f);
    d.AddField(u"Title"_qs, u"c"_qs, 1.0f);
    d.AddField(u"Title"_qs, u"d"_qs, 3.0f);
    d.AddField(u"Secret"_qs, u"s"_qs, 1.0f);
    d.AddField(u"Odd"_qs, u"o"_qs, 1.0f);
    d.AddField(u"Keep"_qs, u"k1"_qs, 1.0f);
    d.AddField(u"Keep"_qs, u"k2"_qs, 1.0f);
    EXPECT_EQ(WrittenCommand(d, ""),
              "<doc><field name=\"Keep\">k1</field><field name=\"Keep\">k2</field>"
              "<field name=\"title_t\">a&amp;b c</field><field name=\"title_t\" boost=\"3.0\">d</field></doc>");
}

TEST(SolrCommandTest, BoostAttributeUsesAPoint)
{
    // The attribute is left out for the value 1.0 itself, not for values that round to it: 1.04
    // still writes "1.0". One decimal is kept, and the exact half in -2.25 goes to the even digit,
    // -2.2.
    const std::pair<float, const char*> cases[] = {
        {1.0f, ""}, {1.04f, " boost=\"1.0\""}, {0.0f, " boost=\"0.0\""}, {-2.25f, " boost=\"-2.2\""},
        {10.0f, " boost=\"10.0\""}, {1.5f, " boost=\"1.5\""},
    };
    for (const auto& [boost, text] : cases)
        EXPECT_EQ(BoostAttribute(boost), text) << boost;
}

TEST(SolrCommandTest, SendPacksLuceneDocumentsForTheSink)
{
    using lucene::document::Document;
    using lucene::document::Field;
    const int flags = static_cast<int>(Field::STORE_YES) | static_cast<int>(Field::INDEX_UNTOKENIZED);
    Document first;
    first.setBoost(2.0f);
    // The document takes ownership of the field and deletes it.
    first.add(*_CLNEW Field(L"ID", L"Ptk-\u0151", flags));
    first.add(*_CLNEW Field(L"Body", L"x & y", flags));
    first.add(*_CLNEW Field(L"ID", L"second", flags));
    Document second;
    second.add(*_CLNEW Field(L"ID", L"other", flags));
    // The documents live on the stack, so SendDocuments may empty the list but must not delete
    // what it points to.
    std::vector<Document*> list{&first, &second};
    FieldMapping mapping;
    mapping.Add(u"Body"_qs, u"body_t"_qs, MappingEachValue);
    KeepingSink sink;
    SendDocuments(list, &mapping, &sink);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(sink.received.size(), 1u);
    SOLRCommandDescriptor& d = *sink.received.front();
    // Both ID values of the first document are listed; the ID of the second document is not.
    EXPECT_EQ(d.DocumentIds(), "Ptk-\xC5\x91, second");
    EXPECT_EQ(WrittenCommand(d, ""),
              "<doc boost=\"2.0\"><field name=\"ID\">Ptk-\xC5\x91</field><field name=\"ID\">second</field>"
              "<field name=\"body_t\">x &amp; y</field></doc><doc><field name=\"ID\">other</field></doc>");

    std::vector<Document*> empty;
    // An empty list sends no command, so the count stays at 1.
    SendDocuments(empty, &mapping, &sink);
    EXPECT_EQ(sink.received.size(), 1u);
}

} // namespace ConvToXML2
