// Editing a large contract template in its page window (offscreen): a generated document of
// about 150 pages (sections of 19 repeatable clauses, two fields and a footnote reference in each
// clause) in a container file. Measures a keystroke in a field (typed into the body after the
// field was selected as a click selects it), a field growing by a line, find next over all pages
// and opening the file to the first shown page.

#include "blockdocs/Block.h"
#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockPageFind.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEditBenchSections = 75;
constexpr int kEditBenchClauses = 19;
// The text find next looks for: only the document's last clause holds it.
const QString kEditBenchNeedle = QStringLiteral("Zárómegjegyzés");

QString EditBenchRtf(const QString& body)
{
    return QStringLiteral(R"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 )") + body +
           QStringLiteral("}");
}

QString EditBenchEscape(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
}

QString EditBenchMarker(int id)
{
    return QString::asprintf("{\\v\\protect @B%04x~}", unsigned(id));
}

QString EditBenchField(int block, int control)
{
    return QString::asprintf("{\\v\\protect @C%04x%04x[}......{\\v\\protect ]C~}", unsigned(block),
                             unsigned(control));
}

QString EditBenchControl(int id, const QString& name, const QString& value)
{
    QString control = QString::asprintf("<Control ID=\"%d\" Name=\"", id) + name +
                      QStringLiteral("\" Length=\"0\" Type=\"1\" LPARAM=\"0\"><Text>......</Text>");
    if (!value.isEmpty())
        control += QStringLiteral("<EditText>") + EditBenchEscape(value) + QStringLiteral("</EditText>");
    return control + QStringLiteral("</Control>");
}

// The document XML: root › contract › sections › clauses; every third clause has a name filled
// in, the last clause the text find next looks for.
QString EditBenchDocumentXml()
{
    const QString sectionTail = QStringLiteral("</Blocks></Block>");
    QString templ = QStringLiteral("<Template><Block ID=\"0\" Type=\"0\"><Settings><Name>Szerződésminta</Name><Header>") +
                    EditBenchEscape(EditBenchRtf(EditBenchMarker(0))) +
                    QStringLiteral("</Header></Settings><Controls/><Blocks><Block ID=\"1\" Type=\"0\"><Settings>"
                                   "<Name>TársaságiSzerződés</Name><Header>") +
                    EditBenchEscape(EditBenchRtf(EditBenchMarker(1))) +
                    QStringLiteral("</Header></Settings><Controls/><Blocks>");
    QString data = QStringLiteral("<Data><Block ID=\"0\" TemplateID=\"0\"><Controls/><Blocks>"
                                  "<Block ID=\"1\" TemplateID=\"1\"><Controls/><Blocks>");
    int id = 2;
    const int last = 2 + kEditBenchSections * (kEditBenchClauses + 1) - 1;
    for (int s = 0; s < kEditBenchSections; ++s) {
        const int section = id++;
        templ += QString::asprintf("<Block ID=\"%d\" Type=\"1\"><Settings><Name>Fejezet%d</Name><Header>", section,
                                   section) +
                 EditBenchEscape(EditBenchRtf(QString::asprintf("\\b %d. fejezet\\b0\\par ", s + 1) +
                                              EditBenchMarker(section))) +
                 QStringLiteral("</Header></Settings><Controls/><Blocks>");
        data += QString::asprintf("<Block ID=\"%d\" TemplateID=\"%d\"><Controls/><Blocks>", section, section);
        for (int c = 0; c < kEditBenchClauses; ++c) {
            const int clause = id++;
            const QString header = EditBenchRtf(
                QStringLiteral("A társaság tagja ") + EditBenchField(clause, 0) +
                QStringLiteral(" vállalja, hogy a törzsbetétjét{\\super 1\\nosupersub} ") + EditBenchField(clause, 1) +
                QStringLiteral(" napon belül befizeti a társaság pénzforgalmi számlájára, és erről a többi tagot "
                               "írásban értesíti.\\par ") +
                EditBenchMarker(clause));
            const QString footer =
                EditBenchRtf(QStringLiteral("{\\super 1\\nosupersub} A Ptk. 3:5. §-a szerint.\\par ") + EditBenchMarker(clause));
            templ += QString::asprintf("<Block ID=\"%d\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>Pont%d</Name>"
                                       "<TextOnTree>!Pont: !%%Név%%|Új pont</TextOnTree><Header>",
                                       clause, clause) +
                     EditBenchEscape(header) + QStringLiteral("</Header><Footer>") + EditBenchEscape(footer) +
                     QStringLiteral("</Footer></Settings><Controls>") + EditBenchControl(0, QStringLiteral("Név"), {}) +
                     EditBenchControl(1, QStringLiteral("Nap"), {}) + QStringLiteral("</Controls></Block>");
            data += QString::asprintf("<Block ID=\"%d\" TemplateID=\"%d\"><Controls>", clause, clause) +
                    EditBenchControl(0, QStringLiteral("Név"), c % 3 == 0 ? QStringLiteral("Kovács János") : QString()) +
                    EditBenchControl(1, QStringLiteral("Nap"), clause == last ? kEditBenchNeedle : QString()) +
                    QStringLiteral("</Controls></Block>");
        }
        templ += sectionTail;
        data += sectionTail;
    }
    templ += QStringLiteral("</Blocks></Block></Blocks></Block></Template>");
    data += QStringLiteral("</Blocks></Block></Blocks></Block></Data>");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document Created=\"2026.12.15\" "
                          "Version=\"3.12.21\" DocType=\"Szerződésminta\" BusinessType=\"Kft\" PaperHeight=\"29700\" "
                          "PaperWidth=\"21000\" LeftMargin=\"2500\" TopMargin=\"2000\" RightMargin=\"2000\" "
                          "BottomMargin=\"2000\">") +
           templ + data + QStringLiteral("</Document>");
}

class EditBenchView : public IBlockPageView
{
public:
    double Zoom() const override { return 1.0; }
    QSize ClientSize() const override { return {1200, 900}; }
    QPoint ScrollPosition() const override { return {}; }
    void ScrollTo(const QPoint&) override {}
    int GetChangedPage() override { return -1; }
    void TreeSelChanged() override {}
};

// The container file, written once.
struct EditBenchFile
{
    EditBenchFile()
    {
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(QStringLiteral("szerzodesminta_kft.xml"),
                   blockfile::EncipherText(EditBenchDocumentXml(), platform::BlockDocumentKey()));
        writer.Add(QStringLiteral("KvrDocID.txt"), QByteArray());
        path = dir.filePath(QStringLiteral("szerzodesminta.vyx"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(writer.Finish());
    }
    QTemporaryDir dir;
    QString path;
};

const EditBenchFile& EditFile()
{
    static const EditBenchFile file;
    return file;
}

// The document opened in a page window.
struct EditBenchSession
{
    explicit EditBenchSession(benchmark::State& state)
    {
        if (!doc.LoadVyx(EditFile().path, false)) {
            state.SkipWithError("the document did not open");
            return;
        }
        host.resize(1200, 900);
        page = std::make_unique<CSzerzodesmintaPageDlg>(&doc, &view, &host);
        page->OnInitDialog();
        page->ChangePage(0, true);
    }

    // Selects the first field of a filled-in clause on the page as a click into it does (the
    // caret in the field, then the block-selection message the click posts); the field.
    CSzerCtrl* SelectField(int pageIndex)
    {
        page->ChangePage(pageIndex, false);
        CBlockPageData* record = page->CurPageData();
        if (!record)
            return nullptr;
        for (CDataBlock* block : record->m_Blocks) {
            if (block->Controls.isEmpty() || block->Controls[0]->EditText == block->Controls[0]->Text)
                continue;
            CSzerCtrl* field = block->Controls[0];
            const TextRange range = page->m_Body->FindControlMarkerOf(0, field);
            if (range.first < 0)
                continue;
            QTextCursor cursor = page->m_Body->textCursor();
            cursor.setPosition(range.second - CRichEditCtrlX::kClosingLength);
            page->m_Body->setTextCursor(cursor);
            page->OnSetSelOnTree(block->ID, cursor.position());
            cursor.setPosition(range.second - CRichEditCtrlX::kClosingLength);
            page->m_Body->setTextCursor(cursor);
            QCoreApplication::processEvents();
            return field;
        }
        return nullptr;
    }

    void Type(int key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(page->m_Body, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(page->m_Body, &release);
        // What the key set off afterwards (posted messages, the buttons' update) counts too.
        QCoreApplication::processEvents();
    }

    CKftSzerzodesmintaDoc doc;
    EditBenchView view;
    QWidget host;
    std::unique_ptr<CSzerzodesmintaPageDlg> page;
};

void BM_BlockEditKeystroke(benchmark::State& state)
{
    EditBenchSession session(state);
    if (!session.page)
        return;
    if (!session.SelectField(10)) {
        state.SkipWithError("no filled field on the page");
        return;
    }
    // Each round types a digit into the filled field and takes it back: two keystrokes, the
    // field's length and lines unchanged.
    for (auto _ : state) {
        session.Type(Qt::Key_1, QStringLiteral("1"));
        session.Type(Qt::Key_Backspace, {});
    }
    state.SetItemsProcessed(2 * state.iterations());
    state.counters["pages"] = session.page->PageCount();
}
BENCHMARK(BM_BlockEditKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BlockEditFieldGrowsALine(benchmark::State& state)
{
    EditBenchSession session(state);
    if (!session.page)
        return;
    // One edit brings a line's worth of text into the field: the block grows by a line and the
    // blocks after it move on.
    const QString line(80, u'1');
    int grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CSzerCtrl* field = session.SelectField(10);
        state.ResumeTiming();
        if (!field) {
            state.SkipWithError("no filled field on the page");
            break;
        }
        const int before = session.page->m_Body->document()->characterCount();
        session.Type(Qt::Key_1, line);
        state.PauseTiming();
        grown = session.page->m_Body->document()->characterCount() - before;
        // The field gets its short value back for the next round.
        field->EditText = QStringLiteral("Kovács János");
        session.page->ChangePage(10, true);
        state.ResumeTiming();
    }
    // The characters the edit added to the body (0: the body refused the text).
    state.counters["typed"] = grown;
}
BENCHMARK(BM_BlockEditFieldGrowsALine)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BlockEditFindNextOverAllPages(benchmark::State& state)
{
    EditBenchSession session(state);
    if (!session.page)
        return;
    CBlockPageFind find(*session.page);
    CBlockPageFind::Options options;
    options.text = kEditBenchNeedle;
    int found = -1;
    for (auto _ : state) {
        state.PauseTiming();
        session.page->ChangePage(0, false);
        find.m_nFindStart = find.m_nFindEnd = -1;
        state.ResumeTiming();
        found = find.FindNext(options, false);
    }
    if (found != session.page->PageCount() - 1)
        state.SkipWithError("the text was not found on the last page");
    state.counters["pages"] = session.page->PageCount();
}
BENCHMARK(BM_BlockEditFindNextOverAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlockEditOpenToFirstPage(benchmark::State& state)
{
    const QString& path = EditFile().path;
    EditBenchView view;
    QWidget host;
    int pages = 0;
    for (auto _ : state) {
        CKftSzerzodesmintaDoc doc;
        if (!doc.LoadVyx(path, false)) {
            state.SkipWithError("the document did not open");
            break;
        }
        CSzerzodesmintaPageDlg page(&doc, &view, &host);
        page.OnInitDialog();
        page.ChangePage(0, true);
        pages = page.PageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_BlockEditOpenToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
