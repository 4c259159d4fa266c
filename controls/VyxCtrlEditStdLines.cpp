// Chains of paper lines: the continuation line ("TextNextItem") and the "Multiline" first field,
// which opens one rich editor over all lines of its chain at the paper's line pitch, refuses
// typing beyond the chain's last line and, when closing, writes the editor's visual lines back
// into the fields one by one.

#include "controls/VyxCtrlEditStd.h"

#include "controls/IPageWindow.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The empty box a line shows under the shared editor.
void StdLinesDrawBox(QPainter& painter, const CVyxRect& r)
{
    const QRect q(r.left - 1, r.top - 1, r.Width() + 2, r.Height() + 2);
    painter.save();
    painter.fillRect(q, QColor(255, 255, 192));
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(q.adjusted(0, 0, -1, -1));
    painter.restore();
}

bool StdLinesEditorShown(const QTextEdit* editor)
{
    return editor && !editor->isHidden();
}

// Tab, Enter and Esc of the chain's editor: the rich editor's key table hands them to the page
// window, whose end of editing reaches only fields with a text-field editor. When the editor is
// still its field's afterwards, the field ends its own edit, so the keys end the edit either way.
class StdLinesKeyEndFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* rich = qobject_cast<CVyxEditRichCtrl*>(watched);
        const auto* key = static_cast<const QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            break;
        default:
            return false;
        }
        if (!rich || !rich->HandleKey(key->key(), key->modifiers()))
            return false;
        // The field lets go of the editor when it ends; still held: the page did not reach it.
        if (CVyxCtrlEdit* owner = rich->Owner())
            owner->EndEdit();
        event->accept();
        return true;
    }
};

// The lines of a laid-out document: each paragraph's wrapped lines, trailing blanks kept; by the
// line model, when one is given, at the width (the first paragraph less its indent). positions,
// when given, gets each line's first character in the document.
std::vector<QString> StdLinesOf(const QTextDocument& doc, const IEditLineModel* model, int width, const QFont& font,
                                std::vector<int>* positions = nullptr)
{
    std::vector<QString> lines;
    const auto add = [&](const QTextBlock& b, int start, int length) {
        lines.push_back(b.text().mid(start, length));
        if (positions)
            positions->push_back(b.position() + start);
    };
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (model) {
            const int w = b == doc.firstBlock() ? width - int(b.blockFormat().textIndent()) : width;
            const std::vector<int> starts = model->LineStarts(text, std::max(1, w), font);
            for (std::size_t i = 0; i < starts.size(); ++i) {
                const int end = i + 1 < starts.size() ? starts[i + 1] : int(text.size());
                add(b, starts[i], end - starts[i]);
            }
            if (starts.empty())
                add(b, 0, int(text.size()));
            continue;
        }
        doc.documentLayout()->blockBoundingRect(b); // lays the block out
        const QTextLayout* layout = b.layout();
        if (!layout || layout->lineCount() == 0) {
            add(b, 0, int(text.size()));
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            add(b, line.textStart(), line.textLength());
        }
    }
    return lines;
}

constexpr char16_t kStdLinesFontTooLarge[] =
    u"A szöveg ezzel a betűkészlettel nem férne el a mező sorain, ezért a betűkészlet nem változott.";

} // namespace

// ---- continuation lines

CVyxCtrlEditStdCont::CVyxCtrlEditStdCont(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex)
    : CVyxCtrlEditStd(pageWnd, page, id, tabIndex)
{
}

CVyxCtrlEditStdCont::CVyxCtrlEditStdCont(const CVyxCtrlEdit& source, CDocPageSettings* page)
    : CVyxCtrlEditStd(source, page)
{
}

void CVyxCtrlEditStdCont::SetZoom(double zoom)
{
    m_dZoom = zoom;
    if (m_pSharedEditor)
        return; // the head places the shared editor
    CVyxCtrlEditStd::SetZoom(zoom);
}

bool CVyxCtrlEditStdCont::OnClicked()
{
    if (m_pEditor || m_pSharedEditor || g_bDesignerMode)
        return false;
    // Back to the head of the chain, each field once.
    CVyxCtrlEdit* head = this;
    QSet<const CVyxCtrlEdit*> seen{this};
    while (head->m_eSubType == kEditTextNextItem) {
        CVyxCtrlEdit* prev = head->PrevField();
        if (!prev || seen.contains(prev))
            break;
        seen.insert(prev);
        head = prev;
    }
    // The head's flags decide, not this line's.
    if (head->m_bReadOnly || !head->m_bEnEdit)
        return false;
    head->Edit(true, false);
    if (m_pEditor) {
        m_pEditor->setFocus();
        m_pEditor->SetSel(0, -1);
        m_pEditor->ensureCursorVisible();
        return true;
    }
    // A "Multiline" head opened one editor over the lines, which this line only shares: the
    // focus goes there, with this line's text selected when the editor shows one for it, else
    // with the caret where the chain's text goes on. What is typed then is what the chain keeps.
    auto* multi = dynamic_cast<CVyxCtrlEditStdMulti*>(head);
    CVyxEditRichCtrl* rich = multi ? multi->RichEditor() : nullptr;
    if (!rich || m_pSharedEditor != rich)
        return true;
    const std::vector<CVyxCtrlEdit*> lines = multi->Lines();
    const auto at = std::find(lines.begin(), lines.end(), this);
    const std::size_t index = std::size_t(at - lines.begin());
    std::vector<int> starts;
    const std::vector<QString> shown = multi->VisualLines(&starts);
    QTextCursor c = rich->textCursor();
    if (at != lines.end() && index < shown.size() && !shown[index].isEmpty()) {
        c.setPosition(starts[index]);
        c.setPosition(starts[index] + int(shown[index].size()), QTextCursor::KeepAnchor);
    } else {
        c.movePosition(QTextCursor::End);
    }
    rich->setFocus();
    rich->setTextCursor(c);
    rich->ensureCursorVisible();
    return true;
}

void CVyxCtrlEditStdCont::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    if (!m_pSharedEditor) {
        CVyxCtrlEdit::Draw(painter, showTabNumbers, outputKind);
        return;
    }
    // This line and the continuation lines after it, each once.
    QSet<const CVyxCtrlEdit*> seen;
    for (CVyxCtrlEdit* f = this; f && !seen.contains(f); f = f->NextField()) {
        if (f != this && f->m_eSubType != kEditTextNextItem)
            break;
        seen.insert(f);
        StdLinesDrawBox(painter, f->GetDrawRect(painter, false));
    }
}

// ---- the "Multiline" first field

std::shared_ptr<IEditLineModel> CVyxCtrlEditStdMulti::s_lineModel;

CVyxCtrlEditStdMulti::CVyxCtrlEditStdMulti(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id,
                                           int tabIndex)
    : CVyxCtrlEdit(pageWnd, page, id, tabIndex)
{
}

CVyxCtrlEditStdMulti::CVyxCtrlEditStdMulti(const CVyxCtrlEdit& source, CDocPageSettings* page)
    : CVyxCtrlEdit(source, page)
{
}

CVyxCtrlEditStdMulti::~CVyxCtrlEditStdMulti()
{
    // Only an open editor needs the lines (a page being destroyed walks no chain).
    if (m_pRich)
        CloseEditor();
}

std::vector<CVyxCtrlEdit*> CVyxCtrlEditStdMulti::Lines() const
{
    std::vector<CVyxCtrlEdit*> chain = Chain(false);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (chain[i]->m_eSubType != kEditTextNextItem) {
            chain.resize(i);
            break;
        }
    }
    return chain;
}

QString CVyxCtrlEditStdMulti::GetValue() const
{
    // Joined without separator and without a length cut.
    QString joined;
    for (const CVyxCtrlEdit* f : Lines())
        joined += f->m_strValue;
    m_strJoinedValue = joined;
    return m_strJoinedValue;
}

bool CVyxCtrlEditStdMulti::GetXmlText(QString& text) const
{
    text = GetValue().trimmed();
    return true;
}

std::uint32_t CVyxCtrlEditStdMulti::GetEditorStyle(bool visible)
{
    return (CVyxCtrlEdit::GetEditorStyle(visible) & ~std::uint32_t(kWsBorder)) | CColorEdit::kEsMultiline;
}

vyxstd::MultiGeometry CVyxCtrlEditStdMulti::GeometryAt(double zoom) const
{
    std::vector<CVyxRect> rects;
    const int dpiX = m_pParentWnd ? m_pParentWnd->LogicalDpiX() : 96;
    const int dpiY = m_pParentWnd ? m_pParentWnd->LogicalDpiY() : 96;
    for (const CVyxCtrlEdit* f : Lines())
        rects.push_back(vyxgeom::WindowRect(f->m_rcPos, f->PageHeight(), zoom, dpiX, dpiY));
    return vyxstd::MultiLineGeometry(rects);
}

void CVyxCtrlEditStdMulti::ApplyRichFont()
{
    if (!m_pRich)
        return;
    int height = m_lf.lfHeight;
    if (m_pParentWnd)
        height = m_pParentWnd->ScaleFontHeight(height, true);
    // The zoom is applied here once; the editor does not zoom on its own.
    m_pRich->setFont(MakeFont(int(std::trunc(height * m_dZoom))));
}

bool CVyxCtrlEditStdMulti::Edit(bool visible, bool)
{
    if (m_bReadOnly || (visible && !m_bEnEdit) || !m_pParentWnd || !m_pParentWnd->HostWidget())
        return false;
    if (m_pRich)
        return true;
    const vyxstd::MultiGeometry g = GeometryAt(m_dZoom);
    const CVyxRect& u = g.united;
    // Shown only at the end, once placed and laid out.
    const std::uint32_t style = GetEditorStyle(true) & ~std::uint32_t(kWsVisible);
    auto* rich = new CVyxEditRichCtrl(this);
    if (!rich->Create(style, QRect(u.left, u.top, u.Width(), u.Height()), m_pParentWnd->HostWidget(),
                      vyxstd::kEditorId)) {
        delete rich;
        return false;
    }
    // The plain "Multiline" field reacts to nothing while typing: no change reports until filled.
    rich->SetChangeNotify(false);
    rich->installEventFilter(new StdLinesKeyEndFilter(rich));
    // What is typed, pasted or left by a deletion must fit the chain's lines at the normal size:
    // closing writes only as many lines as the chain has, so text beyond them is refused while
    // editing rather than dropped later.
    rich->SetFitCheck([this](const QString& after) { return PaperLines(after).size() <= Lines().size(); });
    rich->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rich->SetBackgroundColor(0x00C0FFFF); // RGB(255, 255, 192)
    m_pRich = rich;
    ApplyRichFont();
    const QString t = GetValue().trimmed();
    if (!t.isEmpty())
        rich->SetText(t);
    // Typing marks the page; the page window outlives its editors.
    IPageWindow* wnd = m_pParentWnd;
    QObject::connect(rich, &QTextEdit::textChanged, rich, [wnd] { wnd->SetCurrentPageModified(true); });
    for (CVyxCtrlEdit* f : Lines())
        if (auto* cont = dynamic_cast<CVyxCtrlEditStdCont*>(f))
            cont->m_pSharedEditor = rich;
    SetZoom(m_dZoom);
    // The opening text and layout are nothing the user can undo.
    rich->document()->clearUndoRedoStacks();
    rich->SetChangeNotify(m_bReportsTyping);
    rich->setVisible(visible);
    return true;
}

void CVyxCtrlEditStdMulti::SetZoom(double zoom)
{
    m_dZoom = zoom;
    if (!m_pRich)
        return;
    const vyxstd::MultiGeometry g = GeometryAt(zoom);
    // The editor sits trunc(8 × zoom) above the lines (6 × zoom for the activity name); its top
    // margin takes the shift, so the text stays on the paper lines.
    const int shift = int(std::trunc(m_nEditorShift * zoom));
    CVyxRect u = g.united;
    u.top -= shift;
    m_pRich->setGeometry(u.left, u.top, u.Width(), u.Height());
    ApplyRichFont();
    // Every paragraph on the paper's pitch, the first line from where the first field starts.
    m_pRich->SetLineLayout(g.pitch, g.indent, shift);
    // The visual lines are the paper lines: wrapped at the lines' own width (the editor is a
    // border wider on each side), so that a full line's last letter is not clipped where the
    // field draws it.
    m_pRich->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_pRich->setLineWrapColumnOrWidth(std::max(1, m_pRich->width() - 2 * m_pRich->frameWidth() - 2));
    if (!m_pRich->isHidden() && m_pParentWnd)
        m_pParentWnd->InvalidateRect(u, true);
}

std::vector<QString> CVyxCtrlEditStdMulti::VisualLines(std::vector<int>* positions) const
{
    if (!m_pRich)
        return {};
    return StdLinesOf(*m_pRich->document(), s_lineModel.get(), m_pRich->lineWrapColumnOrWidth(), m_pRich->font(),
                      positions);
}

std::vector<QString> CVyxCtrlEditStdMulti::VisualLinesOf(const QTextDocument& document) const
{
    if (!m_pRich)
        return {};
    return StdLinesOf(document, s_lineModel.get(), m_pRich->lineWrapColumnOrWidth(), m_pRich->font());
}

int CVyxCtrlEditStdMulti::WrapWidth(const vyxstd::MultiGeometry& g) const
{
    // The lines' own width: the editor is a border wider on each side.
    const int frame = m_pRich ? m_pRich->frameWidth() : 0;
    return std::max(1, g.united.Width() - 2 * frame - 2);
}

std::vector<QString> CVyxCtrlEditStdMulti::PaperLines(const QString& text) const
{
    // The editor at zoom 1.0 and the normal text size: its font without the text size's shift,
    // its wrap width and first-line indent; the zoomed or enlarged editor only looks bigger.
    const vyxstd::MultiGeometry g = GeometryAt(1.0);
    const int height = m_pParentWnd ? m_pParentWnd->ScaleFontHeight(m_lf.lfHeight, false) : m_lf.lfHeight;
    QFont font = MakeFont(height);
    // What the field's font leaves open comes from where the editor takes it.
    if (m_pRich)
        font = font.resolve(m_pRich->font());
    else if (m_pParentWnd && m_pParentWnd->HostWidget())
        font = font.resolve(m_pParentWnd->HostWidget()->font());
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (m_pRich)
        option.setAlignment(m_pRich->document()->defaultTextOption().alignment());
    doc.setDefaultTextOption(option);
    doc.setPlainText(text);
    QTextBlockFormat first = doc.firstBlock().blockFormat();
    first.setTextIndent(g.indent);
    QTextCursor(doc.firstBlock()).setBlockFormat(first);
    const int width = WrapWidth(g);
    doc.setPageSize(QSizeF(width, -1));
    return StdLinesOf(doc, s_lineModel.get(), width, font);
}

void CVyxCtrlEditStdMulti::EndEdit()
{
    if (!m_pRich)
        return;
    // The text's lines on paper, whatever zoom or text size the editor shows it at.
    const std::vector<QString> visual = PaperLines(m_pRich->toPlainText());
    const std::vector<CVyxCtrlEdit*> lines = Lines();
    // Line i into field i; fields beyond the text are emptied. No change by the user (typing,
    // pasting, deleting, a font) goes beyond the last field; text set from elsewhere beyond it
    // is dropped.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString v = i < visual.size() ? visual[i] : QString();
        while (v.endsWith(u'\r'))
            v.chop(1);
        lines[i]->m_strValue = v;
    }
    CloseEditor();
    if (m_pParentWnd && m_pParentWnd->HostWidget()) {
        QWidget* host = m_pParentWnd->HostWidget();
        m_pParentWnd->InvalidateRect(CVyxRect{0, 0, host->width(), host->height()}, true);
    }
}

void CVyxCtrlEditStdMulti::CloseEditor()
{
    // The lines let go of the shared editor before it goes.
    for (CVyxCtrlEdit* f : Lines())
        if (auto* cont = dynamic_cast<CVyxCtrlEditStdCont*>(f))
            cont->m_pSharedEditor.clear();
    if (m_pRich) {
        CVyxEditRichCtrl* rich = m_pRich.data();
        m_pRich.clear();
        rich->DetachOwner(); // no more calls to this field
        const QRect g = rich->geometry();
        if (!rich->isHidden()) {
            // May be closing from inside its own key handler.
            rich->hide();
            rich->deleteLater();
        } else {
            delete rich;
        }
        if (m_pParentWnd)
            m_pParentWnd->InvalidateRect(CVyxRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, true);
    }
    CVyxCtrlEdit::CloseEditor();
}

bool CVyxCtrlEditStdMulti::TakesFullValue(const QString& text) const
{
    return PaperLines(text).size() <= Lines().size();
}

bool CVyxCtrlEditStdMulti::SetFullValue(const QString& text)
{
    const bool wasOpen = m_pRich != nullptr;
    // Nothing set from outside is cut unseen: a fill names what its lines leave out, any other
    // caller (a pick, a drop, the host) has the value refused as typing it would be.
    const std::vector<QString> paper = PaperLines(text);
    const std::size_t held = Lines().size();
    if (paper.size() > held) {
        CFillReport* report = CFillReport::Current();
        if (!report) {
            RefuseTooLong();
            return false;
        }
        // The kept lines stand in the text in order; what follows the last of them is left out.
        qsizetype pos = 0;
        for (std::size_t i = 0; i < held; ++i) {
            QString line = paper[i];
            while (line.endsWith(u'\r'))
                line.chop(1);
            const qsizetype at = text.indexOf(line, pos);
            if (at >= 0)
                pos = at + line.size();
        }
        report->AddCut(*this, text.mid(pos).trimmed());
    }
    if (wasOpen) {
        SetValue(text);
        return true;
    }
    // The text's lines on paper into the fields, as closing an editor writes them. No editor is
    // needed: a read-only chain, or one whose page has no window, takes its value over its lines
    // as an editable one does, and the report names only what was really left out.
    const std::vector<CVyxCtrlEdit*> lines = Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString v = i < paper.size() ? paper[i] : QString();
        while (v.endsWith(u'\r'))
            v.chop(1);
        lines[i]->m_strValue = v;
    }
    if (m_pPage)
        m_pPage->SetModified();
    if (m_pParentWnd)
        m_pParentWnd->InvalidateRect(GeometryAt(m_dZoom).united, true);
    return true;
}

bool CVyxCtrlEditStdMulti::OnClicked()
{
    if (m_pRich || g_bDesignerMode || m_bReadOnly || !m_bEnEdit)
        return false;
    Edit(true, false);
    if (m_pRich) {
        m_pRich->setFocus();
        if (GetValue() != m_strDefault)
            m_pRich->selectAll();
    }
    return true;
}

void CVyxCtrlEditStdMulti::RefuseTooLong()
{
    QApplication::beep();
    platform::ShowMessageBox(EditValueTooLongMessage(), platform::TDCBF_OK_BUTTON, platform::TD_WARNING_ICON);
}

void CVyxCtrlEditStdMulti::SetEditFont(const QFont& font)
{
    const CLogFont previous = m_lf;
    m_lf = QFontToLogFont(font, m_lf);
    // Closing would drop the lines the text takes beyond the chain under the new font.
    if (m_pRich && PaperLines(m_pRich->toPlainText()).size() > Lines().size()) {
        m_lf = previous;
        platform::ShowMessageBox(QString::fromUtf16(kStdLinesFontTooLarge), platform::TDCBF_OK_BUTTON,
                                 platform::TD_WARNING_ICON);
        if (m_pRich)
            m_pRich->setFocus();
        return;
    }
    ApplyRichFont();
}

void CVyxCtrlEditStdMulti::GetEditorText(QString& out, bool)
{
    if (m_pRich)
        out = m_pRich->toPlainText();
}

void CVyxCtrlEditStdMulti::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    if (!m_pRich) {
        CVyxCtrlEdit::Draw(painter, showTabNumbers, outputKind);
        return;
    }
    if (!StdLinesEditorShown(m_pRich.data()))
        return;
    for (CVyxCtrlEdit* f : Lines())
        StdLinesDrawBox(painter, f->GetDrawRect(painter, false));
}
