#pragma once

// The structure tree of a company-form document ("Struktúra"): the tree widget and its
// IStructureTree face. The nodes keep opaque item ids (never item addresses): an id is resolved in
// the face's map, and an id of an item deleted by a rebuild resolves to nothing. Items carry the
// whole control id of the control they show, so a control deleted meanwhile is not reached
// either. Paths are found through a hash of path keys, not by scanning siblings.

#include "pages/IStructureTree.h"
#include "widgets/CTreeCtrlEx.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

class CCbVbStructureTree;
class CKvrEditorDoc;

class CCbVbTreeCtrl : public CTreeCtrlEx
{
    Q_OBJECT

public:
    explicit CCbVbTreeCtrl(QWidget* parent = nullptr);
    ~CCbVbTreeCtrl() override;
    // The face told of deleted items (null: none).
    void SetFace(CCbVbStructureTree* face) { m_pFace = face; }

protected:
    void OnDeletingItem(HTREEITEM item) override;

private:
    CCbVbStructureTree* m_pFace = nullptr;
};

class CCbVbStructureTree : public IStructureTree
{
public:
    // The tree is not owned (it may go first: every call then finds no item); the document
    // resolves item data to controls.
    CCbVbStructureTree(CCbVbTreeCtrl* tree, CKvrEditorDoc* doc);
    ~CCbVbStructureTree() override;
    CCbVbStructureTree(const CCbVbStructureTree&) = delete;
    CCbVbStructureTree& operator=(const CCbVbStructureTree&) = delete;

    // The id of an item (made on first use); 0 for null.
    HSTRUCTITEM Handle(HTREEITEM item);
    // The item of an id; null for 0, an unknown id or one whose item is gone.
    HTREEITEM Item(HSTRUCTITEM handle) const;
    // The control an item carries (by its whole control id); null.
    CKvrNode* NodeOf(HTREEITEM item) const;
    // The item is about to be deleted: its id and path entry go.
    void Forget(HTREEITEM item);
    // Every item is gone (the tree was emptied).
    void ForgetAll();
    // The tree widget is being destroyed: nothing is reached through it any more.
    void TreeDestroyed();

    // The item of a path key; null.
    HTREEITEM FindByKey(const QString& key);
    // The item at the path ("/"-separated, segments URL-decoded); null.
    HTREEITEM FindByPath(const QString& path);
    // The same, inserting the missing segments as last children; `inserted` tells whether the
    // last segment was made. Null only for a path without segments or without a tree.
    HTREEITEM InsertByPath(const QString& path, bool* inserted = nullptr);
    // The path key of an item (see CKvrEditorDocCbVb::TreePathKey); empty for null.
    static QString KeyOf(HTREEITEM item);
    // Sets the control an item carries (its whole id; 0 for a node that is no control).
    void SetItemControl(HTREEITEM item, const CKvrNode* node);
    // The index is rebuilt at its next use (after texts changed outside the face).
    void InvalidatePaths() { m_bPathsValid = false; }
    CCbVbTreeCtrl* Tree() const { return m_pTree; }

    // ---- IStructureTree
    void SetItemImage(HSTRUCTITEM item, int image, int selectedImage) override;
    int GetItemImage(HSTRUCTITEM item) const override;
    HSTRUCTITEM GetParentItem(HSTRUCTITEM item) const override;
    HSTRUCTITEM GetChildItem(HSTRUCTITEM item) const override;
    HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM item) const override;
    CKvrNode* GetItemNode(HSTRUCTITEM item) const override;
    HSTRUCTITEM InsertItem(const QString& text, HSTRUCTITEM parent, HSTRUCTITEM insertAfter,
                           CKvrNode* node) override;
    void SetItemText(HSTRUCTITEM item, const QString& text) override;
    void DeleteItem(HSTRUCTITEM item) override;
    bool HasWindow() const override { return m_pTree != nullptr; }
    void SetItemNode(HSTRUCTITEM item, CKvrNode* node) override;
    void ExpandItem(HSTRUCTITEM item) override;
    void DeleteAllItems() override;

private:
    HSTRUCTITEM HandleConst(HTREEITEM item) const;
    void RebuildPaths();

    CCbVbTreeCtrl* m_pTree;
    CKvrEditorDoc* m_pDoc;
    mutable QHash<HSTRUCTITEM, HTREEITEM> m_Items;
    mutable QHash<HTREEITEM, HSTRUCTITEM> m_Ids;
    mutable HSTRUCTITEM m_nNextId = 1;
    QHash<QString, HTREEITEM> m_Paths;
    bool m_bPathsValid = true;
    bool m_bClearing = false;
};
