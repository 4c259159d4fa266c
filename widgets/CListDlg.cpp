/*
 * Fills a report list from a definition and its data table, fits the dialog to the rows and turns
 * a picked row into text through an output format. DoModal and Create both go through InitDialog,
 * which does its work once and reads the opener's fields, so these must be set before. A selection
 * change ends in OnSelectionChanged, which builds the result and then closes the modal dialog or
 * posts a message to the parent. m_bNotify mutes that path while a header click or the type-ahead
 * changes the selection. SaveSettings writes the sort order and placement at most once, when the
 * dialog ends.
 */
#include "widgets/CListDlg.h"

#include "config/CConfig.h"
#include "core/ThrownText.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

int ListDlgMessage()
{
    // The static registers the name on the first call; later calls return the same number.
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_LISTDIALOGMESSAGE"));
    return message;
}

// Null when there are no application services; the callers then use the definition's defaults and
// store nothing.
platform::CProfileStore* ListDlgProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services != nullptr ? &services->Profile() : nullptr;
}

// Dialog units of the template to pixels, from the dialog font's average character width and height.
int ListDlgUnitsX(const QFontMetrics& fm, int dlu) { return (dlu * fm.averageCharWidth() + 2) / 4; }
// The added half of the divisor rounds to the nearest pixel: with a font height of 13, 187 units
// give (2431 + 4) / 8 = 304.
int ListDlgUnitsY(const QFontMetrics& fm, int dlu) { return (dlu * fm.height() + 4) / 8; }

} // namespace

// Only the two controls and their connections are made here. Columns, rows and window flags wait
// for InitDialog, because they depend on fields the opener sets after construction.
CListDlg::CListDlg(QWidget* parent, int listId, CConfig* config)
    : CBaseDialogEx(IDD, parent), m_nListId(listId), m_pConfig(config != nullptr ? config : &theConfig),
      m_pParent(parent)
{
    setObjectName(QStringLiteral("214"));
    setWindowTitle(QStringLiteral("TEÁOR'08 megnevezések"));
    // List 12 gives "LocalSettings3\ListDlg12". InitDialog may still add a "T", so the key is
    // final only after it.
    m_strProfileKey = QStringLiteral("LocalSettings3\\ListDlg%1").arg(listId);

    m_wndList = new CMFCListCtrlX(nullptr, this);
    m_wndList->setObjectName(QStringLiteral("11065"));
    m_wndList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wndList->setFocusPolicy(Qt::StrongFocus);
    // Lets eventFilter see the list's key presses before the list acts on them.
    m_wndList->installEventFilter(this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("11125"));

    connect(m_edit, &QLineEdit::textChanged, this, &CListDlg::OnFilterChanged);
    // The connection holds for the selection model the list has now; setting another model on the
    // view would replace that object and lose the picks.
    connect(m_wndList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CListDlg::OnSelectionChanged);
    // A header click re-selects the row it had: that is no pick.
    connect(m_wndList->header(), &QHeaderView::sectionPressed, this, [this] { m_bNotify = false; });
    connect(m_wndList->header(), &QHeaderView::sectionClicked, this, [this] { m_bNotify = true; });
}

CListDlg::~CListDlg() = default;

// One pass over the format. With the columns "A", "B", "C", "%0 - %2" gives "A - C", "%%x" gives
// "%x" and "100%" stays as it is.
QString CListDlg::FormatOutput(const QString& format, const std::function<QString(int)>& columnText)
{
    QString out;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 >= n) {
            out += c; // a final "%" stays
            break;
        }
        // isDigit also accepts digits of other scripts, which the loop below does not read.
        // Without the limit of 128 such a digit would put in the text of column 0.
        if (format[i + 1].isDigit() && format[i + 1].unicode() < 128) {
            qsizetype j = i + 1;
            int column = 0;
            bool huge = false;
            while (j < n && format[j].unicode() >= '0' && format[j].unicode() <= '9') {
                column = column * 10 + (format[j].unicode() - '0');
                // The cap keeps a long run of digits from overflowing the int; the rest of the run
                // is still consumed, so none of it reaches the output.
                huge = huge || column > 100000;
                if (huge)
                    column = 100000;
                ++j;
            }
            out += columnText(column);
            // j stands on the first character after the number, and the loop's own ++i moves on to
            // it.
            i = j - 1;
            continue;
        }
        out += c; // "%" and the next character dropped
        ++i;
    }
    return out;
}

// For an anchor at (300, 400) of 100 x 20 and a dialog of 250 x 200, 395 pixels are free above, so
// y = 195, and the right edges meet at 400, so x = 150. With the anchor at y = 100 only 95 are
// free and y becomes 125. The edges are computed as position plus size because QRect::right() and
// bottom() lie one pixel less.
QPoint CListDlg::PlaceBesideAnchor(const QRect& anchor, const QSize& dialog)
{
    const int anchorRight = anchor.x() + anchor.width();
    const int anchorBottom = anchor.y() + anchor.height();
    const int y = anchor.y() - 5 < dialog.height() ? anchorBottom + 5 : anchor.y() - 5 - dialog.height();
    const int x = anchorRight < dialog.width() ? anchor.x() : anchorRight - dialog.width();
    return {x, y};
}

int CListDlg::DoModal()
{
    // Has to be set before InitDialog, which chooses the window flags and the placement by it.
    m_bModal = true;
    InitDialog();
    const int result = exec();
    // Runs after a pick and after a plain close alike, while the list still holds its sort state.
    SaveSettings();
    return result;
}

void CListDlg::Create()
{
    m_bModal = false;
    InitDialog();
    show();
}

// Saves first, while the controls are there. A modeless dialog is then deleted by the event loop,
// so the caller must not keep its pointer; a modal one stays with its caller.
void CListDlg::DestroyWindow()
{
    SaveSettings();
    hide();
    if (!m_bModal)
        deleteLater(); // the object goes after its window
}

void CListDlg::SaveSettings()
{
    // Nothing is written before InitDialog, when the key is not final and the list has no sort
    // state of its own. The flag keeps DestroyWindow after DoModal from writing a second time.
    if (m_bSaved || !m_bInitialised)
        return;
    m_bSaved = true;
    platform::CProfileStore* profile = ListDlgProfile();
    if (profile == nullptr)
        return;
    profile->WriteProfileInt(m_strProfileKey, QStringLiteral("SortColumn"), m_wndList->SortColumnIndex());
    profile->WriteProfileInt(m_strProfileKey, QStringLiteral("SortAscending"), m_wndList->SortAscending() ? 1 : 0);
    // A popup is placed by its field each time: only a modal dialog keeps its placement.
    if (m_bModal && m_rcAnchor.isEmpty())
        profile->WriteProfileBinary(m_strProfileKey, QStringLiteral("Placement"), saveGeometry());
}

// The height that shows the rows without a vertical scroll bar. The tallest cell of row 0 stands
// for every row: with a frame of 1, a header of 20 and 10 rows of 17 pixels the result is 192.
// Without rows only frame and header count.
int CListDlg::ListHeightFor(int rows) const
{
    int rowHeight = 0;
    if (rows > 0) {
        for (int c = 0; c < std::max(1, m_wndList->GetColumnCount()); ++c)
            rowHeight = std::max(rowHeight, m_wndList->sizeHintForIndex(m_wndList->model()->index(0, c)).height());
    }
    const int headerHeight = m_wndList->header()->isHidden() ? 0 : m_wndList->header()->sizeHint().height();
    return 2 * m_wndList->frameWidth() + headerHeight + rows * rowHeight;
}

// The order of the steps matters: the profile key is completed before it is read, the columns
// exist before the rows, the automatic widths are measured on the filled list, and the size is
// settled before the dialog is placed.
void CListDlg::InitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;

    // 2. The list's definition and data table; a list without definition stays empty.
    bool loaded = false;
    try {
        loaded = m_pConfig->GetListTable(m_tblData, m_tblColumns, m_tblList, m_nListId);
    } catch (const CThrownText&) {
        loaded = false;
    }
    // The sort column and output format are read from this row further down even after a failed
    // load, so it is cleared first.
    if (!loaded)
        m_tblList.ClearRow();

    // 3-4. Header and frame.
    m_wndList->header()->setVisible(loaded && m_tblList.m_Header);
    m_wndList->header()->setSectionResizeMode(QHeaderView::Fixed); // no width changes by dragging
    const QFontMetrics fm(font());
    if (loaded && m_tblList.m_TitleBar) {
        setWindowTitle(m_tblList.m_Caption);
        m_nMargin = ListDlgUnitsX(fm, 7);
        // Settings of a list with a title bar are kept apart from those without one. This must
        // come before the first profile access below.
        m_strProfileKey += QLatin1Char('T');
        // Qt hides a widget whose window flags change, so this has to happen before show or exec.
        setWindowFlags(Qt::Dialog);
    } else {
        m_nMargin = 0;
        if (!m_bModal && m_pParent != nullptr)
            setWindowFlags(Qt::Widget); // a child of the opener's window
        else
            setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    }
    const int m = m_nMargin;
    // Starting size; the height shrinks below when all rows fit, and the width follows the columns
    // when they are not too wide.
    const int listW = ListDlgUnitsX(fm, 357);
    int listH = ListDlgUnitsY(fm, 187);
    const int gap = ListDlgUnitsY(fm, 2);
    // The size hint wins where the font or style needs more than 12 units.
    const int editH = std::max(ListDlgUnitsY(fm, 12), m_edit->sizeHint().height());

    // 5. Columns.
    QStringList fieldNames;
    std::vector<int> widths;
    if (loaded) {
        for (int i = 0; i < m_tblColumns.recordCount(); ++i) {
            m_tblColumns.getRecord(i);
            // The key is the row of the column definition, not the list column: with row 1 of 0 to
            // 2 hidden, row 2 becomes list column 1. The "%N" of the output format counts list
            // columns.
            if (!m_columnVisible.value(i, m_tblColumns.m_Visible))
                continue;
            const int col = m_wndList->GetColumnCount();
            m_wndList->InsertColumn(col, m_tblColumns.m_Name, m_tblColumns.m_Width > 0 ? m_tblColumns.m_Width : 100);
            m_wndList->SetColumnFormat(col, m_tblColumns.m_Aligment);
            fieldNames << CConfig::DataColumnName(m_tblColumns.m_Name);
            // Keeps the width as defined; a value of 0 or less marks the column for automatic
            // sizing after the rows are in, and the 100 above is only provisional.
            widths.push_back(m_tblColumns.m_Width);
        }
    }
    // 6. Output format.
    if (m_strOutFormat.isEmpty())
        m_strOutFormat = m_tblList.m_OutFormat;

    // 7-8. Sort order from the profile (stored values outside the table fall back) and rows.
    const int defaultColumn = m_tblList.m_SortColumn - 1;
    // Sort column n means data field n + 1, and -1 means "_ID" itself. With four fields the valid
    // values run from -1 to 2.
    const int lastColumn = m_tblData.fields().count() - 2; // field 0 is "_ID"
    int sortColumn = defaultColumn;
    bool ascending = m_tblList.m_SortBy;
    if (platform::CProfileStore* profile = ListDlgProfile()) {
        sortColumn = profile->GetProfileInt(m_strProfileKey, QStringLiteral("SortColumn"), defaultColumn);
        ascending = profile->GetProfileInt(m_strProfileKey, QStringLiteral("SortAscending"), m_tblList.m_SortBy ? 1 : 0) != 0;
    }
    // A stored column can be outdated when the table has changed. The definition's column is tried
    // next, and -1 is the last resort.
    if (sortColumn < -1 || sortColumn > lastColumn)
        sortColumn = defaultColumn >= -1 && defaultColumn <= lastColumn ? defaultColumn : -1;
    if (loaded && !fieldNames.isEmpty())
        FillRows(sortColumn, ascending);

    // 9. Sort mark, column widths (automatic where the definition gives none).
    m_wndList->SetSortState(std::max(sortColumn, 0), ascending);
    // OnSelectionChanged uses this as the limit for "%N".
    m_nVisibleColumns = m_wndList->GetColumnCount();
    const QFontMetrics listFm(m_wndList->font());
    for (int c = 0; c < int(widths.size()); ++c) {
        if (widths[std::size_t(c)] > 0) {
            m_wndList->SetColumnWidth(c, widths[std::size_t(c)]);
            continue;
        }
        // The constants leave room beside the text: a title of 60 pixels and a longest cell of 100
        // give max(76, 112) = 112.
        int w = listFm.horizontalAdvance(m_wndList->GetColumnTitle(c)) + 16;
        for (int r = 0; r < m_wndList->GetItemCount(); ++r)
            w = std::max(w, listFm.horizontalAdvance(m_wndList->GetItemText(r, c)) + 12);
        m_wndList->SetColumnWidth(c, w);
    }

    // 10-13. Sizes: the edit field goes when every row fits; height and width fitted.
    const int rows = m_wndList->GetItemCount();
    const int needH = ListHeightFor(rows);
    const bool fits = needH <= listH;
    const int scrollExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_wndList);
    int columnsW = 0;
    for (int c = 0; c < m_wndList->GetColumnCount(); ++c)
        columnsW += m_wndList->GetColumnWidth(c);
    int clientW = listW + 2 * m;
    int clientH = m + listH + gap + editH + m;
    // A hidden field also stops eventFilter from forwarding keys. The dialog is not shown yet, so
    // the focus choice at the end asks isVisibleTo, as isVisible would still be false.
    m_edit->setVisible(!fits);
    if (fits)
        listH = needH; // the smallest height without a vertical scroll bar
    // The width: the smallest without a horizontal scroll bar, when that is not above the
    // power of two that holds four fifths of the parent's width (512 without parent).
    const int target = m_pParent != nullptr ? m_pParent->width() * 4 / 5 : 512;
    // A parent 1000 pixels wide gives a target of 800 and a limit of 1024; without a parent the
    // limit is 512 itself.
    int u = 1;
    if (target > 1) {
        u = 2;
        while (u < target)
            u *= 2;
    }
    // The vertical scroll bar takes width only when the rows do not fit: columns of 300, a frame
    // of 1, a bar of 17 and margins of 12 need 300 + 2 + 17 + 24 = 343.
    const int needW = columnsW + 2 * m_wndList->frameWidth() + (fits ? 0 : scrollExtent) + 2 * m;
    if (m_nVisibleColumns > 0 && needW <= u)
        clientW = needW;
    clientH = fits ? m + listH + m : clientH;
    resize(clientW, clientH);
    m_wndList->setGeometry(m, m, clientW - 2 * m, listH);
    m_edit->setGeometry(m, m + listH + gap, clientW - 2 * m, editH);

    // 11. Anchors.
    m_layout.SetParent(this);
    m_layout.AddControl(m_wndList, CAnchorLayout::AnchorTop | CAnchorLayout::AnchorLeft | CAnchorLayout::AnchorRight
                                        | CAnchorLayout::AnchorBottom);
    if (!fits)
        m_layout.AddControl(m_edit, CAnchorLayout::AnchorLeft | CAnchorLayout::AnchorRight | CAnchorLayout::AnchorBottom);

    // 14. Placement of a modal dialog.
    if (m_bModal) {
        if (!m_rcAnchor.isEmpty()) {
            move(PlaceBesideAnchor(m_rcAnchor, frameGeometry().size()));
        } else {
            QByteArray placement;
            platform::CProfileStore* profile = ListDlgProfile();
            // Any failing step leads to centring over the parent's top-level window. A successful
            // restoreGeometry also brings back the stored size in place of the fitted one.
            const bool restored = profile != nullptr
                                  && profile->GetProfileBinary(m_strProfileKey, QStringLiteral("Placement"), placement)
                                  && restoreGeometry(placement);
            if (!restored && m_pParent != nullptr) {
                const QRect main = m_pParent->window()->frameGeometry();
                move(main.center() - QPoint(width() / 2, height() / 2));
            }
        }
    }
    // 15. Focus.
    if (m_edit->isVisibleTo(this))
        m_edit->setFocus();
    else
        m_wndList->setFocus();
}

void CListDlg::FillRows(int sortColumn, bool ascending)
{
    sql::Order order;
    // The + 1 skips "_ID", and -1 sorts by it. An index without a field leaves the order empty.
    if (const sql::Field* field = m_tblData.fields().getByIndex(sortColumn + 1))
        order = sql::Order::By(field->name(), QStringLiteral("STRINGCOMP"), !ascending);
    try {
        m_tblData.open(m_filter, order);
    } catch (const CThrownText&) {
        return; // a data table that cannot be read leaves the list empty
    }
    const int visible = m_wndList->GetColumnCount();
    QStringList names;
    // Applies the same visibility test in the same order as InitDialog, so names[c] belongs to
    // list column c.
    for (int i = 0, v = 0; i < m_tblColumns.recordCount() && v < visible; ++i) {
        m_tblColumns.getRecord(i);
        if (m_columnVisible.value(i, m_tblColumns.m_Visible)) {
            names << CConfig::DataColumnName(m_tblColumns.m_Name);
            ++v;
        }
    }
    // Holds back repainting until all rows are in.
    m_wndList->setUpdatesEnabled(false);
    for (int r = 0; r < m_tblData.recordCount(); ++r) {
        sql::Record* rec = m_tblData.getRecord(r);
        if (rec == nullptr)
            continue;
        int row = -1;
        for (int c = 0; c < names.size(); ++c) {
            const sql::Value* value = rec->getValue(names[c]);
            const QString text = value != nullptr ? value->asString() : QString();
            if (c == 0) {
                // The first column creates the row; the others fill the index it returned. The
                // record's key goes along as item data, 0 when it has none.
                row = m_wndList->InsertItem(m_wndList->GetItemCount(), text);
                const sql::Value* id = rec->getKeyIdValue();
                m_wndList->SetItemData(row, id != nullptr ? std::uint32_t(id->asInteger()) : 0);
            } else {
                m_wndList->SetItemText(row, c, text);
            }
        }
    }
    m_wndList->setUpdatesEnabled(true);
}

// Looks for rows starting with the typed text, ignoring case, and stops at the second. With
// "Alma", "Almafa" and "Barack", "al" scrolls to "Alma" and clears the selection, while "b"
// selects "Barack". Empty text matches every row.
void CListDlg::OnFilterChanged(const QString& typed)
{
    const QString text = typed.toLower();
    // An unsorted list reports a negative column, which becomes 0.
    int column = m_nOwnerTag == 38 ? 0 : std::max(0, m_wndList->SortColumnIndex());
    int match = -1;
    bool twice = false;
    for (int r = 0; r < m_wndList->GetItemCount(); ++r) {
        if (!m_wndList->GetItemText(r, column).toLower().startsWith(text))
            continue;
        if (match < 0) {
            match = r;
            QString full = m_wndList->GetItemText(r, column);
            m_wndList->FindItemByPrefix(full, column); // scrolls the row to the top
            continue;
        }
        twice = true; // a second match: nothing selected
        break;
    }
    if (match < 0)
        return;
    // Muted so that a match found by typing is selected without counting as a pick.
    m_bNotify = false;
    if (twice) {
        m_wndList->SelectItem(-1);
    } else {
        m_wndList->SelectItem(match);
        m_wndList->setFocus();
    }
    m_bNotify = true;
}

// Builds the result before the dialog ends or the message goes out, so that it is ready for
// whoever reads it. A change that leaves no row selected is no pick.
void CListDlg::OnSelectionChanged()
{
    if (!m_bNotify)
        return;
    const int item = m_wndList->GetSelectedItem();
    if (item < 0)
        return;
    m_strResult = FormatOutput(m_strOutFormat, [this, item](int column) {
        return column < m_nVisibleColumns ? m_wndList->GetItemText(item, column) : QString();
    });
    if (m_bModal) {
        done(QDialog::Accepted);
        return;
    }
    // The popup stays open, so each further pick posts again. m_pParent is a QPointer and turns
    // null when the parent is destroyed.
    platform::PostNamedMessage(m_pParent, ListDlgMessage(), std::uintptr_t(m_nOwnerTag), 0);
}

void CListDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept(); // Enter never closes the list
        return;
    }
    CBaseDialogEx::keyPressEvent(event);
}

bool CListDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_wndList && event->type() == QEvent::KeyPress && m_edit->isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Enter, arrows and Ctrl or Alt combinations stay with the list.
        const bool printable = !text.isEmpty() && text.at(0).isPrint()
                               && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (printable) {
            // Typing in the list goes to the type-ahead field.
            m_edit->setFocus();
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), text);
            // sendEvent delivers at once, so OnFilterChanged has already run when it returns, and
            // a single match has moved the focus back to the list. Returning true keeps the list
            // from handling the same key.
            QCoreApplication::sendEvent(m_edit, &copy);
            return true;
        }
    }
    return CBaseDialogEx::eventFilter(watched, event);
}

void CListDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    // Before InitDialog no control is registered with the layout.
    if (m_bInitialised)
        m_layout.Resize(true);
}
