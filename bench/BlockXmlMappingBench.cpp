// The filing-XML mapper of contract templates on a generated Kft-shaped template: importing 1,000
// sites, 1,000 activities and 500 members into a fresh document, exporting them again, and the
// representation export of 500 independent representatives looked up among 500 members; the Kft's
// representatives export with 500 managers and the Bt's import of 500 managers; the Kft's request
// mappers over a whole registration request (every general section, 1,000 members, 1,000 sites,
// 500 activities) and the same change request with 1,000 deleted entries.

#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/CegbejegyzesXml.h"
#include "blockdocs/SzerzodesmintaCommonXml.h"
#include "blockdocs/SzerzodesmintaXml.h"
#include "blockdocs/ValtozasbejegyzesXml.h"
#include "core/XMLTree.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The standard sections dispatched by name only as far as the benchmarks need them.
class BenchMapper : public CSzerzodesmintaXml
{
public:
    explicit BenchMapper(CSzerzodesmintaDoc* doc) : CSzerzodesmintaXml(doc, 0, 18) {}
    // The whole-request entry points are stubs, because the benchmarks call the section methods
    // directly. The using-declaration below them makes FindBlock callable from outside the class.
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode*) override { return nullptr; }
    void ImportFromXml(const XMLNode*) override {}
    using CSzerzodesmintaXml::FindBlock;
};

// The counter is passed by reference and advanced once per block, so IDs stay unique across one
// template. Children arrive as finished text, which means they have drawn their numbers before the
// parent does: an enclosing block has a higher ID than the blocks inside it.
QString MappingBenchBlock(int& id, const QString& name, int type, const QString& controls, const QString& children = {},
                          bool copy = false)
{
    const int own = id++;
    // The last arg call takes four strings and replaces their markers in a single pass, so a
    // percent sign in a name or in nested block text is not taken for a marker. Chained calls
    // would scan the inserted text again.
    return QStringLiteral("<Block ID=\"%1\" Type=\"%2\"%3><Settings><Name>%4</Name></Settings><Controls>%5</Controls>"
                          "<Blocks>%6</Blocks></Block>")
        .arg(own)
        .arg(type)
        .arg(copy ? QStringLiteral(" EnableCopy=\"1\"") : QString(), name, controls, children);
}

// The callers number controls from 0 again in each block, so a control ID identifies a field only
// together with its block.
QString MappingBenchControl(int id, const QString& name, int type)
{
    return QStringLiteral("<Control ID=\"%1\" Name=\"%2\" Type=\"%3\"><Text>......</Text></Control>").arg(id).arg(name).arg(type);
}

// A Kft's contract template: the identifier, activity, capital and representation blocks with
// their lists, the members, and twenty further articles of twenty fields each.
QString MappingBenchTemplate()
{
    // Starts at 1 because the unnamed root block written at the end has ID 0. The lambda below
    // captures the counter by reference, so all its calls share one sequence.
    int id = 1;
    auto block = [&](const QString& name, int type, const QString& controls, const QString& children = {},
                     bool copy = false) { return MappingBenchBlock(id, name, type, controls, children, copy); };
    const QString fill = [] {
        QString controls;
        for (int f = 0; f < 20; ++f)
            controls += MappingBenchControl(f, QStringLiteral("Mező%1").arg(f), 1);
        return controls;
    }();
    QString articles;
    // The articles are built before the body and take IDs 1 to 20. They share the same twenty
    // fields, and no import in these benchmarks addresses them by path.
    for (int a = 0; a < 20; ++a)
        articles += block(QStringLiteral("Cikk%1").arg(a), 0, fill);
    // Each list is a block of type 1 holding one child of type 2 with EnableCopy, the pattern for
    // its entries. The fifteen blocks here take IDs 21 to 35, but their order among siblings is
    // not fixed, since C++ leaves open which operand of + is evaluated first.
    const QString body =
        block(QStringLiteral("Cégazonosítók"), 0, {},
              block(QStringLiteral("Cégnév"), 0, MappingBenchControl(0, QStringLiteral("Cégnév"), 1)) +
                  block(QStringLiteral("Székhely"), 0, MappingBenchControl(0, QStringLiteral("CégSzékhelye"), 5)) +
                  block(QStringLiteral("Telephelyek"), 1, {},
                        block(QStringLiteral("Telephely"), 2, MappingBenchControl(0, QStringLiteral("Telephely"), 5), {}, true))) +
        block(QStringLiteral("TevékenységiKörök"), 0, {},
              block(QStringLiteral("Főtevékenység"), 0, MappingBenchControl(0, QStringLiteral("Főtevékenység"), 4)) +
                  block(QStringLiteral("EgyébTevékenységek"), 1, {},
                        block(QStringLiteral("Tevékenység"), 2, MappingBenchControl(0, QStringLiteral("Tevékenység"), 4), {}, true))) +
        block(QStringLiteral("MűködésiIdőtartam"), 0,
              MappingBenchControl(0, QStringLiteral("Határozatlan"), 11) + MappingBenchControl(1, QStringLiteral("Határozott"), 11) +
                  MappingBenchControl(2, QStringLiteral("Időtartamig"), 10)) +
        block(QStringLiteral("Cégjegyzés"), 0, {},
              block(QStringLiteral("ÖnállóCégjegyzők"), 1, {},
                    block(QStringLiteral("ÖnállóCégjegyző"), 2, MappingBenchControl(0, QStringLiteral("Név"), 1), {}, true))) +
        block(QStringLiteral("Tagok"), 1, {},
              block(QStringLiteral("TagAdatai"), 2,
                    MappingBenchControl(0, QStringLiteral("Név"), 1) + MappingBenchControl(1, QStringLiteral("Lakcím"), 5) +
                        MappingBenchControl(2, QStringLiteral("Cégnév"), 1) +
                        MappingBenchControl(3, QStringLiteral("Cégjegyzékszám"), 1) +
                        MappingBenchControl(4, QStringLiteral("Székhely"), 5),
                    {}, true)) +
        articles;
    // The contract block is numbered last and gets ID 36. Paths given to the document, such as
    // "TársaságiSzerződés/Tagok", start with its name, while those given to the mapper's FindBlock
    // start below it. Renaming it or a list breaks the lookups in the benchmarks.
    return QStringLiteral("<Template><Block ID=\"0\" Type=\"0\"><Controls/><Blocks>") +
           block(QStringLiteral("TársaságiSzerződés"), 0, {}, body) + QStringLiteral("</Blocks></Block></Template>");
}

// Only the house number varies, so different values of n give different addresses while the text
// length stays nearly the same.
QString MappingBenchAddress(int n)
{
    return QStringLiteral("<tc:TagoltCím><tc:Hely>Budapest</tc:Hely><tc:Irsz>1011</tc:Irsz><tc:Terület>Fő</tc:Terület>"
                          "<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>%1</tc:Hsz></tc:TagoltCím>")
        .arg(n);
}

// Owns the parsed template and the three filing sections. The trees are parsed once and then
// shared by all iterations and benchmarks that ask for them, so they must stay unchanged.
struct MappingBenchData
{
    MappingBenchData()
    {
        const XMLTree tree(nullptr, true);
        BlockXmlTree().Parse(MappingBenchTemplate(), templateRoot);
        QString sites = QStringLiteral("<r6:CégTelephelye>");
        // Ordinals run from 1 to 1000 and house numbers from 0 to 999, so entry 1 has house number
        // 0.
        for (int i = 0; i < 1000; ++i)
            sites += QStringLiteral("<r6:Alrovat sorszám=\"%1\">%2</r6:Alrovat>").arg(i + 1).arg(MappingBenchAddress(i));
        tree.Parse(sites + QStringLiteral("</r6:CégTelephelye>"), sitesRoot);
        // The main activity comes first, in its own Alrovat1 element with ordinal 1. The 1,000
        // others follow as Alrovat with ordinals 2 to 1001 and codes 1000 to 1999, which makes
        // 1,001 activities in all, the number the export benchmark checks for.
        QString activities = QStringLiteral("<r9:CégTevékenységiKöre><r9:Alrovat1 sorszám=\"1\"><teaor:TEÁOR25>6201"
                                            "</teaor:TEÁOR25><r9:TevékenységiKörMegnevezés>Programozás"
                                            "</r9:TevékenységiKörMegnevezés><r9:Főtevékenység>igen</r9:Főtevékenység>"
                                            "</r9:Alrovat1>");
        for (int i = 0; i < 1000; ++i)
            activities += QStringLiteral("<r9:Alrovat sorszám=\"%1\"><teaor:TEÁOR25>%2</teaor:TEÁOR25>"
                                         "<r9:TevékenységiKörMegnevezés>Tevékenység %2</r9:TevékenységiKörMegnevezés></r9:Alrovat>")
                              .arg(i + 2)
                              .arg(1000 + i);
        tree.Parse(activities + QStringLiteral("</r9:CégTevékenységiKöre>"), activitiesRoot);
        QString members = QStringLiteral("<r0109:KftTagokAdatai>");
        // Names run from "Tag 1" to "Tag 500". The signatory benchmark builds the same names again
        // to refer to these members, so the two formats must stay equal.
        for (int i = 0; i < 500; ++i)
            members += QStringLiteral("<r0109:Alrovat sorszám=\"%1\"><tsz:TermészetesSzemély><szm:Személymutató>"
                                      "<nev:Név>Tag %1</nev:Név><szm:Lakóhely>%2</szm:Lakóhely></szm:Személymutató>"
                                      "</tsz:TermészetesSzemély></r0109:Alrovat>")
                           .arg(i + 1)
                           .arg(MappingBenchAddress(i));
        tree.Parse(members + QStringLiteral("</r0109:KftTagokAdatai>"), membersRoot);
    }
    ~MappingBenchData()
    {
        for (XMLNode* root : {templateRoot, sitesRoot, activitiesRoot, membersRoot})
            delete root;
    }
    // Gives the caller a document with the template loaded and its content reset, ready for an
    // import. The template tree is only read from here and remains owned by this object, so any
    // number of documents can be made from it.
    std::unique_ptr<CSzerzodesmintaDoc> NewDocument() const
    {
        auto doc = std::make_unique<CSzerzodesmintaDoc>();
        doc->LoadTemplateFromXML(templateRoot);
        doc->OnDeleteWholeDocument();
        return doc;
    }
    // Imports the three lists (the measured work of the import benchmark).
    void Import(CSzerzodesmintaDoc* doc) const
    {
        // The mapper works on the caller's document and is gone when this returns, while the
        // imported blocks stay in the document. ImportSites and ImportActivities are given only
        // the section, but ImportMembers must also be told which list block to fill.
        BenchMapper mapper(doc);
        mapper.ImportSites(sitesRoot);
        mapper.ImportActivities(activitiesRoot);
        mapper.ImportMembers(membersRoot, mapper.FindBlock(QStringLiteral("Tagok")));
    }

    XMLNode* templateRoot = nullptr;
    XMLNode* sitesRoot = nullptr;
    XMLNode* activitiesRoot = nullptr;
    XMLNode* membersRoot = nullptr;
};

// The static is built on the first call. Callers fetch it before their loop, which keeps
// generating and parsing the XML out of the first measured iteration.
const MappingBenchData& BenchData()
{
    static const MappingBenchData data;
    return data;
}

void BM_ImportListsAndMembers(benchmark::State& state)
{
    const MappingBenchData& data = BenchData();
    for (auto _ : state) {
        state.PauseTiming();
        // An import adds blocks, so each iteration needs a new document; a reused one would grow
        // and the later iterations would measure something else. Making and destroying it happens
        // with the timer stopped.
        std::unique_ptr<CSzerzodesmintaDoc> doc = data.NewDocument();
        state.ResumeTiming();
        data.Import(doc.get());
        state.PauseTiming();
        // The lists alone bring 1,000 sites, 1,000 further activities and 500 members, together
        // 2,500 blocks. The rest of the document comes on top, so this is a lower limit that
        // catches a failed import, not an exact count.
        if (doc->m_DataBlocks.size() < 2500)
            state.SkipWithError("the lists were not imported");
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportListsAndMembers)->Unit(benchmark::kMillisecond);

void BM_ExportListsAndMembers(benchmark::State& state)
{
    const MappingBenchData& data = BenchData();
    // One import before the loop serves all iterations, so only the export is timed.
    std::unique_ptr<CSzerzodesmintaDoc> doc = data.NewDocument();
    data.Import(doc.get());
    BenchMapper mapper(doc.get());
    const XMLTree& tree = XMLTree::Shared();
    for (auto _ : state) {
        // The mapper appends to section elements supplied by the caller, so each iteration starts
        // with empty ones. Otherwise the child counts checked below would add up from one
        // iteration to the next. Creating and freeing the trees is part of the measured time.
        std::unique_ptr<XMLNode> sites(tree.CreateNode(QStringLiteral("r6:CégTelephelye")));
        std::unique_ptr<XMLNode> activities(tree.CreateNode(QStringLiteral("r9:CégTevékenységiKöre")));
        std::unique_ptr<XMLNode> members(tree.CreateNode(QStringLiteral("r0109:KftTagokAdatai")));
        mapper.ExportSites(sites.get(), nullptr);
        mapper.ExportActivities(activities.get(), nullptr);
        mapper.ExportMemberList(members.get(), nullptr, mapper.FindBlock(QStringLiteral("Tagok")));
        // The activities have one entry more than the sites because the main activity is exported
        // along with the 1,000 others.
        if (sites->GetChildCount() != 1000 || activities->GetChildCount() != 1001 || members->GetChildCount() != 500)
            state.SkipWithError("the lists were not exported whole");
    }
}
BENCHMARK(BM_ExportListsAndMembers)->Unit(benchmark::kMillisecond);

void BM_ExportSignatories500x500(benchmark::State& state)
{
    const MappingBenchData& data = BenchData();
    std::unique_ptr<CSzerzodesmintaDoc> doc = data.NewDocument();
    data.Import(doc.get());
    BenchMapper mapper(doc.get());
    // 500 independent representatives, the i-th named as the (499 - i)-th member.
    CDataBlock* list = mapper.FindBlock(QStringLiteral("Cégjegyzés/ÖnállóCégjegyzők"));
    CDataBlock* last = nullptr;
    for (int i = 0; i < 500; ++i) {
        // The list already holds one entry block, which serves as the first representative; the
        // other 499 are added with AddBlock, each from the one before. The first block must
        // therefore exist, as its result is used without a check.
        CDataBlock* block = i == 0 ? doc->FindChildBlock(QStringLiteral("ÖnállóCégjegyző"), list) : doc->AddBlock(last);
        // The names run backwards: i = 0 gives "Tag 500" and i = 499 gives "Tag 1". The members
        // were imported in rising order, so the two lists agree in content but not in position,
        // and a match by index would pair the wrong people.
        block->FindControl(QStringLiteral("Név"))->SetValue(QStringLiteral("Tag %1").arg(500 - i));
        last = block;
    }
    const XMLTree& tree = XMLTree::Shared();
    for (auto _ : state) {
        std::unique_ptr<XMLNode> out(tree.CreateNode(QStringLiteral("r13:KépviseletreJogosultak")));
        // Created anew for each iteration, so that no export starts with names recorded by the one
        // before it.
        CWrittenNames written;
        mapper.ExportSignatories(out.get(), nullptr, written, QStringLiteral("TársaságiSzerződés/Tagok"));
        if (out->GetChildCount() != 500)
            state.SkipWithError("the representatives were not exported");
    }
}
BENCHMARK(BM_ExportSignatories500x500)->Unit(benchmark::kMillisecond);

// Makes the form-specific mappers usable without a whole request: it inherits the constructors of
// Base and stubs out the two request entry points, leaving the section methods to be called one by
// one. Base must declare both functions as virtual with these signatures.
template <typename Base>
class FormBenchMapper : public Base
{
public:
    using Base::Base;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode*) override { return nullptr; }
    void ImportFromXml(const XMLNode*) override {}
};

// A document of the template with count copies of the first child of each list (fields set by fill).
std::unique_ptr<CSzerzodesmintaDoc> FormBenchDocument(const QString& templateText)
{
    XMLNode* root = nullptr;
    BlockXmlTree().Parse(templateText, root);
    auto doc = std::make_unique<CSzerzodesmintaDoc>();
    doc->LoadTemplateFromXML(root);
    doc->OnDeleteWholeDocument();
    // The tree is needed only while the template is loaded. The document returned here is used
    // long after this point, so it must not depend on the nodes.
    delete root;
    return doc;
}

// Fills a list to exactly count entries and calls fill once for each, with indexes 0 to count - 1.
// The path must lead to an existing list that already has one child. That child becomes entry 0,
// so a count of 500 means 499 calls of AddBlock; a count of 0 changes nothing.
void FormBenchFill(CSzerzodesmintaDoc& doc, const QString& listPath, int count,
                   const std::function<void(CDataBlock*, int)>& fill)
{
    CDataBlock* list = doc.FindBlockByPath(listPath);
    CDataBlock* last = nullptr;
    for (int i = 0; i < count; ++i) {
        // The tree items carry their data blocks as untyped item data, hence the cast. Taking the
        // first child by position instead of by name lets one helper serve lists whose entry
        // blocks are named differently.
        CDataBlock* block = i == 0 ? static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(doc.m_BlockTree.GetChildItem(list->TreeItem)))
                                   : doc.AddBlock(last);
        fill(block, i);
        last = block;
    }
}

void BM_KftRepresentatives500(benchmark::State& state)
{
    int id = 1;
    auto block = [&](const QString& name, int type, const QString& controls, const QString& children = {},
                     bool copy = false) { return MappingBenchBlock(id, name, type, controls, children, copy); };
    // Managers and members share these three fields, while the independent representatives below
    // have only a name. Their address and start date therefore have to come from another list.
    const QString person = MappingBenchControl(0, QStringLiteral("Név"), 1) + MappingBenchControl(1, QStringLiteral("Lakcím"), 5) +
                           MappingBenchControl(2, QStringLiteral("JogviszonyKezdete"), 10);
    const QString body =
        block(QStringLiteral("Cégjegyzés"), 0, {},
              block(QStringLiteral("ÖnállóCégjegyzők"), 1, {},
                    block(QStringLiteral("ÖnállóCégjegyző"), 2, MappingBenchControl(0, QStringLiteral("Név"), 1), {}, true))) +
        block(QStringLiteral("Ügyvezető"), 0, {},
              block(QStringLiteral("Ügyvezetők"), 1, {}, block(QStringLiteral("ÜgyvezetőAdatai"), 2, person, {}, true))) +
        block(QStringLiteral("Tagok"), 1, {}, block(QStringLiteral("TagAdatai"), 2, person, {}, true));
    std::unique_ptr<CSzerzodesmintaDoc> doc = FormBenchDocument(
        QStringLiteral("<Template><Block ID=\"0\" Type=\"0\"><Controls/><Blocks>") +
        block(QStringLiteral("TársaságiSzerződés"), 0, {}, body) + QStringLiteral("</Blocks></Block></Template>"));
    // One parsed address is used for all 500 managers and 500 members. It must live until the last
    // list is filled, because the fill functions refer to this variable.
    XMLNode* address = nullptr;
    XMLTree(nullptr, true).Parse(MappingBenchAddress(1), address);
    auto fillPerson = [&](const QString& prefix) {
        // The prefix is captured by value because the returned function should not depend on the
        // argument of fillPerson, which may be a temporary. The address is captured by reference
        // and read only when a block is filled.
        return [&, prefix](CDataBlock* b, int i) {
            b->FindControl(QStringLiteral("Név"))->SetValue(prefix + QString::number(i));
            if (auto* home = dynamic_cast<CSzerCtrlAddress*>(b->FindControl(QStringLiteral("Lakcím"))))
                home->SetAddress(address);
            if (CSzerCtrl* start = b->FindControl(QStringLiteral("JogviszonyKezdete")))
                start->SetValue(QStringLiteral("2024. március 5."));
        };
    };
    FormBenchFill(*doc, QStringLiteral("TársaságiSzerződés/Ügyvezető/Ügyvezetők"), 500, fillPerson(QStringLiteral("Ügyvezető ")));
    FormBenchFill(*doc, QStringLiteral("TársaságiSzerződés/Tagok"), 500, fillPerson(QStringLiteral("Tag ")));
    // These names equal the member names "Tag 0" to "Tag 499" and match none of the managers, who
    // are called "Ügyvezető 0" to "Ügyvezető 499".
    FormBenchFill(*doc, QStringLiteral("TársaságiSzerződés/Cégjegyzés/ÖnállóCégjegyzők"), 500,
                  [](CDataBlock* b, int i) { b->FindControl(QStringLiteral("Név"))->SetValue(QStringLiteral("Tag %1").arg(i)); });
    delete address;
    FormBenchMapper<CKftCommonXml> mapper(doc.get(), 1);
    // A fixed date in place of the current day keeps the exported content the same on every run.
    // It lies after the start date given to all the people above.
    mapper.changeDate = {QDate(2025, 1, 2), true};
    const XMLTree& tree = XMLTree::Shared();
    for (auto _ : state) {
        std::unique_ptr<XMLNode> out(tree.CreateNode(QStringLiteral("r13:KépviseletreJogosultak")));
        mapper.ExportKepviseletreJogosultak(out.get(), nullptr);
        // The 500 managers and the 500 independent representatives have different names, which
        // gives 1,000 separate entries.
        if (out->GetChildCount() != 1000)
            state.SkipWithError("the representatives were not exported");
    }
}
BENCHMARK(BM_KftRepresentatives500)->Unit(benchmark::kMillisecond);

void BM_BtManagersImport500(benchmark::State& state)
{
    int id = 1;
    auto block = [&](const QString& name, int type, const QString& controls, const QString& children = {},
                     bool copy = false) { return MappingBenchBlock(id, name, type, controls, children, copy); };
    const QString partner = MappingBenchControl(0, QStringLiteral("Név"), 1) + MappingBenchControl(1, QStringLiteral("Cégnév"), 1);
    const QString rep = MappingBenchControl(0, QStringLiteral("Név"), 1) +
                        MappingBenchControl(1, QStringLiteral("JogviszonyKezdete"), 1) +
                        MappingBenchControl(2, QStringLiteral("JogviszonyVége"), 1);
    // The two representative lists use the same entry block name, KépviselőAdatai, so only the
    // path through the parent list tells their entries apart. Partners likewise have two lists,
    // but only the first, Beltagok, is filled before the import.
    const QString body =
        block(QStringLiteral("Beltagok"), 1, {}, block(QStringLiteral("Beltag"), 2, partner, {}, true)) +
        block(QStringLiteral("Kültagok"), 1, {}, block(QStringLiteral("Kültag"), 2, partner, {}, true)) +
        block(QStringLiteral("ÜzletvezetésKépviselet"), 0, {},
              block(QStringLiteral("BeltagokKültagok"), 1, {}, block(QStringLiteral("KépviselőAdatai"), 2, rep, {}, true)) +
                  block(QStringLiteral("BeltagokKültagokHatározottIdeig"), 1, {},
                        block(QStringLiteral("KépviselőAdatai"), 2, rep, {}, true)));
    const QString templateText = QStringLiteral("<Template><Block ID=\"0\" Type=\"0\"><Controls/><Blocks>") +
                                 block(QStringLiteral("TársaságiSzerződés"), 0, {}, body) +
                                 QStringLiteral("</Blocks></Block></Template>");
    QString entries = QStringLiteral("<r13:KépviseletreJogosultak>");
    // Every second entry gets an end date: i = 0, 2, 4 have only a start, while i = 1, 3, 5 also
    // have a Vége element. The import thus meets 250 open-ended and 250 fixed-term managers, mixed
    // one by one.
    for (int i = 0; i < 500; ++i)
        entries += QStringLiteral("<Alrovat><KépviseletMódja>önálló</KépviseletMódja><TermészetesSzemély><Személymutató>"
                                  "<Név>Ügyvezető %1</Név></Személymutató><Tisztség><Tisztségviselő>ügyvezető</Tisztségviselő>"
                                  "</Tisztség></TermészetesSzemély><Jogviszony><Kezdete>2024-01-01</Kezdete>%2</Jogviszony>"
                                  "</Alrovat>")
                       .arg(i)
                       .arg(i % 2 ? QStringLiteral("<Vége>2030-01-01</Vége>") : QString());
    XMLNode* section = nullptr;
    XMLTree(nullptr, true).Parse(entries + QStringLiteral("</r13:KépviseletreJogosultak>"), section);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CSzerzodesmintaDoc> doc = FormBenchDocument(templateText);
        // The 250 partners are named "Ügyvezető 0", "Ügyvezető 2" and so on up to 498. Exactly the
        // even-numbered managers therefore have a partner of the same name, and these are the ones
        // without an end date; the odd-numbered ones match no partner.
        FormBenchFill(*doc, QStringLiteral("TársaságiSzerződés/Beltagok"), 250, [](CDataBlock* b, int i) {
            b->FindControl(QStringLiteral("Név"))->SetValue(QStringLiteral("Ügyvezető %1").arg(i * 2));
        });
        FormBenchMapper<CBtCommonXml> mapper(doc.get(), 0);
        state.ResumeTiming();
        mapper.ImportSignatories(section);
        state.PauseTiming();
        // Before the import the document holds the 250 partners and a few structural blocks, well
        // under 500, so the limit is reached only if the import has added entries.
        if (doc->m_DataBlocks.size() < 500)
            state.SkipWithError("the managers were not imported");
        doc.reset();
        state.ResumeTiming();
    }
    // The section is parsed once and read by all iterations, so it can be freed only after the
    // loop.
    delete section;
}
BENCHMARK(BM_BtManagersImport500)->Unit(benchmark::kMillisecond);

// ---- the Kft's request mappers over a whole request

// A Kft's request of the kind ("ck", "vk"): every general section, 1,000 members, 1,000 sites and
// 500 activities; deleted: 1,000 deleted entries closing the member section.
QString MappingBenchRequest(const QString& kind, int deleted)
{
    const QString root = kind == u"ck" ? QStringLiteral("ck:CégbejegyzésiKérelem") : QStringLiteral("vk:VáltozásbejegyzésiKérelem");
    QString text = QStringLiteral("<%1><%2:Adatlap></%2:Adatlap><%2:ÁltalánosAdatok>").arg(root, kind);
    // Wraps the content as the single entry of a section. Both strings go in with one arg call, so
    // the content is not searched for markers.
    auto entry = [](const QString& prefix, const QString& content) {
        return QStringLiteral("<%1:Alrovat sorszám=\"1\">%2</%1:Alrovat>").arg(prefix, content);
    };
    text += QStringLiteral("<r2:Cégnév>") + entry(QStringLiteral("r2"), QStringLiteral("<nev:Név>Minta Kft.</nev:Név>")) +
            QStringLiteral("</r2:Cégnév><r3:CégRövidNeve>") +
            entry(QStringLiteral("r3"), QStringLiteral("<nev:Név>Minta</nev:Név>")) +
            QStringLiteral("</r3:CégRövidNeve><r4:CégIdegenNeve>") +
            entry(QStringLiteral("r4"), QStringLiteral("<nev:Név>Sample Ltd.</nev:Név>")) +
            QStringLiteral("</r4:CégIdegenNeve><r5:CégSzékhelye>") + entry(QStringLiteral("r5"), MappingBenchAddress(1)) +
            QStringLiteral("</r5:CégSzékhelye><r6:CégTelephelye>");
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("<r6:Alrovat sorszám=\"%1\">%2</r6:Alrovat>").arg(i + 1).arg(MappingBenchAddress(i));
    text += QStringLiteral("</r6:CégTelephelye><r7:CégFióktelepe>") + entry(QStringLiteral("r7"), MappingBenchAddress(2)) +
            QStringLiteral("</r7:CégFióktelepe><r8:AlapítóOkiratKelte>") +
            entry(QStringLiteral("r8"), QStringLiteral("<r8:OkiratDátuma>2024-03-01</r8:OkiratDátuma>")) +
            QStringLiteral("</r8:AlapítóOkiratKelte><r9:CégTevékenységiKöre><r9:Alrovat1 sorszám=\"1\"><teaor:TEÁOR25>6201"
                           "</teaor:TEÁOR25><r9:TevékenységiKörMegnevezés>Programozás</r9:TevékenységiKörMegnevezés>"
                           "<r9:Főtevékenység>igen</r9:Főtevékenység></r9:Alrovat1>");
    // Counting starts at 1 because the main activity above is already the first of the 500. The
    // loop adds 499 entries with ordinals 2 to 500 and codes 1001 to 1499.
    for (int i = 1; i < 500; ++i)
        text += QStringLiteral("<r9:Alrovat sorszám=\"%1\"><teaor:TEÁOR25>%2</teaor:TEÁOR25>"
                               "<r9:TevékenységiKörMegnevezés>Tevékenység %2</r9:TevékenységiKörMegnevezés></r9:Alrovat>")
                    .arg(i + 1)
                    .arg(1000 + i);
    // The arg call at the end of this statement belongs only to the last literal, so it sets the
    // prefix there without scanning the sections already joined. The representative is called "Tag
    // 1", the same name as the first member below.
    text += QStringLiteral("</r9:CégTevékenységiKöre><r10:MűködésBefejezése>") +
            entry(QStringLiteral("r10"), QStringLiteral("<r10:BefejezésIdeje>2030-12-31</r10:BefejezésIdeje>")) +
            QStringLiteral("</r10:MűködésBefejezése><r11:JegyzettTőke>") +
            entry(QStringLiteral("r11"), QStringLiteral("<r11:Összeg>3000000</r11:Összeg><pn:Pénznem>HUF</pn:Pénznem>")) +
            QStringLiteral("</r11:JegyzettTőke><r13:KépviseletreJogosultak>") +
            entry(QStringLiteral("r13"), QStringLiteral("<r13:KépviseletMódja>önálló</r13:KépviseletMódja><tsz:TermészetesSzemély>"
                                                        "<szm:Személymutató><nev:Név>Tag 1</nev:Név></szm:Személymutató>"
                                                        "</tsz:TermészetesSzemély>")) +
            QStringLiteral("</r13:KépviseletreJogosultak><r14:Könyvvizsgálók>") +
            entry(QStringLiteral("r14"), QStringLiteral("<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Könyvvizsgáló"
                                                        "</nev:Név></szm:Személymutató></tsz:TermészetesSzemély>")) +
            QStringLiteral("</r14:Könyvvizsgálók><r15:FelügyelőbizottságiTagok>") +
            entry(QStringLiteral("r15"), QStringLiteral("<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Felügyelő"
                                                        "</nev:Név></szm:Személymutató></tsz:TermészetesSzemély>")) +
            QStringLiteral("</r15:FelügyelőbizottságiTagok><r45:ElektronikusElérhetőség>") +
            entry(QStringLiteral("r45"), QStringLiteral("<r45:Honlap>https://minta.hu</r45:Honlap>")) +
            QStringLiteral("</r45:ElektronikusElérhetőség><r50:KözpontiÜgyintézésHelye>") +
            entry(QStringLiteral("r50"), MappingBenchAddress(3)) +
            QStringLiteral("</r50:KözpontiÜgyintézésHelye></%1:ÁltalánosAdatok><%1:CégformátólFüggőAdatok>"
                           "<r0109:KftTagokAdatai>")
                .arg(kind);
    const QString person = QStringLiteral("<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Tag %1</nev:Név><szm:Lakóhely>"
                                          "%2</szm:Lakóhely></szm:Személymutató></tsz:TermészetesSzemély>");
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("<r0109:Alrovat sorszám=\"%1\">%2</r0109:Alrovat>")
                    .arg(i + 1)
                    .arg(person.arg(i + 1).arg(MappingBenchAddress(i)));
    // Deleted entries carry the Törölve attribute and have neither prefix nor ordinal. Their names
    // start at "Tag 2000", clear of the live members "Tag 1" to "Tag 1000", so no deleted person
    // shares a name with one who stays. With deleted = 0 the section ends after the live members.
    for (int i = 0; i < deleted; ++i)
        text += QStringLiteral("<Alrovat Törölve=\"true\">%1</Alrovat>").arg(person.arg(2000 + i).arg(MappingBenchAddress(i)));
    // Here %1 is the kind and %2 the root, the reverse of the opening literal; the two must be
    // kept in step with their arg calls for the tags to close properly.
    return text + QStringLiteral("</r0109:KftTagokAdatai></%1:CégformátólFüggőAdatok></%2>").arg(kind, root);
}

// Holds the three parsed requests for the whole run. The change requests differ only in the 1,000
// deleted entries, so their timings can be compared directly.
struct RequestBenchData
{
    RequestBenchData()
    {
        const XMLTree tree(nullptr, true);
        tree.Parse(MappingBenchRequest(QStringLiteral("ck"), 0), registration);
        tree.Parse(MappingBenchRequest(QStringLiteral("vk"), 0), change);
        tree.Parse(MappingBenchRequest(QStringLiteral("vk"), 1000), changeDeleted);
    }
    ~RequestBenchData()
    {
        for (XMLNode* root : {registration, change, changeDeleted})
            delete root;
    }
    XMLNode* registration = nullptr;
    XMLNode* change = nullptr;
    XMLNode* changeDeleted = nullptr;
};

const RequestBenchData& RequestData()
{
    static const RequestBenchData data;
    return data;
}

// The import into a fresh template; the change import works on a copy of the request, since it
// removes the deleted entries from it.
template <class Mapper>
void RequestBenchImport(benchmark::State& state, const XMLNode* request, bool copy)
{
    const MappingBenchData& data = BenchData();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CSzerzodesmintaDoc> doc = data.NewDocument();
        // Cloning happens with the timer stopped, so the copy adds nothing to the result. Without
        // a copy own stays null and the shared request is passed on as it is.
        std::unique_ptr<XMLNode> own(copy ? request->Clone() : nullptr);
        state.ResumeTiming();
        Mapper(doc.get()).ImportFromXml(own ? own.get() : request);
        state.PauseTiming();
        // Sites and members (the change request has no activities).
        if (doc->m_DataBlocks.size() < 2000) {
            state.SkipWithError("the request was not imported");
            // Leaving the loop here is enough for cleanup, since the document and the copy are
            // both released by their owners.
            break;
        }
        doc.reset();
        own.reset();
        state.ResumeTiming();
    }
}

void BM_ImportKftRegistrationRequest(benchmark::State& state)
{
    RequestBenchImport<CKftCegbejegyzesXml>(state, RequestData().registration, false);
}
BENCHMARK(BM_ImportKftRegistrationRequest)->Unit(benchmark::kMillisecond);

void BM_ImportKftChangeRequest(benchmark::State& state)
{
    RequestBenchImport<CKftValtozasbejegyzesXml>(state, RequestData().change, true);
}
BENCHMARK(BM_ImportKftChangeRequest)->Unit(benchmark::kMillisecond);

void BM_ImportKftChangeRequest1000Deleted(benchmark::State& state)
{
    // The live content equals that of the previous benchmark, so the difference between the two
    // results is the cost of handling the 1,000 deleted entries.
    RequestBenchImport<CKftValtozasbejegyzesXml>(state, RequestData().changeDeleted, true);
}
BENCHMARK(BM_ImportKftChangeRequest1000Deleted)->Unit(benchmark::kMillisecond);

void BM_ExportKftRegistrationRequest(benchmark::State& state)
{
    std::unique_ptr<CSzerzodesmintaDoc> doc = BenchData().NewDocument();
    const XMLNode* request = RequestData().registration;
    // The document is filled once, untimed, from the same request that is later passed to the
    // export. In the loop a new mapper is made for each export, so nothing kept in a mapper
    // carries over and its construction is timed too.
    CKftCegbejegyzesXml(doc.get()).ImportFromXml(request);
    for (auto _ : state) {
        std::unique_ptr<XMLNode> out = CKftCegbejegyzesXml(doc.get()).ExportToXml(request);
        // The checks run from left to right, and each protects the next: the result must exist and
        // have its three parts before the third is opened. That part is CégformátólFüggőAdatok,
        // whose first child is the member section with 1,000 entries.
        if (!out || out->GetChildCount() != 3 || out->GetChild(2)->GetChild(0)->GetChildCount() != 1000)
            state.SkipWithError("the request was not exported whole");
    }
}
BENCHMARK(BM_ExportKftRegistrationRequest)->Unit(benchmark::kMillisecond);

} // namespace

// Expands to a main function, so this file has to be linked as a program of its own, apart from
// the other benchmark.
BENCHMARK_MAIN();
