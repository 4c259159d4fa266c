#pragma once
// Helpers of the text-field tests: fields linked into a chain, typing into a field's open editor,
// and a document page shown in the test host's active window.

#include "controls/VyxCtrlEdit.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/support/FormsTestHost.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace edittest {

// Links the fields in their order through their next and previous ids on the page.
inline void LinkChain(const std::vector<CVyxCtrlEdit*>& chain, std::uint16_t pageId)
{
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i]->m_idConnectedNext = CKvrNode::ControlId(chain[i + 1]->GetId(), pageId);
        chain[i + 1]->m_idConnectedPrev = CKvrNode::ControlId(chain[i]->GetId(), pageId);
    }
}

// The user types the whole text into the field's open editor (one change notice).
inline void TypeInto(CVyxCtrlEdit* f, const QString& text)
{
    ASSERT_NE(f->m_pEditor, nullptr);
    f->m_pEditor->SetText(text);
    f->m_pEditor->SetSel(int(text.size()), int(text.size()));
    f->OnEditChanged();
}

// A document page four inches high (named when a name is given), added to the document and
// shown in the host's active window of width × height pixels.
inline CDocPageSettings* ShowFieldPage(CKvrEditorDoc& doc, testsupport::CFormsTestHost& host, int width, int height,
                                       const QString& name = {})
{
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    page->m_fPaperHeight = 2540 * 4;
    if (!name.isEmpty())
        page->m_strPageName = name;
    doc.AddDocumentPage(page);
    host.page = page;
    host.document = &doc;
    host.HostWidget()->resize(width, height);
    host.HostWidget()->show();
    host.HostWidget()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.HostWidget()));
    return page;
}

} // namespace edittest
