// The picture's designer properties: the transparent colour (100) and the image file (101).

#include "controls/VyxCtrlPicture.h"

#include "controls/IDesignerServices.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QPointer>

namespace {

// Hundredths of a millimetre as millimetres with two decimals and the decimal comma.
QString PictureDesignerMm(long long himetric)
{
    return QString::number(double(himetric) / 100.0, 'f', 2).replace(u'.', u',');
}

} // namespace

void CVyxCtrlPicture::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    const CGridPaintLock lock(grid);
    CMFCPropertyGridPropertyX* object = AddObjectProperties(grid);
    if (object) {
        object->AddSubItem(CMFCPropertyGridPropertyX::NewColor(QStringLiteral("Transparent color"), m_crTransparent,
                                                               {}, kGridTransparentColor));
        object->AddSubItem(
            CMFCPropertyGridPropertyX::NewFile(QStringLiteral("Képfájl"), m_strImageFile, {}, kGridImageFile));
    }
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

void CVyxCtrlPicture::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    switch (property->GetData()) {
    case kGridTransparentColor:
        SetTransparentColor(property->GetColor(), false);
        break;
    case kGridImageFile: {
        // Marking the page modified may refill the grid, which deletes this row: the grid is
        // taken first and the size rows are found again afterwards.
        QPointer<CMFCPropertyGridCtrlX> grid = property->GetOwner();
        if (SetImageFile(property->GetValue().toString(), false)) {
            // The size rows show the image's size.
            if (grid) {
                if (CMFCPropertyGridPropertyX* w = grid->FindItemByData(9))
                    w->SetValue(PictureDesignerMm((long long)m_rcPos.right - m_rcPos.left));
                if (CMFCPropertyGridPropertyX* h = grid->FindItemByData(10))
                    h->SetValue(PictureDesignerMm((long long)m_rcPos.top - m_rcPos.bottom));
            }
        }
        break;
    }
    default:
        CVyxCtrl::OnTypePropertyChanged(property, refresh);
        return;
    }
    // The setters marked the page modified on a change.
    FinishTypePropertyChange(false, refresh, false);
}

void CVyxCtrlPicture::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    CommitTypeProperties(grid, kGridTransparentColor, kGridImageFile);
}

