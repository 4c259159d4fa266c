// The page window as the form designer: its selection (the tracker), the property grid of the
// selection or of the page, adding, moving, sizing, aligning, spacing and deleting controls,
// the designer's keys and mouse, and the clipboard of controls, values and whole pages.

#include "pages/KvrEditorPageDlg.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlTypes.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/DocNodeRoot.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DesignerClipboard.h"
#include "pages/DesignerLayout.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CNewCtrlTypeDlg.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <QHash>
#include <QSet>

#include <climits>
#include <map>
#include <unordered_set>

namespace {

// One SetProperties at a time in the whole program.
bool g_bPageDlgDesignerFilling = false;
// The page window whose page properties the grid shows; null when a control's are shown.
QPointer<CKvrEditorPageDlg> g_pPageDlgDesignerShownPage;

// These ids travel as each row's data and come back in OnRefreshProperties, which picks the field
// by them. The five ids from kPageDlgPropXmlVersion to kPageDlgPropOrigVersion must stay
// consecutive and in this order, because they are turned into an index of an array there.
enum PageDlgDesignerProp : int
{
    kPageDlgPropFilledWith = 122,
    kPageDlgPropPageType = 123,
    kPageDlgPropPageName = 124,
    kPageDlgPropPageNumber = 125,
    kPageDlgPropControlCount = 126,
    kPageDlgPropFormType = 127,
    kPageDlgPropBusinessType = 128,
    kPageDlgPropGroupType = 129,
    kPageDlgPropXmlVersion = 130,
    kPageDlgPropCreated = 131,
    kPageDlgPropModified = 132,
    kPageDlgPropVersion = 133,
    kPageDlgPropOrigVersion = 134,
    kPageDlgPropDocTitle = 136,
};

// The position in this table is the value stored in m_nSupplementType, so captions may be reworded
// but not reordered. The same text is used to find the value again after an edit, so no two
// captions may be equal. The code that reads the table uses the count 5 directly.
const char16_t* const kPageDlgPageTypeCaptions[] = {u"Alapértelmezett", u"Pótlap", u"Folytatás",
                                                     u"Meghatalmazott képviselő", u"Beszúrt Oldal"};

// The codes of the company-form table (its captions come from CompanyFormLabel).
const char16_t* const kPageDlgCompanyFormCodes[] = {
    u"01", u"02", u"03", u"06", u"07", u"08", u"09", u"10", u"10/Ny", u"10/Z", u"11", u"12",
    u"13", u"14", u"15", u"16", u"17", u"18", u"19", u"20", u"21", u"22", u"23"};

// The (code, caption) rows of the company-form choice of a form type; empty for other types.
std::vector<std::pair<QString, QString>> PageDlgBusinessTypeRows(int formDocType)
{
    // The first of each pair is what the document stores, the second what the grid shows. The page
    // grid uses the rows to build its option list, and OnRefreshProperties walks them again to
    // turn the chosen caption back into its code.
    std::vector<std::pair<QString, QString>> rows;
    if (IsCompanyRequestForm(formDocType)) {
        for (const char16_t* code : kPageDlgCompanyFormCodes) {
            const QString c = QString::fromUtf16(code);
            rows.emplace_back(c, CompanyFormLabel(c));
        }
    } else if (IsFoundingDeedForm(formDocType)) {
        for (int i = 1; i <= 9; ++i) {
            const QString c = QString::number(i);
            rows.emplace_back(c, FoundingDeedTypeLabel(c));
        }
    }
    return rows;
}

// The same test guards two entries: AddControl, where the number is a type, and OnDesignerCommand,
// where a command number that passes is taken as the type to add. A new command must therefore
// stay outside these values.
bool PageDlgIsValidControlType(int type)
{
    return (type >= kVyxEdit && type <= kVyxPicture) || type == kVyxDialog;
}

// Tells which groups the mouse passes over while groups are not shown. Just the control-block
// subtype counts as hidden; a group of another subtype, or one that fails the cast, can still be
// picked by the rubber band and shown on hover.
bool PageDlgIsHiddenGroup(const CVyxCtrl* control, bool showGroups)
{
    if (showGroups || control->m_nType != kVyxGroup)
        return false;
    const auto* group = dynamic_cast<const CVyxCtrlGroup*>(control);
    return group && group->m_eSubType == CVyxCtrlGroup::kControlBlock;
}

// The "Type" of a value element names the control's type: by its type name, or by its type id.
bool PageDlgSameControlType(const QString& type, const CVyxCtrl* control)
{
    if (!type.isEmpty() && type == control->GetTypeName())
        return true;
    // An empty type counts as id 0 and so matches a control whose m_nType is 0. A text such as "3"
    // must equal the type id, while a text that is neither the type name nor a number matches
    // nothing, although toInt gives 0 for it too.
    bool numeric = false;
    const int id = type.isEmpty() ? 0 : type.toInt(&numeric);
    return (numeric || type.isEmpty()) && id == control->m_nType;
}

CMFCPropertyGridCtrlX* PageDlgDesignerGrid()
{
    IDesignerServices* services = DesignerServices();
    return services ? services->PropertyGrid() : nullptr;
}

CMFCPropertyGridCtrlX* PageDlgDesignerXmlGrid()
{
    IDesignerServices* services = DesignerServices();
    return services ? services->XmlPropertyGrid() : nullptr;
}

// The grids take changes in designer mode only; the filling mode's inspection shows them read only.
void PageDlgDesignerGridsReadOnly()
{
    for (CMFCPropertyGridCtrlX* grid : {PageDlgDesignerGrid(), PageDlgDesignerXmlGrid()})
        if (grid)
            grid->SetReadOnly(!g_bDesignerMode);
}

// A posted grid edit names what was shown: a control by its whole ControlId, or a page window's
// page by this bit and the page index.
constexpr std::uintptr_t kPageDlgShownPageBit = std::uintptr_t(1) << 40;

int PageDlgRefreshPropertiesMessage()
{
    // The static is set on the first call, so the poster and the receiver compare the same number
    // for the whole run.
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_REFRESHPROPERTIES"));
    return message;
}

// Clears a flag when the scope ends, on every path.
struct PageDlgFlagReset
{
    bool& flag;
    ~PageDlgFlagReset() { flag = false; }
};

} // namespace

// Connects the window's general code to the tracker through callbacks. Each lambda holds a bare
// this, so the hooks must not be called after the window is gone. PagesAboutToChange works with or
// without them.
void CKvrEditorPageDlg::InstallDesignerHooks()
{
    m_pTracker->SetPageWindow(this);
    m_hooks.selectionCount = [this] { return int(m_pTracker->m_Items.size()); };
    m_hooks.clearSelection = [this] { m_pTracker->ClearSelection(true); };
    m_hooks.drawSelection = [this](QPainter& painter) { m_pTracker->Draw(painter); };
    m_hooks.changeRect = [this](CVyxCtrl* control) {
        for (TrackerItem* item : m_pTracker->m_Items)
            if (item->control == control) {
                // A tracker item keeps its own copies of the control's rectangle. Both are set
                // together, so a later move or size starts from the new place and not from the one
                // before the change.
                item->rect = control->GetRect();
                item->savedRect = item->rect;
            }
    };
    m_hooks.setProperties = [this] { SetProperties(); };
    m_hooks.loadNodeStruct = [this] { LoadNodeStruct(); };
}

// ---- property grid

void CKvrEditorPageDlg::SetProperties()
{
    CTraceScope scope(u"CKvrEditorPageDlg::SetProperties");
    // The flag stops re-entry: filling the grid also touches the structure tree, whose report can
    // call SetProperties again. Without this test the grid could be emptied and refilled in the
    // middle of its own fill.
    if (g_bPageDlgDesignerFilling || !PropertyGridsFillable())
        return;
    if (!m_pCurPage) {
        // No page (the last one deleted): the grids show nothing of this window's document, so
        // no edit can reach a page that is gone.
        ClearDesignerGridsOfThisWindow();
        return;
    }
    g_bPageDlgDesignerFilling = true;
    PageDlgFlagReset reset{g_bPageDlgDesignerFilling};
    if (!m_pTracker->m_Items.empty()) {
        // The flag is lowered before the control overload takes over, since that overload does not
        // test it and the page fill is not going to happen. The reset object clears it a second
        // time on return, which changes nothing.
        g_bPageDlgDesignerFilling = false;
        SetProperties(m_pTracker->m_Items.front()->control);
        return;
    }
    // No control is shown from here on. The hover code and the posted grid edits both ask
    // ShownControl, so it has to be emptied before the page's rows appear.
    IDesignerServices* services = DesignerServices();
    if (services)
        services->SetShownControl(nullptr);
    // The tree selects nothing either; the guard keeps its report from coming back here.
    if (IStructureTree* tree = CVyxCtrl::DesignerTree())
        tree->SelectNothing();
    PageDlgDesignerGridsReadOnly();
    // A page has no rows in the XML grid, so what the last control left there is removed.
    if (CMFCPropertyGridCtrlX* xmlGrid = PageDlgDesignerXmlGrid()) {
        CGridPaintLock lock(xmlGrid);
        xmlGrid->RemoveAll();
    }
    CMFCPropertyGridCtrlX* grid = PageDlgDesignerGrid();
    if (!grid)
        return;
    {
        CGridPaintLock lock(grid);
        grid->RemoveAll();
        // Builds one row and hangs it under parent, or at the top level of the grid when parent is
        // null. The id becomes the row's data, which is how a later edit is recognised. The row is
        // returned so that the caller can disable it or add options.
        const auto addRow = [grid](CMFCPropertyGridPropertyX* parent, const QString& name, const QVariant& value,
                                   int id) {
            auto* row = new CMFCPropertyGridPropertyX(name, value, QString(), std::uintptr_t(id));
            if (parent)
                parent->AddSubItem(row);
            else
                grid->AddProperty(row, false, false);
            return row;
        };
        const int type = m_pCurPage->m_nSupplementType;
        // A value outside 0 to 4 has no caption and is shown as its number: 1 gives "Pótlap", 7
        // gives "7". Since "7" equals no caption, an edit that leaves this text does not change
        // the stored type.
        const QString typeCaption = type >= 0 && type < 5 ? QString::fromUtf16(kPageDlgPageTypeCaptions[type])
                                                          : QString::number(type);
        CMFCPropertyGridPropertyX* pageType = addRow(nullptr, QStringLiteral("Oldaltípus"), typeCaption,
                                                     kPageDlgPropPageType);
        for (const char16_t* caption : kPageDlgPageTypeCaptions)
            pageType->AddOption(QString::fromUtf16(caption));
        pageType->AllowEdit(false);
        addRow(nullptr, QStringLiteral("Oldal neve"), m_pCurPage->m_strPageName, kPageDlgPropPageName);
        // Pages count from 0 in the document and from 1 for the user, so page 0 is shown as 1. The
        // row is disabled because the number follows from the page's place.
        addRow(nullptr, QStringLiteral("Oldalszám"), m_pCurPage->m_nPageNum + 1, kPageDlgPropPageNumber)
            ->Enable(false);
        addRow(nullptr, QStringLiteral("Objektumok ezen az oldalon"), m_pCurPage->GetControlCount(),
               kPageDlgPropControlCount)
            ->Enable(false);

        // The rows of the whole document, such as form type, XML version and dates, are shown with
        // the first page only. On other pages the XML group holds just the group type.
        const bool firstPage = m_pCurPage->m_nPageNum == 0 && m_pDocument;
        auto* xmlGroup = new CMFCPropertyGridPropertyX(QStringLiteral("XML"));
        if (firstPage) {
            const int formType = m_pDocument->m_eFormDocType;
            CMFCPropertyGridPropertyX* form = addRow(xmlGroup, QStringLiteral("Nyomtatványtípus"),
                                                     GetFormDocTypeName(formType), kPageDlgPropFormType);
            // Form types without a name are left out of the list. The choice comes back as text,
            // and OnRefreshProperties finds the number through GetFormDocTypeMap, so a row number
            // of this list is not a form type.
            for (int i = 0; i <= 9; ++i)
                if (const QString& name = GetFormDocTypeName(i); !name.isEmpty())
                    form->AddOption(name);
            form->AllowEdit(false);
            const auto rows = PageDlgBusinessTypeRows(formType);
            if (!rows.empty()) {
                // The stored code itself is the fallback caption. A company form stored as "04",
                // which the code table does not hold, is shown as "04" rather than as an empty
                // row.
                QString caption = m_pDocument->m_strBusinessType;
                for (const auto& row : rows)
                    if (row.first == m_pDocument->m_strBusinessType) {
                        caption = row.second;
                        break;
                    }
                CMFCPropertyGridPropertyX* business =
                    addRow(xmlGroup, QStringLiteral("Cégforma"), caption, kPageDlgPropBusinessType);
                for (const auto& row : rows)
                    business->AddOption(row.second);
                business->AllowEdit(false);
            }
            if (HasFilingXml(formType))
                addRow(xmlGroup, QStringLiteral("XML Verziószám"), m_pDocument->m_strXmlVersion,
                       kPageDlgPropXmlVersion);
        }
        addRow(xmlGroup, QStringLiteral("Csoport típus"), m_pCurPage->m_strGroupType, kPageDlgPropGroupType);
        grid->AddProperty(xmlGroup, false, false);
        xmlGroup->Expand(true);
        if (firstPage) {
            auto* docGroup = new CMFCPropertyGridPropertyX(QStringLiteral("Document"));
            addRow(docGroup, QStringLiteral("Létrehozás dátuma"), m_pDocument->m_strCreated, kPageDlgPropCreated)
                ->Enable(false);
            addRow(docGroup, QStringLiteral("Utolsó módosítás dátuma"), m_pDocument->m_strModified,
                   kPageDlgPropModified)
                ->Enable(false);
            addRow(docGroup, QStringLiteral("Dokumentum verziószáma"), m_pDocument->m_strVersion,
                   kPageDlgPropVersion)
                ->Enable(false);
            addRow(docGroup, QStringLiteral("Dokumentum eredeti verziószáma"), m_pDocument->m_strOrigVersion,
                   kPageDlgPropOrigVersion)
                ->Enable(false);
            addRow(docGroup, QStringLiteral("Kitöltő program verziószáma"), m_pDocument->m_strFilledWith,
                   kPageDlgPropFilledWith)
                ->Enable(false);
            addRow(docGroup, QStringLiteral("Felhasználói fájlnév"), m_pDocument->m_strDocTitle,
                   kPageDlgPropDocTitle);
            grid->AddProperty(docGroup, false, false);
            docGroup->Expand(true);
        }
    }
    // Recorded after the rows are in place. OnRefreshPropertiesPost accepts an edit of a page row
    // only while this pointer names its own window, and ShowControlOrPageAt uses it to avoid
    // filling the same page again.
    g_pPageDlgDesignerShownPage = this;
}

void CKvrEditorPageDlg::ClearDesignerGridsOfThisWindow()
{
    IDesignerServices* services = DesignerServices();
    CVyxCtrl* shown = services ? services->ShownControl() : nullptr;
    // Only what this window showed: another document's page or control stays in the grids.
    const bool ours = g_pPageDlgDesignerShownPage == this
                      || (shown && shown->m_pParentWnd == static_cast<IPageWindow*>(this))
                      || (!g_pPageDlgDesignerShownPage && !shown);
    // The third case above, nothing recorded at all, counts as ours as well: whatever rows remain
    // then belong to no known page or control, so they may be emptied.
    if (!ours)
        return;
    g_pPageDlgDesignerShownPage = nullptr;
    if (services)
        services->SetShownControl(nullptr);
    for (CMFCPropertyGridCtrlX* grid : {PageDlgDesignerGrid(), PageDlgDesignerXmlGrid()})
        if (grid) {
            CGridPaintLock lock(grid);
            grid->RemoveAll();
        }
}

void CKvrEditorPageDlg::SetProperties(CVyxCtrl* control)
{
    CTraceScope scope(u"CKvrEditorPageDlg::SetProperties");
    if (!control || !m_pCurPage || !PropertyGridsFillable())
        return;
    // The grid is about to show a control, so the page is no longer the thing shown. If this
    // stayed set, a posted edit of a page row could still pass for valid.
    g_pPageDlgDesignerShownPage = nullptr;
    PageDlgDesignerGridsReadOnly();
    // The control fills the grid and records itself as the one shown.
    control->FillPropertyGrid(PageDlgDesignerGrid());
    // The XML grid: the object group (which empties it first) and the XML group.
    if (CMFCPropertyGridCtrlX* xmlGrid = PageDlgDesignerXmlGrid()) {
        CGridPaintLock lock(xmlGrid);
        control->AddObjectPropertyGroup(xmlGrid);
        control->AddXmlPropertyGroup(xmlGrid);
    }
}

int CKvrEditorPageDlg::RefreshPropertiesMessage() { return PageDlgRefreshPropertiesMessage(); }

// Sends a grid edit through the message queue instead of applying it at once, because applying it
// rebuilds the very grid that reports it. No pointer to a control or row is packed, just numbers
// that the receiver looks up again. OnRefreshPropertiesPost must unpack exactly this layout.
void CKvrEditorPageDlg::PostRefreshProperties(QObject* target, CMFCPropertyGridCtrlX* grid,
                                              CMFCPropertyGridPropertyX* property)
{
    IDesignerServices* services = DesignerServices();
    if (!target || !grid || !property || !services)
        return;
    // What the grids show now, by identity: the post may arrive after it is gone.
    std::uintptr_t shown = 0;
    if (CVyxCtrl* control = services->ShownControl())
        shown = control->m_ControlId.Value;
    else if (g_pPageDlgDesignerShownPage && g_pPageDlgDesignerShownPage.data() == target)
        shown = kPageDlgShownPageBit | std::uint32_t(g_pPageDlgDesignerShownPage->m_nCurPage);
    // The second value carries the grid in its upper half and the row id in the lower 32 bits. Row
    // 130 of the XML grid gives (1 << 32) + 130, and the same row of the main grid gives 130. The
    // first value stays 0 when nothing is shown, which the receiver refuses.
    const std::intptr_t which = grid == services->XmlPropertyGrid() ? 1 : 0;
    const auto id = std::intptr_t(std::uint32_t(property->GetData()));
    platform::PostNamedMessage(target, PageDlgRefreshPropertiesMessage(), shown, which << 32 | id);
}

// Receives what PostRefreshProperties packed. The row is searched again by its id in the grid as
// it is now, so a row removed in the meantime is simply not found. Every refusal gives the focus
// back to the page window and changes nothing.
int CKvrEditorPageDlg::OnRefreshPropertiesPost(std::uintptr_t shown, std::intptr_t property)
{
    IDesignerServices* services = DesignerServices();
    CMFCPropertyGridCtrlX* grid =
        !services ? nullptr : (property >> 32) == 1 ? services->XmlPropertyGrid() : services->PropertyGrid();
    CMFCPropertyGridPropertyX* row =
        grid && shown ? grid->FindItemByData(std::uintptr_t(std::uint32_t(property & 0xFFFFFFFF))) : nullptr;
    if (!row || !m_pCurPage || !g_bDesignerMode) {
        setFocus();
        return 0;
    }
    // Bit 40 separates a page from a control. With the bit set the low 32 bits are a page index:
    // (1 << 40) + 2 means the third page. The edit is dropped if the user has moved to another
    // page or a control is shown by now.
    if (shown & kPageDlgShownPageBit) {
        // The page's rows: only while this window still shows the same page's properties.
        if (g_pPageDlgDesignerShownPage != this || services->ShownControl()
            || (shown & 0xFFFFFFFF) != std::uint32_t(m_nCurPage)) {
            setFocus();
            return 0;
        }
        return OnRefreshProperties(this, row);
    }
    CVyxCtrl* control = services->ShownControl();
    // A different control may have been shown between the post and its arrival. Comparing the
    // whole id keeps the edit from landing on that other control, even if it has a row with the
    // same number.
    if (!control || control->m_ControlId.Value != shown) {
        setFocus();
        return 0;
    }
    // Applied only when the control is the first selected one.
    return OnRefreshProperties(control, row);
}

// Applies one edited row either to the page and its document, when shown is this window, or to the
// first selected control. The void pointer serves as an identity and is not followed.
int CKvrEditorPageDlg::OnRefreshProperties(const void* shown, CMFCPropertyGridPropertyX* property)
{
    if (!property || !m_pCurPage) {
        setFocus();
        return 0;
    }
    if (shown == static_cast<const void*>(this)) {
        const QVariant value = property->GetValue();
        // Every page row that can be edited holds text. The page number and the control count are
        // integers, so they are turned away here.
        if (value.typeId() != QMetaType::QString) {
            setFocus();
            return 0;
        }
        const QString text = value.toString().trimmed();
        switch (int(property->GetData())) {
        // The caption is looked up again in the table, and its position is the new value. A text
        // that matches none leaves the type as it was.
        case kPageDlgPropPageType:
            for (int i = 0; i < 5; ++i)
                if (text == QString::fromUtf16(kPageDlgPageTypeCaptions[i]))
                    m_pCurPage->m_nSupplementType = i;
            break;
        case kPageDlgPropPageName:
            m_pCurPage->m_strPageName = text;
            if (m_pDocument)
                m_pDocument->ResetOutlookBar(m_nCurPage);
            break;
        case kPageDlgPropFormType:
            if (m_pDocument) {
                const auto& names = GetFormDocTypeMap();
                if (const auto it = names.find(text); it != names.end())
                    m_pDocument->m_eFormDocType = it->second;
            }
            break;
        case kPageDlgPropBusinessType:
            // Searches the rows of the form type the document has now, the same rows that filled
            // the option list, and stores the code of the row whose caption was chosen.
            if (m_pDocument)
                for (const auto& row : PageDlgBusinessTypeRows(m_pDocument->m_eFormDocType))
                    if (row.second == text) {
                        m_pDocument->m_strBusinessType = row.first;
                        break;
                    }
            break;
        case kPageDlgPropGroupType:
            m_pCurPage->m_strGroupType = text;
            break;
        case kPageDlgPropXmlVersion:
        case kPageDlgPropCreated:
        case kPageDlgPropModified:
        case kPageDlgPropVersion:
        case kPageDlgPropOrigVersion:
        case kPageDlgPropDocTitle:
            if (m_pDocument) {
                // The array is indexed by the distance from kPageDlgPropXmlVersion: 130 gives
                // entry 0 and 134 gives entry 4. The document title has id 136, which would be
                // entry 6 and past the end, so it is handled on its own below.
                QString* fields[] = {&m_pDocument->m_strXmlVersion, &m_pDocument->m_strCreated,
                                     &m_pDocument->m_strModified,   &m_pDocument->m_strVersion,
                                     &m_pDocument->m_strOrigVersion};
                const int id = int(property->GetData());
                if (id == kPageDlgPropDocTitle)
                    m_pDocument->m_strDocTitle = text;
                else
                    *fields[id - kPageDlgPropXmlVersion] = text;
            }
            break;
        default:
            break;
        }
        // The page rows are built anew because one edit can change which rows exist: another form
        // type brings or removes the company form and the XML version. The grid is emptied in the
        // process, so property must not be used after this point.
        if (g_bDesignerMode)
            SetProperties();
        SetPageModified(m_pCurPage, m_nCurPage, 1);
        m_pCurPage->m_bChanged = true;
        setFocus();
        return 0;
    }
    // A control's edit: only for the first selected control (the pointer is only compared).
    if (!m_pTracker->m_Items.empty() && shown == static_cast<const void*>(m_pTracker->m_Items.front()->control)) {
        // The control is taken from the tracker, not from the pointer passed in, so what is
        // followed is a control that is selected now. Its rows are filled again afterwards, since
        // one property may alter others.
        CVyxCtrl* control = m_pTracker->m_Items.front()->control;
        control->OnTypePropertyChanged(property, true);
        SetProperties(control);
    }
    setFocus();
    return 0;
}

void CKvrEditorPageDlg::CopySameXmlProperties()
{
    // Copying needs at least two selected controls, one to give the values and one to take them.
    if (m_pTracker->m_Items.size() < 2)
        return;
    CopyXmlPropertiesOfSelection(*m_pTracker);
    m_pTracker->ClearSelection(true);
}

// ---- adding, deleting, laying out

CVyxCtrl* CKvrEditorPageDlg::AddControl(int type, int x, int y)
{
    CTraceScope scope(u"CKvrEditorPageDlg::AddControl");
    if (!PageDlgIsValidControlType(type) || !m_pCurPage || !m_pDocument)
        return nullptr;
    m_pTracker->ClearSelection(true);
    // The point (0, 0) stands for no point given and becomes (10, 50). Every other point is passed
    // on as it is, even when just one of its parts is 0.
    if (x == 0 && y == 0) {
        x = 10;
        y = 50;
    }
    // A control id has 16 bits. Without the upper bound 65536 would be cut to 0 and 65537 to 1,
    // and the new control could share its id with an existing one.
    const int id = m_pDocument->GetNextControlID();
    if (id <= 0 || id > 0xFFFF)
        return nullptr;
    // The current control count is given as the tab index, which places the new control at the end
    // of the tab order.
    CVyxCtrl* control = CVyxCtrl::CreateByType(this, m_pCurPage, type, std::uint16_t(id),
                                               m_pCurPage->GetControlCount(), x, y, m_dZoom);
    if (!control)
        return nullptr;
    // Until the page accepts the control it belongs to this method, so a refused one is deleted
    // here and has not yet reached the tracker or the grid.
    if (m_pCurPage->AddControl(control) < 0) {
        delete control;
        return nullptr;
    }
    m_pTracker->AddControl(this, control);
    SetProperties();
    SetPageModified(m_pCurPage, m_nCurPage, 1);
    m_pCurPage->m_bChanged = true;
    control->SetZoom(m_dZoom);
    SetProperties(control);
    update();
    return control;
}

void CKvrEditorPageDlg::DeleteSelection()
{
    if (!m_pCurPage || m_pTracker->m_Items.empty())
        return;
    // The ids are copied first, because ClearSelection empties the list being walked and its items
    // go with it. The selection has to go before the controls are deleted, or the tracker would
    // point at deleted objects.
    std::vector<std::uint16_t> ids;
    for (const TrackerItem* item : m_pTracker->m_Items)
        ids.push_back(item->controlId);
    m_pTracker->ClearSelection(true);
    for (std::uint16_t id : ids) {
        if (CVyxCtrl* control = m_pCurPage->RemoveControl(id))
            DiscardControl(control);
    }
    // The order matters. LoadNodeStruct rebuilds the tree from the page, and SaveNodeStruct then
    // reads the page's node structure back from that tree. Saving first would read a tree that
    // still has the items of the deleted controls.
    LoadNodeStruct();
    SaveNodeStruct(false);
    SetProperties();
    update();
}

void CKvrEditorPageDlg::EqualSpacing(bool across)
{
    if (!m_pCurPage)
        return;
    // Only the selected controls still alive are spaced: a deleted one is passed over, as the
    // tracker's own commands pass it over.
    std::vector<std::pair<TrackerItem*, CVyxCtrl*>> live;
    for (TrackerItem* item : m_pTracker->m_Items)
        if (CVyxCtrl* control = item->control)
            live.emplace_back(item, control);
    if (live.size() < 2)
        return;
    // The rectangles are copied in the same order as live, so that rects[i] belongs to live[i] in
    // the write-back below. If the layout function refuses, the copies are dropped and no control
    // has moved.
    std::vector<CVyxRect> rects;
    for (const auto& [item, control] : live)
        rects.push_back(control->m_rcPos);
    const int width = int(m_pCurPage->GetPageWidth());
    const int height = int(m_pCurPage->GetPageHeight());
    if (!DesignerEqualSpacing(rects, across, width, height))
        return;
    for (size_t i = 0; i < rects.size(); ++i) {
        auto [item, control] = live[i];
        // The control's own position is written first, since GetRect is then asked for the
        // rectangle the tracker draws. Both copies in the tracker item follow, so the next drag
        // starts from the spaced position.
        control->m_rcPos = rects[i];
        item->rect = control->GetRect();
        item->savedRect = item->rect;
    }
    update();
    SetProperties();
    SetPageModified(m_pCurPage, m_nCurPage, 1);
    m_pCurPage->m_bChanged = true;
}

// Returns true when the command belongs to the designer or the clipboard, even if it found nothing
// to do. The clipboard and page commands come first because they also work while a form is being
// filled; the methods behind them test the mode themselves.
bool CKvrEditorPageDlg::OnDesignerCommand(int command)
{
    switch (command) {
    case kCmdEditCopy:
        OnEditCopy();
        return true;
    case kCmdEditCut:
        OnEditCut();
        return true;
    case kCmdEditPaste:
        OnEditPaste();
        return true;
    case kCmdEditSelectAll:
        OnEditSelectAll();
        return true;
    case 32883:
        OnEditCopypage();
        return true;
    case kCmdDeleteCurrentPage:
        OnEditResetpage();
        return true;
    default:
        break;
    }
    // Everything below changes the design of the form, so outside designer mode the command is
    // handed back as not taken.
    if (!g_bDesignerMode)
        return false;
    if (PageDlgIsValidControlType(command)) {
        int x = 0;
        int y = 0;
        // A control added from the context menu goes where the menu was opened. The point is used
        // once and set back to (-1, -1), so the next control added from elsewhere does not land on
        // it. Otherwise the place is near the visible corner: a view scrolled down by 300 gives
        // (10, 350).
        if (m_contextPoint.x() >= 0 && m_contextPoint.y() >= 0) {
            x = m_contextPoint.x();
            y = m_contextPoint.y();
            m_contextPoint = QPoint(-1, -1);
        } else if (m_pView) {
            x = m_pView->horizontalScrollBar()->value() + 10;
            y = m_pView->verticalScrollBar()->value() + 50;
        }
        AddControl(command, x, y);
        return true;
    }
    // One range test covers all aligning and sizing commands, so their numbers must stay together
    // between these two ends.
    if (command >= kCmdAlignLeft && command <= kCmdSameSize) {
        m_pTracker->AlignSelection(command);
        update();
        return true;
    }
    if (command == 32860 || command == 32861) {
        EqualSpacing(command == 32860);
        return true;
    }
    if (command == 33165) {
        CopySameXmlProperties();
        return true;
    }
    if (command == 32876) {
        OnChangeControlType();
        return true;
    }
    if (command == 32856) {
        OnButtonTabOrder();
        return true;
    }
    if (command == kCmdResetObjectIds) {
        OnResetControlIds();
        return true;
    }
    return command == 32854 || command == 32855 || command == 32875;
}

// ---- keys and mouse

bool CKvrEditorPageDlg::OnKeyDownInDesignerMode(int key, int modifiers)
{
    if (!m_pCurPage)
        return true;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const int count = m_pCurPage->GetControlCount();
        if (count == 0)
            return true;
        // With nothing selected the walk starts at the last control, so that Tab reaches the first
        // one: with five controls start is 4 and (4 + 1) % 5 is 0. Going back adds count - 1
        // instead of subtracting 1, which keeps the value from becoming negative: from 0 it gives
        // 4.
        int start = count - 1;
        if (!m_pTracker->m_Items.empty()) {
            const auto& controls = m_pCurPage->m_Controls;
            const auto it = std::find(controls.begin(), controls.end(), m_pTracker->m_Items.front()->control);
            if (it != controls.end())
                start = int(it - controls.begin());
        }
        const bool backward = key == Qt::Key_Backtab || shift;
        const int next = backward ? (start + count - 1) % count : (start + 1) % count;
        CVyxCtrl* control = m_pCurPage->GetControl(next);
        // A selection changes nothing of the form: the page stays as it was.
        m_pTracker->ClearSelection(true);
        m_pTracker->AddControl(this, control);
        update();
        m_pKeyboardControl = control;
        SetProperties(control);
        return false;
    }
    case Qt::Key_Escape:
        m_pTracker->ClearSelection(true);
        update();
        return true;
    case Qt::Key_Space: {
        // A key event carries no mouse position, so the pointer is asked for on the screen and
        // turned into window coordinates. The selection is not cleared first, so several controls
        // can be gathered this way.
        const QPoint p = mapFromGlobal(QCursor::pos());
        if (CVyxCtrl* control = m_pCurPage->ControlFromPoint(p.x(), p.y(), false)) {
            m_pTracker->AddControl(this, control);
            SetProperties();
        }
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (m_pTracker->m_Items.empty())
            return true;
        // One shift for each edge: left, top, right and bottom. This lets the same call move the
        // controls or change their size, depending on Ctrl and Shift. If TrackerArrowDeltas
        // returns false, nothing is moved or saved.
        int dl = 0;
        int dt = 0;
        int dr = 0;
        int db = 0;
        if (TrackerArrowDeltas(key, ctrl, shift, dl, dt, dr, db)) {
            m_pTracker->MoveSelection(dl, dt, dr, db);
            update();
            // Saving the structure also fits parent controls around their moved children and
            // refreshes the tracker, so it runs before the grid is filled with the new positions.
            SaveNodeStruct(false);
            SetProperties();
        }
        return false;
    }
    case Qt::Key_Delete:
        DeleteSelection();
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
        int index = m_nCurPage;
        if (key == Qt::Key_PageUp)
            index = m_nCurPage - 1;
        else if (key == Qt::Key_PageDown)
            index = m_nCurPage + 1;
        else if (key == Qt::Key_Home)
            index = 0;
        else
            index = count - 1;
        // One test covers all four keys. Page Up on the first page gives -1, Page Down on the last
        // gives count, and End in a document without pages gives -1; each of them leaves the page
        // as it is.
        if (index >= 0 && index < count && index != m_nCurPage)
            ChangePage(index, false, true);
        SetProperties();
        return true;
    }
    case Qt::Key_F5:
        CopySameXmlProperties();
        update();
        return true;
    case Qt::Key_C:
        // Ctrl+C copies the selected controls. Ctrl+Shift+C is the whole-page copy, taken
        // before this by HandleDesignerRoutedKey.
        if (ctrl) {
            EditCopy(kDesignerClipCopy);
            return false;
        }
        return true;
    default:
        return true;
    }
}

// Starts either a rubber band or work on the selection. Pressing on a control that is not selected
// also begins a band; it is the release without real movement that then selects the control.
void CKvrEditorPageDlg::DesignerLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    if (!m_pCurPage || m_bShowTabOrder)
        return;
    // The shown control and page are forgotten before anything moves, so a grid edit still waiting
    // in the queue no longer matches and is dropped. SetProperties records the new state at the
    // end.
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(nullptr);
    g_pPageDlgDesignerShownPage = nullptr;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const int hit = m_pTracker->HitTest(point);
    if (hit < 0) {
        // Without Ctrl a press beside the selected controls drops the selection. With Ctrl it is
        // kept, and what the band catches is added to it.
        if (!ctrl && !m_pTracker->m_Items.empty())
            m_pTracker->ClearSelection(true);
        // The rubber band follows the mouse until the release.
        m_bBanding = true;
        m_bBandCtrl = ctrl;
        m_bandStart = point;
        m_band = QRect();
        update();
        return;
    }
    // Ctrl on a selected control takes it out of the selection. Without Ctrl the tracker handles
    // the drag, and the node structure is saved afterwards, so that parents fit their children
    // again.
    if (ctrl) {
        if (m_pTracker->m_pCurrent)
            m_pTracker->RemoveItem(m_pTracker->m_pCurrent);
    } else {
        m_pTracker->Track(this, point);
        SaveNodeStruct(false);
    }
    SetProperties();
    update();
}

// Fills the grids for whatever lies under the mouse, but just while nothing is selected, because a
// selection fixes what the grids show. It does not alter the form or the selection.
void CKvrEditorPageDlg::ShowControlOrPageAt(const QPoint& point)
{
    if (!m_pCurPage || !m_pTracker->m_Items.empty() || m_bShowTabOrder)
        return;
    if (m_pTracker->HitTestHandles(point) >= 0)
        return;
    IDesignerServices* services = DesignerServices();
    CVyxCtrl* control = m_pCurPage->ControlFromPoint(point.x(), point.y(), false);
    if (control) {
        // This runs on every mouse move. Returning when the same control is already shown avoids
        // rebuilding both grids for each pixel; the test further down does the same for the page.
        if (PageDlgIsHiddenGroup(control, m_bShowGroups) || (services && services->ShownControl() == control))
            return;
        if (services)
            services->SetShownControl(nullptr);
        SetProperties(control);
        return;
    }
    if (g_pPageDlgDesignerShownPage == this)
        return;
    SetProperties();
}

// Returns true when the event is used up and false when the window should go on with its usual
// handling. Named messages come first because they must be taken outside designer mode as well:
// one of them is part of switching the mode.
bool CKvrEditorPageDlg::HandleDesignerEvent(QEvent* e)
{
    if (e->type() == platform::CNamedMessageEvent::EventType()) {
        auto* message = static_cast<platform::CNamedMessageEvent*>(e);
        if (message->Message() == ScreenDesignerMessage()) {
            OnScreenDesigner();
            return true;
        }
        if (message->Message() == PageDlgRefreshPropertiesMessage()) {
            OnRefreshPropertiesPost(message->WParam(), message->LParam());
            return true;
        }
        if (message->Message() == AddControlMessage()) {
            // The screen point in the low and high signed words.
            const auto l = std::uintptr_t(message->LParam());
            // Each half is read as a signed 16-bit number, because a point on a screen to the left
            // of or above the main one is negative: 0xFFF6 is -10, not 65526.
            const QPoint screen(std::int16_t(l & 0xFFFF), std::int16_t((l >> 16) & 0xFFFF));
            const QPoint client = mapFromGlobal(screen);
            // The type arrives in a wider unsigned value. It is bounded before the cast, so that a
            // large number cannot turn into a valid type by being cut.
            if (g_bDesignerMode && message->WParam() <= std::uintptr_t(INT_MAX))
                AddControl(int(message->WParam()), client.x(), client.y());
            return true;
        }
        return false;
    }
    if (!g_bDesignerMode || !m_pCurPage)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint point = mouse->position().toPoint();
        OnLButtonDown(point);
        // While the tab order is shown a click sets the order and does not reach the tracker, so
        // controls cannot be moved by mistake.
        if (m_bShowTabOrder) {
            TabOrderClick(point, (mouse->modifiers() & Qt::ControlModifier) != 0);
            e->accept();
            return true;
        }
        DesignerLButtonDown(point, mouse->modifiers());
        e->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (m_bBanding) {
            m_band = QRect(m_bandStart, mouse->position().toPoint()).normalized();
            update();
        } else {
            ShowControlOrPageAt(mouse->position().toPoint());
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        // A left release without a band is still used up, as its press was. Other buttons are left
        // to the usual handling.
        if (mouse->button() != Qt::LeftButton || !m_bBanding)
            return mouse->button() == Qt::LeftButton;
        m_bBanding = false;
        const QRect band = QRect(m_bandStart, mouse->position().toPoint()).normalized();
        m_band = QRect();
        // A band between a point and itself is 1 wide and 1 high, so a shift of one pixel gives 2
        // and still counts as a click. From (100, 100) to (102, 100) the width is 3 and the band
        // selects. One direction is enough, so a flat band works too.
        if (band.width() > 2 || band.height() > 2) {
            for (CVyxCtrl* control : m_pCurPage->m_Controls) {
                if (PageDlgIsHiddenGroup(control, m_bShowGroups))
                    continue;
                // Touching the band is enough; a control need not lie wholly inside it.
                if (control->GetRect().Normalized().ToQRect().intersects(band)) {
                    bool selected = false;
                    for (const TrackerItem* item : m_pTracker->m_Items)
                        selected = selected || item->control == control;
                    // A control already selected is passed over, since Ctrl keeps the old
                    // selection and a second tracker item for the same control would move it
                    // twice.
                    if (!selected)
                        m_pTracker->AddControl(this, control);
                }
            }
        } else if (CVyxCtrl* control = m_pCurPage->ControlFromPoint(m_bandStart.x(), m_bandStart.y(), false)) {
            bool selected = false;
            for (const TrackerItem* item : m_pTracker->m_Items)
                selected = selected || item->control == control;
            if (!selected)
                m_pTracker->AddControl(this, control);
        }
        SetProperties();
        update();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(e);
        DesignerContextMenu(menuEvent->pos(), menuEvent->globalPos());
        return true;
    }
    case QEvent::Paint:
        if (m_bBanding && !m_band.isEmpty()) {
            // The window paints itself first and the band is drawn on top. The true returned
            // afterwards ends the handling, because a second regular paint would cover the band.
            QWidget::event(e);
            QPainter painter(this);
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            // With a pen one pixel wide drawRect draws its right and bottom lines just outside the
            // rectangle. Taking one pixel off keeps the outline inside the band.
            painter.drawRect(m_band.adjusted(0, 0, -1, -1));
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- clipboard

void CKvrEditorPageDlg::EditCopy(int mode)
{
    CTraceScope scope(u"CKvrEditorPageDlg::EditCopy");
    // Nodes are made and freed through the document's own XML tree, or through the shared one when
    // the window has no document. The same object must be used to the end, where it deletes root.
    XMLTree& xml = m_pDocument ? m_pDocument->Xml() : XMLTree::Shared();
    QString text;
    XMLNode* root = xml.CreateNode(QString::fromUtf16(kDesignerClipRoot));
    // The clipboard text has two forms under the same root. The designer writes whole control
    // definitions with their source page and view, while filling mode writes the values under
    // "Datas". OnEditPaste expects the form that fits its own mode.
    if (g_bDesignerMode) {
        xml.SetAttribute(root, u"Title", m_pDocument ? m_pDocument->GetTitle() : QString());
        xml.SetAttributeInt(root, u"Page", m_nCurPage);
        xml.SetAttributeInt(root, u"Mode", mode);
        xml.SetAttribute(root, u"View", DesignerClipViewText(this));
        for (TrackerItem* item : m_pTracker->m_Items)
            if (XMLNode* element = WriteCarriedDefinition(item->control))
                root->AppendChild(element);
    } else {
        XMLNode* datas = root->AppendChild(xml.CreateNode(QStringLiteral("Datas")));
        if (m_pCurPage)
            for (const TrackerItem* item : m_pTracker->m_Items)
                if (CVyxCtrl* control = m_pCurPage->FindControlByID(item->controlId))
                    if (XMLNode* element = control->WriteData())
                        datas->AppendChild(element);
    }
    xml.ToString(root, text, {}, {}, -1);
    xml.DeleteNode(root);
    PutDesignerClipboardText(text);
    // A new copy starts a new series of pastes. Without the reset the first paste would go on from
    // the shift reached with the earlier content.
    m_pasteOffset = QPoint(0, 0);
}

void CKvrEditorPageDlg::OnEditCopypage()
{
    CTraceScope scope(u"CKvrEditorPageDlg::OnEditCopypage");
    QString text;
    if (g_bDesignerMode && m_pCurPage) {
        XMLTree& xml = m_pDocument ? m_pDocument->Xml() : XMLTree::Shared();
        XMLNode* root = xml.CreateNode(QString::fromUtf16(kDesignerClipRoot));
        xml.SetAttribute(root, u"Title", m_pDocument ? m_pDocument->GetTitle() : QString());
        xml.SetAttributeInt(root, u"Page", m_nCurPage);
        xml.SetAttributeInt(root, u"Mode", kDesignerClipPage);
        xml.SetAttribute(root, u"View", DesignerClipViewText(this));
        // The version goes along because OnEditPaste sets it on the target document while it reads
        // the page, and then puts the target's own version back.
        xml.SetAttribute(root, u"Version", m_pDocument ? m_pDocument->m_strVersion : QString());
        if (XMLNode* page = m_pCurPage->SaveToXml(true))
            root->AppendChild(page);
        xml.ToString(root, text, {}, {}, -1);
        xml.DeleteNode(root);
    }
    // Outside designer mode text is still empty here and is put as such; OnEditPaste returns at
    // once on an empty text.
    PutDesignerClipboardText(text);
    m_pasteOffset = QPoint(0, 0);
}

// Cutting is copying followed by deleting, so it works in designer mode alone. Pending grid values
// must reach the control before EditCopy writes it, or the copy would hold the old ones.
void CKvrEditorPageDlg::OnEditCut()
{
    if (!g_bDesignerMode)
        return;
    IDesignerServices* services = DesignerServices();
    if (services) {
        CVyxCtrl* shown = services->ShownControl();
        services->SetShownControl(nullptr);
        if (!m_pTracker->m_Items.empty() && shown && m_pTracker->m_Items.front()->control == shown) {
            // The values still in the grid go to the control before it is copied.
            services->SetShownControl(shown);
            shown->CommitProperties(services->PropertyGrid());
            // The services let go of the control before DeleteSelection deletes it. It was set
            // again just for the commit above.
            services->SetShownControl(nullptr);
        }
    }
    EditCopy(kDesignerClipCut);
    DeleteSelection();
    if (m_pCurPage) {
        SetProperties();
        SetPageModified(m_pCurPage, m_nCurPage, 1);
        m_pCurPage->m_bChanged = true;
    }
}

// Reads the clipboard in one of three ways: a whole page that replaces the current one, single
// controls that get new ids, or values put into existing fields. The mode of the program chooses
// between design and values, and the Mode attribute between page and controls.
void CKvrEditorPageDlg::OnEditPaste()
{
    CTraceScope scope(u"CKvrEditorPageDlg::OnEditPaste");
    const QString text = DesignerClipboardText();
    if (text.isEmpty() || !m_pCurPage)
        return;
    XMLTree& xml = m_pDocument ? m_pDocument->Xml() : XMLTree::Shared();
    XMLNode* root = nullptr;
    // A text from another program, or one that does not parse, is left alone. A root may exist
    // even after a failed parse, so it is freed here; from the next step on the owner frees it on
    // every return.
    if (xml.Parse(text, root) != 0 || !root || root->GetName() != QString::fromUtf16(kDesignerClipRoot)) {
        if (root)
            xml.DeleteNode(root);
        return;
    }
    std::unique_ptr<XMLNode> rootOwner(root);
    if (g_bDesignerMode) {
        DesignerClipSource source;
        xml.GetAttribute(root, u"Title", source.title);
        std::int32_t number = 0;
        xml.GetAttributeInt(root, u"Page", number);
        source.page = number;
        number = 0;
        xml.GetAttributeInt(root, u"Mode", number);
        source.mode = number;
        xml.GetAttribute(root, u"View", source.view);
        if (source.mode == kDesignerClipPage) {
            // The first element under the root is the page; nodes that are not elements are
            // skipped. Without one the method returns before anything of the current page is
            // touched.
            XMLNode* pageElement = nullptr;
            for (int i = 0; i < root->GetChildCount() && !pageElement; ++i)
                if (root->GetChild(i)->IsElement())
                    pageElement = root->GetChild(i);
            if (!pageElement || !m_pDocument)
                return;
            // The page's old controls go: nothing may keep pointing at them.
            m_pTracker->ClearSelection(true);
            EndEdit(true);
            m_pKeyboardControl = nullptr;
            m_pCurrentControl = nullptr;
            RemoveToolTips();
            // The copied document's version governs the reading; ours comes back on every path.
            struct VersionRestore
            {
                CKvrEditorDoc* doc;
                QString saved;
                ~VersionRestore() { doc->m_strVersion = saved; }
            } restore{m_pDocument, m_pDocument->m_strVersion};
            QString version;
            xml.GetAttribute(root, u"Version", version);
            m_pDocument->m_strVersion = version;
            try {
                m_pCurPage->LoadFromXml(m_pDocument, pageElement, true);
            } catch (...) {
                // A page that cannot be read whole (a picture that does not decode) is not read:
                // the page stays as it was.
                TracePrint(u"CKvrEditorPageDlg::OnEditPaste: the page could not be read whole");
            }
            // The controls read from the text do not know this window or its zoom yet, so both are
            // set before the node structure and the tree are built from them.
            m_pCurPage->SetParentWnd(this);
            m_pCurPage->SetZoom(m_dZoom);
            // The tree held the old controls: the page's node structure and the tree are rebuilt
            // from the pasted page on every path, so that the next structure save (an arrow
            // key, a drag) reads the new controls, not a tree of deleted ones.
            m_pCurPage->LoadNodeStruct(false);
            LoadNodeStruct();
        } else {
            // The new shift is worked out from the previous one and from where the copy came from:
            // its title, page and view against the present ones. Storing the result lets the next
            // paste of the same text take this one into account.
            m_pasteOffset = NextDesignerPasteOffset(source, DesignerClipViewText(this), m_nCurPage,
                                                    m_pDocument ? m_pDocument->GetTitle() : QString(),
                                                    m_pasteOffset);
            m_pTracker->ClearSelection(true);
            // Maps each copied control's former id to its new one. Both keys and values carry this
            // page's id in the upper 16 bits: on page id 2, old control 7 pasted as 31 gives
            // 0x20007 to 0x2001F. UpdateTreeText needs it to follow references between pasted
            // controls.
            std::map<std::uint32_t, std::uint32_t> ids;
            const std::uint32_t pageHigh = std::uint32_t(m_pCurPage->m_nPageId) << 16;
            const int width = int(m_pCurPage->GetPageWidth());
            const int height = int(m_pCurPage->GetPageHeight());
            IDesignerServices* services = DesignerServices();
            for (int i = 0; i < root->GetChildCount(); ++i) {
                XMLNode* element = root->GetChild(i);
                if (!element->IsElement() || !m_pDocument)
                    continue;
                std::int32_t oldId = 0;
                xml.GetAttributeInt(element, u"ID", oldId);
                const int newId = m_pDocument->GetNextControlID();
                // When no id fits in 16 bits any more the loop ends. The controls pasted up to
                // here stay and are still handled below.
                if (newId <= 0 || newId > 0xFFFF)
                    break;
                CVyxCtrl* control = nullptr;
                try {
                    control = CVyxCtrl::CreateFromXml(this, m_pCurPage, element, m_pCurPage->GetControlCount(),
                                                      std::uint16_t(newId));
                } catch (...) {
                    // A picture whose carried image does not decode is passed over like an unknown type.
                    TracePrint(u"CKvrEditorPageDlg::OnEditPaste: a control could not be read");
                }
                if (!control)
                    continue;
                control->SetZoom(m_dZoom);
                ids[pageHigh | (std::uint32_t(oldId) & 0xFFFF)] = pageHigh | std::uint32_t(newId);
                if (!m_pasteOffset.isNull())
                    control->m_rcPos = ShiftPastedRect(control->m_rcPos, m_pasteOffset, width, height);
                m_pTracker->AddControl(this, control);
                SetProperties();
                SetPageModified(m_pCurPage, m_nCurPage, 1);
                m_pCurPage->m_bChanged = true;
                if (IStructureTree* tree = services ? services->DocumentStructureTree(m_pDocument) : nullptr)
                    control->RefreshTreeItem(tree);
            }
            // A second pass is needed because a control may refer to one pasted after it. The map
            // is complete only when the first loop has ended.
            for (TrackerItem* item : m_pTracker->m_Items)
                if (CVyxCtrl* control = item->control)
                    control->UpdateTreeText(ids, {});
            if (!m_pTracker->m_Items.empty())
                SetProperties(m_pTracker->m_Items.front()->control);
        }
    } else {
        // Values go by name into the fields of the same type; a read-only document takes none.
        XMLNode* datas = root->GetChild(0);
        if (datas && datas->GetName() == u"Datas" && !(m_pDocument && m_pDocument->m_bReadOnly)) {
            for (int i = 0; i < datas->GetChildCount(); ++i) {
                XMLNode* element = datas->GetChild(i);
                if (!element->IsElement())
                    continue;
                QString name;
                xml.GetAttribute(element, u"Name", name);
                QString type;
                xml.GetAttribute(element, u"Type", type);
                CVyxCtrl* control = name.isEmpty() ? nullptr : m_pCurPage->FindControlByName(name);
                // A matching name is not enough: a value written by a check box must not be read
                // by a text field of the same name. An element without a name finds no control.
                if (control && PageDlgSameControlType(type, control))
                    control->ReadData(element);
            }
        }
    }
    // The XML is freed before the grid is filled, since nothing below needs the parsed nodes.
    rootOwner.reset();
    update();
    SetProperties();
    SetPageModified(m_pCurPage, m_nCurPage, 1);
    m_pCurPage->m_bChanged = true;
    setFocus();
}

void CKvrEditorPageDlg::OnEditSelectAll()
{
    // Only the selection changes: the form stays unmodified until a selected control is edited.
    if (!g_bDesignerMode || !m_pCurPage)
        return;
    for (CVyxCtrl* control : m_pCurPage->m_Controls) {
        bool selected = false;
        for (const TrackerItem* item : m_pTracker->m_Items)
            selected = selected || item->control == control;
        if (!selected)
            m_pTracker->AddControl(this, control);
        // The grid is refilled after each control that is walked, and the selection grows one by
        // one in page order, which is also the order the tracker keeps.
        SetProperties();
    }
    if (m_pCurPage->GetControlCount() > 0) {
        SetProperties(m_pCurPage->GetControl(0));
        update();
    }
}

// ---- mode switch, ids, single deletion

int CKvrEditorPageDlg::ScreenDesignerMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_SCREENDESIGNER"));
    return message;
}

int CKvrEditorPageDlg::AddControlMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_ADDCONTROL"));
    return message;
}

// Ends the work on the shown control around a switch of mode. Any open edit is closed first in
// both modes; the rest applies while the designer is on.
void CKvrEditorPageDlg::ChangeDesignerMode()
{
    EndEdit(false);
    if (!g_bDesignerMode)
        return;
    IDesignerServices* services = DesignerServices();
    if (!services)
        return;
    // Pending grid values are committed only when the shown control is also the first selected
    // one. A control shown by mere hovering has no edit to keep.
    CVyxCtrl* shown = services->ShownControl();
    if (shown && !m_pTracker->m_Items.empty() && m_pTracker->m_Items.front()->control == shown)
        shown->CommitProperties(services->PropertyGrid());
    services->SetShownControl(nullptr);
    g_pPageDlgDesignerShownPage = nullptr;
}

void CKvrEditorPageDlg::PagesAboutToChange()
{
    // The selection goes while its controls still live: it unselects them and empties the
    // grids. Then nothing the window keeps points into the pages any more.
    m_bBanding = false;
    m_band = QRect();
    // The hook, when installed, clears the same tracker. The direct call covers a window whose
    // hooks were not set.
    if (m_hooks.clearSelection)
        m_hooks.clearSelection();
    else
        m_pTracker->ClearSelection(true);
    if (g_bDesignerMode)
        ClearDesignerGridsOfThisWindow();
    m_pCurrentControl = nullptr;
    m_pKeyboardControl = nullptr;
}

// Brings the window to a plain state after the mode message: no tab order display, no selection,
// the page list rebuilt and the first page opened.
int CKvrEditorPageDlg::OnScreenDesigner()
{
    m_bShowTabOrder = false;
    m_pTracker->ClearSelection(true);
    SetProperties();
    if (m_pDocument)
        m_pDocument->ResetOutlookBar(0);
    ChangePage(0, true, true);
    return 0;
}

// Removes one control by id in a fixed order: from the tracker, from the page, from the tree, and
// last from memory. The tree step reads m_hTreeItem from the control, so it must come before
// DiscardControl. An unknown id changes nothing.
void CKvrEditorPageDlg::DeleteControl(std::uint16_t id, bool removeTreeItem)
{
    if (!m_pCurPage)
        return;
    CVyxCtrl* control = m_pCurPage->FindControlByID(id);
    if (!control)
        return;
    m_pTracker->RemoveControl(control);
    m_pCurPage->RemoveControl(id);
    if (removeTreeItem && control->m_hTreeItem)
        if (IStructureTree* tree = CVyxCtrl::DesignerTree())
            tree->DeleteItem(control->m_hTreeItem);
    DiscardControl(control);
    update();
}

// Drops the window's two remembered controls if they are this one. The argument is compared and
// not followed.
void CKvrEditorPageDlg::ForgetControl(const CVyxCtrl* control)
{
    if (m_pKeyboardControl == control)
        m_pKeyboardControl = nullptr;
    if (m_pCurrentControl == control)
        m_pCurrentControl = nullptr;
}

// Takes over the control and deletes it. The caller must have taken it out of the page and the
// tracker already, because SetProperties runs right after the delete and looks at the first
// selected control. A current page is required.
void CKvrEditorPageDlg::DiscardControl(CVyxCtrl* control)
{
    ForgetControl(control);
    delete control;
    SetProperties();
    SetPageModified(m_pCurPage, m_nCurPage, 1);
    m_pCurPage->m_bChanged = true;
}

void CKvrEditorPageDlg::OnResetControlIds()
{
    EndEdit(false);
    if (m_paintLock.IsLocked(this))
        m_paintLock.Unlock(this, true);
    // The tracker items hold control ids of their own, which would no longer fit after the
    // renumbering, so the selection goes first.
    m_pTracker->ClearSelection(true);
    if (m_pDocument)
        m_pDocument->ResetControlIds();
    SetProperties();
    if (m_pCurPage) {
        SetPageModified(m_pCurPage, m_nCurPage, 1);
        m_pCurPage->m_bChanged = true;
    }
    SetProperties();
}

// ---- tab order

void CKvrEditorPageDlg::OnButtonTabOrder()
{
    if (!m_pCurPage)
        return;
    if (m_bShowGroups)
        m_bShowGroups = false;
    // The same command switches the display on and off, and TabOrderClick calls it to leave the
    // mode. The counter restarts at 0 each time, so a new round of clicks begins at the front of
    // the order.
    m_bShowTabOrder = !m_bShowTabOrder;
    m_pTracker->ClearSelection(true);
    m_nTabOrderCounter = 0;
    SetProperties();
    if (m_bShowTabOrder) {
        // The answer is No unless the dialog says otherwise, so without application services the
        // order stays as it is and is just displayed.
        int answer = platform::IDNO;
        if (platform::IAppServices* services = platform::AppServices()) {
            platform::TaskDialogParams params;
            params.owner = this;
            params.title = QStringLiteral("Tab sorrend beállítása");
            params.mainInstruction = QStringLiteral("Az alpértelmezett tab sorrendet használja?");
            params.icon = platform::TD_QUESTION_ICON;
            if (m_pDocument && m_pDocument->HasFilingXml()) {
                // The own buttons reuse 6 and 7, the values of the usual Yes and No, so the test
                // for IDYES below serves both dialogs. The third button, 32875, exists only for a
                // form with a filing XML.
                params.commonButtons = 0;
                params.buttons = {{6, QStringLiteral("Tabsorrend beállítása objektum &helyzete szerint")},
                                  {32875, QStringLiteral("Tabsorrend beállítása objektum &XML struktúra szerint")},
                                  {7, QStringLiteral("&Nem kell tabsorrendet állítani")}};
            } else {
                params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
            }
            answer = services->TaskDialog(params).button;
        }
        if (answer == platform::IDYES) {
            SetCurrentPageModified(true);
            // Top to bottom, and left to right within a row (a selection sort, as written).
            auto& controls = m_pCurPage->m_Controls;
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    // In m_rcPos a larger top lies higher on the page, so top 900 comes before top
                    // 400. A row means exactly equal tops: 900 and 899 are two rows, whatever
                    // their left edges. Just the pointers are swapped; the controls keep their
                    // positions.
                    const CVyxRect& a = controls[i]->m_rcPos;
                    const CVyxRect& b = controls[j]->m_rcPos;
                    if (b.top > a.top || (b.top == a.top && b.left <= a.left))
                        std::swap(controls[i], controls[j]);
                }
        } else if (answer == 32875) {
            SetCurrentPageModified(true);
            m_pCurPage->m_Controls = XmlStructureTabOrder(m_pCurPage);
        }
    }
    // The indexes are numbered from the order of the list, both when the display is switched on
    // and when it is switched off. This way they follow a sort made above.
    m_pCurPage->SetTabIndexes();
    update();
}

// One click gives the control under the mouse the next place in the tab order. The first
// m_nTabOrderCounter places are settled and are not searched again.
void CKvrEditorPageDlg::TabOrderClick(const QPoint& point, bool ctrl)
{
    if (!m_pCurPage)
        return;
    auto& controls = m_pCurPage->m_Controls;
    const int k = std::clamp(m_nTabOrderCounter, 0, int(controls.size()));
    const auto hits = [&point](const CVyxCtrl* c) {
        return c->GetRect().Normalized().Contains(point.x(), point.y())
               || c->m_rcTabNum.Normalized().Contains(point.x(), point.y());
    };
    // Ordinary controls are tried before groups, because a click inside a group would otherwise
    // hit the group around the control. A click on the number label counts as well, and controls
    // with a negative tab index take no part.
    int taken = -1;
    for (int i = k; i < int(controls.size()) && taken < 0; ++i)
        if (controls[size_t(i)]->m_nType != kVyxGroup && controls[size_t(i)]->m_nTabIndex >= 0
            && hits(controls[size_t(i)]))
            taken = i;
    if (taken < 0) {
        // The innermost group in the tab order under the point.
        for (int i = k; i < int(controls.size()); ++i) {
            CVyxCtrl* c = controls[size_t(i)];
            if (c->m_nType != kVyxGroup || c->m_nTabIndex < 0 || !c->GetRect().Normalized().Contains(point.x(), point.y()))
                continue;
            if (taken < 0) {
                taken = i;
                continue;
            }
            const CVyxRect outer = controls[size_t(taken)]->GetRect().Normalized();
            const CVyxRect inner = c->GetRect().Normalized();
            // A group replaces the one found so far when it lies wholly inside it. The far corner
            // is tested at right - 1 and bottom - 1, its last pixel, so groups that share an edge
            // still count as nested: a right edge of 100 is tested at 99.
            if (outer.Contains(inner.left, inner.top) && outer.Contains(inner.right - 1, inner.bottom - 1))
                taken = i;
        }
    }
    // A click that meets nothing ends the tab order display through the same command that started
    // it.
    if (taken < 0) {
        OnButtonTabOrder();
        return;
    }
    // Ctrl moves the counter without changing the order, so numbering can go on from a later
    // place: after Ctrl and a click on index 4 the counter is 5, and the next plain click fills
    // place 5.
    if (ctrl) {
        m_nTabOrderCounter = controls[size_t(taken)]->m_nTabIndex + 1;
        return;
    }
    SetCurrentPageModified(true);
    CVyxCtrl* moved = controls[size_t(taken)];
    // The control moves from its place to place k, and those between shift back by one. With A, B,
    // C, D, k = 1 and a click on D the order becomes A, D, B, C. As taken is not below k, the
    // erase leaves the insert position valid.
    controls.erase(controls.begin() + taken);
    controls.insert(controls.begin() + k, moved);
    // Numbering runs on from k over the controls that take part; those with a negative index keep
    // it and use up no number.
    int index = k;
    for (size_t i = size_t(k); i < controls.size(); ++i)
        if (controls[i]->m_nTabIndex >= 0)
            controls[i]->m_nTabIndex = index++;
    ++m_nTabOrderCounter;
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(nullptr);
    update();
}

// ---- change of type

int CKvrEditorPageDlg::NewControlTypeOfChoice(int choice)
{
    // The position is the choice made in the dialog, so this order must match the dialog's. A
    // value outside the table, such as -1 after a cancel, gives 0, which the caller takes as no
    // type.
    static const int types[] = {kVyxCheck, kVyxCombo, kVyxDate,  kVyxDialog, kVyxEdit,
                                kVyxMultiEdit, kVyxGroup, kVyxPicture, kVyxRadio, kVyxStatic};
    return choice >= 0 && choice < 10 ? types[choice] : 0;
}

namespace {

// The type the designer chooses in "Új kontrol típus"; -1 when none or cancelled.
int PageDlgAskNewControlType(QWidget* owner)
{
    CNewCtrlTypeDlg dialog(owner);
    return dialog.exec() == QDialog::Accepted ? dialog.m_nChosenType : -1;
}

} // namespace

void CKvrEditorPageDlg::OnChangeControlType()
{
    if (!g_bDesignerMode || !m_pCurPage || m_pTracker->m_Items.empty())
        return;
    // A chooser function, when set, answers in place of the dialog, and its result is treated in
    // the same way.
    const int choice = m_newTypeChooser ? m_newTypeChooser() : PageDlgAskNewControlType(this);
    const int type = NewControlTypeOfChoice(choice);
    if (!type)
        return;
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(nullptr);
    for (TrackerItem* item : m_pTracker->m_Items) {
        CVyxCtrl* old = item->control;
        if (!old)
            continue;
        const CVyxRect r = old->GetRect().Normalized();
        // The new control takes over the id, the tab index and the top left corner of the old one.
        // The old width and height are not passed on.
        CVyxCtrl* made = CVyxCtrl::CreateByType(this, m_pCurPage, type, item->controlId, old->m_nTabIndex, r.left,
                                                r.top, m_dZoom);
        if (!made)
            continue;
        ForgetControl(old);
        m_pCurPage->ReplaceControl(old, made);
        // Whether the replacement worked is found by looking the id up again. If the page still
        // has another control under it, the new one belongs to nobody and must be deleted here.
        if (m_pCurPage->FindControlByID(item->controlId) != made) {
            // Refused: the old control stays, the new one goes.
            delete made;
            continue;
        }
        // The tracker item is kept and pointed at the new control, so the selection survives the
        // change and the item does not hold the replaced one. The loop itself can go on, since the
        // list is not altered.
        item->control = made;
        made->SetSelected(true);
        item->rect = made->GetRect();
        item->savedRect = item->rect;
    }
    SetProperties(m_pTracker->m_Items.front()->control);
    LoadNodeStruct();
    SetCurrentPageModified(true);
    update();
}

// ---- structure tree

void CKvrEditorPageDlg::LoadNodeStruct()
{
    if (!g_bDesignerMode || !m_pCurPage)
        return;
    IStructureTree* tree = CVyxCtrl::DesignerTree();
    if (!tree || !tree->HasWindow())
        return;
    // The old items go first (collected before deleting: a tree may keep them until later).
    std::vector<HSTRUCTITEM> old;
    for (HSTRUCTITEM item = tree->GetChildItem(0); item; item = tree->GetNextSiblingItem(item))
        old.push_back(item);
    for (HSTRUCTITEM item : old)
        tree->DeleteItem(item);
    HSTRUCTITEM last = 0;
    // Passing the last inserted item as the one to insert after keeps the tree in the order of the
    // page's nodes. An item that could not be inserted is passed over and does not become last.
    for (CKvrNode* node : m_pCurPage->m_Children) {
        auto* control = dynamic_cast<CVyxCtrl*>(node);
        if (!control)
            continue;
        const HSTRUCTITEM item = control->InsertTreeItem(tree, 0, last);
        if (!item)
            continue;
        last = item;
        // Attribute controls and children, nested, walked without recursion by the control.
        control->InsertTreeChildren(tree);
        tree->ExpandItem(item);
    }
    // A form type without a filing XML builds no node structure: its controls have no node
    // parent and stand at the root in page order, so that the tree lists every control.
    if (m_pDocument && m_pDocument->HasFilingXml())
        return;
    // Collects every node already placed in the tree, through children and attribute controls
    // alike, with a stack in place of recursion. The insert also stops a node reached by two ways
    // from being walked twice.
    std::unordered_set<const CKvrNode*> reached;
    std::vector<const CKvrNode*> stack(m_pCurPage->m_Children.begin(), m_pCurPage->m_Children.end());
    while (!stack.empty()) {
        const CKvrNode* node = stack.back();
        stack.pop_back();
        if (!node || !reached.insert(node).second)
            continue;
        for (const CKvrNode* child : node->m_Children)
            stack.push_back(child);
        if (const auto* control = dynamic_cast<const CVyxCtrl*>(node))
            for (const CKvrVyxCtrlNode* attribute : control->m_AttrControls)
                stack.push_back(attribute);
    }
    for (CVyxCtrl* control : m_pCurPage->m_Controls) {
        if (!control || reached.count(control))
            continue;
        // What was not reached is added at the root behind the items above, so a control that is
        // part of the node structure does not appear a second time.
        if (const HSTRUCTITEM item = control->InsertTreeItem(tree, 0, last))
            last = item;
    }
}

namespace {

// Half a screen pixel in hundredths of a millimetre.
constexpr int kPageDlgHalfPixelHm = 13;

CVyxRect PageDlgEnlargedByHalfPixel(const CVyxRect& r)
{
    // Positions count upwards, so growing means adding to the top and taking from the bottom: left
    // 100, top 900, right 500, bottom 300 becomes 87, 913, 513, 287.
    return {r.left - kPageDlgHalfPixelHm, r.top + kPageDlgHalfPixelHm, r.right + kPageDlgHalfPixelHm,
            r.bottom - kPageDlgHalfPixelHm};
}

// A control without children counts from its top down to its vertical middle.
CVyxRect PageDlgUpperHalf(const CVyxCtrl* control)
{
    const CVyxRect& r = control->m_rcPos;
    // With top 900 and bottom 300 the lower edge becomes 900 - 300 = 600. The control itself is
    // not changed; the result only goes into its parent's rectangle.
    return {r.left, r.top, r.right, r.top - (r.top - r.bottom) / 2};
}

// One open parent during the walk: the child to visit next, and the united rectangle of the
// children seen so far. While any is false that rectangle has no meaning.
struct PageDlgNodeFrame
{
    HSTRUCTITEM item;
    CVyxCtrl* control;
    HSTRUCTITEM next;
    CVyxRect united;
    bool any;
};

void PageDlgFold(PageDlgNodeFrame& frame, const CVyxRect& r)
{
    // The first rectangle is taken as it is. Uniting it with the empty start value would stretch
    // the result to the point 0, 0.
    if (!frame.any) {
        frame.united = r;
        frame.any = true;
        return;
    }
    frame.united.left = std::min(frame.united.left, r.left);
    frame.united.top = std::max(frame.united.top, r.top);
    frame.united.right = std::max(frame.united.right, r.right);
    frame.united.bottom = std::min(frame.united.bottom, r.bottom);
}

} // namespace

// The opposite of LoadNodeStruct: the tree is the source and the page's parent and child links are
// rebuilt from it. Parents are fitted around their children on the way, so positions can change
// too.
void CKvrEditorPageDlg::SaveNodeStruct(bool traceOnly)
{
    CTraceScope scope(u"CKvrEditorPageDlg::SaveNodeStruct", u"Params: %d", int(traceOnly));
    if (!g_bDesignerMode || !m_pCurPage)
        return;
    IStructureTree* tree = CVyxCtrl::DesignerTree();
    // An empty tree is turned away before the page's structure is cleared, or saving without a
    // filled tree would wipe it.
    if (!tree || !tree->HasWindow() || !tree->GetChildItem(0))
        return;
    m_pCurPage->Clear(false);
    // A control met twice in the tree is placed once: the node tree stays a tree.
    QSet<const CVyxCtrl*> placed;
    // Items are matched against this page's own controls by address: an item left behind by a
    // deleted control is never followed.
    QHash<const CKvrNode*, CVyxCtrl*> pageControls;
    for (CVyxCtrl* control : m_pCurPage->m_Controls)
        pageControls.insert(static_cast<const CKvrNode*>(control), control);
    const auto controlOf = [tree, &placed, &pageControls](HSTRUCTITEM item) -> CVyxCtrl* {
        // Gives the page's control for a tree item, or null for an item of another page, a deleted
        // control or one already placed. The caller skips such an item together with everything
        // below it.
        CVyxCtrl* control = pageControls.value(tree->GetItemNode(item), nullptr);
        if (!control || placed.contains(control))
            return nullptr;
        placed.insert(control);
        return control;
    };
    for (HSTRUCTITEM root = tree->GetChildItem(0); root; root = tree->GetNextSiblingItem(root)) {
        CVyxCtrl* top = controlOf(root);
        if (!top)
            continue;
        m_pCurPage->AddChild(top);
        top->AttachTreeItem(tree, root);
        RebuildUnderTreeItem(tree, root, top, controlOf);
    }
    // The walk may have changed rectangles of parents, so the tracker takes its copies again from
    // the controls.
    m_pTracker->RefreshFromControls();
    if (m_pDocument)
        m_pDocument->LoadNodeStruct();
}

void CKvrEditorPageDlg::RebuildUnderTreeItem(IStructureTree* tree, HSTRUCTITEM root, CVyxCtrl* top,
                                             const std::function<CVyxCtrl*(HSTRUCTITEM)>& controlOf)
{
    // A top control without items below it returns here and keeps its rectangle. Only controls
    // with placed children are resized.
    if (!tree || !root || !top || !tree->GetChildItem(root))
        return;
    // Children first, then their parent's rectangle (an explicit stack, no recursion).
    std::vector<PageDlgNodeFrame> stack{{root, top, tree->GetChildItem(root), {}, false}};
    while (!stack.empty()) {
        // The reference points into the vector, so it must not be used after the push at the end
        // of the loop, which may move the frames. For the same reason a finished frame is copied
        // before it is popped.
        PageDlgNodeFrame& frame = stack.back();
        if (!frame.next) {
            const PageDlgNodeFrame done = frame;
            stack.pop_back();
            CVyxRect r = PageDlgUpperHalf(done.control);
            // For children (100, 900, 500, 700) and (100, 600, 700, 400), as left, top, right,
            // bottom, the upper halves end at 800 and 500. They unite to (100, 900, 700, 500), and
            // the parent becomes (87, 913, 713, 487). If every child was refused, the parent keeps
            // its place and counts by its upper half.
            if (done.any) {
                done.control->m_rcPos = PageDlgEnlargedByHalfPixel(done.united);
                r = done.control->m_rcPos;
            }
            if (!stack.empty())
                PageDlgFold(stack.back(), r);
            continue;
        }
        const HSTRUCTITEM child = frame.next;
        // The next sibling is noted before the child is examined, so both a refused child and a
        // descent into it resume at the right place.
        frame.next = tree->GetNextSiblingItem(child);
        CVyxCtrl* control = controlOf(child);
        if (!control)
            continue;
        // Attribute controls are kept in a list of their own, so the parent pointer is set by hand
        // here. In the rectangle they count like other children.
        if (control->m_eXmlTagType == kTagAttributum) {
            frame.control->m_AttrControls.push_back(control);
            control->m_pParent = frame.control;
        } else {
            frame.control->AddChild(control);
        }
        control->AttachTreeItem(tree, child);
        // A child with items of its own is folded into this frame later, when its frame is
        // finished and its size is known. A child without any is complete and is folded at once.
        if (const HSTRUCTITEM grandChild = tree->GetChildItem(child))
            stack.push_back({child, control, grandChild, {}, false});
        else
            PageDlgFold(frame, PageDlgUpperHalf(control));
    }
}
