// Writes the sample form template "Minta.vyx": three pages (A4 portrait with header and footer,
// landscape, a page without a size) carrying every control type there is, each field on a box of
// the background, static texts of each kind, a keyed picture, tooltips, a chain of three text
// fields, a postal code filling its settlement, a court look-up, a combo and an information block
// with its footnote. Run at build time:
//   makeminta <output.vyx>

#include "MintaEmf.h"

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "widgets/RtfCodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>
#include <memory>

namespace {

QByteArray MintaBytes(const std::vector<unsigned char>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// A logo on a magenta ground (the picture's key colour): blue disc, white initial.
QByteArray MintaLogo()
{
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(QColor(0x20, 0x40, 0x80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(4, 4, 72, 72));
    p.fillRect(QRect(84, 30, 70, 20), QColor(0xC0, 0x30, 0x30));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MintaBuilder
{
public:
    MintaBuilder(CKvrEditorDoc& doc, CDocPageSettings* page) : m_doc(doc), m_page(page) {}

    // Positions in millimetres from the top-left corner of the paper.
    template <typename T>
    T* Add(double x, double y, double w, double h)
    {
        auto* control = new T(nullptr, m_page, std::uint16_t(m_doc.GetNextControlID()), -1);
        control->m_ControlId = CKvrNode::ControlId(control->GetId(), m_page->m_nPageId);
        const int height = int(m_page->m_fPaperHeight > 0 ? m_page->m_fPaperHeight : 29700);
        const int left = int(x * 100);
        const int top = height - int(y * 100);
        control->m_rcPos = CVyxRect{left, top, left + int(w * 100), top - int(h * 100)};
        m_page->AddControl(control);
        // Every field gets a box of the background under it (half a millimetre larger).
        const int type = control->m_nType;
        if (type != kVyxStatic && type != kVyxGroup && type != kVyxPicture)
            m_boxes.push_back({left - 1000 - 50, int(y * 100) - 2500 - 50, int(w * 100) + 100, int(h * 100) + 100,
                               type == kVyxRadio});
        return control;
    }
    // The boxes under the fields, relative to the page background (margins 10 and 25 mm).
    const std::vector<MintaBox>& Boxes() const { return m_boxes; }
    CVyxCtrlStatic* Text(double x, double y, double w, double h, const QString& text, int pointHeight = -16)
    {
        auto* s = Add<CVyxCtrlStatic>(x, y, w, h);
        s->m_strText = text;
        s->m_lf.lfHeight = pointHeight;
        return s;
    }
    CVyxCtrlEdit* Edit(double x, double y, double w, double h, const QString& name, const QString& tip)
    {
        auto* e = Add<CVyxCtrlEdit>(x, y, w, h);
        e->SetName(name);
        e->m_strToolTip = tip;
        e->m_strDefault = QString();
        e->m_lf.lfHeight = -16;
        e->m_lf.lfWeight = 400;
        return e;
    }

    // A label left of a field, and the field's own tooltip.
    CVyxCtrlStatic* Label(double y, const QString& text) { return Text(15, y, 62, 6, text, -15); }

private:
    CKvrEditorDoc& m_doc;
    CDocPageSettings* m_page;
    std::vector<MintaBox> m_boxes;
};

// An RTF text of plain lines (the footnote of an information block).
QString MintaRtf(const QString& plain)
{
    QTextDocument document;
    document.setPlainText(plain);
    return QString::fromLatin1(CRtfWriter::Write(document));
}

CDocPageSettings* MintaPage(CKvrEditorDoc& doc, int number, double widthHm, double heightHm, int orientation,
                            const QString& name)
{
    auto record = std::make_unique<PageBackgrounds>();
    auto* page = new CDocPageSettings(number, &doc, record.get());
    page->m_fPaperWidth = float(widthHm);
    page->m_fPaperHeight = float(heightHm);
    page->m_nOrientation = orientation;
    page->m_strPageName = name;
    const int w = int(widthHm > 0 ? widthHm : 21000);
    const int h = int(heightHm > 0 ? heightHm : 29700);
    page->m_fLeftMargin = 1000;
    page->m_fTopMargin = 2500;
    record->SetMeta(PageBackgrounds::kPage, MintaBytes(MakeMintaEmf(0, w - 2000, h - 4500)));
    doc.AddDesignerPage(page, std::move(record));
    return page;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeminta <output.vyx>\n");
        return 2;
    }
    g_bDesignerMode = true;
    CKvrEditorDoc doc;
    doc.m_eFormDocType = kFormUnknown; // "Egyéb"
    doc.m_strVersion = QStringLiteral("4.5.0");

    // Page 1: A4 portrait with header and footer.
    CDocPageSettings* first = MintaPage(doc, 0, 21000, 29700, 1, QStringLiteral("Adatlap"));
    first->m_fHeaderVertPos = 500;
    first->m_fFooterVertPos = 28200;
    PageBackgrounds* firstBackgrounds = doc.m_PageBackgrounds.back().get();
    doc.m_PageBackgrounds.back()->SetMeta(PageBackgrounds::kHeader, MintaBytes(MakeMintaEmf(1, 19000, 1500)));
    doc.m_PageBackgrounds.back()->SetMeta(PageBackgrounds::kFooter, MintaBytes(MakeMintaEmf(2, 19000, 600)));
    {
        MintaBuilder b(doc, first);
        auto* title = b.Text(20, 27, 170, 10, QStringLiteral("MINTA ADATLAP"), -27);
        title->m_nHAlign = 1;
        title->m_nVAlign = 4;
        title->m_nBackMode = CVyxCtrlStatic::kStaticTransparent;
        // The information block of the company data: its icon opens the footnote.
        auto* info = b.Add<CVyxCtrlGroup>(12, 38, 181, 74);
        info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
        info->m_strFootNote = MintaRtf(QStringLiteral(
            "Cégadatok\nA cég nevét, székhelyét és cégjegyzékszámát a cégkivonat szerint írja be.\n"
            "Az irányítószám kitölti a település nevét."));
        b.Label(42, QStringLiteral("Cég neve: *"));
        // Three chained fields: the name runs on over three lines. The first is a "Multiline"
        // field and the other two its continuation lines, so that one editor spans the three
        // lines and the text flows from line to line by width. No default: a fresh copy shows
        // the name empty, and what is typed into it is the name.
        CVyxCtrlEdit* chain[3];
        for (int i = 0; i < 3; ++i) {
            chain[i] = b.Edit(80, 42 + 8 * i, 110, 6, QStringLiteral("Cégnév%1").arg(i + 1),
                              QStringLiteral("A cég teljes neve (%1. sor)").arg(i + 1));
            chain[i]->m_eSubType = i == 0 ? kEditMultiline : kEditTextNextItem;
        }
        for (int i = 0; i < 3; ++i) {
            if (i < 2)
                chain[i]->m_idConnectedNext = chain[i + 1]->m_ControlId;
            if (i > 0)
                chain[i]->m_idConnectedPrev = chain[i - 1]->m_ControlId;
        }
        b.Label(68, QStringLiteral("Cégjegyzékszám:"));
        auto* cells = b.Text(80, 68, 72, 6, QStringLiteral("0109123456"));
        cells->m_eDrawType = CVyxCtrlStatic::kStaticDrawStructured;
        // Postal code and settlement: the code fills the settlement.
        b.Label(78, QStringLiteral("Székhely: *"));
        auto* zip = b.Edit(80, 78, 16, 6, QStringLiteral("Irányítószám"), QStringLiteral("Irányítószám (4 számjegy)"));
        zip->m_eSubType = kEditZipCode;
        auto* city = b.Edit(99, 78, 91, 6, QStringLiteral("Település"), QStringLiteral("A település neve"));
        city->m_eSubType = kEditCity;
        zip->m_idConnectedNext = city->m_ControlId;
        city->m_idConnectedPrev = zip->m_ControlId;
        b.Label(86, QStringLiteral("Utca, házszám:"));
        b.Edit(80, 86, 110, 6, QStringLiteral("Utca"), QStringLiteral("Közterület neve, jellege, házszám"));
        // A look-up field: the button beside it opens the list of courts.
        b.Label(96, QStringLiteral("Cégbíróság:"));
        // A court picked from the tree is written into the field named "Bíróság_Név".
        auto* court = b.Edit(80, 96, 104, 6, QStringLiteral("Bíróság_Név"), QStringLiteral("Válassza ki a cégbíróságot a gombbal"));
        court->m_eSubType = 10; // CourtWithBtn
        b.Label(104, QStringLiteral("Cégforma:"));
        auto* form = b.Add<CVyxCtrlCombo>(80, 104, 60, 6);
        form->m_strToolTip = QStringLiteral("Cégforma");
        form->m_strTextList = QStringLiteral("Korlátolt felelősségű társaság|Részvénytársaság|Betéti társaság|"
                                             "Közkereseti társaság|Egyéni cég|Szövetkezet");
        form->m_strDefault = QStringLiteral("Korlátolt felelősségű társaság");
        // The year of foundation alone: a date field with no month or day.
        b.Text(145, 104, 22, 6, QStringLiteral("Alapítás éve:"), -13);
        // No automatic fill: tabbing past it leaves it empty rather than writing this year.
        auto* founded = b.Add<CVyxCtrlDate>(168, 104, 16, 6);
        founded->m_strToolTip = QStringLiteral("Az alapítás éve");
        founded->m_bAutomaticFill = false;

        b.Label(118, QStringLiteral("A kérelem kelte:"));
        auto* requested = b.Add<CVyxCtrlDate>(80, 118, 40, 6);
        requested->m_strToolTip = QStringLiteral("A kérelem kelte");
        requested->m_eSubType = kDateTotal; // a whole date: year, month and day
        b.Add<CVyxCtrlCheck>(130, 118.5, 5, 5)->m_strToolTip = QStringLiteral("Jelölje, ha van telephely");
        b.Text(137, 118, 50, 6, QStringLiteral("Van telephelye"), -15);
        b.Label(128, QStringLiteral("Képviselet módja:"));
        b.Add<CVyxCtrlRadio>(80, 128.5, 5, 5)->m_strToolTip = QStringLiteral("Önálló képviselet");
        b.Text(87, 128, 40, 6, QStringLiteral("Önálló"), -15);
        b.Label(138, QStringLiteral("Melléklet:"));
        b.Add<CVyxCtrlDialog>(80, 138, 60, 6)->m_strToolTip = QStringLiteral("A melléklet adatai");
        b.Label(148, QStringLiteral("Tevékenység leírása:"));
        b.Add<CVyxCtrlEditMulti>(15, 155, 175, 20)->m_strToolTip = QStringLiteral("Több sorban is írhat");
        auto* logo = b.Add<CVyxCtrlPicture>(150, 180, 40, 20);
        logo->SetImageData(MintaLogo());
        b.Add<CVyxCtrlPicture>(150, 205, 40, 20); // without an image: "Picture"
        auto* right = b.Text(15, 230, 175, 6, QStringLiteral("Jobbra igazított megjegyzés"), -13);
        right->m_nHAlign = 2;
        right->m_lf.lfItalic = 1;
        right->m_lf.lfWeight = 400;
        // The footnote of the starred fields.
        auto* footnote = b.Text(15, 240, 175, 6, QStringLiteral("* A csillaggal jelölt mezők kitöltése kötelező."), -12);
        footnote->m_lf.lfItalic = 1;
        footnote->m_lf.lfWeight = 400;
        b.Text(15, 250, 50, 6, QString()); // empty: "Label" in the designer only
        firstBackgrounds->SetMeta(PageBackgrounds::kPage, MintaBytes(MakeMintaEmf(0, 19000, 29700 - 4500, b.Boxes())));
    }

    // Page 2: landscape.
    CDocPageSettings* second = MintaPage(doc, 1, 29700, 21000, 2, QStringLiteral("Fekvő oldal"));
    {
        MintaBuilder b(doc, second);
        // Inside the shaded band at the top of the page background, as on the first page.
        auto* t = b.Text(20, 27, 257, 10, QStringLiteral("FEKVŐ OLDAL"), -27);
        t->m_nHAlign = 1;
        t->m_nVAlign = 4;
        t->m_nBackMode = CVyxCtrlStatic::kStaticTransparent;
        b.Text(20, 60, 100, 6, QStringLiteral("Megjegyzés:"));
        b.Edit(120, 60, 150, 6, QStringLiteral("Megjegyzés"), QStringLiteral("Szabad szöveg"));
    }

    // Page 3: no paper size (drawn as A4).
    CDocPageSettings* third = MintaPage(doc, 2, 0, 0, 1, QStringLiteral("Méret nélkül"));
    {
        MintaBuilder b(doc, third);
        b.Text(20, 30, 170, 10, QStringLiteral("Oldal méret nélkül (A4)"), -21)->m_nHAlign = 1;
    }

    const bool ok = doc.OnSaveDocument(QString::fromLocal8Bit(argv[1]));
    if (!ok)
        std::fprintf(stderr, "makeminta: %s\n", qPrintable(doc.m_strLastError));
    return ok ? 0 : 1;
}
