#pragma once

// The company-form document: a form document of the company-registry court's company forms, with
// its structure tree and page bar in a tabbed pane, the company-data fill, the data transfer
// from other documents, merging, and the hand-offs to outside programs.

#include "document/KvrEditorDoc.h"

class CKvrEditorDocCbVb : public CKvrEditorDoc
{
public:
    CKvrEditorDocCbVb();
    ~CKvrEditorDocCbVb() override;
    CKvrEditorDocCbVb(const CKvrEditorDocCbVb&) = delete;
    CKvrEditorDocCbVb& operator=(const CKvrEditorDocCbVb&) = delete;

    // ---- structure tree and navigation pane

    // ---- company-data fill, data transfer, merging, outside hosts

private:
    // ---- structure tree and navigation pane

    // ---- company-data fill, data transfer, merging, outside hosts
};
