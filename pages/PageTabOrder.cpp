// The step of Tab and Shift+Tab over a page's controls.

#include "pages/PageTabOrder.h"

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlEdit.h"

// Finds where Tab or Shift+Tab goes from the control being filled in. PageTabStart turns the open
// editor's or the keyboard's control into an index, and PageTabNext steps on from there, offering
// controls to the caller's activate until one accepts. PageTabIsContinuation serves both, so a
// continuation field is neither the editor's start nor a target.
bool PageTabIsContinuation(const CVyxCtrl* control)
{
    if (!control || control->m_nType != kVyxEdit)
        return false;
    const auto* edit = dynamic_cast<const CVyxCtrlEdit*>(control);
    return edit && edit->m_eSubType == kEditTextNextItem;
}

int PageTabStart(const std::vector<CVyxCtrl*>& controls, const CVyxCtrl* editorControl,
                 const CVyxCtrl* keyboardControl, bool backward)
{
    const auto indexOf = [&](const CVyxCtrl* control) {
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i] == control)
                return int(i);
        return -1;
    };
    if (editorControl && !PageTabIsContinuation(editorControl)) {
        const int index = indexOf(editorControl);
        if (index >= 0)
            return index;
    }
    if (keyboardControl) {
        const int index = indexOf(keyboardControl);
        if (index >= 0)
            return index;
    }
    return backward ? int(controls.size()) : -1;
}

int PageTabNext(const std::vector<CVyxCtrl*>& controls, int start, bool backward,
                const std::function<bool(CVyxCtrl*)>& activate)
{
    const int count = int(controls.size());
    const int step = backward ? -1 : 1;
    // The starts -1 and count lie just outside the list, so the first control tried is 0 forwards
    // and count - 1 backwards.
    for (int i = start + step; i >= 0 && i < count; i += step) {
        CVyxCtrl* control = controls[size_t(i)];
        if (!control || PageTabIsContinuation(control))
            continue;
        if (activate(control))
            return i;
    }
    return (start >= 0 && start < count) ? start : -1;
}
