#pragma once

// The activity pane "Tevékenységi körök" of a form frame: the activity codes of list 39 (code and
// name), a button to the statistical office's converter, and rows that can be dragged onto the
// activity block of a company form (the form's "CégTevékenységiKöre" section) or of a contract
// template (its activity blocks). While an activity field is edited, the field borrows the list.

#include "widgets/CListPaneDialog.h"

#include <QPointer>

class CConfig;
class CKvrEditorView;
class CVyxCtrl;
class QLabel;
class QPushButton;

// What the activity pane needs of a block-document view (contract templates): the blocks under a
// point of its rich-edit window, their paths, and filling the next empty activity block. The
// block views implement it.
class IActivityBlockView
{
public:
    using Block = const void*;
    virtual ~IActivityBlockView() = default;
    // The view that receives "RM_SETSELONTREE" (wParam the block's id, lParam −1).
    virtual QWidget* View() const = 0;
    // The rich-edit window of the view's page.
    virtual QWidget* RichEditWindow() const = 0;
    // The data block under a point of the rich-edit window; null when none.
    virtual Block BlockFromPoint(const QPoint& point) = 0;
    // The "/"-separated path of a block's template names (root left out).
    virtual QString GetBlockPath(Block block) = 0;
    // From the target on, the next empty activity block (added when the document allows it),
    // whose activity control receives the text; null when no block is left.
    virtual Block GetNextEmptyActivityBlock(Block target, const QString& text) = 0;
    virtual int BlockId(Block block) = 0;
    virtual void SetModified() = 0;
    // The zoom applied again (the frame's activation).
    virtual void SetEnlarge(bool enlarge) = 0;
};

class CTeaorPaneDialog : public CListPaneDialog
{
    Q_OBJECT
public:
    static constexpr int kPaneId = 369;
    static constexpr int kListId = 39;
    // The remembered answer of the "no empty block" message.
    static constexpr char16_t kNoBlockMessageGuid[] = u"00D19387-7FA5-4E80-8E0E-D99E1D00DB58";

    explicit CTeaorPaneDialog(QWidget* parent = nullptr);
    ~CTeaorPaneDialog() override;

    // Fills the list from list 39 in the pane's sort order (theConfig when null); false, with the
    // list empty, when the list or its two columns are not defined.
    bool Fill(CConfig* config = nullptr);
    // The state as the base reads it, then the list sorted again by the stored column.
    bool LoadState(const QString& profilePath = {}, int index = -1, int id = -1) override;

    // The views a drop may fill: the frame's form view and, for contract templates, its block view.
    void SetFormView(CKvrEditorView* view);
    void SetBlockView(IActivityBlockView* view) { m_pBlockView = view; }

    // The activity head of the form page under the point, or the activity block of the contract
    // template; null for anything else.
    void* GetDropTarget(QWidget* window, const QPoint& point) override;

    // Button 11228: the converter's help page (the common ini's "[Teaor] ConverterUrl") in the
    // desktop's browser. False when nothing took it.
    bool OnConverterHelp();
    static QString ConverterUrl();

protected:
    QString StateName() const override { return QStringLiteral("Teaor"); }
    // The application's path, whatever profile is given.
    QString StatePath(const QString& profilePath) const override;
    bool DesignerMode() const override;
    void OnDrop(QWidget* window, const QPoint& point) override;
    void LayoutBody(const QSize& size) override;

private:
    struct DropTarget
    {
        CVyxCtrl* head = nullptr;
        IActivityBlockView::Block block = nullptr;
    };
    DropTarget FindTarget(QWidget* window, const QPoint& point) const;
    void DropOnForm(CVyxCtrl* head, const QString& code, const QString& name);
    void DropOnBlock(IActivityBlockView::Block block, const QString& code, const QString& name);

    QPointer<CKvrEditorView> m_pFormView;
    IActivityBlockView* m_pBlockView = nullptr;
    QLabel* m_pConverterLink = nullptr;
    QPushButton* m_pConverterButton = nullptr;
    DropTarget m_target;
};
