// Company-form contract templates on generated Kft templates: GetXML of a template of about 2,000
// data blocks (sites, members, articles) for a registration request; UpdateAllMemberBlocks with
// 200 members and their four member-dependent lists (first time, when the lists grow to 200
// blocks each, and again once linked), without a page window; FileFromPradixXml of a 2 MB
// unprefixed company-data file.

#include "blockdocs/BlockTreeDoc.h"
#include "core/XMLTree.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds one block as XML text. The caller's counter is passed by reference and moves on by one,
// so blocks made with the same counter never share an ID. Children come in as finished text and
// therefore have lower numbers than their parent.
QString CompanyBenchBlock(int& id, const QString& name, int type, const QString& controls, const QString& children = {},
                          bool copy = false)
{
    const int own = id++;
    // The last four texts go in with a single arg call, which does not search the inserted text
    // for further place markers.
    return QStringLiteral("<Block ID=\"%1\" Type=\"%2\"%3><Settings><Name>%4</Name><TextOnTree>%Név%</TextOnTree>"
                          "</Settings><Controls>%5</Controls><Blocks>%6</Blocks></Block>")
        .arg(own)
        .arg(type)
        .arg(copy ? QStringLiteral(" EnableCopy=\"1\"") : QString(), name, controls, children);
}

QString CompanyBenchControl(int id, const QString& name, int type = 1)
{
    return QStringLiteral("<Control ID=\"%1\" Name=\"%2\" Type=\"%3\"><Text>......</Text></Control>").arg(id).arg(name).arg(type);
}

// A Kft template: identifiers with a site list, the members, the four member-dependent lists and
// twenty articles of twenty fields.
QString CompanyBenchTemplate()
{
    // Starts at 1 because the root block written below has ID 0. The articles are made first and
    // take 1 to 20, the other blocks of the body 21 to 37, and the outermost block 38.
    int id = 1;
    auto block = [&](const QString& name, int type, const QString& controls, const QString& children = {},
                     bool copy = false) { return CompanyBenchBlock(id, name, type, controls, children, copy); };
    // A list is a type 1 block with one copyable type 2 entry, from which the further entries are
    // made.
    auto list = [&](const QString& name, const QString& entry) {
        return block(name, 1, {}, block(entry, 2, CompanyBenchControl(0, QStringLiteral("Név")), {}, true));
    };
    // The same twenty fields serve every article, so control IDs repeat from block to block and
    // are unique only within one.
    QString fill;
    for (int f = 0; f < 20; ++f)
        fill += CompanyBenchControl(f, QStringLiteral("Mező%1").arg(f));
    QString articles;
    for (int a = 0; a < 20; ++a)
        articles += block(QStringLiteral("Cikk%1").arg(a), 0, fill);
    // The block and field names must match the paths used by the benchmarks below, which find
    // their blocks by name.
    const QString body =
        block(QStringLiteral("Cégazonosítók"), 0, {},
              block(QStringLiteral("Cégnév"), 0, CompanyBenchControl(0, QStringLiteral("Cégnév"))) +
                  block(QStringLiteral("Telephelyek"), 1, {},
                        block(QStringLiteral("Telephely"), 2, CompanyBenchControl(0, QStringLiteral("Telephely"), 5), {}, true))) +
        block(QStringLiteral("Tagok"), 1, {},
              block(QStringLiteral("TagAdatai"), 2,
                    CompanyBenchControl(0, QStringLiteral("Név")) + CompanyBenchControl(1, QStringLiteral("Lakcím"), 5) +
                        CompanyBenchControl(2, QStringLiteral("Cégnév")),
                    {}, true)) +
        list(QStringLiteral("TagokTörzsbetétje"), QStringLiteral("Törzsbetét")) +
        block(QStringLiteral("Üzletrész"), 0, {}, list(QStringLiteral("Üzletrészek"), QStringLiteral("Üzletrész"))) +
        block(QStringLiteral("NyereségFelosztása"), 0, {}, list(QStringLiteral("EredményFelosztás"), QStringLiteral("Felosztás"))) +
        block(QStringLiteral("TársaságTaggyűlése"), 0, {}, list(QStringLiteral("TagiSzavazatiJog"), QStringLiteral("Szavazat"))) +
        articles;
    return QStringLiteral("<Template><Block ID=\"0\" Type=\"0\"><Controls/><Blocks>") +
           block(QStringLiteral("TársaságiSzerződés"), 0, {}, body) + QStringLiteral("</Blocks></Block></Template>");
}

std::unique_ptr<CSzerzodesmintaDoc> CompanyBenchDocument()
{
    // The template is parsed once and its tree kept for the whole run, so each new document costs
    // only the loading.
    static XMLNode* templ = [] {
        XMLNode* root = nullptr;
        BlockXmlTree().Parse(CompanyBenchTemplate(), root);
        return root;
    }();
    std::unique_ptr<CSzerzodesmintaDoc> doc = CreateSzerzodesmintaDoc(18);
    doc->LoadTemplateFromXML(templ);
    doc->OnDeleteWholeDocument();
    // The same company form as the Cégforma attribute of the request and of the imported file
    // below.
    doc->m_strBusinessType = QStringLiteral("18");
    return doc;
}

// n blocks in the list at the path, the field of each filled with the text and its number.
void CompanyBenchFill(CSzerzodesmintaDoc& doc, const QString& path, const QString& field, int n, const QString& text)
{
    // The path and the field must exist in the template, as the blocks found are used directly.
    CDataBlock* list = doc.FindBlockByPath(QStringLiteral("TársaságiSzerződés/") + path);
    CDataBlock* last = nullptr;
    for (int i = 0; i < n; ++i) {
        // The list already has its first entry, so only n - 1 are added, each from the one before:
        // for 200 members that is 199 calls of AddBlock, with the names running from Tag 1 to Tag
        // 200.
        CDataBlock* block = i == 0 ? static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(doc.m_BlockTree.GetChildItem(list->TreeItem)))
                                   : doc.AddBlock(last);
        block->FindControl(field)->SetValue(text.arg(i + 1));
        last = block;
    }
}

void BM_GetXmlKft2000Blocks(benchmark::State& state)
{
    std::unique_ptr<CSzerzodesmintaDoc> doc = CompanyBenchDocument();
    doc->FindBlockByPath(QStringLiteral("TársaságiSzerződés/Cégazonosítók/Cégnév"))->FindControl(QStringLiteral("Cégnév"))->SetValue(QStringLiteral("Minta Kft."));
    // The 1,500 sites and 400 members make up nearly all of the blocks; the counter below reports
    // the real total.
    CompanyBenchFill(*doc, QStringLiteral("Cégazonosítók/Telephelyek"), QStringLiteral("Telephely"), 1500,
                     QStringLiteral("1011 Budapest, Fő utca %1."));
    CompanyBenchFill(*doc, QStringLiteral("Tagok"), QStringLiteral("Név"), 400, QStringLiteral("Tag %1"));
    const XMLTree tree(nullptr, true);
    XMLNode* request = nullptr;
    // Asks for three sections: the company name, the sites and the members.
    tree.Parse(QStringLiteral("<ck:CégbejegyzésiKérelem Cégforma=\"18\"><ck:ÁltalánosAdatok>"
                              "<r2:Cégnév rovat=\"11\"/><r6:CégTelephelye rovat=\"15\"/></ck:ÁltalánosAdatok>"
                              "<ck:CégformátólFüggőAdatok><r0109:KftTagokAdatai rovat=\"48\"/></ck:CégformátólFüggőAdatok>"
                              "</ck:CégbejegyzésiKérelem>"),
               request);
    state.counters["blocks"] = double(doc->m_DataBlocks.size());
    for (auto _ : state) {
        // The result belongs to the caller. It is deleted at the end of each pass, so the measured
        // time includes freeing it.
        std::unique_ptr<XMLNode> out(doc->GetXML(request));
        if (!out)
            state.SkipWithError("no export");
    }
    // The request is used again in every pass and can go only after the loop.
    delete request;
}
BENCHMARK(BM_GetXmlKft2000Blocks)->Unit(benchmark::kMillisecond);

void BM_UpdateAllMembers200x4FirstTime(benchmark::State& state)
{
    for (auto _ : state) {
        // Only the first update makes the lists grow, so every pass needs a fresh document;
        // building and filling it is not timed.
        state.PauseTiming();
        std::unique_ptr<CSzerzodesmintaDoc> doc = CompanyBenchDocument();
        CompanyBenchFill(*doc, QStringLiteral("Tagok"), QStringLiteral("Név"), 200, QStringLiteral("Tag %1"));
        state.ResumeTiming();
        doc->UpdateAllMemberBlocks();
        state.PauseTiming();
        // 200 members and four lists of 200 make 1,000 blocks before the rest of the template is
        // counted. With lists that did not grow there would be fewer than 300.
        if (doc->m_DataBlocks.size() < 1000)
            state.SkipWithError("the lists did not grow");
        // Destroyed while the clock is stopped, or freeing more than 1,000 blocks would count as
        // update time.
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdateAllMembers200x4FirstTime)->Unit(benchmark::kMillisecond);

void BM_UpdateAllMembers200x4Linked(benchmark::State& state)
{
    std::unique_ptr<CSzerzodesmintaDoc> doc = CompanyBenchDocument();
    CompanyBenchFill(*doc, QStringLiteral("Tagok"), QStringLiteral("Név"), 200, QStringLiteral("Tag %1"));
    // This untimed call makes the lists grow, so the loop measures updates that find every
    // member's blocks in place.
    doc->UpdateAllMemberBlocks();
    for (auto _ : state)
        doc->UpdateAllMemberBlocks();
}
BENCHMARK(BM_UpdateAllMembers200x4Linked)->Unit(benchmark::kMillisecond);

void BM_FileFromPradixXml2MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ceg.xml"));
    {
        QString text = QStringLiteral("<Nyomtatvány><CégbejegyzésiKérelem Cégforma=\"18\"><ÁltalánosAdatok>"
                                      "<Cégnév rovat=\"11\"><Alrovat sorszám=\"1\"><Név>Minta Kft.</Név></Alrovat></Cégnév>"
                                      "<CégTelephelye rovat=\"15\">");
        // The limit counts UTF-16 units at two bytes each, so the text stops growing at 1,048,576
        // units. The file is written as UTF-8, and the counter gives its real size. Both %1
        // markers of a row take the same number, so site 7 has house number 7.
        for (int i = 0; text.size() * 2 < 2 * 1024 * 1024; ++i)
            text += QStringLiteral("<Alrovat sorszám=\"%1\"><TagoltCím><Hely>Budapest</Hely><Irsz>1011</Irsz>"
                                   "<Terület>Fő</Terület><Jelleg>utca</Jelleg><Hsz>%1</Hsz></TagoltCím></Alrovat>")
                        .arg(i + 1);
        text += QStringLiteral("</CégTelephelye></ÁltalánosAdatok></CégbejegyzésiKérelem></Nyomtatvány>");
        // The enclosing block ends the file's life, which closes it and writes out everything
        // before the first import reads it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        state.counters["bytes"] = double(file.size());
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass imports into a new document, so no pass meets the sites of an earlier one.
        // Making and freeing it stays outside the timing.
        std::unique_ptr<CSzerzodesmintaDoc> doc = CompanyBenchDocument();
        state.ResumeTiming();
        if (!doc->FileFromPradixXml(path))
            state.SkipWithError("the file was not imported");
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FileFromPradixXml2MB)->Unit(benchmark::kMillisecond);

} // namespace
