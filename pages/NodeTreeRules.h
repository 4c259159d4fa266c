#pragma once

#include <unordered_set>

class CKvrNode;
class CKvrVyxCtrlNode;
class CDocPageSettings;
class XMLNode;
class CVyxCtrl;
class QString;

// Numbers of the control properties the node tree and the pages decide by (internal to the
// form library's pages): XmlTagType, XmlTagRequired, XmlTagBreak, type ids and the head
// check box's HeadType.

inline constexpr int kKvrTagHead = 0;
inline constexpr int kKvrTagSingleHead = 1;
inline constexpr int kKvrTagHeadSequence = 2;
inline constexpr int kKvrTagNormal = 3;
inline constexpr int kKvrTagAttributum = 4;
inline constexpr int kKvrTagInvalid = 6;
inline constexpr int kKvrTagCheckGroup = 9;

inline constexpr int kKvrNonRequired = 0;
inline constexpr int kKvrRequired = 1;
inline constexpr int kKvrConditionalRequired = 2;
inline constexpr int kKvrRequiredIsNotEmpty = 3;

inline constexpr int kKvrBreakAtFirstTagEmpty = 1;

inline constexpr int kKvrTypeEdit = 32838;
inline constexpr int kKvrTypeMultiEdit = 32839;
inline constexpr int kKvrTypeStatic = 32840;
inline constexpr int kKvrTypeCombo = 32841;
inline constexpr int kKvrTypeCheck = 32842;
inline constexpr int kKvrTypeRadio = 32843;
inline constexpr int kKvrTypeDate = 32844;
inline constexpr int kKvrTypeGroup = 32845;
inline constexpr int kKvrTypePicture = 32846;
inline constexpr int kKvrTypeDialog = 33128;

inline constexpr int kKvrHeadNormal = 0;
inline constexpr int kKvrHeadContinue = 1;
inline constexpr int kKvrHeadNewSubHead = 2;
inline constexpr int kKvrHeadInsertInHead = 3;

// Deepest node structure the readers link: the tree is walked recursively by the control
// types' BuildXML, so a structure from a file may not nest deeper than this.
inline constexpr int kKvrMaxStructureDepth = 200;

inline bool KvrIsHeadType(int tagType, bool withSequence)
{
    return tagType == kKvrTagHead || tagType == kKvrTagSingleHead || (withSequence && tagType == kKvrTagHeadSequence);
}

// Links the controls named in one structure element below top (explicit stack). linked holds
// the nodes already placed (and the ancestors of top): naming one again, or nesting deeper than
// kKvrMaxStructureDepth, gives false like an unresolved name.
bool ReadNodeStructLinked(CKvrVyxCtrlNode* top, XMLNode* element, CDocPageSettings* page,
                          std::unordered_set<const CKvrNode*>& linked);

// The control a structure element names: the last four characters read as a control ID, else
// the page's name and default-name maps; null.
CVyxCtrl* KvrResolveStructureName(CDocPageSettings* page, const QString& name);
