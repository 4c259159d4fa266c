/*
 * Lists the main frame's open windows and activates, saves or closes the chosen ones. Each row
 * carries its window's pointer; Chosen turns the selected rows back into windows that are still
 * open, and the three actions work on that result. Saving and closing rebuild the list through
 * Fill and leave the dialog up, while activating ends it. UpdateButtons follows each selection
 * change.
 */
#include "app/CWindowsDlg.h"

#include "app/CMainFrame.h"
#include "blockdocs/BlockTreeDoc.h"
#include "document/KvrEditorDoc.h"
#include "platform/Document.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

CWindowsDlg::CWindowsDlg(CMainFrame* frame) : QDialog(frame), m_frame(frame)
{
    setObjectName(QStringLiteral("WindowsDlg"));
    setWindowTitle(QStringLiteral("Ablakok"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("WindowsList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumSize(360, 240);
    left->addWidget(m_list);
    layout->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    const auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    m_activate = button(QStringLiteral("&Aktiválás"), "Activate");
    QPushButton* ok = button(QStringLiteral("OK"), "Ok");
    m_save = button(QStringLiteral("&Mentés"), "Save");
    m_close = button(QStringLiteral("Ablak &bezárása"), "CloseWindows");
    buttons->addStretch(1);
    QPushButton* cancel = button(QStringLiteral("Mégse"), "Cancel");
    layout->addLayout(buttons);
    ok->setDefault(true);
    connect(m_activate, &QPushButton::clicked, this, &CWindowsDlg::OnActivate);
    connect(ok, &QPushButton::clicked, this, &CWindowsDlg::OnActivate);
    connect(m_save, &QPushButton::clicked, this, &CWindowsDlg::OnSave);
    connect(m_close, &QPushButton::clicked, this, &CWindowsDlg::OnCloseWindows);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CWindowsDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CWindowsDlg::OnActivate);
    // Comes last because Fill ends in UpdateButtons, which uses the list and the three buttons
    // made above.
    Fill(frame ? frame->ActiveChild() : nullptr);
}

void CWindowsDlg::Fill(CChildFrame* choose)
{
    m_list->clear();
    if (m_frame)
        for (CChildFrame* child : m_frame->Children()) {
            QString text = child->windowTitle();
            if (const platform::CDocument* doc = child->Document(); doc && !doc->GetPathName().isEmpty())
                text += QStringLiteral("  (%1)").arg(doc->GetPathName());
            auto* item = new QListWidgetItem(text, m_list);
            // Stored as void* made from a CChildFrame*, so Chosen must cast back to exactly that
            // type.
            item->setData(Qt::UserRole, QVariant::fromValue<void*>(child));
            if (child == choose)
                m_list->setCurrentItem(item);
        }
    // Falls back to the first row when the window to choose is null or not in the list. Making a
    // row current also selects it.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Called directly because an empty list changes no selection and so sends no signal; the
    // buttons would stay enabled.
    UpdateButtons();
}

// The stored pointer is only compared with the frame's present children and not dereferenced,
// since its window may already be destroyed. The result is a copy, so callers can close windows
// while they walk through it.
std::vector<CChildFrame*> CWindowsDlg::Chosen() const
{
    std::vector<CChildFrame*> chosen;
    const std::vector<CChildFrame*> open = m_frame ? m_frame->Children() : std::vector<CChildFrame*>{};
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        auto* child = static_cast<CChildFrame*>(item->data(Qt::UserRole).value<void*>());
        // Only windows still open count (one may have closed while the dialog was up).
        if (item->isSelected() && std::find(open.begin(), open.end(), child) != open.end())
            chosen.push_back(child);
    }
    return chosen;
}

namespace {

// Whether Mentés has something to do for the window: a PDF and a web page are only shown, never
// saved; every other document has a save route.
bool WindowsDlgCanSave(const CChildFrame* child)
{
    if (!child || !child->Document())
        return false;
    const int kind = child->TemplateId();
    return kind != CMainFrame::kTplPdf && kind != CMainFrame::kTplWeb && kind != CMainFrame::kTplWebChild;
}

} // namespace

// With two PDFs and one form chosen, "Aktiválás" is off because it needs exactly one row, while
// "Mentés" is on for the sake of the form; OnSave applies the same test again and passes over the
// PDFs.
void CWindowsDlg::UpdateButtons()
{
    const int chosen = int(m_list->selectedItems().size());
    m_activate->setEnabled(chosen == 1);
    const std::vector<CChildFrame*> windows = Chosen();
    m_save->setEnabled(std::any_of(windows.begin(), windows.end(), WindowsDlgCanSave));
    m_close->setEnabled(chosen > 0);
}

// Serves "Aktiválás", OK and a double click. With none or several windows chosen nothing is
// activated, but the dialog still closes.
void CWindowsDlg::OnActivate()
{
    const std::vector<CChildFrame*> chosen = Chosen();
    // In either tab group.
    if (chosen.size() == 1 && m_frame)
        m_frame->ActivateChild(chosen.front());
    accept();
}

void CWindowsDlg::OnSave()
{
    for (CChildFrame* child : Chosen()) {
        if (!WindowsDlgCanSave(child))
            continue;
        platform::CDocument* doc = child->Document();
        // Documents with a save route of their own save as their Mentés does (the outside
        // host's hand-over, the questions before a file that is not their own, the modified flag).
        if (auto* form = dynamic_cast<CKvrEditorDoc*>(doc))
            form->OnFileSave();
        else if (auto* block = dynamic_cast<CBlockTreeDoc*>(doc))
            block->OnFileSave();
        else if (doc && !doc->GetPathName().isEmpty())
            doc->OnSaveDocument(doc->GetPathName());
    }
    // Rebuilt because a save may change a title or path shown in the list. The earlier multiple
    // selection is lost; the active window is chosen instead.
    Fill(m_frame ? m_frame->ActiveChild() : nullptr);
}

void CWindowsDlg::OnCloseWindows()
{
    for (CChildFrame* child : Chosen()) {
        // Each window asks about its own changes; a refused close leaves it open.
        child->close();
    }
    // Reads the frame's children afresh, so a window that refused to close is listed again.
    Fill(m_frame ? m_frame->ActiveChild() : nullptr);
}
