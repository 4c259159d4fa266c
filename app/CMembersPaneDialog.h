#pragma once

// The members pane of a contract template: one row per member data block that has a name,
// grouped under headings that suit the company form. Rows are dragged onto empty data blocks of
// the page, which then take the member's data.

#include "widgets/CListPaneDialog.h"

#include <QStringList>

#include <cstdint>
#include <map>

class CDataBlock;

// What the members pane needs of the contract template's view and document: the page's rich-edit
// window and the block under a point of it, block paths, the next empty block filled from a
// member, and the frame that selects a block on its tree. The block views implement it.
class IMembersBlockView
{
public:
    virtual ~IMembersBlockView() = default;
    // The frame that receives "RM_SETSELONTREE" (wParam the block's id, lParam −1).
    virtual QWidget* Frame() const = 0;
    // The rich-edit window of the current page (id 11119).
    virtual QWidget* RichEditWindow() const = 0;
    // The data block under a point of the rich-edit window; null when none.
    virtual CDataBlock* BlockFromPoint(const QPoint& point) = 0;
    // The "/"-separated template path of a block.
    virtual QString GetBlockPath(const CDataBlock* block) = 0;
    // From the target on, the next empty block of its kind (a copy added when none is left),
    // filled from the member's fields; null when no block could be had.
    virtual CDataBlock* GetNextEmptyBlock(CDataBlock* member, CDataBlock* target) = 0;
    virtual void SetModified() = 0;
    // The page's selection collapses; the page is drawn again.
    virtual void CollapseSelection() = 0;
    virtual void RedrawPage() = 0;
    // The document's company-form code (13 generic, 14 Bt … 22 Vi).
    virtual int FormCode() const = 0;
};

class CMembersPaneDialog : public CListPaneDialog
{
    Q_OBJECT
public:
    // The pane's index in the profile and its caption.
    static constexpr int kPaneId = 370;
    // The show flag of the "not enough empty blocks" notice.
    static constexpr char16_t kNoBlockNoticeGuid[] = u"00D19387-7FA5-4E80-8E0E-D99E1D00DB58";

    explicit CMembersPaneDialog(QWidget* parent = nullptr);
    ~CMembersPaneDialog() override;

    // The view a drop fills (not owned; null: no drops).
    void SetBlockView(IMembersBlockView* view) { m_pView = view; }

    // The headings of the company form (index = form code − 13; 0 and unknown indexes: none).
    void SetMemberGroups(int formIndex);
    const QStringList& Headings() const { return m_headings; }
    static QStringList HeadingsOf(int formIndex);
    // Adds, renames or removes the block's row; true only when a row was added.
    bool UpdateMember(CDataBlock* block, int group);
    // Removes the block's row (nothing when it has none).
    void RemoveMember(CDataBlock* block);
    // Empties the list.
    void RemoveAllMembers();
    // The member block with the number (the high word of a row's data); null when none.
    CDataBlock* FindMemberBlock(std::uint16_t number) const;
    // The row of a block; -1 when it has none.
    int RowOf(const CDataBlock* block) const;

    // The data block under the point of the page's rich-edit window that a member may fill:
    // it has a "Név" field and its path starts with none of the refused prefixes. Null else.
    void* GetDropTarget(QWidget* window, const QPoint& point) override;
    // The refused path prefixes of the company form.
    static QStringList RefusedPrefixes(int formCode);

protected:
    QString StateName() const override { return QStringLiteral("Members"); }
    QString StatePath(const QString& profilePath) const override;
    bool DesignerMode() const override;
    void OnDrop(QWidget* window, const QPoint& point) override;
    void LayoutBody(const QSize& size) override;

private:
    CDataBlock* DropTargetAt(QWidget* window, const QPoint& point) const;
    void Regroup();
    std::uint16_t NextSerial() const;
    void ShowNoBlockNotice();

    IMembersBlockView* m_pView = nullptr;
    QStringList m_headings;
    std::map<CDataBlock*, std::uint16_t> m_blocks;
};
