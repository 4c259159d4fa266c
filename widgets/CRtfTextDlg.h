#pragma once

// CRtfTextDlg: the footnote pop-up of the form pages (dialog 298). A child of the page window with
// a thin border showing an RTF text read-only on a light green background, as wide as the template
// and as high as the text (a taller text keeps the template height and scrolls). Web and mail
// addresses in the text are links; a press and a release on a link open it through the desktop,
// and only http, https, www and mailto addresses ever open.

#include "widgets/CBaseDialogEx.h"

class CBaseRichEditCtrl;
class CVyxCtrlGroup;

class CRtfTextDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 298,
        IDC_TEXT = 11126,
        kTemplateWidth = 265, // dialog units
        kTemplateHeight = 179,
    };

    // owner: the group that opens it (only compared, never called); pageWindow: the parent.
    CRtfTextDlg(const CVyxCtrlGroup* owner, QWidget* pageWindow);

    // Streams m_strRtf in (a text that is no RTF is shown as plain text), marks the addresses as
    // links and fits the height to the text at the template width.
    void Create();
    // Fits the height to the text at another width (the opener narrows it on a small page).
    void FitToWidth(int width);

    const CVyxCtrlGroup* Owner() const { return m_pOwner; }
    QWidget* PageWindow() const { return m_pParentWnd; }
    CBaseRichEditCtrl& Text() const { return *m_wndText; }

    // The address a link text opens: "http://…", "https://…" and "mailto:…" as they are, "www.…"
    // with "http://" in front; empty for anything else (files, programs, scripts).
    static QString LinkTarget(const QString& linkText);
    // Opens a link text through the desktop when LinkTarget allows it; false when nothing opened.
    static bool OpenLink(const QString& linkText);
    // The press on a link waiting for its release (shared by every pop-up).
    static bool LinkPressed();

    QString m_strRtf;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The addresses typed as plain text become links.
    void DetectUrls();

    const CVyxCtrlGroup* m_pOwner;
    QWidget* m_pParentWnd;
    CBaseRichEditCtrl* m_wndText;
};
