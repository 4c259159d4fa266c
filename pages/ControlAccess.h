#pragma once

// The few control-type details the pages and the node tree read or set (chain links, sub-types,
// rectangles, label owners), in one place so that the page code does not depend on how each
// control type keeps them.

#include "pages/KvrNode.h"

#include <QRect>
#include <QString>

#include <cstdint>

class CDocPageSettings;
class CVyxCtrl;
class CVyxCtrlCheck;
class IPageWindow;
class IStructureTree;
class XMLNode;

// Forward and backward links of an Edit or Date chain (zero for other types).
void KvrChainLinks(const CVyxCtrl* control, CKvrNode::ControlId& next, CKvrNode::ControlId& prev);
void KvrSetChainNext(CVyxCtrl* control, CKvrNode::ControlId next);
void KvrSetChainPrev(CVyxCtrl* control, CKvrNode::ControlId prev);
// Next and previous links of a radio option (zero for other types).
void KvrRadioLinks(const CVyxCtrl* control, CKvrNode::ControlId& next, CKvrNode::ControlId& prev);
void KvrSetRadioNext(CVyxCtrl* control, CKvrNode::ControlId next);
void KvrSetRadioPrev(CVyxCtrl* control, CKvrNode::ControlId prev);
// Clears a radio option's previous and connected-from links.
void KvrClearRadioBackLinks(CVyxCtrl* control);
// The option's next and connected links: the named options get their back links; a link that
// names no radio option on the page is cleared.
void KvrLinkRadio(CDocPageSettings* page, CVyxCtrl* control);
// The SubType of an Edit field; -1 for other types.
int KvrEditSubType(const CVyxCtrl* control);
bool KvrIsInfoBlock(const CVyxCtrl* control);
bool KvrIsControlBlock(const CVyxCtrl* control);
// The window rectangle (normalised) and the one united with the continuation chain.
QRect KvrControlRect(const CVyxCtrl* control);
QRect KvrControlFullRect(const CVyxCtrl* control);
// The logical rectangle, normalised (HIMETRIC).
QRect KvrLogicalRect(const CVyxCtrl* control);
// A control read from a "Control" element (registered with the page); null when none is made.
CVyxCtrl* KvrCreateFromXml(IPageWindow* window, CDocPageSettings* page, XMLNode* element, int tabIndex, int newId);
// Copies the control into the page with its class's copy constructor (which registers it); text
// fields get the class of their SubType outside designer mode.
CVyxCtrl* KvrCopyControlToPage(const CVyxCtrl& source, CDocPageSettings* page, bool paymentOrder);
// "%s_%04d" of the control's type name and the id.
QString KvrDefaultNameFor(const CVyxCtrl* control, std::uint16_t id);
// The sub-head whose structure-tree label shows this field's value (Edit, Combo, Date).
void KvrSetLabelOwner(CVyxCtrl* control, CKvrNode::ControlId owner);
// Rebuilds a sub-head's structure-tree label from its label sources.
void KvrBuildNameOnTree(CVyxCtrl* subhead);
// The page window's show-tab-numbers flag; false without a window.
bool KvrShowTabNumbers(IPageWindow* window);
// Shows a head's state image on the check box's own structure-tree item and, for a checked
// Continue or InsertInHead box, on the head of its inserted page (SetCheckItemImageIdx).
void KvrSetCheckItemImage(CVyxCtrlCheck* check, int image, IStructureTree* tree);
