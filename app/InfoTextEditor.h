#pragma once

// The main frame's one info-text editor window (CRulerRichEditCtrlDlg) and the opener every page
// window of the frame calls when, in designer mode, an information block is right-clicked.

class CKvrEditorPageDlg;
class CRulerRichEditCtrlDlg;
class CVyxCtrl;
class CVyxCtrlGroup;
class QWidget;

namespace infotext {

// Installs the opener on a page window made for the frame.
void InstallOpener(QWidget* frame, CKvrEditorPageDlg* window);
// Makes the frame's editor when it does not exist yet, shows it, binds it to the group and loads
// the group's text. Null (nothing opened) when the control is no group or no window is given.
CRulerRichEditCtrlDlg* Open(QWidget* frame, CKvrEditorPageDlg* window, CVyxCtrl* control);
// The frame's editor; null until it was opened once (and after the frame is gone).
CRulerRichEditCtrlDlg* Editor(QWidget* frame);
// The group the frame's editor is bound to while it still exists; null otherwise.
CVyxCtrlGroup* BoundGroup(QWidget* frame);

} // namespace infotext
