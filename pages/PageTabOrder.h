#pragma once

// The step of Tab and Shift+Tab in filling mode: from a start index over the page's controls,
// without wrapping, skipping continuation fields, to the first control that can be activated.

#include <functional>
#include <vector>

class CVyxCtrl;

// Whether the control is a continuation field (an Edit of SubType 1), which Tab passes over.
bool PageTabIsContinuation(const CVyxCtrl* control);
// The start index: the control of the open editor when it is not a continuation field, else the
// keyboard control's index, else -1 for Tab and the control count for Shift+Tab.
int PageTabStart(const std::vector<CVyxCtrl*>& controls, const CVyxCtrl* editorControl,
                 const CVyxCtrl* keyboardControl, bool backward);
// The index Tab moves to: the first control after (before, backward) the start that is not a
// continuation field and that activate accepts; when none does, the start again when it is a
// control; -1 when there is none either.
int PageTabNext(const std::vector<CVyxCtrl*>& controls, int start, bool backward,
                const std::function<bool(CVyxCtrl*)>& activate);
