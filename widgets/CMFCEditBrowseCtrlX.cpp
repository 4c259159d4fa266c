/*
 * Puts a push button inside the right end of a line edit and turns a click, Alt+Down or Alt+Right
 * into a file dialog, a folder dialog or a signal. The Enable functions set mode, label and image
 * size and finish in OnChangeLayout, which reserves the text margin and caches the rectangle used
 * for painting. The mouse handlers share three flags (pressed, highlighted, captured), and a
 * release inside the button after a captured press ends in OnBrowse. OnBrowse gets its dialogs
 * through BrowseDialogs, so one static pointer replaces them for every control. A text changed by
 * a dialog is marked modified and announced through a queued signal.
 */
#include "widgets/CMFCEditBrowseCtrlX.h"

#include "platform/AppServices.h"
#include "platform/Format.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include "widgets/ProgramFileDialog.h"
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <algorithm>

IBrowseDialogs::~IBrowseDialogs() = default;

namespace {

// Qt's own dialogs, used unless a test installs scripted ones.
class CQtBrowseDialogsForEditBrowse final : public IBrowseDialogs
{
public:
    std::optional<QString> OpenFile(QWidget* parent, const QString& fileName, const QString& defaultExt,
                                    const QString& filter) override
    {
        QFileDialog dialog(parent);
        PrepareProgramFileDialog(dialog, EProgramFileDialog::Open, fileName);
        if (!defaultExt.isEmpty())
            dialog.setDefaultSuffix(defaultExt);
        // The converted filter is empty when the input holds no complete text and pattern pair;
        // the dialog then keeps the name filter it already has.
        const QString qtFilter = BrowseFilterToQt(filter);
        if (!qtFilter.isEmpty())
            dialog.setNameFilter(qtFilter);
        if (!fileName.isEmpty())
            dialog.selectFile(fileName);
        // Cancelling gives no value instead of an empty string, which lets OnBrowse leave the edit
        // untouched. Only the first selected file is returned.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QString> PickFolder(QWidget* parent, const QString& startFolder, const QString& title) override
    {
        const QString folder = ProgramFileDialog(parent, EProgramFileDialog::Folder, title, startFolder);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    }
};

// Null means Qt's own dialogs. The pointer is borrowed, so the object behind it must stay alive
// until it is replaced or reset to null.
IBrowseDialogs* g_editBrowseDialogs = nullptr;

// Characters that make a file name a pattern rather than a name.
constexpr char16_t kEditBrowseWildcards[] = u"*?<>|";

// The name part of a path (either separator), without its extension.
QString EditBrowseBareName(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so with neither present the name starts at
    // position 0. "C:\data\a.tar.gz" becomes "a.tar.gz" here and "a.tar" below, since only the
    // last extension is cut.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place counts too: ".txt" gives an empty name, which OnBrowse treats as no
    // file name at all.
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QPixmap PaintEditBrowseFolderImage()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x9a, 0x7b, 0x1c));
    // Back with its tab, then the front flap a little lower.
    QPainterPath back;
    // The half-pixel coordinates put a one-pixel pen on pixel centres; on whole numbers
    // antialiasing would smear each straight line over two pixels.
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(8.0, 5.0);
    back.lineTo(14.5, 5.0);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.setBrush(QColor(0xe8, 0xbf, 0x4a));
    p.drawPath(back);
    p.setBrush(QColor(0xf7, 0xd7, 0x74));
    p.drawRect(QRectF(1.5, 6.5, 13.0, 7.0));
    return pixmap;
}

QPixmap PaintEditBrowseFileImage()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A sheet with a folded corner and three text lines.
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QColor(0x55, 0x5f, 0x6b));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    p.setPen(QColor(0x3c, 0x78, 0xc8));
    for (int y : {7, 9, 11})
        p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
    return pixmap;
}

} // namespace

QString BrowseFilterToQt(const QString& filter)
{
    // Skipping empty parts removes the closing "||". It would also remove an empty text or pattern
    // in the middle and shift the later pairs, so both halves of a pair must be filled.
    // "Text|*.txt;*.log|All|*.*||" splits into four parts and gives "Text (*.txt *.log);;All
    // (*.*)".
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList out;
    // Requiring i + 1 to exist drops a last text that has no pattern; "Text" alone yields an empty
    // result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(u';', u' ');
        // With a bracket already in the text, the separate pattern part is ignored. The
        // two-argument arg() fills both places in one pass, so a "%2" inside the text is not
        // replaced by mistake.
        out << (text.contains(u'(') ? text : QStringLiteral("%1 (%2)").arg(text, patterns));
    }
    return out.join(QStringLiteral(";;"));
}

CMFCEditBrowseCtrlX::CMFCEditBrowseCtrlX(QWidget* parent) : CXEditPrompt(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is down, and neither the
    // hover highlight nor the cursor shape would follow the pointer.
    setMouseTracking(true);
}

CMFCEditBrowseCtrlX::~CMFCEditBrowseCtrlX() = default;

void CMFCEditBrowseCtrlX::SetBrowseDialogs(IBrowseDialogs* dialogs)
{
    g_editBrowseDialogs = dialogs;
}

IBrowseDialogs& CMFCEditBrowseCtrlX::BrowseDialogs()
{
    static CQtBrowseDialogsForEditBrowse qtDialogs;
    return g_editBrowseDialogs ? *g_editBrowseDialogs : static_cast<IBrowseDialogs&>(qtDialogs);
}

QPixmap CMFCEditBrowseCtrlX::BuiltInImage(int index)
{
    // Every index other than 1 gives the folder image.
    return index == 1 ? PaintEditBrowseFileImage() : PaintEditBrowseFolderImage();
}

// Mode none still stores the label. The zero image size brings the button back to its minimum
// width: max(20, 0 + 8) = 20.
void CMFCEditBrowseCtrlX::EnableBrowseButton(bool enable, const QString& label)
{
    m_Mode = enable ? BrowseMode_Default : BrowseMode_None;
    m_strLabel = label;
    m_bDefaultImage = false;
    m_sizeImage = QSize(0, 0);
    OnChangeLayout();
}

void CMFCEditBrowseCtrlX::EnableFileBrowseButton(const QString& defaultExt, const QString& filter)
{
    m_Mode = BrowseMode_File;
    m_strDefFileExt = defaultExt;
    m_strFileFilter = filter;
    m_bDefaultImage = true;
    // The size has to be set before OnChangeLayout, which derives the button width from it: 16 + 8
    // = 24.
    m_sizeImage = QSize(16, 16);
    OnChangeLayout();
}

void CMFCEditBrowseCtrlX::EnableFolderBrowseButton()
{
    m_Mode = BrowseMode_Folder;
    m_bDefaultImage = true;
    m_sizeImage = QSize(16, 16);
    OnChangeLayout();
}

// Tag 1 calls EnableFileBrowseButton with its default arguments, so it also clears an extension
// and filter set earlier.
void CMFCEditBrowseCtrlX::ApplyDialogInitMode(int tag)
{
    switch (tag) {
    case 0: EnableBrowseButton(false, QStringLiteral("...")); break;
    case 1: EnableFileBrowseButton(); break;
    case 2: EnableFolderBrowseButton(); break;
    case 3: EnableBrowseButton(true, QStringLiteral("...")); break;
    default: break;
    }
}

// For a 200 × 22 edit with a frame of 2 and a button width of 20, the result is x 178, y 2, 20
// wide and 18 high. In an edit narrower than the button the width shrinks to the space inside the
// frame, and sizes are held at zero or above.
QRect CMFCEditBrowseCtrlX::ComputeButtonRect() const
{
    // Inside the frame, the right-most button width of the widget.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    const int w = std::min(m_nBrowseButtonWidth, std::max(0, width() - 2 * frame));
    return QRect(width() - frame - w, frame, w, std::max(0, height() - 2 * frame));
}

void CMFCEditBrowseCtrlX::OnChangeLayout()
{
    // The width comes first because both the text margin and ComputeButtonRect read it. Mode and
    // image size must be settled before this is called.
    m_nBrowseButtonWidth = std::max(20, m_sizeImage.width() + 8);
    // The text never runs under the button.
    setTextMargins(0, 0, HasButton() ? m_nBrowseButtonWidth : 0, 0);
    m_rectBtn = HasButton() ? ComputeButtonRect() : QRect();
    update();
}

void CMFCEditBrowseCtrlX::resizeEvent(QResizeEvent* event)
{
    CXEditPrompt::resizeEvent(event);
    // Painting and captured dragging read this cached rectangle, while InButton computes a fresh
    // one; refreshing it on each resize keeps the two in agreement.
    m_rectBtn = HasButton() ? ComputeButtonRect() : QRect();
}

void CMFCEditBrowseCtrlX::paintEvent(QPaintEvent* event)
{
    // The edit paints first so that the button lies on top of its background and frame.
    CXEditPrompt::paintEvent(event);
    if (!HasButton() || m_rectBtn.isEmpty())
        return;
    QPainter painter(this);
    painter.setClipRect(m_rectBtn);
    OnDrawBrowseButton(painter, m_rectBtn, m_bIsButtonPressed, m_bIsButtonHighlighted);
}

void CMFCEditBrowseCtrlX::OnDrawBrowseButton(QPainter& painter, const QRect& rect, bool pressed, bool highlighted)
{
    QStyleOptionButton option;
    // initFrom copies the state of the whole edit, including focus and hover. Those two are
    // corrected below, otherwise the button would light up when the pointer is over the text and
    // show focus that belongs to the edit.
    option.initFrom(this);
    option.rect = rect;
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (highlighted)
        option.state |= QStyle::State_MouseOver;
    else
        option.state &= ~QStyle::State_MouseOver;
    option.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const int shift = pressed ? 1 : 0;
    if (m_bDefaultImage && !m_sizeImage.isEmpty()) {
        const QPixmap image = BuiltInImage(m_Mode == BrowseMode_File ? 1 : 0);
        QRect target(QPoint(0, 0), m_sizeImage);
        target.moveCenter(rect.center());
        target.translate(shift, shift);
        if (!isEnabled()) {
            // The opacity is put back afterwards because the painter belongs to the caller.
            painter.setOpacity(0.45);
            painter.drawPixmap(target, image);
            painter.setOpacity(1.0);
        } else {
            painter.drawPixmap(target, image);
        }
        // An image takes precedence over the label, so a label left from an earlier mode is not
        // drawn.
        return;
    }
    if (m_strLabel.isEmpty())
        return;
    // The label on one line, centred in the button.
    const QRect textRect = rect.adjusted(1, 2, -1, -2).translated(shift, shift);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, m_strLabel);
}

void CMFCEditBrowseCtrlX::mousePressEvent(QMouseEvent* event)
{
    // Presses of the other mouse buttons are consumed here too, which keeps the edit from acting
    // on a press over its browse button.
    if (InButton(event->position().toPoint())) {
        if (event->button() == Qt::LeftButton) {
            setFocus(Qt::MouseFocusReason);
            m_bIsButtonPressed = true;
            m_bIsButtonCaptured = true;
            update(m_rectBtn);
        }
        event->accept();
        return;
    }
    CXEditPrompt::mousePressEvent(event);
}

void CMFCEditBrowseCtrlX::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // During a captured drag the pressed look follows the pointer: it pops up outside the button
    // and goes down again inside. The edit does not see these moves, so no text gets selected.
    if (m_bIsButtonCaptured) {
        const bool pressed = m_rectBtn.contains(pos);
        if (pressed != m_bIsButtonPressed) {
            m_bIsButtonPressed = pressed;
            update(m_rectBtn);
        }
        event->accept();
        return;
    }
    const bool over = InButton(pos);
    if (over != m_bIsButtonHighlighted) {
        m_bIsButtonHighlighted = over;
        update(m_rectBtn);
    }
    // An arrow over the button, the text cursor over the text.
    if (over)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(Qt::IBeamCursor);
    CXEditPrompt::mouseMoveEvent(event);
}

void CMFCEditBrowseCtrlX::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bIsButtonCaptured && event->button() == Qt::LeftButton) {
        const bool inside = m_rectBtn.contains(event->position().toPoint());
        // The flags are cleared before OnBrowse, because a modal dialog runs its own event loop
        // and the button would otherwise stay pressed and captured behind it. A release outside
        // the button cancels the click.
        m_bIsButtonCaptured = false;
        m_bIsButtonPressed = false;
        m_bIsButtonHighlighted = inside;
        update(m_rectBtn);
        event->accept();
        if (inside)
            OnBrowse();
        return;
    }
    if (InButton(event->position().toPoint())) {
        event->accept();
        return;
    }
    CXEditPrompt::mouseReleaseEvent(event);
}

void CMFCEditBrowseCtrlX::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on the button is two clicks, never a word selection.
    if (InButton(event->position().toPoint())) {
        // Qt sends the double click in place of the second press. Without this call the second
        // release would find no capture and would not browse.
        mousePressEvent(event);
        return;
    }
    CXEditPrompt::mouseDoubleClickEvent(event);
}

void CMFCEditBrowseCtrlX::leaveEvent(QEvent* event)
{
    // While captured, the release handler decides the highlight, so leaving the widget must not
    // clear it.
    if (m_bIsButtonHighlighted && !m_bIsButtonCaptured) {
        m_bIsButtonHighlighted = false;
        update(m_rectBtn);
    }
    CXEditPrompt::leaveEvent(event);
}

// Dropping the capture also means that a later release no longer counts as a click. The early
// return saves a repaint when nothing is set.
void CMFCEditBrowseCtrlX::CancelButtonMode()
{
    if (!m_bIsButtonPressed && !m_bIsButtonHighlighted && !m_bIsButtonCaptured)
        return;
    m_bIsButtonPressed = false;
    m_bIsButtonHighlighted = false;
    m_bIsButtonCaptured = false;
    update(m_rectBtn);
}

bool CMFCEditBrowseCtrlX::event(QEvent* event)
{
    // What cancels a mode on the desktop (a window taking over, the control disabled or hidden)
    // drops the button's states.
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::EnabledChange:
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        CancelButtonMode();
        break;
    default:
        break;
    }
    return CXEditPrompt::event(event);
}

void CMFCEditBrowseCtrlX::keyPressEvent(QKeyEvent* event)
{
    // Without a button both key combinations go on to the edit as ordinary input.
    if (HasButton() && (event->modifiers() & Qt::AltModifier)
        && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right)) {
        event->accept();
        OnBrowse();
        return;
    }
    CXEditPrompt::keyPressEvent(event);
}

void CMFCEditBrowseCtrlX::contextMenuEvent(QContextMenuEvent* event)
{
    if (InButton(event->pos())) {
        event->accept();
        return;
    }
    CXEditPrompt::contextMenuEvent(event);
}

void CMFCEditBrowseCtrlX::OnBrowse()
{
    switch (m_Mode) {
    case BrowseMode_File: {
        QString text = GetWindowText();
        // A text such as "C:\data\" has no bare name, so the dialog starts with an empty one. The
        // comparison after the dialog then runs against the empty text, and any non-empty choice
        // counts as a change.
        if (EditBrowseBareName(text).trimmed().isEmpty())
            text.clear();
        // The - 1 leaves out the terminating null of the literal.
        const bool wildcard = std::any_of(std::begin(kEditBrowseWildcards), std::end(kEditBrowseWildcards) - 1,
                                          [&text](char16_t c) { return text.contains(QChar(c)); });
        // The name is passed by reference, so an override may correct it and return true; the
        // dialog then opens with the corrected name.
        if (wildcard && !OnIllegalFileName(text)) {
            setFocus();
            return;
        }
        const std::optional<QString> chosen = BrowseDialogs().OpenFile(this, text, m_strDefFileExt, m_strFileFilter);
        if (chosen && *chosen != text) {
            SetWindowText(*chosen);
            // QLineEdit::setText clears the modified flag, so the flag has to be set after the
            // text.
            setModified(true);
            OnAfterUpdate();
        }
        if (QWidget* parent = parentWidget())
            parent->update();
        break;
    }
    case BrowseMode_Folder: {
        const QString text = GetWindowText();
        const std::optional<QString> chosen = BrowseDialogs().PickFolder(this, text, m_strBrowseTitle);
        if (chosen && *chosen != text) {
            SetWindowText(*chosen);
            setModified(true);
            OnAfterUpdate();
        }
        break;
    }
    case BrowseMode_Default:
        emit browseCommand();
        break;
    default:
        break;
    }
    setFocus();
}

void CMFCEditBrowseCtrlX::OnAfterUpdate()
{
    // The signal goes out from the event loop, after OnBrowse has returned. With this as the
    // context object, Qt drops the call if the control is destroyed first.
    QMetaObject::invokeMethod(this, [this] { emit afterUpdate(); }, Qt::QueuedConnection);
}

bool CMFCEditBrowseCtrlX::OnIllegalFileName(QString& fileName)
{
    platform::ShowMessageBox(platform::FormatW(u"%s\r\n%s", fileName, QStringLiteral("Incorrect filename.")),
                             platform::TDCBF_OK_BUTTON, platform::TD_WARNING_ICON);
    return false;
}
