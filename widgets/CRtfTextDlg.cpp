#include "widgets/CRtfTextDlg.h"

#include "platform/AppServices.h"
#include "widgets/CBaseRichEditCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A press went down on a link; the release on a link opens it.
bool g_bLinkPressed = false;

// The border drawn round the pop-up.
constexpr int kRtfDlgBorder = 1;

} // namespace

CRtfTextDlg::CRtfTextDlg(const CVyxCtrlGroup* owner, QWidget* pageWindow)
    : CBaseDialogEx(IDD, pageWindow), m_pOwner(owner), m_pParentWnd(pageWindow)
{
    // A child of the page window, not a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QString::number(IDD));
    // No layout: a layout would hold the pop-up at the editor's minimum height (its scroll bar's),
    // however short the text.
    m_wndText = new CBaseRichEditCtrl(this);
    m_wndText->setMinimumSize(0, 0);
    m_wndText->setObjectName(QString::number(IDC_TEXT));
    m_wndText->setReadOnly(true);
    m_wndText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    m_wndText->setFrameShape(QFrame::NoFrame);
    m_wndText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_wndText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_wndText->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette palette = m_wndText->palette();
    palette.setColor(QPalette::Base, QColor(196, 255, 196));
    m_wndText->setPalette(palette);
    m_wndText->viewport()->setAutoFillBackground(true);
    m_wndText->viewport()->installEventFilter(this);
    m_wndText->viewport()->setMouseTracking(true);
    resize(DialogUnitsX(kTemplateWidth), DialogUnitsY(kTemplateHeight));
}

void CRtfTextDlg::Create()
{
    // Fonts and style as they will be shown, so that the text is measured as it will be laid out.
    ensurePolished();
    m_wndText->ensurePolished();
    m_wndText->viewport()->ensurePolished();
    QTextDocument* document = m_wndText->document();
    // Broken or deep RTF reads what it can; a text that is no RTF at all is shown as it stands.
    if (m_wndText->StreamInString(m_strRtf, SF_RTF) == 0 && document->isEmpty() && !m_strRtf.isEmpty())
        m_wndText->StreamInString(m_strRtf, SF_TEXT);
    // 10 pixels left and right of the text.
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setLeftMargin(10);
    root.setRightMargin(10);
    document->rootFrame()->setFrameFormat(root);
    DetectUrls();
    // A run of thousands of letters without a space cannot be wrapped at word boundaries in
    // reasonable time: such a text wraps anywhere.
    const QString plain = document->toPlainText();
    qsizetype run = 0;
    qsizetype longest = 0;
    for (const QChar c : plain) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    m_wndText->setWordWrapMode(longest > 2000 ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    FitToWidth(DialogUnitsX(kTemplateWidth));
    // Nothing selected.
    QTextCursor cursor = m_wndText->textCursor();
    cursor.clearSelection();
    m_wndText->setTextCursor(cursor);
}

void CRtfTextDlg::FitToWidth(int width)
{
    const int maxHeight = DialogUnitsY(kTemplateHeight);
    const int frame = 2 * kRtfDlgBorder + 2 * m_wndText->frameWidth();
    // A text of many thousand characters never fits the template: it scrolls.
    QTextDocument* document = m_wndText->document();
    if (document->characterCount() > 20000) {
        resize(width, maxHeight);
        return;
    }
    // Measured on a copy: the editor lays its own document out lazily, at its viewport's width.
    const std::unique_ptr<QTextDocument> probe(document->clone());
    probe->setDefaultFont(document->defaultFont());
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(m_wndText->wordWrapMode());
    probe->setDefaultTextOption(option);
    probe->setTextWidth(std::max(1, width - frame));
    const int needed = int(std::ceil(probe->size().height())) + frame;
    resize(width, std::min(needed, maxHeight));
}

void CRtfTextDlg::DetectUrls()
{
    // Web and mail addresses written as plain text; a closing punctuation mark is not part of one.
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|www\.|mailto:)[^\s<>"']+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QTextDocument* document = m_wndText->document();
    QTextCursor found = document->find(address, 0);
    while (!found.isNull()) {
        QString text = found.selectedText();
        int trimmed = 0;
        while (!text.isEmpty() && QStringLiteral(".,;:!?)]}").contains(text.back())) {
            text.chop(1);
            ++trimmed;
        }
        const int end = found.selectionEnd();
        if (!text.isEmpty() && !found.charFormat().isAnchor()) {
            QTextCursor link(document);
            link.setPosition(found.selectionStart());
            link.setPosition(end - trimmed, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(text);
            format.setForeground(QColor(0, 0, 238));
            format.setFontUnderline(true);
            link.mergeCharFormat(format);
        }
        found = document->find(address, end);
    }
}

void CRtfTextDlg::showEvent(QShowEvent* event)
{
    CBaseDialogEx::showEvent(event);
    // The caret starts at the beginning of the text.
    QTextCursor cursor = m_wndText->textCursor();
    cursor.setPosition(0);
    m_wndText->setTextCursor(cursor);
    m_wndText->verticalScrollBar()->setValue(0);
}

void CRtfTextDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    m_wndText->setGeometry(rect().adjusted(kRtfDlgBorder, kRtfDlgBorder, -kRtfDlgBorder, -kRtfDlgBorder));
}

void CRtfTextDlg::paintEvent(QPaintEvent* event)
{
    CBaseDialogEx::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool CRtfTextDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_wndText->viewport())
        return CBaseDialogEx::eventFilter(watched, event);
    const auto linkAt = [this](const QPoint& at) {
        const QString href = m_wndText->anchorAt(at);
        return href;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a press on a link starts a click; a press elsewhere forgets an earlier one.
        if (mouse->button() == Qt::LeftButton)
            g_bLinkPressed = !linkAt(mouse->position().toPoint()).isEmpty();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !g_bLinkPressed)
            break;
        const QString href = linkAt(mouse->position().toPoint());
        if (href.isEmpty())
            break;
        g_bLinkPressed = false;
        // The caret goes to the link; nothing stays selected. The release ends here: the editor
        // does not take it as the end of a selection.
        QTextCursor cursor = m_wndText->cursorForPosition(mouse->position().toPoint());
        cursor.clearSelection();
        m_wndText->setTextCursor(cursor);
        OpenLink(href);
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onLink = !linkAt(mouse->position().toPoint()).isEmpty();
        m_wndText->viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
        break;
    }
    default: break;
    }
    return CBaseDialogEx::eventFilter(watched, event);
}

QString CRtfTextDlg::LinkTarget(const QString& linkText)
{
    const QString text = linkText.trimmed();
    // Only web and mail addresses: a footnote comes with any document, and a file or program
    // name opened by the desktop could start a program.
    static const QRegularExpression web(QStringLiteral(R"(^(?:https?://|mailto:)[^\s<>"']+$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression www(QStringLiteral(R"(^www\.[^\s<>"'/\\:]+(?:[/?#][^\s<>"']*)?$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (web.match(text).hasMatch())
        return text;
    if (www.match(text).hasMatch())
        return QStringLiteral("http://") + text;
    return {};
}

bool CRtfTextDlg::OpenLink(const QString& linkText)
{
    const QString target = LinkTarget(linkText);
    platform::IAppServices* services = platform::AppServices();
    if (target.isEmpty() || !services)
        return false;
    services->OpenWithDesktop(target);
    return true;
}

bool CRtfTextDlg::LinkPressed()
{
    return g_bLinkPressed;
}
