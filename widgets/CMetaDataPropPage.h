#pragma once

// CMetaDataPropPage: the "Fájl tulajdonságok" page of the document-metadata sheet. A property
// grid (11137) filling the page shows one row per metadata entry; the rows come from, and go back
// to, the document's metadata through IMetaDataRows.

#include "widgets/CMFCPropertyPageX.h"

class CMFCPropertyGridCtrlX;
class CMFCPropertyGridPropertyX;
class QIODevice;

// The document's metadata as the page reaches it (the metadata handler of the sheet).
class IMetaDataRows
{
public:
    virtual ~IMetaDataRows() = default;
    // Adds one row per metadata entry to the (empty) grid.
    virtual void FillPropertyGrid(CMFCPropertyGridCtrlX& grid) = 0;
    // Takes the grid's values into the metadata table.
    virtual void ApplyPropertyGrid(const CMFCPropertyGridCtrlX& grid) = 0;
    // Writes the metadata as XML into the file; false when it could not be written.
    virtual bool SaveMetaData(QIODevice& file) = 0;
};

class CMetaDataPropPage : public CMFCPropertyPageX
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 102,
        IDC_PROPLIST = 11137,
    };

    // file: where the metadata is written on apply (not owned, may be null); rows: the metadata
    // (not owned; null leaves the grid empty and applies nothing).
    explicit CMetaDataPropPage(QIODevice* file, IMetaDataRows* rows = nullptr, QWidget* parent = nullptr);

    // Sets up the grid (captions, yes/no labels, bold changed values) and fills it.
    bool OnInitDialog() override;
    // Fills the rows again, unless the page holds changes not yet applied (they would be lost).
    bool OnSetActive() override;
    // Modified: the values go into the metadata; ever modified: the metadata is written into the
    // file. Then the base's apply.
    bool OnApply() override;

    // Another document's values: the rows are filled again and values typed and not applied are
    // dropped (they belong to the document shown before).
    void ReloadRows();

    CMFCPropertyGridCtrlX& Grid() const { return *m_wndPropList; }

private:
    void FillRows();

    QIODevice* m_pFile;
    IMetaDataRows* m_pRows;
    CMFCPropertyGridCtrlX* m_wndPropList;
};
