// The main frame: bars, panes, command table and routing, pane rules by document kind, zoom,
// background and layout persistence. Opening documents is in CMainFrameOpen.cpp.
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CCommandLine.h"
#include "app/CKvrEditorApp.h"
#include "app/CKvrEditorFrame.h"
#include "app/CMainFrameDocPage.h"
#include "app/InfoTextEditor.h"
#include "app/CWindowsDlg.h"
#include "config/CConfig.h"
#include "controls/IDesignerServices.h"
#include "core/Trace.h"
#include "integrations/online/CLoginDlg.h"
#include "integrations/online/CNorvikWq.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBar.h"
#include "pages/DesignerCommands.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/PageZoom.h"
#include "platform/AppServices.h"
#include "platform/BaseDoc.h"
#include "platform/Document.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCCaptionBarX.h"
#include "widgets/CMFCMenuBarX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"
#include "widgets/ProgramFileDialog.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QHelpEvent>
#include <QMdiArea>
#include <QSplitter>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPainterPath>
#include <QScreen>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QActionGroup>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The navigation bar's page captions share the narrow pane's width equally, so every caption keeps its
// start in view (the tab bar would otherwise give the first caption most of the room).
// The navigation bar's page captions, stacked as full-width buttons below the page (as the classic
// navigation bar shows them): the pane is narrow, and side by side each caption would get only a
// share of its width ("Kitöltött dokumentumok" next to "Oldal térkép" both ended cut off).
class CMainFrameNavTabBar : public QTabBar
{
public:
    explicit CMainFrameNavTabBar(QWidget* parent) : QTabBar(parent) { setMouseTracking(true); }

    int RowHeight() const { return fontMetrics().height() + 10; }
    // The row under a point of the bar, -1 for none.
    int RowAt(const QPoint& pos) const
    {
        if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0)
            return -1;
        const int row = pos.y() / RowHeight();
        return row < count() ? row : -1;
    }
    QRect RowRect(int index) const { return QRect(0, index * RowHeight(), width(), RowHeight()); }

    QSize sizeHint() const override
    {
        int w = 40;
        for (int i = 0; i < count(); ++i)
            w = std::max(w, fontMetrics().horizontalAdvance(tabText(i)) + 24);
        return QSize(w, count() * RowHeight());
    }
    QSize minimumSizeHint() const override { return QSize(40, count() * RowHeight()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = RowRect(i);
            option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
            if (!isTabEnabled(i))
                option.state &= ~QStyle::State_Enabled;
            if (i == currentIndex())
                option.state |= QStyle::State_On | QStyle::State_Sunken;
            else
                option.state |= QStyle::State_Raised;
            if (i == m_hover)
                option.state |= QStyle::State_MouseOver;
            style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
            QFont font = this->font();
            font.setBold(i == currentIndex());
            painter.setFont(font);
            const QRect textRect = option.rect.adjusted(6, 0, -6, 0);
            const QString text = QFontMetrics(font).elidedText(tabText(i), Qt::ElideRight, textRect.width());
            style()->drawItemText(&painter, textRect, Qt::AlignCenter, option.palette, isTabEnabled(i), text,
                                  QPalette::ButtonText);
            if (i == currentIndex() && hasFocus()) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = option.rect.adjusted(3, 3, -3, -3);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            }
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const int row = RowAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && row >= 0 && isTabEnabled(row))
            setCurrentIndex(row);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    // The rows stand one under the other: Up and Down move between them too.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        if (step == 0) {
            QTabBar::keyPressEvent(event);
            return;
        }
        for (int i = currentIndex() + step; i >= 0 && i < count(); i += step) {
            if (isTabEnabled(i)) {
                setCurrentIndex(i);
                break;
            }
        }
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int row = RowAt(event->position().toPoint());
        if (row != m_hover) {
            m_hover = row;
            update();
        }
        event->accept();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = -1;
        update();
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int row = RowAt(help->pos());
            if (row >= 0 && !tabToolTip(row).isEmpty())
                QToolTip::showText(help->globalPos(), tabToolTip(row), this, RowRect(row));
            else
                QToolTip::hideText();
            return true;
        }
        return QTabBar::event(event);
    }

private:
    int m_hover = -1;
};

class CMainFrameNavTabs : public QTabWidget
{
public:
    explicit CMainFrameNavTabs(QWidget* parent) : QTabWidget(parent) { setTabBar(new CMainFrameNavTabBar(this)); }
};

CMainFrame* g_mainFrameInstance = nullptr;

// One row of the menu table: the menu path ('>' between levels; "-" alone is a separator), the
// command, the shortcut and the menu sets it belongs to (1 ordinary, 2 document server).
struct MainFrameMenuRow
{
    const char16_t* path;
    int id;
    const char16_t* shortcut;
    int sets;
};

constexpr int kMfBoth = CMainFrame::kMenuSetNormal | CMainFrame::kMenuSetServer;

// Every item has an Alt-key letter; "Kilépés" ends the file menu.
const MainFrameMenuRow kMainFrameMenuTable[] = {
    {u"&Fájl>&Új", 57600, u"Ctrl+N", CMainFrame::kMenuSetServer},
    {u"&Fájl>&Megnyitás...", 57601, u"Ctrl+O", kMfBoth},
    {u"&Fájl>Men&tés", 57603, u"Ctrl+S", kMfBoth},
    {u"&Fájl>Mentés má&sként...", 57604, nullptr, kMfBoth},
    {u"&Fájl>Mentés &Dorvanba...", 59691, nullptr, kMfBoth},
    {u"&Fájl>Kestrin Sa&rnetből", 32885, nullptr, CMainFrame::kMenuSetServer},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Importálás", 33157, nullptr, kMfBoth},
    {u"&Fájl>&Exportálás", 33158, nullptr, kMfBoth},
    {u"&Fájl>Kitöltött dokumentumok át&helyezése", 33159, nullptr, kMfBoth},
    {u"&Fájl>Metaad&atok", 33162, nullptr, kMfBoth},
    {u"&Fájl>Metaadat keres&és", 33163, nullptr, kMfBoth},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Nyomtatás...", 57607, u"Ctrl+P", kMfBoth},
    {u"&Fájl>Nyomtatási ké&p", 57609, nullptr, kMfBoth},
    {u"&Fájl>Nyomtató &beállítás", 57606, nullptr, kMfBoth},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Legutóbbiak", -1, nullptr, kMfBoth},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Kilépés", 57665, nullptr, kMfBoth},
    {u"&Szerkesztés>&Kivágás", 57635, nullptr, kMfBoth},
    {u"&Szerkesztés>&Másolás", 57634, nullptr, kMfBoth},
    {u"&Szerkesztés>&Beillesztés", 57637, nullptr, kMfBoth},
    {u"&Szerkesztés>Az összes kije&lölése", 57642, nullptr, kMfBoth},
    {u"&Szerkesztés>Kere&sés...", 57636, u"Ctrl+F", kMfBoth},
    {u"&Szerkesztés>-", 0, nullptr, kMfBoth},
    {u"&Szerkesztés>&Üres oldal beszúrása", 32898, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>Üres &oldal hozzáadása", 32899, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>Kijelölt oldal &törlése", 32900, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>Teljes &Dokumentum törlése", 32859, nullptr, kMfBoth},
    {u"&Szerkesztés>&Háttér dokumentum lecserélése>&Összes oldal", 32865, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>&Háttér dokumentum lecserélése>&Kiválasztott oldal", 32879, nullptr, CMainFrame::kMenuSetServer},
    {u"XML fájl &kezelése>&XML fájl készítése", 32874, nullptr, kMfBoth},
    {u"XML fájl &kezelése>Dokumentum &ellenőrzése", 32880, nullptr, kMfBoth},
    {u"XML fájl &kezelése>&Szerződésmintából PDF készítése", 59685, nullptr, kMfBoth},
    {u"XML fájl &kezelése>Szerződésmintából PDF kü&ldése Dorvanba", 59690, nullptr, kMfBoth},
    {u"XML fájl &kezelése>XML fájl &küldése Dorvanba", 59689, nullptr, kMfBoth},
    {u"Adat&beolvasás>XML &fájl beolvasása", 32882, nullptr, kMfBoth},
    {u"Adat&beolvasás>&Automatikus cégadatkitöltés", 32881, nullptr, kMfBoth},
    {u"Adat&beolvasás>Kitöltés cég&nyomtatványból", 33132, nullptr, kMfBoth},
    {u"Adat&beolvasás>&Dokumentumok összevonása", 33167, nullptr, kMfBoth},
    {u"&Nézet>&Állapotsor", 59393, nullptr, kMfBoth},
    {u"&Nézet>No&rmál eszköztár", 59392, nullptr, kMfBoth},
    {u"&Nézet>&Navigációs pult", 32817, nullptr, kMfBoth},
    {u"&Nézet>&Fejléc", 32816, nullptr, kMfBoth},
    {u"&Nézet>Te&vékenységi körök", 33183, nullptr, kMfBoth},
    {u"&Nézet>T&agok nevei", 33184, nullptr, kMfBoth},
    {u"&Nézet>&Lábjegyzetek megmutatása/kikapcsolása", 33182, nullptr, kMfBoth},
    {u"&Nézet>&Tulajdonságok megmutatása/elrejtése", 32836, nullptr, CMainFrame::kMenuSetServer},
    {u"&Nézet>Tervezői &eszközök", 32911, nullptr, CMainFrame::kMenuSetServer},
    {u"&Nézet>Nagy &ikonok az eszköztáron", 59409, nullptr, kMfBoth},
    {u"&Nézet>-", 0, nullptr, kMfBoth},
    {u"&Nézet>Na&gyítás", 33151, u"Ctrl++", kMfBoth},
    {u"&Nézet>&Kicsinyítés", 33152, u"Ctrl+-", kMfBoth},
    {u"&Nézet>&Oldalnavigáció>&Első oldal", 33185, nullptr, kMfBoth},
    {u"&Nézet>&Oldalnavigáció>Elő&ző oldal", 33186, nullptr, kMfBoth},
    {u"&Nézet>&Oldalnavigáció>&Következő oldal", 33187, nullptr, kMfBoth},
    {u"&Nézet>&Oldalnavigáció>&Utolsó oldal", 33188, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>&Legkisebb", 33135, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>&Kisebb", 33136, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>&Normál", 33137, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Nagy&obb", 33138, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Legnagyo&bb", 33139, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>-", 0, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Szövegméret n&agyítás", 33140, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Szövegméret k&icsinyítés", 33141, nullptr, kMfBoth},
    {u"&Nézet>-", 0, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Windows &2000", 32826, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office &XP", 32827, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>&Windows XP", 32828, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 200&3", 32829, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Visual Studio 200&5", 32830, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Visual Studio 200&8", 32831, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (&Blue Style)", 32832, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (B&lack Style)", 32833, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (&Silver Style)", 32834, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (&Aqua Style)", 32835, nullptr, kMfBoth},
    {u"&Jogi képviselők>&Új jogi képviselő", 33127, nullptr, kMfBoth}, // filled by the lawyer manager
    {u"&Eszközök>&Magyarázó szöveg", 32866, nullptr, kMfBoth},
    {u"&Eszközök>Meg&jegyzések", 32886, nullptr, kMfBoth},
    {u"&Eszközök>&Automatikus dátumkitöltés", 32867, nullptr, kMfBoth},
    {u"&Eszközök>Automatikus &cégadat kitöltés", 33209, nullptr, kMfBoth},
    {u"&Eszközök>Jogi ké&pviselő adatai", 32887, nullptr, kMfBoth},
    {u"&Eszközök>Kötelező me&zők megmutatása", 32897, nullptr, kMfBoth},
    {u"&Eszközök>MS &Word beépítése", 33160, nullptr, kMfBoth},
    {u"&Eszközök>&Figyelmeztetések megmutatása", 33208, nullptr, kMfBoth},
    {u"&Eszközök>Automatikus &XML ellenőrzés", 33172, nullptr, kMfBoth},
    {u"&Eszközök>Me&taadatok használata", 33180, nullptr, kMfBoth},
    {u"&Eszközök>&Oldalszámozás használata", 33214, nullptr, kMfBoth},
    {u"&Eszközök>F&rissítés automatikus észlelése/keresése", 33206, nullptr, kMfBoth},
    {u"&Eszközök>-", 0, nullptr, kMfBoth},
    {u"&Eszközök>&Bejelentkezés az Új Norvik® rendszerbe", 33178, nullptr, kMfBoth},
    {u"&Eszközök>&Kijelentkezés az Új Norvik® rendszerből", 33205, nullptr, kMfBoth},
    {u"&Ablakok>&Következő ablak", 57654, u"Ctrl+Tab", kMfBoth},
    {u"&Ablakok>&Előző ablak", 57655, u"Ctrl+Shift+Tab", kMfBoth},
    {u"&Ablakok>Á&tkapcsolás a következő ablakra", 57680, u"Ctrl+F6", kMfBoth},
    {u"&Ablakok>Átka&pcsolás az előző ablakra", 57681, u"Ctrl+Shift+F6", kMfBoth},
    {u"&Ablakok>&Ablak bezárása", 57656, u"Ctrl+F4", kMfBoth},
    {u"&Ablakok>&Összes ablak bezárása", 57657, nullptr, kMfBoth},
    {u"&Ablakok>-", 0, nullptr, kMfBoth},
    {u"&Ablakok>Ablak&ok...", 32823, nullptr, kMfBoth},
    {u"Se&gítség>&Súgó", 32863, u"F1", kMfBoth},
    {u"Se&gítség>&Tartalomjegyzék", 32891, nullptr, kMfBoth},
    {u"Se&gítség>&Frissítés keresése", 32914, nullptr, kMfBoth},
    {u"Se&gítség>-", 0, nullptr, kMfBoth},
    {u"Se&gítség>&Régi program elindítása", 32915, nullptr, CMainFrame::kMenuSetNormal},
    {u"Se&gítség>&Dokumentumok az Morvaneból", 33181, nullptr, kMfBoth},
    {u"Se&gítség>-", 0, nullptr, kMfBoth},
    {u"Se&gítség>&Névjegy...", 57664, nullptr, kMfBoth},
};

// The form document's own commands: the document's rules enable them and its handlers run them.
struct MainFrameDocCommand
{
    int id;
    void (CKvrEditorDoc::*handler)();
};

const MainFrameDocCommand kMainFrameDocCommands[] = {
    {59691, &CKvrEditorDoc::OnFileSaveDorvan},
    {32898, &CKvrEditorDoc::OnEditInsertEmptyPage},
    {32899, &CKvrEditorDoc::OnEditAddEmptyPage},
    {32900, &CKvrEditorDoc::OnEditDeletePage},
    {32865, &CKvrEditorDoc::OnEditChangeBkgnd},
    {32879, &CKvrEditorDoc::OnEditChangeSelectedPage},
    {32859, &CKvrEditorDoc::OnEditResetdocument},
    {32874, &CKvrEditorDoc::OnFileMakingXmlDocument},
    {32880, &CKvrEditorDoc::OnFileTestDocument},
    {59685, &CKvrEditorDoc::OnFileMakingPDFDocument},
    {59690, &CKvrEditorDoc::OnFileSendPDF2Dorvan},
    {59689, &CKvrEditorDoc::OnFileSendXML2Dorvan},
    {32882, static_cast<void (CKvrEditorDoc::*)()>(&CKvrEditorDoc::OnFileReadXmlDocument)},
};

const MainFrameDocCommand* MainFrameDocCommandOf(int id)
{
    for (const MainFrameDocCommand& command : kMainFrameDocCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Commands that exist as actions without a menu entry (toolbar only, or kept disabled).
const int kMainFrameExtraCommands[] = {33150, 33164, 33190, 33191, 33195, 33196, 33197, 33198, 33199, 32883, 33165};

const QString& MainFrameSection()
{
    return CAppSettings::Section();
}

// The documents' area: the background colour and the picture (centred or tiled) behind the
// tabs while the area is empty or a child is restored.
class CMainFrameMdiArea : public QMdiArea
{
public:
    explicit CMainFrameMdiArea(CMainFrame* frame) : QMdiArea(frame), m_frame(frame) {}
    QImage m_image;
    bool m_tile = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor color = m_frame->BackColor();
        if (!color.isValid()) {
            QMdiArea::paintEvent(event);
            return;
        }
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), color);
        if (m_image.isNull())
            return;
        if (m_tile) {
            painter.fillRect(viewport()->rect(), QBrush(m_image));
        } else {
            const QRect r = viewport()->rect();
            painter.drawImage(QPoint(r.center().x() - m_image.width() / 2, r.center().y() - m_image.height() / 2),
                              m_image);
        }
    }

private:
    CMainFrame* m_frame;
};

// A plain view of a document while its subsystem's view is not installed: the title and the
// kind of document, so that an opened document is visible and can be closed.
class CMainFramePlainView : public QWidget
{
public:
    explicit CMainFramePlainView(CChildFrame* child) : m_child(child) { setObjectName(QStringLiteral("PlainView")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF4, 0xF6, 0xF9));
        QRect page(40, 30, std::min(595, width() - 80), std::max(0, height() - 60));
        painter.fillRect(page.translated(4, 4), QColor(0xC8, 0xCE, 0xD8));
        painter.fillRect(page, Qt::white);
        painter.setPen(QColor(0x33, 0x44, 0x55));
        QFont font = painter.font();
        font.setPointSize(14);
        font.setBold(true);
        painter.setFont(font);
        const QString title = m_child && m_child->Document() ? m_child->Document()->GetTitle() : QString();
        painter.drawText(page.adjusted(24, 24, -24, -24), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, title);
    }

private:
    QPointer<CChildFrame> m_child;
};

// Draws the program's toolbar icons: simple, flat pictures in the program's colours.
QIcon MainFrameDrawIcon(int id, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    const QColor blue(0x2B, 0x57, 0x97);
    const QColor light(0xDC, 0xE7, 0xF5);
    QPen pen(blue, 1.2);
    p.setPen(pen);
    switch (id) {
    case CMainFrame::kCmdZoomIn:
    case CMainFrame::kCmdZoomOut:
        p.setBrush(light);
        p.drawEllipse(QRectF(2, 2, 9, 9));
        p.setPen(QPen(blue, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        p.setPen(QPen(blue, 1.4));
        p.drawLine(QPointF(4.3, 6.5), QPointF(8.7, 6.5));
        if (id == CMainFrame::kCmdZoomIn)
            p.drawLine(QPointF(6.5, 4.3), QPointF(6.5, 8.7));
        break;
    case CMainFrame::kCmdFileOpen: {
        p.setBrush(QColor(0xF2, 0xC9, 0x4C));
        p.setPen(QPen(QColor(0x9A, 0x74, 0x12), 1));
        QPainterPath path;
        path.moveTo(1.5, 3.5);
        path.lineTo(6, 3.5);
        path.lineTo(7.5, 5);
        path.lineTo(14.5, 5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case CMainFrame::kCmdFileNew:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5.5, 5), QPointF(10.5, 5));
        p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
        break;
    case CMainFrame::kCmdContents:
        p.setBrush(light);
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (int y = 4; y <= 12; y += 3)
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    case CMainFrame::kCmdViewProperties:
        p.setBrush(light);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
        p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
        p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
        break;
    case CMainFrame::kCmdDesignerMode:
        p.setBrush(light);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(0xC0, 0x39, 0x2B), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        break;
    case CMainFrame::kCmdHelp:
        p.setBrush(light);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold));
        p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
        break;
    default:
        p.setBrush(light);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CChildFrame

CChildFrame::CChildFrame(int templateId, std::unique_ptr<platform::CDocument> document, QWidget* parent)
    : CBaseFrame(parent), m_templateId(templateId), m_document(std::move(document))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ChildFrame"));
    // The window's own menu closes it with Ctrl+F4 as well; a key with two owners reaches
    // neither, so the frame's "Ablak bezárása" keeps it alone (it closes this window too).
    const QKeySequence closeKey(QStringLiteral("Ctrl+F4"));
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions()) {
            QList<QKeySequence> keys = action->shortcuts();
            if (keys.removeAll(closeKey) > 0)
                action->setShortcuts(keys);
        }
}

CChildFrame::~CChildFrame()
{
    // The view goes first: it may still point to the document.
    if (QWidget* view = widget()) {
        setWidget(nullptr);
        delete view;
    }
    if (m_document)
        m_document->OnCloseDocument();
}

platform::CBaseDoc* CChildFrame::BaseDoc() const
{
    return dynamic_cast<platform::CBaseDoc*>(m_document.get());
}

int CChildFrame::DocOrigin() const
{
    const platform::CBaseDoc* base = BaseDoc();
    return base ? base->GetOrigin() : platform::eDocOriginSystem;
}

bool CChildFrame::OnChildCommand(int id)
{
    auto* content = dynamic_cast<IChildFrameContent*>(ViewWidget());
    return content && content->OnChildCommand(id);
}

bool CChildFrame::QueryChildCommand(int id, bool& enabled, int& checked) const
{
    const auto* content = dynamic_cast<const IChildFrameContent*>(ViewWidget());
    return content && content->QueryChildCommand(id, enabled, checked);
}

std::vector<int> CChildFrame::HiddenMenuCommands() const
{
    const auto* content = dynamic_cast<const IChildFrameContent*>(ViewWidget());
    return content ? content->HiddenMenuCommands() : std::vector<int>{};
}

void CChildFrame::OnShowPopupMenu(QMenu* menu)
{
    if (auto* content = dynamic_cast<IChildFrameContent*>(ViewWidget()))
        content->OnShowPopupMenu(menu);
    else
        CBaseFrame::OnShowPopupMenu(menu);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closeWithoutAsking && m_document && !m_document->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// CMainFrame: construction and bars

namespace {

// What form documents ask of the shell when they save: the save dialog (its filter arrives in the
// "text|pattern|…||" form), the main caption and the navigation bar's pages.
class MainFrameFormDocShell final : public IFormDocShell
{
public:
    explicit MainFrameFormDocShell(CMainFrame* frame) : m_frame(frame) {}

    QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposedName,
                            const QString& filter) override
    {
        const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
        QStringList filters;
        for (qsizetype i = 0; i < parts.size(); i += 2)
            filters << parts.at(i);
        return ProgramFileDialog(m_frame, EProgramFileDialog::Save, title,
                                 QDir(StartFolder(folder)).filePath(proposedName), filters.join(QStringLiteral(";;")));
    }
    QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
        QStringList filters;
        for (qsizetype i = 0; i < parts.size(); i += 2)
            filters << parts.at(i);
        return ProgramFileDialog(m_frame, EProgramFileDialog::Open, title, StartFolder(folder),
                                 filters.join(QStringLiteral(";;")));
    }
    // The folder given, else the active document's folder, else the user's documents.
    QString StartFolder(const QString& folder) const
    {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
        return m_frame->DefaultDialogFolder();
    }
    // The page caption ("%d. oldal - %s") belongs on the caption bar; the window titles follow
    // the document's new title.
    void SetMainCaption(const QString& text) override
    {
        m_frame->SetTextAndRedraw(text, Qt::AlignHCenter);
        m_frame->UpdateFrameTitles();
    }
    // The status bar's second pane (the first lock pane) gives its place to a progress bar while
    // a total is set; total < 0 gives it back. Repainted at once: the walks that report run
    // without returning to the event loop.
    void SetProgress(int total, int position) override
    {
        QStatusBar* status = m_frame->statusBar();
        auto* bar = status->findChild<QProgressBar*>(QStringLiteral("ProgressPane"));
        auto* pane = status->findChild<QLabel*>(QStringLiteral("CapsPane"));
        if (total < 0) {
            if (bar)
                bar->hide();
            if (pane)
                pane->show();
            return;
        }
        if (!bar) {
            bar = new QProgressBar(status);
            bar->setObjectName(QStringLiteral("ProgressPane"));
            bar->setTextVisible(false);
            bar->setMaximumWidth(160);
            status->insertPermanentWidget(0, bar);
        }
        if (pane)
            pane->hide();
        bar->setRange(0, std::max(total, 1));
        bar->setValue(std::clamp(position, 0, std::max(total, 1)));
        bar->show();
        bar->repaint();
    }
    int AddShortcutsBarPage(QWidget* page, const QString& caption) override
    {
        // A document without a title yet gets the page bar's own name on its tab.
        return m_frame->AddShortcutsBarPage(page, caption.isEmpty() ? QStringLiteral("Oldal térkép") : caption);
    }
    void RemoveShortcutsBarPage(int index) override { m_frame->RemoveShortcutsBarPage(index); }
    void SetShortcutsBarPageLabel(int index, const QString& text) override
    {
        m_frame->SetShortcutsBarPageLabel(index, text.isEmpty() ? QStringLiteral("Oldal térkép") : text);
    }

private:
    CMainFrame* m_frame;
};

} // namespace

CMainFrame::CMainFrame(const QString& title, bool documentServer, QWidget* parent)
    : QMainWindow(parent), m_documentServer(documentServer), m_title(title)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(title);
    auto* area = new CMainFrameMdiArea(this);
    area->setObjectName(QStringLiteral("MdiArea"));
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    area->setTabsMovable(true);
    area->setDocumentMode(true);
    area->setTabPosition(QTabWidget::North);
    m_mdi = area;
    // The tab groups: the first always, a second beside it while a child is placed there.
    auto* groups = new QSplitter(Qt::Horizontal, this);
    groups->setObjectName(QStringLiteral("TabGroups"));
    groups->setChildrenCollapsible(false);
    groups->addWidget(area);
    setCentralWidget(groups);
    m_backColor = palette().color(QPalette::Mid);
    resize(1024, 720);
    g_mainFrameInstance = this;
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { OnActiveChildChanged(); });
    // Form documents show in the page window's view.
    m_viewFactories[kTplForm] = [](CChildFrame* child) -> QWidget* {
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        return form ? new CKvrEditorView(form) : nullptr;
    };
    m_formDocShell = std::make_unique<MainFrameFormDocShell>(this);
    SetFormDocShell(m_formDocShell.get());
}

CKvrEditorView* CMainFrame::ActiveFormView() const
{
    CChildFrame* child = ActiveChild();
    return child ? qobject_cast<CKvrEditorView*>(child->ViewWidget()) : nullptr;
}

CMainFrame::~CMainFrame()
{
    SaveDocumentsPage(true);
    if (FormDocShell() == m_formDocShell.get())
        SetFormDocShell(nullptr);
    auto& messages = platform::CMainThreadMessages::Instance();
    for (int cookie : m_messageCookies)
        messages.Unsubscribe(cookie);
    // The views' caption hook reaches this frame: it goes first.
    if (g_mainFrameInstance == this) {
        g_mainFrameInstance = nullptr;
        CKvrEditorView::SetCaptionHook({});
    }
    // The documents go before the frame's members they may reach: the open ones and those closed
    // but not yet deleted (a close deletes its window later, after the event loop may have ended).
    for (CChildFrame* child : findChildren<CChildFrame*>()) {
        child->SetCloseWithoutAsking(true);
        delete child;
    }
}

CMainFrame* CMainFrame::Instance()
{
    return g_mainFrameInstance;
}

platform::CProfileStore* CMainFrame::Profile() const
{
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        return &app->Profile();
    if (platform::IAppServices* services = platform::AppServices())
        return &services->Profile();
    return nullptr;
}

int CMainFrame::ProfileInt(const QString& key, int def) const
{
    platform::CProfileStore* profile = Profile();
    return profile ? profile->GetProfileInt(MainFrameSection(), key, def) : def;
}

bool CMainFrame::OnCreate()
{
    CTraceScope scope(u"CMainFrame::OnCreate");
    if (m_created)
        return true;
    m_created = true;
    BuildMenus();
    BuildToolbars();
    // Status bar: the message pane and three lock panes, left empty (no lock state on Linux).
    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar"));
    for (const char16_t* name : {u"CapsPane", u"NumPane", u"ScrollPane"}) {
        auto* pane = new QLabel(status);
        pane->setObjectName(QString::fromUtf16(name));
        pane->setMinimumWidth(name[0] == u'C' ? 100 : 40);
        status->addPermanentWidget(pane);
    }
    BuildPanes();
    if (!m_navDock || !m_captionDock || !m_propertiesDock)
        return false;

    // Background: the built-in picture centred, the colour of its top-left pixel around it.
    m_tile = false;
    SetBkImage();
    if (!m_bkImage.isNull())
        SetBackColor(m_bkImage.pixelColor(0, 0));

    platform::CProfileStore* profile = Profile();
    int look = ProfileInt(QStringLiteral("ApplicationLook"), 32833);
    OnAppLook(look);
    // The DPI and the pixel length of 300 HIMETRIC units (3 mm) are read once for the pages.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        static bool dpiRead = false;
        if (!dpiRead) {
            dpiRead = true;
            // The page margin and shadow of the views: 300 HIMETRIC (3 mm) in screen pixels.
            const int px = int(std::lround(screen->logicalDotsPerInchY() * 300.0 / 2540.0));
            g_nPageMargin = px;
            if (g_nPageShadow == 0)
                g_nPageShadow = px;
            TracePrint(u"DPI=%d, 300 HIMETRIC=%d px", int(screen->logicalDotsPerInchY()), px);
        }
    }
    // The stored layout is applied unless a clean start was asked for or the program was started
    // for automation; a foreign or damaged state is ignored by restoreState.
    const bool automation = CKvrEditorApp::Instance() && CKvrEditorApp::Instance()->CmdInfo().runAutomation;
    if (profile && !automation && profile->GetProfileInt(MainFrameSection(), QStringLiteral("CleanState"), 1) == 0) {
        QByteArray state;
        if (profile->GetProfileBinary(MainFrameSection(), QStringLiteral("DockState"), state) && !state.isEmpty()) {
            if (!restoreState(state, 3))
                TracePrint(u"DockState ignored");
        }
    }
    m_propertiesDock->hide();

    // Messages of the workers.
    auto& messages = platform::CMainThreadMessages::Instance();
    QPointer<CMainFrame> self(this);
    m_messageCookies.push_back(messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_OPENTARTALOMJEGYZEK")),
                                                  [self](std::uintptr_t report, std::intptr_t fromWorker) {
                                                      // The start-up worker reports whether the
                                                      // page exists (bit 0).
                                                      if (!self || (fromWorker == 1 && !(report & 1)))
                                                          return;
                                                      self->m_contentsKnown = true;
                                                      self->OnOpenContents();
                                                  }));
    m_messageCookies.push_back(messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_REFRESHTREE")),
                                                  [self](std::uintptr_t wParam, std::intptr_t) {
                                                      if (self)
                                                          self->RefreshShellTree(int(std::intptr_t(wParam)), true);
                                                  }));
    // The form views put their page caption on the caption bar instead of their own strip.
    CKvrEditorView::SetCaptionHook([self](const QString& text) {
        if (self)
            self->SetTextAndRedraw(text, Qt::AlignHCenter);
    });
    InstallBarHandlers();
    UpdatePanesForActiveChild(nullptr, true);
    UpdateCommandUI();
    UpdateCaptionAndSearchBox();
    // The update rules run when the program is idle, as the framework's idle update does.
    auto* idle = new QTimer(this);
    idle->setInterval(250);
    connect(idle, &QTimer::timeout, this, [this] {
        UpdateCommandUI();
        UpdateFrameTitles();
        // Another active frame, or its print preview starting or ending, sets the bars up anew.
        CChildFrame* child = ActiveChild();
        const bool noNav = child && child->NoNavigationBar();
        const bool preview = child && child->m_bInPrintPreview;
        UpdatePanesForActiveChild(child, noNav != m_lastNoNav || preview != m_lastPreview);
    });
    idle->start();
    return true;
}

QAction* CMainFrame::MakeAction(int id, const QString& text)
{
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(text, this);
    action->setObjectName(QStringLiteral("Cmd%1").arg(id));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    m_actions[id] = action;
    return action;
}

QAction* CMainFrame::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::BuildMenus()
{
    QMenuBar* bar = new CMFCMenuBarX(this);
    setMenuBar(bar);
    bar->setObjectName(QStringLiteral("MenuBar"));
    const int set = m_documentServer ? kMenuSetServer : kMenuSetNormal;
    std::map<QString, QMenu*> menus;
    auto menuOf = [&](const QStringList& parts) {
        QString key;
        QMenu* parent = nullptr;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            key += parts[i] + u'>';
            auto it = menus.find(key);
            if (it == menus.end()) {
                QMenu* menu = parent ? parent->addMenu(parts[i]) : bar->addMenu(parts[i]);
                menu->setObjectName(QStringLiteral("Menu") + QString(parts[i]).remove(u'&').remove(u' '));
                connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnShowPopupMenu(menu); });
                it = menus.emplace(key, menu).first;
            }
            parent = it->second;
        }
        return parent;
    };
    for (const MainFrameMenuRow& row : kMainFrameMenuTable) {
        if (!(row.sets & set))
            continue;
        const QStringList parts = QString::fromUtf16(row.path).split(u'>');
        QMenu* menu = menuOf(parts);
        if (!menu)
            continue;
        if (row.id == 0) {
            menu->addSeparator();
        } else if (row.id == -1) {
            m_recentMenu = menu->addMenu(parts.last());
            m_recentMenu->setObjectName(QStringLiteral("MenuRecent"));
        } else {
            QAction* action = MakeAction(row.id, parts.last());
            if (row.shortcut)
                action->setShortcut(QKeySequence(QString::fromUtf16(row.shortcut)));
            menu->addAction(action);
        }
    }
    for (int id : kMainFrameExtraCommands)
        MakeAction(id, {});
    // The page copy has a frame shortcut without a menu item.
    if (QAction* copyPage = Action(32883)) {
        copyPage->setText(QStringLiteral("Teljes oldal másolása"));
        copyPage->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
        addAction(copyPage);
    }
    if (QAction* sameXml = Action(33165))
        sameXml->setText(QStringLiteral("Azonos &XML tulajdonságok"));
    GroupTextSizeActions();
    if (m_documentServer) {
        auto tools = menus.find(QStringLiteral("&Eszközök>"));
        BuildDesignerMenu(bar, tools == menus.end() ? nullptr : tools->second);
    }
    // The looks are one radio group.
    auto* looks = new QActionGroup(this);
    for (int id = kCmdLookFirst; id <= kCmdLookLast; ++id)
        if (QAction* a = Action(id)) {
            a->setCheckable(true);
            looks->addAction(a);
        }
    RebuildRecentMenu({});
}

void CMainFrame::RebuildRecentMenu(const QStringList& files)
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    for (int i = 0; i < files.size() && kCmdMruFirst + i <= kCmdMruLast; ++i) {
        const int id = kCmdMruFirst + i;
        QAction* action = MakeAction(id, {});
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])));
        action->setToolTip(files[i]);
        m_recentMenu->addAction(action);
    }
    for (int id = kCmdMruFirst + int(files.size()); id <= kCmdMruLast; ++id)
        if (QAction* a = Action(id))
            a->setVisible(false);
    for (int i = 0; i < files.size() && kCmdMruFirst + i <= kCmdMruLast; ++i)
        Action(kCmdMruFirst + i)->setVisible(true);
    if (files.isEmpty()) {
        QAction* none = m_recentMenu->addAction(QStringLiteral("(üres)"));
        none->setEnabled(false);
    }
}

void CMainFrame::OnShowPopupMenu(QMenu* menu)
{
    if (!menu)
        return;
    // What the previous filter hid comes back first: each showing decides anew.
    for (const QPointer<QAction>& action : m_menuFiltered)
        if (action)
            action->setVisible(true);
    m_menuFiltered.clear();
    CChildFrame* child = ActiveChild();
    if (!child)
        return;
    const std::vector<int> hidden = child->HiddenMenuCommands();
    const QList<QAction*> items = menu->actions();
    for (int id : hidden) {
        QAction* action = id == kCmdMruFirst && m_recentMenu ? m_recentMenu->menuAction() : Action(id);
        if (!action || !items.contains(action))
            continue;
        action->setVisible(false);
        m_menuFiltered.emplace_back(action);
    }
}

QIcon CMainFrame::CommandIcon(int id) const
{
    QIcon icon;
    icon.addPixmap(MainFrameDrawIcon(id, 16).pixmap(16));
    icon.addPixmap(MainFrameDrawIcon(id, 24).pixmap(24));
    icon.addPixmap(MainFrameDrawIcon(id, 32).pixmap(32));
    return icon;
}

void CMainFrame::BuildToolbars()
{
    const bool large = CKvrEditorApp::Instance() && CKvrEditorApp::Instance()->Settings().Flag(CAppSettings::optLargeIcons);
    const QSize iconSize = large ? QSize(32, 32) : QSize(16, 16);

    // "Standard": toolbar 128 in the document-server mode, else 175.
    // The bars' titles are what the right-click menu of the tool bars lists.
    m_standardBar = addToolBar(QStringLiteral("Standard"));
    m_standardBar->setObjectName(QStringLiteral("Standard"));
    m_standardBar->setProperty("resourceId", m_documentServer ? 128 : 175);
    m_standardBar->setIconSize(iconSize);
    m_standardBar->setMovable(false);
    std::vector<int> standard = {kCmdFileOpen};
    if (m_documentServer)
        standard.insert(standard.begin(), kCmdFileNew);
    for (int id : standard) {
        QAction* a = Action(id) ? Action(id) : MakeAction(id, {});
        a->setIcon(CommandIcon(id));
        m_standardBar->addAction(a);
    }
    m_standardBar->addSeparator();
    // The zoom combo box (33150, "Méretezés", width 80) with the six levels.
    m_zoomCombo = new QComboBox(m_standardBar);
    m_zoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
    m_zoomCombo->setToolTip(QStringLiteral("Méretezés"));
    m_zoomCombo->setFixedWidth(80);
    m_zoomCombo->addItems(ZoomTexts());
    m_standardBar->addWidget(m_zoomCombo);
    connect(m_zoomCombo, &QComboBox::activated, this, [this](int index) { SetZoomText(ZoomTexts().value(index)); });
    for (int id : {int(kCmdZoomIn), int(kCmdZoomOut)}) {
        QAction* a = Action(id);
        a->setIcon(CommandIcon(id));
        m_standardBar->addAction(a);
    }
    if (m_documentServer) {
        m_standardBar->addSeparator();
        for (int id : {int(kCmdViewProperties), int(kCmdDesignerMode)}) {
            QAction* a = Action(id);
            a->setIcon(CommandIcon(id));
            a->setToolTip(id == kCmdViewProperties ? QStringLiteral("Tulajdonságok megmutatása/elrejtése")
                                                   : QStringLiteral("Tervezői eszközök"));
            m_standardBar->addAction(a);
        }
    }
    m_standardBar->addSeparator();
    QAction* help = Action(kCmdHelp);
    help->setIcon(CommandIcon(kCmdHelp));
    m_standardBar->addAction(help);
    // The stored zoom text (unknown texts become "100%" and are written back).
    platform::CProfileStore* profile = Profile();
    SetZoomText(profile ? profile->GetProfileString(MainFrameSection(), QStringLiteral("Zoom"), QStringLiteral("100%"))
                        : QStringLiteral("100%"));

    // "IE Toolbar" (203): shown for web documents.
    m_ieBar = addToolBar(QStringLiteral("IE Toolbar"));
    m_ieBar->setObjectName(QStringLiteral("IEToolbar"));
    m_ieBar->setProperty("resourceId", 203);
    m_ieBar->setIconSize(iconSize);
    m_ieBar->setMovable(false);
    for (int id : {int(kCmdFileOpen), int(kCmdContents)}) {
        QAction* a = Action(id);
        a->setIcon(CommandIcon(id));
        m_ieBar->addAction(a);
    }
    m_ieBar->hide();

    if (m_documentServer)
        BuildDesignerToolbar(iconSize);
}

void CMainFrame::BuildPanes()
{
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // Navigation bar (32817), left, "OutlookBarWidth" (default 180).
    m_navDock = new QDockWidget(QStringLiteral("Navigációs pult"), this);
    m_navDock->setObjectName(QStringLiteral("NavigationBar"));
    m_navDock->setProperty("commandId", int(kCmdViewNavigation));
    m_navDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_navTabs = new CMainFrameNavTabs(m_navDock);
    m_navTabs->setObjectName(QStringLiteral("OutlookBar"));
    m_navTabs->setTabPosition(QTabWidget::South);
    m_navTabs->setDocumentMode(true);
    // The captions stand one under the other across the pane's width (CMainFrameNavTabBar); one too
    // long even for that is shortened with "…" and is whole in the tooltip.
    m_navTabs->setElideMode(Qt::ElideRight);
    m_navTabs->setUsesScrollButtons(false);
    m_navDock->setWidget(m_navTabs);
    // The navigation bar and the documents' windows follow each other (CMainFrameDocPage.cpp).
    connect(m_navTabs, &QTabWidget::currentChanged, this, &CMainFrame::OnNavigationTabChanged);
    addDockWidget(Qt::LeftDockWidgetArea, m_navDock);
    int navWidth = ProfileInt(QStringLiteral("OutlookBarWidth"), 180);
    if (navWidth < 60 || navWidth > 2000)
        navWidth = 180;
    resizeDocks({m_navDock}, {navWidth}, Qt::Horizontal);
    // The first page: the own and the common documents folders.
    if (!CreateDocumentsPage()) {
        delete m_navDock;
        m_navDock = nullptr;
        return;
    }

    // The caption bar above the documents and the properties pane at the right.
    BuildCaptionAndProperties();
}

QWidget* CMainFrame::PropertiesHost() const
{
    return m_propertiesDock;
}

// ---------------------------------------------------------------------------------------------
// Navigation and caption bars

int CMainFrame::AddShortcutsBarPage(QWidget* page, const QString& caption, const QIcon& icon)
{
    if (!m_navTabs || !page)
        return -1;
    const int id = m_nextNavTabId++;
    page->setProperty("navTabId", id);
    // A new page is shown without activating a window: its document's window comes next.
    const bool syncing = std::exchange(m_tabSyncing, true);
    const int index = m_navTabs->addTab(page, icon, caption);
    m_navTabs->setTabToolTip(index, caption);
    m_navTabs->setCurrentIndex(index);
    m_tabSyncing = syncing;
    m_navPages[id] = page;
    return id;
}

void CMainFrame::RemoveShortcutsBarPage(int tabId)
{
    auto it = m_navPages.find(tabId);
    if (!m_navTabs || it == m_navPages.end())
        return;
    const int index = m_navTabs->indexOf(it->second);
    // A page leaving (its document closes) activates no other window.
    const bool syncing = std::exchange(m_tabSyncing, true);
    if (index >= 0)
        m_navTabs->removeTab(index);
    m_tabSyncing = syncing;
    m_navPages.erase(it);
}

void CMainFrame::SetShortcutsBarPageLabel(int tabId, const QString& label)
{
    auto it = m_navPages.find(tabId);
    if (!m_navTabs || it == m_navPages.end())
        return;
    const int index = m_navTabs->indexOf(it->second);
    if (index >= 0) {
        m_navTabs->setTabText(index, label);
        m_navTabs->setTabToolTip(index, label);
    }
}

void CMainFrame::OnOutlookBarShortcut(int id)
{
    CTraceScope scope(u"CMainFrame::OnOutlookBarShortcut", u"Params: %d", id);
    CChildFrame* child = ActiveChild();
    if (!child || child->TemplateId() != kTplForm || !child->ViewWidget())
        return;
    if (CKvrEditorView* view = ActiveFormView()) {
        view->OnCommand(id);
        return;
    }
    platform::PostNamedMessage(child->ViewWidget(), platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEPAGETHROWID")),
                               std::uintptr_t(id), 0);
}

void CMainFrame::SetTextAndRedraw(const QString& text, int alignment)
{
    if (!m_captionBar)
        return;
    const auto align = Qt::Alignment(alignment);
    m_captionBar->SetTextAndRedraw(text, (align & Qt::AlignLeft)    ? CMFCCaptionBarX::ALIGN_LEFT
                                         : (align & Qt::AlignRight) ? CMFCCaptionBarX::ALIGN_RIGHT
                                                                    : CMFCCaptionBarX::ALIGN_CENTER);
}

void CMainFrame::UpdateFrameTitles()
{
    for (CChildFrame* child : Children()) {
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        if (child->TemplateId() != kTplForm || !form || form->GetTitle().isEmpty()
            || child->windowTitle() == form->GetTitle())
            continue;
        child->setWindowTitle(form->GetTitle());
    }
    CChildFrame* active = ActiveChild();
    const QString title = active && !active->windowTitle().isEmpty()
        ? active->windowTitle() + QStringLiteral(" - ") + m_title
        : m_title;
    if (windowTitle() != title)
        setWindowTitle(title);
}

QString CMainFrame::CaptionText() const
{
    return m_captionBar ? m_captionBar->GetText() : QString();
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CMainFrame::OnCmdMsg(int id)
{
    for (const CommandTarget& target : m_extraTargets)
        if (target && target(id))
            return true;
    if (CChildFrame* child = ActiveChild(); child && child->OnChildCommand(id))
        return true;
    // The active form's view (its page window) before the frame; zoom stays the frame's.
    if (CKvrEditorView* view = ActiveFormView(); view && id != kCmdZoomIn && id != kCmdZoomOut) {
        CCmdState state;
        if (view->UpdateCommand(id, state) || (id >= kCmdPageFirst && id <= kCmdPageLast)) {
            if (state.enabled)
                view->OnCommand(id);
            return true;
        }
    }
    if (const MainFrameDocCommand* command = MainFrameDocCommandOf(id)) {
        CKvrEditorView* view = ActiveFormView();
        CKvrEditorDoc* doc = view ? view->GetDocument() : nullptr;
        if (doc && doc->IsCommandEnabled(id, {true, view->IsPrintPreview()}))
            (doc->*(command->handler))();
        return true;
    }
    if (OnFrameCommand(id))
        return true;
    return OnAppCommand(id);
}

CMainFrame::CommandState CMainFrame::QueryCommand(int id) const
{
    CommandState s;
    for (const UpdateTarget& target : m_updateTargets)
        if (target && target(id, s))
            return s;
    if (CChildFrame* child = ActiveChild()) {
        int checked = -1;
        if (child->QueryChildCommand(id, s.enabled, checked)) {
            s.checkable = checked >= 0;
            s.checked = checked == 1;
            return s;
        }
    }
    if (CKvrEditorView* view = ActiveFormView(); view && id != kCmdZoomIn && id != kCmdZoomOut) {
        CCmdState state;
        if (view->UpdateCommand(id, state)) {
            s.enabled = state.enabled;
            s.checkable = state.checked >= 0;
            s.checked = state.checked == 1;
            return s;
        }
    }
    if (MainFrameDocCommandOf(id)) {
        CKvrEditorView* view = ActiveFormView();
        CKvrEditorDoc* doc = view ? view->GetDocument() : nullptr;
        s.enabled = doc && doc->IsCommandEnabled(id, {true, view->IsPrintPreview()});
        return s;
    }
    const bool designer = g_bDesignerMode;
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    if (app && app->QueryDocumentCommand(id, s.enabled))
        return s;
    switch (id) {
    case kCmdFileNew:
        s.enabled = m_documentServer && designer;
        break;
    case kCmdFileSave:
    case kCmdFileSaveAs: {
        // The form's own rules: nothing to save while unmodified, no plain save of a downloaded
        // form, no save under a new name for the automation host's form.
        CKvrEditorView* view = ActiveFormView();
        CKvrEditorDoc* doc = view ? view->GetDocument() : nullptr;
        s.enabled = doc && doc->IsCommandEnabled(id, {true, view->IsPrintPreview()});
        break;
    }
    case kCmdFileOpen: {
        const int origin = GetActiveDocOrigin();
        s.enabled = origin != eDocOriginDde && origin != eDocOriginAutomation;
        break;
    }
    case kCmdFileOpenSarnet:
        s.enabled = bool(m_managerCommand);
        break;
    case kCmdViewStatusBar:
        s.checkable = true;
        s.checked = statusBar()->isVisible();
        break;
    case kCmdViewToolbar:
        s.checkable = true;
        s.checked = m_toolbarWanted;
        break;
    case kCmdViewNavigation:
        s.checkable = true;
        s.checked = m_navDock && m_navDock->isVisible();
        break;
    case kCmdViewCaption:
        s.checkable = true;
        s.checked = m_captionDock && m_captionDock->isVisible();
        break;
    case kCmdViewProperties:
        s.checkable = true;
        s.checked = m_propertiesDock && m_propertiesDock->isVisible();
        s.enabled = m_documentServer && designer;
        break;
    case kCmdDesignerMode:
        s.checkable = true;
        s.checked = m_documentServer && designer;
        s.enabled = m_documentServer;
        break;
    case kCmdZoomIn:
        s.enabled = ZoomFactor() < 5.0;
        break;
    case kCmdZoomOut:
        s.enabled = ZoomFactor() > 0.75;
        break;
    case kCmdSearchText:
        s.enabled = IsSearchEnabled();
        break;
    case kCmdContents:
        s.enabled = m_contentsKnown && !designer;
        break;
    case kCmdLogin:
        s.enabled = !theNorvikWq.m_loggedIn;
        break;
    case kCmdLogout:
        s.enabled = theNorvikWq.m_loggedIn;
        break;
    case kCmdPrevWindow:
    case kCmdCloseWindow:
    case kCmdCloseAll:
        s.enabled = !Children().empty();
        break;
    case kCmdNextWindow:
    case kCmdNextPane:
    case kCmdPrevPane:
        // Switching needs somewhere to go: two documents of any kind.
        s.enabled = Children().size() >= 2;
        break;
    default:
        if (id >= kCmdLookFirst && id <= kCmdLookLast) {
            s.checkable = true;
            s.checked = id == m_appLook;
        } else if (id >= kCmdTabFirst && id <= kCmdTabLast) {
            // One tab group: no docking of tabs, no new groups, no moving between groups.
            s.enabled = false;
            s.checkable = id == kCmdTabFirst;
            s.checked = id == kCmdTabFirst;
        } else if (id == kCmdOwnDocuments || id == kCmdCommonDocuments) {
            s.checkable = true;
            s.checked = id == kCmdOwnDocuments ? IsOwnTreeShown() : IsCommonTreeShown();
        } else if (IsDesignerCommand(id) || (id >= kCmdTextSmallest && id <= kCmdTextShrink)) {
            s.enabled = false; // the page window's commands: no form view is active
            s.checkable = id >= kCmdTextSmallest && id <= kCmdTextLargest;
        } else if (app && CAppSettings::OptionOfCommand(id) >= 0) {
            const auto state = app->Settings().UpdateCommand(id);
            s.enabled = state.enabled;
            s.checkable = true;
            s.checked = state.checked;
        }
        break;
    }
    return s;
}

void CMainFrame::UpdateCommandUI()
{
    for (auto& [id, action] : m_actions) {
        const CommandState s = QueryCommand(id);
        action->setEnabled(s.enabled);
        if (s.checkable != action->isCheckable())
            action->setCheckable(s.checkable);
        if (s.checkable && action->isChecked() != s.checked)
            action->setChecked(s.checked);
    }
}

bool CMainFrame::OnFrameCommand(int id)
{
    if (!QueryCommand(id).enabled)
        return true; // a disabled command is swallowed, as the framework does
    switch (id) {
    case kCmdFileOpen:
        OnFileOpen();
        return true;
    case kCmdFileNew:
        OnFileNew();
        return true;
    case kCmdFileSave:
    case kCmdFileSaveAs:
        if (CKvrEditorView* view = ActiveFormView(); view && view->GetDocument()) {
            if (id == kCmdFileSave)
                view->GetDocument()->OnFileSave();
            else
                view->GetDocument()->OnFileSaveAs();
        }
        return true;
    case kCmdFileOpenSarnet:
        OnFileOpenSarnet();
        return true;
    case kCmdAppExit:
        close();
        return true;
    case kCmdViewStatusBar:
        m_statusWanted = !statusBar()->isVisible();
        statusBar()->setVisible(m_statusWanted);
        return true;
    case kCmdViewToolbar:
        m_toolbarWanted = !m_toolbarWanted;
        if (!m_toolbarWanted) {
            m_standardBar->hide();
            m_ieBar->hide();
            if (m_designerBar)
                m_designerBar->hide();
        } else {
            UpdatePanesForActiveChild(ActiveChild(), true);
        }
        return true;
    case kCmdViewNavigation:
        m_navigationWanted = !m_navDock->isVisible();
        m_navDock->setVisible(m_navigationWanted);
        return true;
    case kCmdViewCaption:
        m_captionDock->setVisible(!m_captionDock->isVisible());
        return true;
    case kCmdViewProperties:
        if (m_propertiesDock->isVisible())
            m_propertiesDock->hide();
        else if (m_documentServer)
            m_propertiesDock->show();
        return true;
    case kCmdDesignerMode:
        OnViewChangeDesignerMode();
        return true;
    case kCmdOwnDocuments:
        OnOwnDocumentsTree();
        return true;
    case kCmdCommonDocuments:
        OnCommonDocumentsTree();
        return true;
    case kCmdZoomIn:
        OnZoomIn();
        return true;
    case kCmdZoomOut:
        OnZoomOut();
        return true;
    case kCmdPrevWindow:
        m_mdi->activatePreviousSubWindow();
        return true;
    case kCmdNextWindow:
    case kCmdNextPane:
        m_mdi->activateNextSubWindow();
        return true;
    case kCmdPrevPane:
        m_mdi->activatePreviousSubWindow();
        return true;
    case kCmdCloseWindow:
        if (QMdiSubWindow* w = m_mdi->activeSubWindow())
            w->close();
        return true;
    case kCmdCloseAll:
        CloseAllDocuments();
        return true;
    case kCmdPrintSetup: {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("PrintSetup"));
        dialog.exec();
        return true;
    }
    case kCmdHelp: {
        platform::CWaitCursorScope wait;
        OpenWithShell(theConfig.m_strProgramDir + QStringLiteral("KvrEditorSugo.chm"));
        return true;
    }
    case kCmdWindowManager: {
        CWindowsDlg dialog(this);
        dialog.exec();
        return true;
    }
    default:
        break;
    }
    if (id >= kCmdLookFirst && id <= kCmdLookLast) {
        OnAppLook(id);
        return true;
    }
    if (id >= kCmdPageFirst && id <= kCmdPageLast) {
        OnOutlookBarShortcut(id);
        return true;
    }
    return false;
}

bool CMainFrame::OnAppCommand(int id)
{
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    if (id >= kCmdMruFirst && id <= kCmdMruLast) {
        if (app)
            app->OnFileMruFile(id);
        return true;
    }
    if (app && app->OnDocumentCommand(id))
        return true;
    switch (id) {
    case kCmdContents:
        OnOpenContents();
        return true;
    case kCmdAbout:
        if (app)
            app->OnAppAbout();
        return true;
    case kCmdLogin: {
        // The log-in dialog and the client's connection; on success the caption and the search
        // box follow the new state and the contents page is opened again.
        const int result = RunOnlineLoginCommand(this);
        if (result == 0) {
            UpdateCaptionAndSearchBox();
            OnOpenContents();
        }
        return true;
    }
    case kCmdLogout:
        RunOnlineLogOutCommand();
        UpdateCaptionAndSearchBox();
        return true;
    default:
        break;
    }
    if (app && CAppSettings::OptionOfCommand(id) >= 0)
        return app->Settings().OnOptionCommand(id);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Children and panes

CChildFrame* CMainFrame::AddDocumentWindow(int templateId, std::unique_ptr<platform::CDocument> document,
                                           const QString& title)
{
    // Form documents open in the form frame with its panes.
    CChildFrame* child = templateId == kTplForm ? new CKvrEditorFrame(std::move(document))
                                                : new CChildFrame(templateId, std::move(document));
    QWidget* view = nullptr;
    auto it = m_viewFactories.find(templateId);
    if (it != m_viewFactories.end() && it->second)
        view = it->second(child);
    if (!view)
        view = new CMainFramePlainView(child);
    child->SetView(view);
    child->setWindowTitle(title);
    m_mdi->addSubWindow(child);
    child->showMaximized();
    m_mdi->setActiveSubWindow(child);
    if (auto* form = qobject_cast<CKvrEditorView*>(view)) {
        infotext::InstallOpener(this, form->PageWindow());
        form->OnInitialUpdate();
        form->OnActivateView(true);
    }
    return child;
}


CChildFrame* CMainFrame::ActiveChild() const
{
    QMdiSubWindow* w = m_mdi->activeSubWindow();
    if (!w) {
        const auto list = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
        w = list.isEmpty() ? nullptr : list.last();
    }
    return qobject_cast<CChildFrame*>(w);
}

std::vector<CChildFrame*> CMainFrame::Children() const
{
    std::vector<CChildFrame*> out;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<CChildFrame*>(w))
            out.push_back(child);
    if (m_mdiSecond)
        for (QMdiSubWindow* w : m_mdiSecond->subWindowList(QMdiArea::CreationOrder))
            if (auto* child = qobject_cast<CChildFrame*>(w))
                out.push_back(child);
    return out;
}

void CMainFrame::OnActiveChildChanged()
{
    CChildFrame* child = ActiveChild();
    UpdatePanesForActiveChild(child, false);
    FollowActiveFormView();
    UpdateFrameTitles();
    // The navigation bar shows the page bar of the active form.
    SelectNavigationTabOf(child);
    if (!child)
        SetTextAndRedraw({});
    else if (auto* view = qobject_cast<CKvrEditorView*>(child->ViewWidget()))
        // The page caption of the form now in front.
        view->OnActivateView(true);
    else if (child->ViewWidget() && child->ViewWidget()->objectName() == QStringLiteral("PlainView") && child->Document())
        // The plain view has no pages of its own: the caption follows the active document (a page
        // window keeps it up to date itself).
        SetTextAndRedraw(QStringLiteral("1. oldal - %1").arg(child->Document()->GetTitle()), Qt::AlignHCenter);
}

void CMainFrame::FollowActiveFormView()
{
    CKvrEditorView* view = ActiveFormView();
    // The same form view again, or still none: nothing to do. A form view that went away
    // (closed) left its items behind, so they are emptied even when no form follows.
    if (view ? m_structureView.data() == view : !m_structureFollowed)
        return;
    const bool hadForm = m_structureFollowed;
    m_structureFollowed = view != nullptr;
    m_structureView = view;
    IDesignerServices* services = DesignerServices();
    IStructureTree* tree = services ? services->StructureTree() : nullptr;
    // The items of the form left behind point at its controls: they go first.
    if (tree && hadForm)
        tree->DeleteAllItems();
    if (CKvrEditorPageDlg* window = view ? view->PageWindow() : nullptr) {
        // The zoom applied when it differs from the page's (a forced re-layout on every switch
        // would lay the page out and paint it again for nothing).
        window->SetEnlarge(false);
        window->LoadNodeStruct();
    }
}

int CMainFrame::PaneKindOf(const CChildFrame* child)
{
    if (!child || !child->Document())
        return eDocExtNone;
    const QString path = child->Document()->GetPathName();
    const QString head = path.left(6).toLower();
    if (head.startsWith(QStringLiteral("www.")) || head.startsWith(QStringLiteral("http:")) ||
        head.startsWith(QStringLiteral("https:")))
        return eDocExtHtm;
    int kind = eDocExtNone;
    const int dot = path.lastIndexOf(u'.');
    const int slash = path.lastIndexOf(u'/');
    if (dot > slash)
        LookupDocExt(path.mid(dot + 1).toLower(), kind);
    return kind;
}

void CMainFrame::UpdatePanesForActiveChild(CChildFrame* child, bool force)
{
    if (!m_created)
        return;
    if (m_lastChildSet && m_lastChild.data() == static_cast<QMdiSubWindow*>(child) && !force)
        return;
    ++m_paneUpdates;
    m_lastChild = child;
    m_lastChildSet = true;
    m_lastNoNav = child && child->NoNavigationBar();
    m_lastPreview = child && child->m_bInPrintPreview;
    const int kind = PaneKindOf(child);
    m_panesSettled = false;
    setUpdatesEnabled(false);

    const bool propertiesWanted = g_bDesignerMode && m_documentServer;
    if (m_propertiesDock->isVisible() != propertiesWanted) {
        m_propertiesDock->setVisible(propertiesWanted);
        // Shown, the pane is wide enough for both columns of its grid ("Tulajdonság", "Érték"
        // and their longer rows) to stand whole.
        const QFontMetrics metrics(m_propertiesDock->font());
        const int wanted = std::max(300, 2 * (metrics.horizontalAdvance(QStringLiteral("Alapértelmezett érték")) + 24));
        if (propertiesWanted && m_propertiesDock->width() < wanted)
            resizeDocks({m_propertiesDock}, {wanted}, Qt::Horizontal);
    }

    auto setShown = [](QWidget* w, bool shown) {
        if (w && w->isVisible() != shown)
            w->setVisible(shown);
    };
    const bool word = IsWordDocKind(kind);
    if (word) {
        // No program is embedded in place of the frame's menus: they stay, and the Word view's
        // own toolbar stands for the bars.
        setShown(m_standardBar, false);
        setShown(m_ieBar, false);
        setShown(m_designerBar, false);
    } else if (kind == eDocExtPdf) {
        setShown(m_standardBar, false);
        setShown(m_ieBar, false);
    } else if (kind == eDocExtHtm || kind == eDocExtHtml || kind == eDocExtMht) {
        setShown(menuBar(), true);
        setShown(m_standardBar, false);
        setShown(m_ieBar, m_toolbarWanted);
    } else if (kind == eDocExtMdb) {
        // unchanged
    } else {
        setShown(menuBar(), true);
        setShown(m_captionDock, true);
        setShown(statusBar(), m_statusWanted);
        setShown(m_standardBar, m_toolbarWanted);
        setShown(m_ieBar, false);
        setShown(m_designerBar, m_toolbarWanted && g_bDesignerMode);
        SelectNavigationTabOf(child);
    }
    if (word || kind == eDocExtPdf || (kind >= eDocExtHtm && kind <= eDocExtMht)) {
        if (m_navTabs->count() > 0)
            m_navTabs->setCurrentIndex(0);
    }
    if (kind != eDocExtMdb)
        setShown(m_navDock, !(child && child->NoNavigationBar()) && m_navigationWanted);

    setUpdatesEnabled(true);
    m_panesSettled = true;
}

void CMainFrame::ShowPropertiesBar(bool show)
{
    CTraceScope scope(u"CMainFrame::ShowPropertiesBar", u"Params: %s",
                      show ? QStringLiteral("true") : QStringLiteral("false"));
    if (!m_propertiesDock || show == m_propertiesDock->isVisible())
        return;
    m_propertiesDock->setVisible(show && m_documentServer);
}

int CMainFrame::GetActiveDocOrigin() const
{
    CChildFrame* child = ActiveChild();
    if (!child)
        return eDocOriginSystem;
    switch (child->TemplateId()) {
    case kTplSzerzodesminta:
    case kTplNonprofit:
    case kTplForm:
    case kTplPdf:
    case kTplWord:
    case kTplWeb:
    case kTplWebChild:
        return child->DocOrigin();
    default:
        return eDocOriginSystem;
    }
}

QRect CMainFrame::GetWorkRect() const
{
    QRect r = frameGeometry();
    if (const QWidget* central = centralWidget()) {
        const int top = central->mapToGlobal(QPoint(0, 0)).y();
        r.setTop(top);
        r.setBottom(top + central->height() - 1);
    }
    return r;
}

QRect CMainFrame::GetClientAreaRect() const
{
    QRect r = m_mdi->viewport()->rect();
    r.moveTopLeft(m_mdi->viewport()->mapToGlobal(QPoint(0, 0)));
    return r;
}

// ---------------------------------------------------------------------------------------------
// Zoom, look, background

const QStringList& CMainFrame::ZoomTexts()
{
    static const QStringList texts = {QStringLiteral("500%"), QStringLiteral("200%"), QStringLiteral("150%"),
                                      QStringLiteral("125%"), QStringLiteral("100%"), QStringLiteral("75%")};
    return texts;
}

QString CMainFrame::SetZoomText(const QString& wanted)
{
    QString text = ZoomTexts().contains(wanted) ? wanted : QStringLiteral("100%");
    if (platform::CProfileStore* profile = Profile()) {
        if (profile->GetProfileString(MainFrameSection(), QStringLiteral("Zoom")) != text)
            profile->WriteProfileString(MainFrameSection(), QStringLiteral("Zoom"), text);
    }
    if (m_zoomCombo) {
        const QSignalBlocker block(m_zoomCombo);
        m_zoomCombo->setCurrentIndex(int(ZoomTexts().indexOf(text)));
    }
    const double factor = QStringView(text).chopped(1).toInt() / 100.0;
    if (factor != g_dZoom) {
        // g_dZoom, and "RM_CHANGEENLARGE" to every page window of the frame.
        pagezoom::ApplyZoom(text, this);
        g_dZoom = factor;
    }
    if (CChildFrame* child = ActiveChild())
        if (child->ViewWidget())
            child->ViewWidget()->setFocus();
    return text;
}

double CMainFrame::ZoomFactor() const
{
    return g_dZoom;
}

void CMainFrame::OnZoomIn()
{
    const int index = int(ZoomTexts().indexOf(m_zoomCombo ? m_zoomCombo->currentText() : QStringLiteral("100%")));
    if (index > 0)
        SetZoomText(ZoomTexts()[index - 1]);
}

void CMainFrame::OnZoomOut()
{
    const int index = int(ZoomTexts().indexOf(m_zoomCombo ? m_zoomCombo->currentText() : QStringLiteral("100%")));
    if (index >= 0 && index + 1 < ZoomTexts().size())
        SetZoomText(ZoomTexts()[index + 1]);
}

QImage CMainFrame::BuiltInBackground()
{
    // A quiet picture: the program's mark in soft blue on the workspace colour.
    QImage image(420, 260, QImage::Format_ARGB32_Premultiplied);
    const QColor base(0xE4, 0xEA, 0xF2);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(210, 120), 190);
    glow.setColorAt(0, QColor(0xF7, 0xF9, 0xFC));
    glow.setColorAt(1, base);
    p.fillRect(image.rect().adjusted(1, 1, -1, -1), glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x57, 0x97, 40));
    p.drawEllipse(QPointF(150, 110), 46, 46);
    p.setBrush(QColor(0x2B, 0x57, 0x97, 70));
    p.drawEllipse(QPointF(150, 110), 28, 28);
    QFont font(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(font);
    p.setPen(QColor(0x2B, 0x57, 0x97, 150));
    p.drawText(QRectF(196, 82, 220, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillon"));
    QFont small(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(small);
    p.setPen(QColor(0x44, 0x55, 0x66, 170));
    p.drawText(QRectF(60, 176, 300, 24), Qt::AlignCenter, QStringLiteral("Cégbírósági nyomtatványok"));
    p.end();
    // The top-left pixel is the colour around the picture.
    image.setPixelColor(0, 0, base);
    return image;
}

bool CMainFrame::SetBkImage(const QString& file)
{
    QImage image = file.isEmpty() ? BuiltInBackground() : QImage(file);
    auto* area = static_cast<CMainFrameMdiArea*>(m_mdi);
    if (image.isNull()) {
        TracePrint(u"Background picture not loaded: %s", file);
        return false;
    }
    m_bkImage = image;
    area->m_image = image;
    area->m_tile = m_tile;
    area->viewport()->update();
    return true;
}

QColor CMainFrame::SetBackColor(const QColor& color)
{
    const QColor previous = m_backColor;
    m_backColor = color;
    m_mdi->viewport()->update();
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Working folder

namespace {
std::unique_ptr<QTemporaryDir>& MainFrameWorkDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

QString CMainFrame::WorkingFolder()
{
    // One private folder per run (mode 0700), never the program folder: extracted Word files,
    // converted XML and the values file live here and go with it at exit.
    auto& dir = MainFrameWorkDir();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillon-work-XXXXXX"));
        if (!dir->isValid()) {
            dir.reset();
            return {};
        }
    }
    return dir->path() + u'/';
}

void CMainFrame::RemoveWorkingFolder()
{
    MainFrameWorkDir().reset();
}

// ---------------------------------------------------------------------------------------------
// Closing and layout

bool CMainFrame::CloseAllDocuments()
{
    // Every document is asked first; a refusal keeps it and those not yet asked.
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        if (doc && !doc->SaveModified())
            return false;
        if (doc)
            doc->SetModifiedFlag(false);
        child->SetCloseWithoutAsking(true);
        child->close();
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CTraceScope scope(u"CMainFrame::OnClose");
    const QString contents = m_contentsPath;
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        // Only the contents page itself is skipped (by its path): a user's form titled
        // "Tartalomjegyzék" is asked like every other document.
        if (doc && !contents.isEmpty() && doc->GetPathName() == contents) {
            continue;
        }
        if (doc && !doc->SaveModified()) {
            event->ignore();
            return;
        }
        if (doc)
            doc->SetModifiedFlag(false);
        child->SetCloseWithoutAsking(true);
        child->close();
    }
    m_closing = true;
    SaveLayout();
    event->accept();
}

void CMainFrame::SaveLayout()
{
    platform::CProfileStore* profile = Profile();
    if (!profile || !m_created)
        return;
    if (m_navDock)
        profile->WriteProfileInt(MainFrameSection(), QStringLiteral("OutlookBarWidth"), m_navDock->width());
    if (m_propertiesDock)
        profile->WriteProfileInt(MainFrameSection(), QStringLiteral("PropertiesWidth"), m_propertiesDock->width());
    if (CMFCPropertyGridCtrlX* grid = m_propertiesDock ? m_propertiesDock->Grid() : nullptr)
        profile->WriteProfileInt(MainFrameSection(), QStringLiteral("PropertiesColumnWidth"), grid->GetLeftColumnWidth());
    profile->WriteProfileBinary(MainFrameSection(), QStringLiteral("DockState"), saveState(3));
    SaveDocumentsPage(false);
}

bool CMainFrame::event(QEvent* e)
{
    return QMainWindow::event(e);
}

void CMainFrame::OnViewChangeDesignerMode()
{
    CTraceScope scope(u"CMainFrame::OnViewChangeDesignerMode");
    // Every open form is saved as a unique copy in the working folder (never under its title),
    // closed and reopened in the other mode from that copy with its modified flag; a refused
    // save keeps the form and the mode.
    // The reopened document carries on where the closed one stood: its outside id, owner,
    // "Meta.data" (the designer's open reads no package), saved flag, opened path and title.
    struct Reopen
    {
        QString copy, oldPath, title;
        int origin = platform::eDocOriginSystem;
        bool modified = false;
        platform::DOCID_TYPE id;
        QPointer<QObject> owner;
        QByteArray metaData;
        bool saved = false;
        QString openedPath, openedTitle;
    };
    std::vector<Reopen> reopen;
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        if (!doc)
            continue;
        if (child->TemplateId() == kTplForm) {
            const QString folder = WorkingFolder();
            if (folder.isEmpty())
                return;
            QTemporaryFile probe(folder + QStringLiteral("designer-XXXXXX.vyx"));
            probe.setAutoRemove(false);
            if (!probe.open())
                return;
            const QString copy = probe.fileName();
            probe.close();
            const bool modified = doc->IsModified();
            if (!doc->OnSaveDocument(copy)) {
                QFile::remove(copy);
                return;
            }
            doc->SetModifiedFlag(modified);
            Reopen r;
            r.copy = copy;
            r.oldPath = doc->GetPathName();
            r.title = doc->GetTitle();
            r.origin = child->DocOrigin();
            r.modified = modified;
            if (const platform::CBaseDoc* base = child->BaseDoc()) {
                r.id = base->m_DocId;
                r.owner = base->m_pOwner;
                r.metaData = base->m_MetaData;
                r.saved = base->m_bSaved;
                r.openedPath = base->m_strOpenedPath;
                r.openedTitle = base->m_strOpenedTitle;
            }
            reopen.push_back(r);
        } else if (!doc->SaveModified()) {
            return;
        }
    }
    for (CChildFrame* child : Children()) {
        child->SetCloseWithoutAsking(true);
        child->close();
        delete child;
    }
    g_bDesignerMode = !g_bDesignerMode;
    UpdatePanesForActiveChild(nullptr, true);
    for (const Reopen& r : reopen) {
        platform::CDocument* doc = FileOpen(r.copy, r.title, r.origin);
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->RemoveFromRecentFileList(r.copy); // the private copy is no file of the user's
        if (!doc)
            continue;
        if (!r.oldPath.isEmpty())
            doc->SetPathName(r.oldPath);
        doc->SetModifiedFlag(r.modified);
        if (auto* base = dynamic_cast<platform::CBaseDoc*>(doc)) {
            base->SetOrigin(r.origin, r.id.IsNone() ? nullptr : &r.id, r.owner);
            base->m_MetaData = r.metaData;
            base->m_bSaved = r.saved;
            base->m_strOpenedPath = r.openedPath;
            base->m_strOpenedTitle = r.openedTitle;
        }
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->AddTempFile(r.copy);
    }
    const int message = platform::RegisterNamedMessage(QStringLiteral("RM_SCREENDESIGNER"));
    for (CChildFrame* child : Children())
        if (child->ViewWidget()) {
            platform::CNamedMessageEvent event(message, 0, 0);
            QCoreApplication::sendEvent(child->ViewWidget(), &event);
        }
}

void CMainFrame::OnOpenContents()
{
    // Called on the main thread once the start-up worker has reported (or by the commands that
    // are enabled only after that): the configuration's path is settled then.
    const QString path = theConfig.m_strContentsPage;
    m_contentsPath = path;
    if (path.isEmpty() || g_bDesignerMode)
        return;
    FileOpen(path, QStringLiteral("Tartalomjegyzék"), eDocOriginSystem);
}
