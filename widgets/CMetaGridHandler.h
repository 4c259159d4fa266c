#pragma once

// The document-metadata handler as the metadata views reach it: the values page's grid rows
// (IMetaDataRows) and the names list. Base of the metadata sheet and of the metadata search.

#include "config/CMetaHandler.h"
#include "widgets/CMetaDataPropPage.h"

class CMFCListCtrlX;

class CMetaGridHandler : public CMetaHandler, public IMetaDataRows
{
public:
    // See CMetaHandler: the known names are loaded from the common database (empty path: the
    // configuration's).
    explicit CMetaGridHandler(const QString& commonDbPath = {}) : CMetaHandler(commonDbPath) {}

    // One text row per item in position order: caption the name, value the value, data the
    // row id; added without redrawing.
    void FillPropertyGrid(CMFCPropertyGridCtrlX& grid) override;
    // Each row's value goes to the item of the row's name.
    void ApplyPropertyGrid(const CMFCPropertyGridCtrlX& grid) override;
    bool SaveMetaData(QIODevice& file) override { return CMetaHandler::SaveMetaData(&file); }
    using CMetaHandler::SaveMetaData;

    // The list's items become the names in position order; a name the installation does not
    // know is red.
    void FillDescList(CMFCListCtrlX& list);
    // The list's order becomes the names' order (ApplyDescNames).
    void ApplyDescList(const CMFCListCtrlX& list);
};
