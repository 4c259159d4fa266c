/*
 * Builds panes that have a coloured title band across the top and one view filling the rest,
 * either a table or a read-only text. The first call of Create makes the band and then asks the
 * derived class for its view through CreateView; later calls only renew the parent, title text,
 * colours and layout. Until then a pane has neither child, so the layout and colour helpers accept
 * null. Every resize lays the children out again, and a palette change recolours the band.
 */
#include "widgets/CListControlDlg.h"

#include "widgets/CColorStatic.h"

#include <QEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {

// The band keeps the height of 12 dialog units of the pane's font.
int PaneTitleHeight(const QWidget* pane)
{
    // Eight vertical dialog units make up one font height here, so a height of 16 pixels gives a
    // band of 24. Multiplying first avoids losing the fraction early.
    return pane->fontMetrics().height() * 12 / 8;
}

// Places the band over the whole width at the top and the view below it.
void LayoutPaneChildren(QWidget* pane, QWidget* title, QWidget* view)
{
    // A resize can arrive before Create has made the band.
    if (!title)
        return;
    const int width = pane->width();
    // The present height is a lower limit: the band grows with a larger font but does not shrink
    // again with a smaller one.
    const int height = std::max(title->height(), PaneTitleHeight(pane));
    title->setGeometry(0, 0, width, height);
    // A pane lower than its band gives the view a height of 0 instead of a negative one.
    if (view)
        view->setGeometry(0, height, width, std::max(0, pane->height() - height));
}

} // namespace

void SetPaneTitleColors(CColorStatic* title, const QPalette& palette)
{
    // Light to mid grey with the window's text colour: the bold title stays readable over the
    // whole band (light text would vanish in its light upper half).
    if (title)
        title->SetColors(palette.color(QPalette::Light), palette.color(QPalette::Mid),
                         palette.color(QPalette::WindowText));
}

// ---- CTitledPaneDlg -----------------------------------------------------------------------------

CTitledPaneDlg::CTitledPaneDlg(int templateId, QWidget* parent) : CBaseDialogEx(templateId, nullptr)
{
    // The pane is to be embedded in its parent, so it gives up the window flags of a dialog;
    // setParent gets the same flags for that reason.
    setWindowFlags(Qt::Widget);
    if (parent)
        setParent(parent, Qt::Widget);
}

bool CTitledPaneDlg::Create(QWidget* parent)
{
    if (!parent)
        return false;
    // Setting a parent hides a widget, so this is left out when the parent is already right.
    if (parentWidget() != parent)
        setParent(parent, Qt::Widget);
    if (!m_wndTitle) {
        m_wndTitle = new CColorStatic(m_strTitle, this);
        m_wndTitle->setObjectName(QStringLiteral("11119"));
        // The layout never makes the band lower than it is, so it must start at the wanted height
        // rather than at a new widget's default.
        m_wndTitle->resize(width(), PaneTitleHeight(this));
        // This virtual call has to wait for Create: in the base constructor it could not reach the
        // derived class.
        m_view = CreateView();
    } else {
        m_wndTitle->setText(m_strTitle);
    }
    SetPaneTitleColors(m_wndTitle, palette());
    LayoutChildren();
    return true;
}

void CTitledPaneDlg::LayoutChildren()
{
    LayoutPaneChildren(this, m_wndTitle, m_view);
}

void CTitledPaneDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    LayoutChildren();
}

void CTitledPaneDlg::paintEvent(QPaintEvent* event)
{
    SetPaneTitleColors(m_wndTitle, palette());
    CBaseDialogEx::paintEvent(event);
}

void CTitledPaneDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && m_wndTitle) {
        SetPaneTitleColors(m_wndTitle, palette());
        m_wndTitle->update();
    }
    CBaseDialogEx::changeEvent(event);
}

// ---- CListControlDlg ----------------------------------------------------------------------------

CListControlDlg::CListControlDlg(int controlId, QWidget* parent)
    : CTitledPaneDlg(360, nullptr), m_nControlId(controlId)
{
    // The name is set before the pane joins its parent, so the child already carries its number
    // when the parent is told of it.
    setObjectName(QString::number(controlId));
    if (parent)
        setParent(parent, Qt::Widget);
}

QWidget* CListControlDlg::CreateView()
{
    m_wndList = new QTableWidget(this);
    m_wndList->setObjectName(QStringLiteral("11065"));
    m_wndList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wndList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_wndList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_wndList->setShowGrid(true);
    m_wndList->setWordWrap(false);
    m_wndList->setTabKeyNavigation(false);
    m_wndList->verticalHeader()->hide();
    m_wndList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is taken from the pane's font once, when the table is made.
    m_wndList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_wndList->horizontalHeader()->setHighlightSections(false);
    m_wndList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_wndList->horizontalHeader()->setStretchLastSection(true);
    connect(m_wndList, &QTableWidget::clicked, this, [this](const QModelIndex& index) {
        // The control number goes along so that one receiver can tell several lists apart.
        Q_EMIT ListClicked(m_nControlId, index.isValid() ? index.row() : -1);
    });
    return m_wndList;
}

void CListControlDlg::FitLastColumn()
{
    // The last column stretches over what the others leave (and scrolls when its texts are longer).
    if (m_wndList && m_wndList->columnCount() > 0)
        m_wndList->horizontalHeader()->setStretchLastSection(true);
}

void CListControlDlg::LayoutChildren()
{
    // The base sizes the table first; the last column then fills the width that results.
    CTitledPaneDlg::LayoutChildren();
    FitLastColumn();
}

// ---- CRtfControlDlg -----------------------------------------------------------------------------

CRtfControlDlg::CRtfControlDlg(QWidget* parent) : CTitledPaneDlg(359, parent) {}

QWidget* CRtfControlDlg::CreateView()
{
    m_wndText = new QPlainTextEdit(this);
    m_wndText->setObjectName(QStringLiteral("11172"));
    m_wndText->setReadOnly(true);
    m_wndText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // setReadOnly chooses interaction flags of its own, so this call must come after it for
    // keyboard selection to remain.
    m_wndText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_wndText->setUndoRedoEnabled(false);
    return m_wndText;
}
