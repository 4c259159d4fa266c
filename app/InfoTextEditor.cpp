/*
 * Keeps one info-text editor window per frame and binds it to the group opened last. A holder
 * object, child of the frame, is found again by its name and takes the parentless dialog down with
 * the frame. Open gives the dialog a binding that looks its group up on each access, so the dialog
 * can stay open after the group, its page or its window is gone. The holder keeps a raw pointer to
 * that binding, which BoundGroup compares with the dialog's current one before using it.
 */
#include "app/InfoTextEditor.h"

#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/KvrEditorPageDlg.h"
#include "widgets/CRulerRichEditCtrlDlg.h"

#include <QPointer>

namespace {

// The group a page window shows, looked up again on every use by its page and control id: a
// group deleted (or its page or window closed) leaves the binding unbound, and a control of
// another kind made later under the same id is never taken for it.
class InfoTextGroupBinding : public IRulerRichEditGroup
{
public:
    // The group must not be null here: its page and id are copied, and the group pointer itself is
    // not kept.
    InfoTextGroupBinding(CKvrEditorPageDlg* window, CVyxCtrlGroup* group)
        : m_window(window)
        , m_page(group->m_pPage)
        , m_id(group->m_ControlId)
    {
    }

    CVyxCtrlGroup* Group() const
    {
        if (!m_window || !m_page)
            return nullptr;
        CKvrEditorDoc* document = m_window->GetDocument();
        if (!document)
            return nullptr;
        // The saved page may already be deleted, so it is compared by address with the pages the
        // document lists now and the search goes through the listed page only after a match.
        for (const auto* pages : {&document->m_DesignerPages, &document->m_DocumentPages}) {
            for (CDocPageSettings* page : *pages) {
                if (page != m_page)
                    continue;
                CVyxCtrl* control = page->FindControlByID(m_id.ID());
                auto* group = dynamic_cast<CVyxCtrlGroup*>(control);
                // The search used only the ID() part, so the whole ControlId is compared before
                // the group is accepted.
                return group && group->m_ControlId == m_id ? group : nullptr;
            }
        }
        return nullptr;
    }

    bool IsAlive() const override { return Group() != nullptr; }
    QString FootNote() const override
    {
        CVyxCtrlGroup* group = Group();
        return group ? group->m_strFootNote : QString();
    }
    void SetFootNote(const QString& rtf) override
    {
        if (CVyxCtrlGroup* group = Group())
            group->m_strFootNote = rtf;
    }
    // The footnote window is reached through static functions of the group class, so asking and
    // closing work even when this binding's group is gone.
    bool IsFootNoteOpen() const override { return CVyxCtrlGroup::FootNoteDlg() != nullptr; }
    void CloseFootNote() override { CVyxCtrlGroup::CloseFootNoteDlg(); }
    void ShowFootNote() override
    {
        if (CVyxCtrlGroup* group = Group())
            group->ShowFootNote(true);
    }
    void SetPageModified() override
    {
        CVyxCtrlGroup* group = Group();
        if (!group)
            return;
        if (CDocPageSettings* page = group->m_pPage) {
            page->SetModified();
            page->m_bChanged = true;
        }
        // m_window needs no test here, because Group() returned a group only after finding the
        // window alive.
        if (CKvrEditorDoc* document = m_window->GetDocument())
            document->SetModifiedFlag(true);
    }

private:
    QPointer<CKvrEditorPageDlg> m_window;
    CDocPageSettings* m_page; // compared with the document's pages only
    CKvrNode::ControlId m_id;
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
    // If the dialog was already destroyed, the QPointer reads null and the delete does nothing.
    ~InfoTextEditorHolder() override { delete m_dialog.data(); }

    QPointer<CRulerRichEditCtrlDlg> m_dialog;
    InfoTextGroupBinding* m_binding = nullptr; // owned by the dialog
};

InfoTextEditorHolder* InfoTextHolder(QWidget* frame, bool make)
{
    if (!frame)
        return nullptr;
    // The holder class has no Q_OBJECT macro, so findChild cannot tell it from another QObject by
    // type. The name does that, and it must match the one set in the constructor.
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
    // The window keeps this closure, so both pointers are guarded; a call after either object is
    // gone does nothing.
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
    // The raw pointer is taken before the move empties the unique_ptr. SetGroup must come before
    // OnLoad, which loads the text of the group bound at that moment.
    auto binding = std::make_unique<InfoTextGroupBinding>(window, group);
    holder->m_binding = binding.get();
    dialog->SetGroup(std::move(binding));
    dialog->OnLoad();
    return dialog;
}

CRulerRichEditCtrlDlg* Editor(QWidget* frame)
{
    // Passing false keeps a mere query from creating a holder.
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
