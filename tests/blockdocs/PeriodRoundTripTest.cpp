// The operating period through a whole request: exported from one contract template and read
// into a fresh one, it keeps indefinite, definite with a date and definite without one.

#include "RequestMappingSupport.h"

using namespace Qt::StringLiterals;
using blocktest::XmlPtr;
using mappingtest::CMappingDoc;
using mappingtest::ParseRequest;
using mappingtest::WriteRequest;
using namespace requesttest;

namespace {

// Checks that the choice between an indefinite and a definite operating period survives the
// request mappers, by comparing two underlined options and one text field. ReadPeriod takes that
// snapshot after the import in both tests. The first test sets the options in a source template,
// exports it and imports the result into a second template; the second feeds hand-written sections
// to the import alone. In both, an empty expected date means the template's own text must still be
// there.
struct PeriodState
{
    bool indefinite = false;
    bool definite = false;
    QString until;
};

// An option the block lacks reads as not chosen, so callers compare both flags: a missing field
// then fails wherever true is expected.
PeriodState ReadPeriod(const CMappingDoc& doc, const QString& block)
{
    PeriodState state;
    if (CSzerCtrl* field = doc.Field(block, u"Határozatlan"_s))
        state.indefinite = field->Underline;
    if (CSzerCtrl* field = doc.Field(block, u"Határozott"_s))
        state.definite = field->Underline;
    state.until = doc.Text(block, u"Időtartamig"_s);
    return state;
}

} // namespace

TEST(PeriodRoundTrip, ExportedRequestReadBackKeepsThePeriod)
{
    const QString root = u"MűködésiIdőtartam"_s;
    const QString nested = u"MűködésiIdőtartamForma/MűködésiIdőtartam"_s;
    // The block path depends on form and kind: the Zrt change request works on the nested block,
    // the other three on the root one.
    const struct
    {
        QString form;
        QString kind;
        QString block;
    } mappers[] = {{u"kft"_s, u"ck"_s, root}, {u"kft"_s, u"vk"_s, root}, {u"bt"_s, u"ck"_s, root},
                   {u"zrt"_s, u"vk"_s, nested}};
    const struct
    {
        const char* name;
        bool indefinite;
        QString until; // empty: left as the template has it
    } periods[] = {
        {"indefinite", true, {}},
        {"definite with a date", false, u"2030. január 1."_s},
        {"definite without a date", false, {}},
    };
    for (const auto& m : mappers) {
        for (const auto& p : periods) {
            SCOPED_TRACE((m.form + u' ' + m.kind + u' ' + QString::fromUtf8(p.name)).toStdString());
            CMappingDoc source(FormTemplate(m.form));
            ASSERT_TRUE(source.Block(m.block));
            // Taken before Set can overwrite it; the target is built from the same template, so it
            // starts with this text too.
            const QString untouched = source.Text(m.block, u"Időtartamig"_s);
            source.Field(m.block, u"Határozatlan"_s)->Underline = p.indefinite;
            source.Field(m.block, u"Határozott"_s)->Underline = !p.indefinite;
            if (!p.until.isEmpty())
                source.Set(m.block, u"Időtartamig"_s, p.until);
            XmlPtr request = Request(m.form, m.kind);
            std::unique_ptr<XMLNode> out = MakeMapper(m.form, m.kind, &source.doc)->ExportToXml(request.get());
            ASSERT_TRUE(out);

            // Read back into a fresh template whose indefinite option says the opposite.
            CMappingDoc target(FormTemplate(m.form));
            // With "indefinite" the target starts with both options off, with the definite cases
            // as indefinite, so the first flag is right only if the import writes it.
            target.Field(m.block, u"Határozatlan"_s)->Underline = !p.indefinite;
            ASSERT_FALSE(target.Field(m.block, u"Határozott"_s)->Underline);
            MakeMapper(m.form, m.kind, &target.doc)->ImportFromXml(out.get());
            const PeriodState read = ReadPeriod(target, m.block);
            EXPECT_EQ(read.indefinite, p.indefinite) << WriteRequest(out.get()).toStdString();
            EXPECT_EQ(read.definite, !p.indefinite);
            EXPECT_EQ(read.until, p.until.isEmpty() ? untouched : p.until);
        }
    }
}

TEST(PeriodRoundTrip, SectionContentDecidesTheDefinitePeriod)
{
    // The section as a request may hold it, read through the whole import with its pre-step.
    const struct
    {
        const char* name;
        // An empty section counts like a missing one; a single entry, even without a date, makes
        // the period definite.
        QString section; // empty: no section at all
        bool definite;
        QString until; // empty: unchanged
    } cases[] = {
        {"no section", {}, false, {}},
        {"empty section", u"<r10:MűködésBefejezése/>"_s, false, {}},
        {"entry without an end date", u"<r10:MűködésBefejezése><r10:Alrovat sorszám=\"1\"/></r10:MűködésBefejezése>"_s, true, {}},
        {"entry with an end date",
         u"<r10:MűködésBefejezése><r10:Alrovat sorszám=\"1\"><r10:BefejezésIdeje>2031-02-03</r10:BefejezésIdeje>"
         u"</r10:Alrovat></r10:MűködésBefejezése>"_s,
         true, u"2031. február 3."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMappingDoc doc(FormTemplate(u"kft"_s));
        const QString block = u"MűködésiIdőtartam"_s;
        const QString untouched = doc.Text(block, u"Időtartamig"_s);
        // An empty c.section makes %1 vanish, leaving the name as the group's only section.
        XmlPtr request = ParseRequest(u"<r><ck:ÁltalánosAdatok><r2:Cégnév><r2:Alrovat><nev:Név>Új Név</nev:Név></r2:Alrovat>"
                                      u"</r2:Cégnév>%1</ck:ÁltalánosAdatok></r>"_s.arg(c.section));
        CKftCegbejegyzesXml(&doc.doc).ImportFromXml(request.get());
        // Proves that the general group was really read, so an unchanged period text below cannot
        // come from an import that stopped early.
        ASSERT_EQ(doc.Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Új Név"_s);
        const PeriodState read = ReadPeriod(doc, block);
        EXPECT_EQ(read.indefinite, !c.definite);
        EXPECT_EQ(read.definite, c.definite);
        // 2031-02-03 must arrive as "2031. február 3.", without leading zeros; the entry with no
        // date turns definite on but keeps the template's text.
        EXPECT_EQ(read.until, c.until.isEmpty() ? untouched : c.until);
    }
}
