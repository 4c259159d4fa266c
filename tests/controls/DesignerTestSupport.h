#pragma once
// Helpers of the designer-grid tests: a designer page with the grid installed, a row edited as the
// user would and a row's shown text.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace designertest {

// Designer mode, a document with one designer page "Első", a forms host over it and a property grid
// installed as the designer's (and removed again at the end).
class PageGridFixture : public testing::Test
{
protected:
    PageGridFixture()
    {
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_strPageName = QStringLiteral("Első");
        doc.AddDesignerPage(page, std::make_unique<PageBackgrounds>());
        host.page = page;
        host.document = &doc;
        services.grid = &grid;
        SetDesignerServices(&services);
    }
    ~PageGridFixture() override { SetDesignerServices(nullptr); }

    testsupport::CFormsModeGuard mode{true, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
    CMFCPropertyGridCtrlX grid;
    CDesignerServices services;
};

// Sets the row's text as the user would (the grid's own commit) and lets the control's type
// handler answer; false when the grid has no such row.
inline bool EditRow(CMFCPropertyGridCtrlX& grid, CVyxCtrl* control, int id, const QString& text)
{
    CMFCPropertyGridPropertyX* row = grid.FindItemByData(std::uintptr_t(id));
    if (!row)
        return false;
    row->TextToVar(text);
    control->OnTypePropertyChanged(row, true);
    return true;
}

// The row's text as the grid shows it; "<none>" when the grid has no such row.
inline QString ShownRow(CMFCPropertyGridCtrlX& grid, int id)
{
    CMFCPropertyGridPropertyX* row = grid.FindItemByData(std::uintptr_t(id));
    return row ? row->FormatProperty() : QStringLiteral("<none>");
}

} // namespace designertest
