// The registration and change request mappers of the company forms: which groups and sections
// each class reads and writes, in which order, the operating-period step, the deleted-entry
// filter of change requests and the progress they report.

#include "RequestMappingSupport.h"

#include <QRegularExpression>

#include <algorithm>
#include <new>

using namespace Qt::StringLiterals;
using blocktest::XmlPtr;
using mappingtest::CMappingDoc;
using mappingtest::ParseRequest;
using mappingtest::WriteRequest;
using namespace requesttest;

namespace {

using Steps = std::vector<std::pair<int, int>>;

class RequestMapping : public ::testing::Test
{
protected:
    CMappingDoc& Doc(const QString& form, const QStringList& drop = {})
    {
        m_docs.push_back(std::make_unique<CMappingDoc>(FormTemplate(form, drop)));
        return *m_docs.back();
    }
    // A mapper that records its progress into m_steps.
    std::unique_ptr<CSzerzodesmintaXml> Mapper(const QString& form, const QString& kind, CMappingDoc& doc, int formCode = 0)
    {
        std::unique_ptr<CSzerzodesmintaXml> mapper = MakeMapper(form, kind, &doc.doc, formCode);
        mapper->SetProgressSink([this](int total, int position) { m_steps.emplace_back(total, position); });
        return mapper;
    }

    std::vector<std::unique_ptr<CMappingDoc>> m_docs;
    Steps m_steps;
};

const QStringList kForms = {u"bt"_s, u"ec"_s, u"kft"_s, u"kkt"_s, u"vi"_s, u"zrt"_s};
const QStringList kKinds = {u"ck"_s, u"vk"_s};

// The data of each block below the root path but those named, one text per block.
QStringList DataTexts(const CMappingDoc& doc, const QStringList& leftOut)
{
    QStringList texts;
    CDataBlock* root = doc.doc.FindBlockByPath(u"TársaságiSzerződés"_s);
    EXPECT_TRUE(root);
    for (HBLOCKITEM item : doc.doc.m_BlockTree.Children(root ? root->TreeItem : nullptr)) {
        auto* block = static_cast<CDataBlock*>(doc.doc.m_BlockTree.GetItemData(item));
        const QString name = block->Template ? block->Template->Name : QString();
        if (leftOut.contains(name))
            continue;
        XmlPtr data(doc.doc.GetXMLFromData(item));
        texts << name + u": "_s + blocktest::WriteBlockXml(data.get());
    }
    return texts;
}

} // namespace

TEST_F(RequestMapping, ExportHoldsTheRecognisedGroupsAndTheHandledSections)
{
    const QStringList generalCk = {u"r2:Cégnév"_s,
                                   u"r4:CégIdegenNeve"_s,
                                   u"r5:CégSzékhelye"_s,
                                   u"r6:CégTelephelye"_s,
                                   u"r7:CégFióktelepe"_s,
                                   u"r8:AlapítóOkiratKelte"_s,
                                   u"r9:CégTevékenységiKöre"_s,
                                   u"r10:MűködésBefejezése"_s,
                                   u"r11:JegyzettTőke"_s,
                                   u"r13:KépviseletreJogosultak"_s,
                                   u"r14:Könyvvizsgálók"_s};
    const QStringList tail = {u"r45:ElektronikusElérhetőség"_s, u"r50:KözpontiÜgyintézésHelye"_s};
    const QString board = u"r15:FelügyelőbizottságiTagok"_s;
    const struct
    {
        QString form;
        int formCode;
        bool board; // "r15" written
        QStringList formSections;
        QStringList changeFormSections; // empty: as registration
    } cases[] = {
        {u"bt"_s, 0, false, {u"r0106:BetétiTársaságBeltagja"_s, u"r0206:BetétiTársaságKültagja"_s}, {}},
        {u"ec"_s, 0, false, {u"r0111:Cégtulajdonos"_s}, {}},
        {u"kft"_s, 0, true, {u"r0109:KftTagokAdatai"_s}, {}},
        {u"kft"_s, 16, true, {u"r0109:KftTagokAdatai"_s}, {}},
        // The Kkt reads the board but does not write it; the change request has two more member
        // sections.
        {u"kkt"_s,
         0,
         false,
         {u"r0103:KözkeresetiTársaságTagjai"_s},
         {u"r0101:VállalatTípusa"_s, u"r0201:VállalatIrányításiForma"_s, u"r0103:KözkeresetiTársaságTagjai"_s}},
        {u"vi"_s, 0, true, {u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai"_s}, {}},
        {u"zrt"_s,
         0,
         true,
         {u"r0110:RészvényesekAdatai"_s, u"r0310:Részvényátruházás"_s, u"r0910:ÜgyvezetésTípusa"_s,
          u"r1010:RészvényekSzámaNévértéke"_s},
         {}},
        // An Ezrt has no share transfer.
        {u"zrt"_s,
         17,
         true,
         {u"r0110:RészvényesekAdatai"_s, u"r0910:ÜgyvezetésTípusa"_s, u"r1010:RészvényekSzámaNévértéke"_s},
         {}},
    };
    for (const auto& c : cases) {
        for (const QString& kind : kKinds) {
            SCOPED_TRACE((c.form + u' ' + kind + u' ' + QString::number(c.formCode)).toStdString());
            CMappingDoc& doc = Doc(c.form);
            auto mapper = Mapper(c.form, kind, doc, c.formCode);
            XmlPtr request = Request(c.form, kind);
            std::unique_ptr<XMLNode> out = mapper->ExportToXml(request.get());
            ASSERT_TRUE(out);
            // The root keeps its name and attribute text, namespace declarations included; the
            // name reservations and the unknown child are left out.
            EXPECT_EQ(out->GetName(), request->GetName());
            EXPECT_EQ(out->GetAttributes(), request->GetAttributes());
            EXPECT_EQ(Names(out.get()), (QStringList{kind + u":Adatlap"_s, kind + u":ÁltalánosAdatok"_s,
                                                     kind + u":CégformátólFüggőAdatok"_s}));
            QStringList general = generalCk;
            if (kind == u"vk")
                general.removeOne(u"r9:CégTevékenységiKöre"_s);
            if (c.board)
                general << board;
            general << tail;
            const XMLNode* outGeneral = out->GetChild(1);
            EXPECT_EQ(Names(outGeneral), general);
            EXPECT_EQ(Names(out->GetChild(2)),
                      kind == u"vk" && !c.changeFormSections.isEmpty() ? c.changeFormSections : c.formSections);
            // Each section with the source's name and attributes; "r45" has nothing else, nor
            // has the Vi's "r10".
            const XMLNode* sourceGeneral = request->GetChild(2);
            for (int i = 0; i < outGeneral->GetChildCount(); ++i) {
                const XMLNode* written = outGeneral->GetChild(i);
                EXPECT_EQ(written->GetAttributes(), Child(sourceGeneral, written->GetName())->GetAttributes());
            }
            EXPECT_EQ(WriteRequest(Child(outGeneral, u"r45:ElektronikusElérhetőség"_s)),
                      u"<r45:ElektronikusElérhetőség rovat=\"26\" xmlns:r45=\"urn:minta:r45\"></r45:ElektronikusElérhetőség>"_s);
            const XMLNode* period = Child(outGeneral, u"r10:MűködésBefejezése"_s);
            EXPECT_EQ(period->GetChildCount() == 0, c.form == u"vi");
        }
    }
}

TEST_F(RequestMapping, DataSheet)
{
    // Import: the registration's data sheet only moves the progress; the change request's company
    // identity fills the empty name and seat blocks.
    XmlPtr sheetOnly = Request(u"kft"_s, u"ck"_s);
    for (int i = sheetOnly->GetChildCount() - 1; i > 0; --i)
        sheetOnly->DeleteChild(i);
    CMappingDoc& registration = Doc(u"kft"_s);
    Mapper(u"kft"_s, u"ck"_s, registration)->ImportFromXml(sheetOnly.get());
    EXPECT_EQ(registration.Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), QString());
    EXPECT_EQ(m_steps, (Steps{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {-1, 0}}));
    sheetOnly = Request(u"kft"_s, u"vk"_s);
    for (int i = sheetOnly->GetChildCount() - 1; i > 0; --i)
        sheetOnly->DeleteChild(i);
    CMappingDoc& change = Doc(u"kft"_s);
    Mapper(u"kft"_s, u"vk"_s, change)->ImportFromXml(sheetOnly.get());
    EXPECT_EQ(change.Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Forrás Kft."_s);
    EXPECT_EQ(change.Text(u"Cégazonosítók/Székhely"_s, u"CégSzékhelye"_s), u"2600 Vác Széchenyi utca 2."_s);

    CMappingDoc& doc = Doc(u"kft"_s);
    doc.Set(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s, u"Sablon Kft."_s);
    // Registration: the applicant alone, written from the template, never the source's content.
    XmlPtr request = Request(u"kft"_s, u"ck"_s);
    std::unique_ptr<XMLNode> out = Mapper(u"kft"_s, u"ck"_s, doc)->ExportToXml(request.get());
    const XMLNode* sheet = out->GetChild(0);
    EXPECT_EQ(Heads(sheet), (QStringList{u"ck:KérelmezőAdatai rovat=\"1\" minta=\"kérelmező\""_s}));
    EXPECT_EQ(Child(sheet->GetChild(0), u"Név"_s) ? WriteRequest(Child(sheet->GetChild(0), u"Név"_s)) : QString(),
              u"<Név>Sablon Kft.</Név>"_s);
    EXPECT_FALSE(WriteRequest(sheet).contains(u"Forrás Kft."_s));
    // Without the applicant the data sheet is written empty.
    XmlPtr bare = ParseRequest(u"<ck:CégbejegyzésiKérelem><ck:Adatlap a=\"1\"><ck:EljárásAdatai rovat=\"0\"/></ck:Adatlap>"
                               u"</ck:CégbejegyzésiKérelem>"_s);
    out = Mapper(u"kft"_s, u"ck"_s, doc)->ExportToXml(bare.get());
    EXPECT_EQ(WriteRequest(out.get()), u"<ck:CégbejegyzésiKérelem><ck:Adatlap a=\"1\"></ck:Adatlap></ck:CégbejegyzésiKérelem>"_s);

    // Change: the company's identity, its name and seat appended to the group itself.
    request = Request(u"kft"_s, u"vk"_s);
    out = Mapper(u"kft"_s, u"vk"_s, doc)->ExportToXml(request.get());
    sheet = out->GetChild(0);
    EXPECT_EQ(Names(sheet), (QStringList{u"ca:CégAzonosító"_s, u"nev:Név"_s, u"tc:TagoltCím"_s}));
    EXPECT_EQ(sheet->GetChild(0)->GetAttributes(), u"rovat=\"2\""_s);
    EXPECT_EQ(WriteRequest(sheet->GetChild(1)), u"<nev:Név>Sablon Kft.</nev:Név>"_s);
    EXPECT_TRUE(sheet->GetChild(2)->GetAttributes().isEmpty());
}

TEST_F(RequestMapping, ImportPerClass)
{
    const struct
    {
        QString form;
        int formCode;
        bool board; // "r15" read
    } cases[] = {{u"bt"_s, 0, false}, {u"ec"_s, 0, false}, {u"kft"_s, 0, true}, {u"kkt"_s, 0, true},
                 {u"vi"_s, 0, true},  {u"zrt"_s, 0, true},  {u"zrt"_s, 17, true}};
    for (const auto& c : cases) {
        for (const QString& kind : kKinds) {
            SCOPED_TRACE((c.form + u' ' + kind + u' ' + QString::number(c.formCode)).toStdString());
            CMappingDoc& doc = Doc(c.form);
            XmlPtr request = Request(c.form, kind);
            Mapper(c.form, kind, doc, c.formCode)->ImportFromXml(request.get());
            // Exact names only: neither the other-case nor the unprefixed name section, nor the
            // name placed among the form-dependent sections.
            EXPECT_EQ(doc.Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Minta & Társa"_s);
            EXPECT_EQ(doc.Text(u"Felügyelőbizottság/FelügyelőbizottságiElnökAdatai"_s, u"Név"_s) == u"Felügyelő Ferenc",
                      c.board);
            // Registration reads every site; the change import leaves out the trailing entries
            // marked exactly "true", and removes them from the request.
            const QStringList sites = doc.ChildTexts(u"Cégazonosítók/Telephelyek"_s, u"Telephely"_s);
            QStringList cities;
            for (const QString& site : sites)
                cities << site.section(u' ', 1, 1);
            const XMLNode* requestSites = Child(request->GetChild(2), u"r6:CégTelephelye"_s);
            if (kind == u"ck") {
                EXPECT_EQ(cities, (QStringList{u"Pécs"_s, u"Törölt"_s, u"Szeged"_s, u"Eger"_s, u"Törölt"_s}));
                EXPECT_EQ(requestSites->GetChildCount(), 5);
                EXPECT_EQ(doc.Text(u"Cégazonosítók/CégIdegenNeve"_s, u"CégIdegenNeve"_s), u"Sample Ltd"_s);
            } else {
                EXPECT_EQ(cities, (QStringList{u"Pécs"_s, u"Szeged"_s, u"Eger"_s}));
                EXPECT_EQ(requestSites->GetChildCount(), 3);
                // Every entry deleted: the handler does not run.
                EXPECT_EQ(doc.Text(u"Cégazonosítók/CégIdegenNeve"_s, u"CégIdegenNeve"_s), QString());
                EXPECT_EQ(Child(request->GetChild(2), u"r4:CégIdegenNeve"_s)->GetChildCount(), 0);
                // The data sheet is never filtered.
                EXPECT_EQ(Names(Child(request->GetChild(0), u"ca:CégAzonosító"_s)).last(), u"Alrovat"_s);
            }
            // A prefixed entry ends the run: nothing removed.
            EXPECT_EQ(doc.ChildTexts(u"Cégazonosítók/Fióktelepek"_s, u"Fióktelep"_s).size(), 2);
            // "r10" chooses the fixed period, except for the Vi, which leaves it alone.
            const QString periodBlock = c.form == u"zrt" ? u"MűködésiIdőtartamForma/MűködésiIdőtartam"_s : u"MűködésiIdőtartam"_s;
            EXPECT_EQ(doc.Field(periodBlock, u"Határozott"_s)->Underline, c.form != u"vi");
            EXPECT_EQ(doc.Text(u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s),
                      kind == u"ck" ? u"6201'25 Számítógépes programozás"_s : QString());
        }
    }
}

TEST_F(RequestMapping, FormSectionsOnImport)
{
    // Members: the change import drops the deleted member, except in a Zrt request.
    const struct
    {
        QString form;
        QString kind;
        QString list;
        QString field;
        QStringList names;
    } cases[] = {
        {u"bt"_s, u"ck"_s, u"Beltagok"_s, u"Név"_s, {u"Bel Béla"_s}},
        {u"bt"_s, u"vk"_s, u"Kültagok"_s, u"Név"_s, {u"Kül Kata"_s}},
        {u"ec"_s, u"vk"_s, u"Tagok"_s, u"Név"_s, {u"Egyéni Erika"_s}},
        {u"kft"_s, u"ck"_s, u"Tagok"_s, u"Név"_s, {u"Tag Tamás"_s, u"Tag Teréz"_s}},
        {u"kft"_s, u"vk"_s, u"Tagok"_s, u"Név"_s, {u"Tag Tamás"_s, u"Tag Teréz"_s}},
        // Three member sections each read into the same list: the last one stays.
        {u"kkt"_s, u"vk"_s, u"Tagok"_s, u"Név"_s, {u"Kkt Kornél"_s}},
        {u"vi"_s, u"vk"_s, u"Tagok"_s, u"Név"_s, {u"Végrehajtó Vera"_s}},
        {u"zrt"_s, u"ck"_s, u"Tagok"_s, u"Név"_s, {u"Részvényes Rita"_s}},
        {u"zrt"_s, u"vk"_s, u"Tagok"_s, u"Név"_s, {u"Részvényes Rita"_s, u"Megmaradt Részvényes"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.form + u' ' + c.kind).toStdString());
        CMappingDoc& doc = Doc(c.form);
        XmlPtr request = Request(c.form, c.kind);
        Mapper(c.form, c.kind, doc)->ImportFromXml(request.get());
        QStringList names = doc.ChildTexts(c.list, c.field);
        while (!names.isEmpty() && names.last() == u"......")
            names.removeLast();
        EXPECT_EQ(names, c.names);
    }

    // The share transfer only for a Zrt, the management type and the shares for an Ezrt too.
    for (const int formCode : {20, 17}) {
        for (const QString& kind : kKinds) {
            CMappingDoc& doc = Doc(u"zrt"_s);
            XmlPtr request = Request(u"zrt"_s, kind);
            Mapper(u"zrt"_s, kind, doc, formCode)->ImportFromXml(request.get());
            EXPECT_EQ(doc.Field(u"RészvényÁtruházás"_s, u"BeleegyezésSzükséges"_s)->Underline, formCode == 20);
            EXPECT_TRUE(doc.Field(u"IgazgatóságVezérigazgató/ÜgyvezetésMódja"_s, u"Vezérigazgató"_s)->Underline);
            EXPECT_EQ(doc.Text(u"Törzstőke/TörzsRészvények"_s, u"Darab"_s), u"10000"_s);
        }
    }
}

TEST_F(RequestMapping, GroupOrder)
{
    // The "on" calls give the groups' child counts: data sheet 3 (registration) or 5 (change),
    // general 18, form-dependent by form. The Bt imports last to first; every export walks in
    // document order.
    for (const QString& form : kForms) {
        for (const QString& kind : kKinds) {
            SCOPED_TRACE((form + u' ' + kind).toStdString());
            XmlPtr request = Request(form, kind);
            QList<int> totals;
            for (int i = 0; i < request->GetChildCount(); ++i)
                if (request->GetChild(i)->GetName().endsWith(u"Adatlap") || request->GetChild(i)->GetName().endsWith(u"Adatok"))
                    totals << request->GetChild(i)->GetChildCount();
            ASSERT_EQ(totals.size(), 3);
            auto starts = [&] {
                QList<int> on;
                for (const auto& [total, position] : m_steps)
                    if (total >= 0 && position == 0)
                        on << total;
                m_steps.clear();
                return on;
            };
            Mapper(form, kind, Doc(form))->ImportFromXml(request.get());
            QList<int> expected = totals;
            if (form == u"bt")
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(starts(), expected);
            Mapper(form, kind, Doc(form))->ExportToXml(request.get()).reset();
            EXPECT_EQ(starts(), totals);
        }
    }
}

TEST_F(RequestMapping, ProgressSequence)
{
    // On with the group's child count, a step at the 1-based position of each section in the
    // request kind's table (handled or not, in its own group or not), off at the end.
    XmlPtr request = ParseRequest(u"<ck:CégbejegyzésiKérelem><ck:Adatlap><ck:EljárásAdatai rovat=\"0\"/><x:Más/></ck:Adatlap>"
                                  u"<nk:Névfoglalások><nk:Névfoglalás/></nk:Névfoglalások>"
                                  u"<ck:ÁltalánosAdatok><r1:Cégforma/><Cégnév/>szöveg<r0109:KftTagokAdatai/><r45:ElektronikusElérhetőség/>"
                                  u"<r2:Cégnév/><nincs:Ilyen/></ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem>"_s);
    auto mapper = Mapper(u"kft"_s, u"ck"_s, Doc(u"kft"_s));
    mapper->ImportFromXml(request.get());
    const Steps expected = {{2, 0}, {2, 1}, {7, 0}, {7, 1}, {7, 4}, {7, 5}, {7, 6}, {-1, 0}};
    EXPECT_EQ(m_steps, expected);
    m_steps.clear();
    mapper = Mapper(u"kft"_s, u"ck"_s, Doc(u"kft"_s));
    std::unique_ptr<XMLNode> out = mapper->ExportToXml(request.get());
    EXPECT_EQ(m_steps, expected);
    EXPECT_EQ(WriteRequest(out.get()), u"<ck:CégbejegyzésiKérelem><ck:Adatlap></ck:Adatlap><ck:ÁltalánosAdatok>"
                                       u"<r45:ElektronikusElérhetőség></r45:ElektronikusElérhetőség><r2:Cégnév><r2:Alrovat sorszám=\"1\">"
                                       u"<nev:Név></nev:Név></r2:Alrovat></r2:Cégnév>"
                                       u"</ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem>"_s);

    // The change table has no activities: no step for them.
    m_steps.clear();
    XmlPtr change = ParseRequest(u"<vk:VáltozásbejegyzésiKérelem><vk:ÁltalánosAdatok><r9:CégTevékenységiKöre/><r2:Cégnév/>"
                                 u"</vk:ÁltalánosAdatok></vk:VáltozásbejegyzésiKérelem>"_s);
    Mapper(u"kft"_s, u"vk"_s, Doc(u"kft"_s))->ImportFromXml(change.get());
    EXPECT_EQ(m_steps, (Steps{{2, 0}, {2, 2}, {-1, 0}}));

    // Null and empty requests only switch the bar off; the export of null is null, that of an
    // empty root its head.
    for (const QString& kind : kKinds) {
        m_steps.clear();
        Mapper(u"zrt"_s, kind, Doc(u"zrt"_s))->ImportFromXml(nullptr);
        EXPECT_EQ(Mapper(u"zrt"_s, kind, Doc(u"zrt"_s))->ExportToXml(nullptr), nullptr);
        XmlPtr empty = ParseRequest(u"<vk:VáltozásbejegyzésiKérelem xmlns:vk=\"urn:vk\" a=\"&amp;\"/>"_s);
        Mapper(u"zrt"_s, kind, Doc(u"zrt"_s))->ImportFromXml(empty.get());
        EXPECT_EQ(m_steps, (Steps{{-1, 0}, {-1, 0}, {-1, 0}}));
        out = Mapper(u"zrt"_s, kind, Doc(u"zrt"_s))->ExportToXml(empty.get());
        EXPECT_EQ(out->GetAttributes(), empty->GetAttributes());
        EXPECT_EQ(out->GetChildCount(), 0);
    }
}

TEST_F(RequestMapping, ProgressEndsWhenTheWalkRunsOutOfMemory)
{
    for (const QString& kind : kKinds) {
        XmlPtr request = Request(u"kft"_s, kind);
        for (const bool exporting : {false, true}) {
            m_steps.clear();
            auto mapper = MakeMapper(u"kft"_s, kind, &Doc(u"kft"_s).doc);
            mapper->SetProgressSink([this](int total, int position) {
                m_steps.emplace_back(total, position);
                if (position == 3)
                    throw std::bad_alloc();
            });
            if (exporting)
                EXPECT_THROW(mapper->ExportToXml(request.get()), std::bad_alloc);
            else
                EXPECT_THROW(mapper->ImportFromXml(request.get()), std::bad_alloc);
            ASSERT_FALSE(m_steps.empty());
            EXPECT_EQ(m_steps.back(), std::make_pair(-1, 0));
        }
    }
}

TEST_F(RequestMapping, PeriodStep)
{
    // Without "r10" the indefinite period is chosen first; the block the step reads, and whether
    // its absence stops the general group.
    const QString root = u"MűködésiIdőtartam"_s;
    const QString form = u"MűködésiIdőtartamForma/MűködésiIdőtartam"_s;
    const struct
    {
        QString form;
        QString kind;
        QString chosen; // the block whose "Határozatlan" is set; empty: none
        bool importedWithout; // the general group is read without the block
    } cases[] = {
        {u"bt"_s, u"ck"_s, root, false},  {u"bt"_s, u"vk"_s, root, false},   {u"ec"_s, u"ck"_s, root, false},
        {u"ec"_s, u"vk"_s, root, false},  {u"kft"_s, u"ck"_s, root, false},  {u"kft"_s, u"vk"_s, root, false},
        {u"kkt"_s, u"ck"_s, root, false}, {u"kkt"_s, u"vk"_s, root, false},  {u"vi"_s, u"ck"_s, {}, true},
        {u"vi"_s, u"vk"_s, {}, true},     {u"zrt"_s, u"ck"_s, root, true},   {u"zrt"_s, u"vk"_s, form, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.form + u' ' + c.kind).toStdString());
        const QString group = c.kind + u":ÁltalánosAdatok"_s;
        XmlPtr request = ParseRequest(u"<r><%1><r2:Cégnév><r2:Alrovat><nev:Név>Új Név</nev:Név></r2:Alrovat></r2:Cégnév></%1>"
                                      u"<%2:CégformátólFüggőAdatok><r0111:Cégtulajdonos><r0111:Alrovat><szm:Személymutató>"
                                      u"<nev:Név>Ecés Elek</nev:Név></szm:Személymutató></r0111:Alrovat></r0111:Cégtulajdonos>"
                                      u"</%2:CégformátólFüggőAdatok></r>"_s.arg(group, c.kind));
        CMappingDoc& with = Doc(c.form);
        Mapper(c.form, c.kind, with)->ImportFromXml(request.get());
        EXPECT_EQ(with.Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Új Név"_s);
        for (const QString& block : {root, form}) {
            if (CSzerCtrl* indefinite = with.Field(block, u"Határozatlan"_s)) {
                EXPECT_EQ(indefinite->Underline, block == c.chosen) << block.toStdString();
            }
        }

        CMappingDoc& without = Doc(c.form, {u"MűködésiIdőtartam"_s});
        Mapper(c.form, c.kind, without)->ImportFromXml(request.get());
        EXPECT_EQ(without.Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s) == u"Új Név", c.importedWithout);
        // The form-dependent group is read all the same.
        if (c.form == u"ec") {
            EXPECT_EQ(without.ChildTexts(u"Tagok"_s, u"Név"_s).first(), u"Ecés Elek"_s);
        }
    }

    // A period block without its indefinite option: the step ends, the sections are read.
    QString text = FormTemplate(u"kft"_s);
    text.remove(QRegularExpression(u"<Control ID=\"\\d+\" Name=\"Határozatlan\" Type=\"11\"></Control>"_s));
    CMappingDoc doc(text);
    ASSERT_TRUE(doc.Block(u"MűködésiIdőtartam"_s));
    XmlPtr request = ParseRequest(u"<r><ck:ÁltalánosAdatok><r2:Cégnév><r2:Alrovat><nev:Név>Új Név</nev:Név></r2:Alrovat>"
                                  u"</r2:Cégnév></ck:ÁltalánosAdatok></r>"_s);
    CKftCegbejegyzesXml(&doc.doc).ImportFromXml(request.get());
    EXPECT_EQ(doc.Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Új Név"_s);
}

TEST(RemoveDeletedSubheads, TrailingRunOfExactlyNamedEntries)
{
    const struct
    {
        const char16_t* section;
        bool kept;
        const char16_t* after;
    } cases[] = {
        // Only "true" deletes; the walk goes back from the last child.
        {u"<s><Alrovat Törölve=\"true\"/><Alrovat Törölve=\"true\">x</Alrovat></s>", false, u"<s></s>"},
        {u"<s><Alrovat Törölve=\"True\"/><Alrovat Törölve=\"1\"/><Alrovat Törölve=\"igen\"/><Alrovat Törölve=\"true\"/></s>",
         true, u"<s><Alrovat Törölve=\"True\"/><Alrovat Törölve=\"1\"/><Alrovat Törölve=\"igen\"/></s>"},
        {u"<s><Alrovat n=\"1\"/><Alrovat Törölve=\"true\"/><Alrovat n=\"3\"/></s>", true,
         u"<s><Alrovat n=\"1\"/><Alrovat n=\"3\"/></s>"},
        // Another element ends the run: what stands before it stays.
        {u"<s><Alrovat Törölve=\"true\"/><r6:Alrovat Törölve=\"true\"/></s>", true,
         u"<s><Alrovat Törölve=\"true\"/><r6:Alrovat Törölve=\"true\"/></s>"},
        {u"<s><Alrovat Törölve=\"true\"/><x/><Alrovat Törölve=\"true\"/></s>", true, u"<s><Alrovat Törölve=\"true\"/><x/></s>"},
        {u"<s><alrovat Törölve=\"true\"/></s>", true, u"<s><alrovat Törölve=\"true\"/></s>"},
        {u"<s/>", false, u"<s/>"},
    };
    for (const auto& c : cases) {
        XmlPtr section = ParseRequest(QString::fromUtf16(c.section));
        SCOPED_TRACE(QString::fromUtf16(c.section).toStdString());
        EXPECT_EQ(CValtozasbejegyzesXml::RemoveDeletedSubheads(section.get()), c.kept);
        EXPECT_EQ(WriteRequest(section.get()), QString::fromUtf16(c.after));
    }
    EXPECT_FALSE(CValtozasbejegyzesXml::RemoveDeletedSubheads(nullptr));
}

TEST_F(RequestMapping, DeletingThroughEitherBaseDestroysTheWholeMapper)
{
    CMappingDoc& doc = Doc(u"kft"_s);
    for (const QString& form : kForms) {
        for (const QString& kind : kKinds) {
            std::unique_ptr<CSzerzodesmintaXml> mapper = MakeMapper(form, kind, &doc.doc);
            EXPECT_EQ(mapper->mode, kind == u"vk" ? 1 : 0);
            if (kind == u"ck") {
                ASSERT_TRUE(dynamic_cast<CCegbejegyzesXml*>(mapper.get()));
                delete dynamic_cast<CCegbejegyzesXml*>(mapper.release());
            } else {
                ASSERT_TRUE(dynamic_cast<CValtozasbejegyzesXml*>(mapper.get()));
                delete dynamic_cast<CValtozasbejegyzesXml*>(mapper.release());
            }
        }
    }
}

TEST_F(RequestMapping, LargeAndMalformedRequests)
{
    // 10 000 sections whose entries are all deleted, repeated groups, deeply nested content and a
    // text among the groups: walked without a crash, one step per section.
    QString sections;
    for (int i = 0; i < 10000; ++i)
        sections += u"<r45:ElektronikusElérhetőség><Alrovat Törölve=\"true\"/></r45:ElektronikusElérhetőség>"_s;
    XmlPtr request = ParseRequest(u"<vk:VáltozásbejegyzésiKérelem>szöveg<vk:ÁltalánosAdatok>%1</vk:ÁltalánosAdatok>"
                                  u"<vk:ÁltalánosAdatok><r2:Cégnév/></vk:ÁltalánosAdatok></vk:VáltozásbejegyzésiKérelem>"_s.arg(sections));
    XMLNode* deep = request->GetChild(2)->GetChild(0);
    for (int i = 0; i < 100000; ++i)
        deep = deep->AppendChild(XMLTree::Shared().CreateNode(u"r2:Alrovat"_s));
    CMappingDoc& doc = Doc(u"kft"_s);
    Mapper(u"kft"_s, u"vk"_s, doc)->ImportFromXml(request.get());
    EXPECT_EQ(m_steps.size(), 10000u + 1 + 2 + 1);
    // Every entry was deleted from the request.
    EXPECT_EQ(request->GetChild(1)->GetChild(9999)->GetChildCount(), 0);
    std::unique_ptr<XMLNode> out = Mapper(u"kft"_s, u"vk"_s, doc)->ExportToXml(request.get());
    ASSERT_EQ(out->GetChildCount(), 2);
    EXPECT_EQ(out->GetChild(0)->GetChildCount(), 10000);
    EXPECT_EQ(Names(out->GetChild(1)), (QStringList{u"r2:Cégnév"_s}));
}

TEST_F(RequestMapping, RoundTripPerFormAndKind)
{
    // Import a request into a blank template and export against the same request; the export read
    // into another blank template gives the same blocks.
    for (const QString& form : kForms) {
        for (const QString& kind : kKinds) {
            SCOPED_TRACE((form + u' ' + kind).toStdString());
            XmlPtr request = Request(form, kind);
            CMappingDoc& first = Doc(form);
            Mapper(form, kind, first)->ImportFromXml(request.get());
            std::unique_ptr<XMLNode> exported = Mapper(form, kind, first)->ExportToXml(request.get());
            ASSERT_TRUE(exported);
            CMappingDoc& second = Doc(form);
            Mapper(form, kind, second)->ImportFromXml(exported.get());
            // Known one-way data: the Kkt reads its supervisory board but does not write it, the
            // Ec's officer is read into its list's entry but written from the list block itself,
            // and the Bt's managers are read into "ÜzletvezetésKépviselet" but written from the
            // options of "ÜgyvezetésKépviselet".
            QStringList oneWay;
            if (form == u"kkt")
                oneWay << u"Felügyelőbizottság"_s;
            if (form == u"ec")
                oneWay << u"Ügyvezető"_s;
            if (form == u"bt")
                oneWay << u"ÜzletvezetésKépviselet"_s;
            EXPECT_EQ(DataTexts(second, oneWay), DataTexts(first, oneWay));
            // A second round gives the same request.
            std::unique_ptr<XMLNode> again = Mapper(form, kind, second)->ExportToXml(request.get());
            EXPECT_EQ(WriteRequest(again.get()), WriteRequest(exported.get()));
            // The change export stamps its entries with the deed date read back from the template.
            EXPECT_EQ(WriteRequest(exported.get()).contains(u"<vi:VáltozásIdőpontja>2024-03-01</vi:VáltozásIdőpontja>"_s),
                      kind == u"vk");
            if (kind == u"ck") {
                // The activities come back with their codes.
                const XMLNode* source = Child(request->GetChild(2), u"r9:CégTevékenységiKöre"_s);
                EXPECT_EQ(WriteRequest(Child(exported->GetChild(1), u"r9:CégTevékenységiKöre"_s)), WriteRequest(source));
            }
        }
    }
}
