/*
 * Sets up two pages that work on the metadata rows the sheet itself holds as their handler. The
 * constructor loads the rows from the given file and keeps in m_bDocumentDiffers what the load
 * answered; the first show turns that flag into the start page. ReadFromDocument and ClearDocument
 * later exchange the rows, and both collect the names of the old document before its rows are
 * dropped, then bring the two pages in line. In modeless use an apply runs through the pages first
 * and is then passed to the owner.
 */
#include "widgets/CMetaPropSheet.h"

#include "core/Trace.h"
#include "platform/NamedMessages.h"
#include "widgets/CMetaDataPropPage.h"
#include "widgets/CMetaDescPropPage.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The header band at the top of a page; the sheet draws it.
class CMetaPageHeader : public QWidget
{
public:
    // The page is the parent, so it deletes the header; the sheet is only borrowed for drawing. No
    // layout holds the header, hence the event filter that follows the page's width.
    CMetaPageHeader(const CMetaPropSheet* sheet, int index, QWidget* page)
        : QWidget(page), m_sheet(sheet), m_index(index)
    {
        setObjectName(QStringLiteral("MetaPageHeader%1").arg(index));
        setGeometry(0, 0, page->width(), CMetaPropSheet::kHeaderHeight);
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(0, 0, parentWidget()->width(), CMetaPropSheet::kHeaderHeight);
        // False lets the page handle its own resize as well.
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_sheet->OnDrawPageHeader(painter, m_index, rect());
    }

private:
    const CMetaPropSheet* m_sheet;
    int m_index;
};

} // namespace

// The pages get the sheet as their handler before any row is loaded; they are added only after
// LoadMetaData has filled the rows. The file is not kept here, only handed to the values page.
CMetaPropSheet::CMetaPropSheet(QIODevice* file, QWidget* parent, const QString& commonDbPath)
    : CMFCPropertySheetX(QStringLiteral("Metaadatok"), parent), CMetaGridHandler(commonDbPath)
{
    CTraceScope scope(u"CMetaPropSheet::CMetaPropSheet");
    setObjectName(QStringLiteral("MetaPropSheet"));
    m_pValuesPage = new CMetaDataPropPage(file, this);
    m_pNamesPage = new CMetaDescPropPage(this);
    AddHeader(m_pValuesPage, 0);
    AddHeader(m_pNamesPage, 1);
    m_bDocumentDiffers = LoadMetaData(file);
    AddPage(m_pValuesPage);
    AddPage(m_pNamesPage);
    resize(480, 400);
    // The apply command goes to the pages first (the base's own connection), then here.
    connect(ApplyButton(), &QPushButton::clicked, this, [this] { OnCommand(IDC_APPLY); });
}

void CMetaPropSheet::AddHeader(QWidget* page, int index)
{
    // The page's own controls start below the header.
    page->setContentsMargins(0, kHeaderHeight, 0, 0);
    // The pointer is not stored, as the page owns the header.
    new CMetaPageHeader(this, index, page);
}

QString CMetaPropSheet::PageHeaderCaption(int page)
{
    return page == 0 ? QStringLiteral("Az aktuális dokumentum metaadatai:")
                     : QStringLiteral("Új metaadatok / Metadadatok szerkesztése");
}

// Works inwards from the given rectangle. A header of 480 by 30 pixels leaves a panel from x 0 to
// 475 and from y 2 to 25; the shadow then takes columns 476 and 477 and rows 26 and 27, which the
// two adjustments have kept free.
void CMetaPropSheet::OnDrawPageHeader(QPainter& painter, int page, QRect rect) const
{
    rect.adjust(0, 2, -2, -2);
    const QPalette& pal = palette();
    painter.fillRect(rect, pal.button());
    // A raised frame and a shadow of two pixels along the right and bottom edges.
    const QRect panel = rect.adjusted(0, 0, -2, -2);
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(panel.topLeft(), panel.topRight());
    painter.drawLine(panel.topLeft(), panel.bottomLeft());
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(panel.bottomLeft(), panel.bottomRight());
    painter.drawLine(panel.topRight(), panel.bottomRight());
    QColor shadow = pal.color(QPalette::Shadow);
    shadow.setAlpha(90);
    painter.fillRect(QRect(panel.right() + 1, panel.top() + 2, 2, panel.height()), shadow);
    painter.fillRect(QRect(panel.left() + 2, panel.bottom() + 1, panel.width(), 2), shadow);
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(panel.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     PageHeaderCaption(page));
}

int CMetaPropSheet::CommandMessage()
{
    // Registered on the first call; later calls return the same number.
    static const int message = platform::RegisterNamedMessage(QStringLiteral("WM_COMMAND"));
    return message;
}

int CMetaPropSheet::DoModal()
{
    // Must be set before exec, because the first show reads it to choose the buttons.
    m_bModeless = false;
    return exec();
}

bool CMetaPropSheet::Create(QWidget* owner)
{
    // Set before show for the same reason as in DoModal: showing runs OnInitDialog.
    m_bModeless = true;
    if (owner) {
        // Qt::Widget clears the window flags, so the dialog becomes an embedded child of the
        // owner. setParent also hides the widget, which is why show comes after it. With a null
        // owner the parent and the flags stay as they are.
        setParent(owner, Qt::Widget);
    }
    show();
    return true;
}

void CMetaPropSheet::showEvent(QShowEvent* event)
{
    // A dialog can be hidden and shown again; the flag keeps a later show from resetting the
    // active page.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    CMFCPropertySheetX::showEvent(event);
}

void CMetaPropSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key reaches the sheet from an open value editor (the editors leave Enter to
        // their window); the edit ends there instead of the sheet's default button running.
        QWidget* focus = QApplication::focusWidget();
        for (CMFCPropertyGridCtrlX* grid : findChildren<CMFCPropertyGridCtrlX*>()) {
            CMFCPropertyGridPropertyX* current = grid->GetCurrentProperty();
            QWidget* editor = current ? grid->EditorOf(current) : nullptr;
            // The focus may lie on a child inside the editor, so the editor's descendants count
            // too. If no grid has such an editor, the key goes on to the base class.
            if (editor && focus && (focus == editor || editor->isAncestorOf(focus))) {
                grid->EndEditItem();
                event->accept();
                return;
            }
        }
    }
    CMFCPropertySheetX::keyPressEvent(event);
}

// Picks the start page from the result of the constructor's load and fits the buttons to the mode.
// The buttons are found by their object names "1" and "2"; one that is missing is skipped.
bool CMetaPropSheet::OnInitDialog()
{
    CTraceScope scope(u"CMetaPropSheet::OnInitDialog");
    if (m_bDocumentDiffers) {
        m_pNamesPage->SetModified(true);
        SetActivePage(1);
    } else {
        SetActivePage(0);
    }
    auto* ok = findChild<QPushButton*>(QStringLiteral("1"));
    auto* cancel = findChild<QPushButton*>(QStringLiteral("2"));
    if (m_bModeless) {
        if (ok)
            ok->hide();
        if (cancel)
            cancel->hide();
    } else {
        if (ok)
            ok->setText(QStringLiteral("&Mentés"));
        if (cancel)
            cancel->setText(QStringLiteral("&Kilépés"));
    }
    return true;
}

// Passes Apply on only in modeless use and only when there is a parent; in modal use the pages'
// own apply is all that happens. The signal is queued, so it is emitted after this call has
// returned to the event loop. The result is false in both cases.
bool CMetaPropSheet::OnCommand(int id)
{
    if (m_bModeless && id == IDC_APPLY) {
        if (QWidget* owner = parentWidget()) {
            // Posted: the owner sees the command after the pages applied.
            QPointer<CMetaPropSheet> self(this);
            platform::PostNamedMessage(owner, CommandMessage(), std::uintptr_t(id), 0);
            QMetaObject::invokeMethod(this, [self, id] {
                if (self)
                    emit self->ownerCommand(id);
            }, Qt::QueuedConnection);
        }
    }
    return false;
}

bool CMetaPropSheet::ReadFromDocument(const QString& path)
{
    CTraceScope scope(u"CMetaPropSheet::ReadFromDocument");
    // Must be taken before the drop, which removes the rows these names come from; the names page
    // needs the list afterwards.
    const QStringList earlier = DocumentOnlyNames();
    DropDocumentOnlyNames();
    m_bDocumentDiffers = CMetaHandler::ReadFromDocument(path);
    // The names page no longer offers the names only the earlier document held.
    m_pNamesPage->DropNames(earlier);
    // The grid shows this document's values, never values typed for the one shown before.
    m_pValuesPage->ReloadRows();
    if (m_bDocumentDiffers) {
        m_pNamesPage->SetModified(true);
        // If the names page is already the current one, its activation is called directly and does
        // not depend on a page change.
        if (GetActiveIndex() == 1)
            m_pNamesPage->OnSetActive();
        SetActivePage(1);
        // The page's first start may have posted it just now.
        if (!m_pNamesPage->TakeInitNotice())
            platform::PostNamedMessage(m_pNamesPage, CMetaDescPropPage::MetaDescMessage());
    } else {
        SetActivePage(0);
    }
    return m_bDocumentDiffers;
}

// Rows with fromDesc false are the ones that came from a document and not from the known names.
// The result is a copy, so it stays usable after the rows are gone.
QStringList CMetaPropSheet::DocumentOnlyNames()
{
    QStringList names;
    for (const CMetaRow& row : Rows()) {
        if (!row.fromDesc)
            names << row.name;
    }
    return names;
}

void CMetaPropSheet::ClearDocument()
{
    CTraceScope scope(u"CMetaPropSheet::ClearDocument");
    // The names are read from the rows, so this has to come before DropDocumentOnlyNames. The grid
    // is reloaded last, when the values are already empty.
    m_pNamesPage->DropNames(DocumentOnlyNames());
    DropDocumentOnlyNames();
    ClearValues();
    m_bDocumentDiffers = false;
    m_pValuesPage->ReloadRows();
    SetActivePage(0);
}
