#pragma once

// The form designer's small choices: the new type of a control ("Új kontrol típus", dialog 116)
// and the parts of a Word document that become page pictures ("Pictures from doc", dialog 383).

#include "widgets/CBaseDialogEx.h"

class QButtonGroup;
class QCheckBox;

class CNewCtrlTypeDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 116,
    };
    // The radio buttons' ids in their order (0 Check … 9 Static).
    static const int kButtonIds[10];

    explicit CNewCtrlTypeDlg(QWidget* parent = nullptr);

    // After OK: 0 Check, 1 Combo, 2 Date, 3 Dialog, 4 Edit, 5 multi-line Edit, 6 Group,
    // 7 Picture, 8 Radio, 9 Static; -1 when nothing was chosen.
    int m_nChosenType = -1;

public slots:
    void accept() override;

private:
    QButtonGroup* m_pGroup;
};

class CPicturesFromDocDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 383,
        IDC_HEADER = 11201,
        IDC_BODY = 11202,
        IDC_FOOTER = 11203,
    };

    explicit CPicturesFromDocDlg(QWidget* parent = nullptr);

    // Greys the header and footer boxes (enable false) for a source without a header or footer
    // of its own, a PDF or a metafile; their values then stay as they are.
    void EnableHeaderFooter(bool enable);

    // Read after OK; all true at the start.
    bool m_bHeader = true;
    bool m_bBody = true;
    bool m_bFooter = true;

public slots:
    void accept() override;

private:
    QCheckBox* m_pHeader;
    QCheckBox* m_pBody;
    QCheckBox* m_pFooter;
};
