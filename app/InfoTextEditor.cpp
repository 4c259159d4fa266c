#include "app/InfoTextEditor.h"

#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/KvrEditorPageDlg.h"
#include "widgets/CRulerRichEditCtrlDlg.h"

#include <QPointer>

namespace {

// The group a page window shows, reached only while the window lives and one of its document's
// pages still holds the group (a deleted control or a closed page leaves it unbound).
class InfoTextGroupBinding : public IRulerRichEditGroup
{
public:
    InfoTextGroupBinding(CKvrEditorPageDlg* window, CVyxCtrlGroup* group)
        : m_window(window)
        , m_group(group)
    {
    }

    CVyxCtrlGroup* Group() const { return IsAlive() ? m_group : nullptr; }

    bool IsAlive() const override
    {
        if (!m_window || !m_group)
            return false;
        CKvrEditorDoc* document = m_window->GetDocument();
        if (!document)
            return false;
        for (const auto* pages : {&document->m_DesignerPages, &document->m_DocumentPages}) {
            for (CDocPageSettings* page : *pages) {
                if (!page)
                    continue;
                for (int i = 0; i < page->GetControlCount(); ++i)
                    if (page->GetControl(i) == m_group)
                        return true;
            }
        }
        return false;
    }
    QString FootNote() const override { return m_group->m_strFootNote; }
    void SetFootNote(const QString& rtf) override { m_group->m_strFootNote = rtf; }
    bool IsFootNoteOpen() const override { return CVyxCtrlGroup::FootNoteDlg() != nullptr; }
    void CloseFootNote() override { CVyxCtrlGroup::CloseFootNoteDlg(); }
    void ShowFootNote() override { m_group->ShowFootNote(true); }
    void SetPageModified() override
    {
        if (CDocPageSettings* page = m_group->m_pPage) {
            page->SetModified();
            page->m_bChanged = true;
        }
        if (CKvrEditorDoc* document = m_window->GetDocument())
            document->SetModifiedFlag(true);
    }

private:
    QPointer<CKvrEditorPageDlg> m_window;
    CVyxCtrlGroup* m_group;
};

// Owned by the frame: the editor window has no parent, so it goes with its holder.
class InfoTextEditorHolder : public QObject
{
public:
    explicit InfoTextEditorHolder(QObject* frame)
        : QObject(frame)
    {
        setObjectName(QStringLiteral("InfoTextEditorHolder"));
    }
    ~InfoTextEditorHolder() override { delete m_dialog.data(); }

    QPointer<CRulerRichEditCtrlDlg> m_dialog;
    InfoTextGroupBinding* m_binding = nullptr; // owned by the dialog
};

InfoTextEditorHolder* InfoTextHolder(QWidget* frame, bool make)
{
    if (!frame)
        return nullptr;
    auto* holder = frame->findChild<InfoTextEditorHolder*>(QStringLiteral("InfoTextEditorHolder"),
                                                           Qt::FindDirectChildrenOnly);
    if (!holder && make)
        holder = new InfoTextEditorHolder(frame);
    return holder;
}

} // namespace

namespace infotext {

void InstallOpener(QWidget* frame, CKvrEditorPageDlg* window)
{
    if (!frame || !window)
        return;
    QPointer<QWidget> guardedFrame(frame);
    QPointer<CKvrEditorPageDlg> guardedWindow(window);
    window->SetInfoTextOpener([guardedFrame, guardedWindow](CVyxCtrl* control) {
        if (guardedFrame && guardedWindow)
            Open(guardedFrame, guardedWindow, control);
    });
}

CRulerRichEditCtrlDlg* Open(QWidget* frame, CKvrEditorPageDlg* window, CVyxCtrl* control)
{
    auto* group = dynamic_cast<CVyxCtrlGroup*>(control);
    if (!frame || !window || !group)
        return nullptr;
    InfoTextEditorHolder* holder = InfoTextHolder(frame, true);
    if (!holder->m_dialog)
        holder->m_dialog = new CRulerRichEditCtrlDlg(nullptr);
    CRulerRichEditCtrlDlg* dialog = holder->m_dialog;
    dialog->show();
    dialog->raise();
    auto binding = std::make_unique<InfoTextGroupBinding>(window, group);
    holder->m_binding = binding.get();
    dialog->SetGroup(std::move(binding));
    dialog->OnLoad();
    return dialog;
}

CRulerRichEditCtrlDlg* Editor(QWidget* frame)
{
    InfoTextEditorHolder* holder = InfoTextHolder(frame, false);
    return holder ? holder->m_dialog.data() : nullptr;
}

CVyxCtrlGroup* BoundGroup(QWidget* frame)
{
    InfoTextEditorHolder* holder = InfoTextHolder(frame, false);
    if (!holder || !holder->m_dialog || !holder->m_binding)
        return nullptr;
    // The binding is the dialog's while the dialog still holds it.
    if (holder->m_dialog->Group() != holder->m_binding)
        return nullptr;
    return holder->m_binding->Group();
}

} // namespace infotext
