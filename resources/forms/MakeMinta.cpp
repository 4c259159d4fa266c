// Writes the sample form template "Minta.vyx": three pages (A4 portrait with header and footer,
// landscape, a page without a size) carrying every control type there is, static texts of each
// kind, a keyed picture, tooltips and a chain of three text fields. Run at build time:
//   makeminta <output.vyx>

#include "MintaEmf.h"

#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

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
        return control;
    }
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

private:
    CKvrEditorDoc& m_doc;
    CDocPageSettings* m_page;
};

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
    doc.m_PageBackgrounds.back()->SetMeta(PageBackgrounds::kHeader, MintaBytes(MakeMintaEmf(1, 19000, 1500)));
    doc.m_PageBackgrounds.back()->SetMeta(PageBackgrounds::kFooter, MintaBytes(MakeMintaEmf(2, 19000, 600)));
    {
        MintaBuilder b(doc, first);
        auto* title = b.Text(20, 27, 170, 10, QStringLiteral("MINTA ADATLAP"), -27);
        title->m_nHAlign = 1;
        title->m_nVAlign = 4;
        title->m_nBackMode = CVyxCtrlStatic::kStaticTransparent;
        b.Text(15, 42, 60, 6, QStringLiteral("Cég neve:"));
        // Three chained fields: the name runs on over three lines.
        CVyxCtrlEdit* chain[3];
        for (int i = 0; i < 3; ++i)
            chain[i] = b.Edit(80, 42 + 8 * i, 110, 6, QStringLiteral("Cégnév%1").arg(i + 1),
                              QStringLiteral("A cég teljes neve (%1. sor)").arg(i + 1));
        for (int i = 0; i < 3; ++i) {
            if (i < 2)
                chain[i]->m_idConnectedNext = chain[i + 1]->m_ControlId;
            if (i > 0)
                chain[i]->m_idConnectedPrev = chain[i - 1]->m_ControlId;
        }
        chain[0]->m_strDefault = QStringLiteral("Minta és Társa Kft.");
        b.Text(15, 70, 60, 6, QStringLiteral("Cégjegyzékszám:"));
        auto* cells = b.Text(80, 70, 72, 6, QStringLiteral("0109123456"));
        cells->m_eDrawType = CVyxCtrlStatic::kStaticDrawStructured;
        b.Text(15, 80, 60, 6, QStringLiteral("Székhely & telephely:"));
        b.Edit(80, 80, 110, 6, QStringLiteral("Székhely"), QStringLiteral("Irányítószám, település, utca, házszám"));
        auto* right = b.Text(15, 92, 175, 6, QStringLiteral("Jobbra igazított megjegyzés"), -13);
        right->m_nHAlign = 2;
        right->m_lf.lfItalic = 1;
        right->m_lf.lfWeight = 400;
        b.Text(15, 102, 50, 6, QString()); // empty: "Label" in the designer only
        b.Add<CVyxCtrlCheck>(15, 112, 5, 5)->m_strToolTip = QStringLiteral("Jelölje, ha van telephely");
        b.Add<CVyxCtrlRadio>(15, 120, 5, 5);
        b.Add<CVyxCtrlCombo>(80, 112, 60, 6)->m_strToolTip = QStringLiteral("Cégforma");
        b.Add<CVyxCtrlDate>(80, 120, 40, 6)->m_strToolTip = QStringLiteral("A kérelem kelte");
        b.Add<CVyxCtrlEditMulti>(15, 130, 175, 20);
        b.Add<CVyxCtrlGroup>(12, 38, 181, 70);
        b.Add<CVyxCtrlDialog>(150, 120, 40, 6);
        auto* logo = b.Add<CVyxCtrlPicture>(150, 150, 40, 20);
        logo->SetImageData(MintaLogo());
        b.Add<CVyxCtrlPicture>(150, 175, 40, 20); // without an image: "Picture"
    }

    // Page 2: landscape.
    CDocPageSettings* second = MintaPage(doc, 1, 29700, 21000, 2, QStringLiteral("Fekvő oldal"));
    {
        MintaBuilder b(doc, second);
        auto* t = b.Text(20, 30, 257, 12, QStringLiteral("FEKVŐ OLDAL"), -32);
        t->m_nHAlign = 1;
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
