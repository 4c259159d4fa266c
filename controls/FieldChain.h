#pragma once

// The walk over a chain of linked fields of one type (text fields, date fields): the neighbour a
// link names, the chain's first field, the chain from a field on and the field of it that shows
// the required mark. Every walk stops at a repeat or a missing link, so rings end.

#include "pages/DocPageSettings.h"
#include "pages/KvrNode.h"

#include <QSet>

class QPainter;

#include <vector>

namespace fieldchain {

// The field of the same type the link names on the page; null when there is none, it is the field
// itself or a control of another type.
template <typename Field>
Field* Linked(const Field* self, CDocPageSettings* page, const CKvrNode::ControlId& link, int type)
{
    if (link.ID() == 0 || !page)
        return nullptr;
    CVyxCtrl* c = page->FindControlByID(link.ID());
    return c && c != self && c->m_nType == type ? dynamic_cast<Field*>(c) : nullptr;
}

// The chain's first field, walking the previous links back.
template <typename Field>
Field* First(const Field* self)
{
    auto* field = const_cast<Field*>(self);
    QSet<const Field*> seen{field};
    while (Field* prev = field->PrevField()) {
        if (seen.contains(prev))
            break;
        seen.insert(prev);
        field = prev;
    }
    return field;
}

// The field and the fields along its next links; ownTagStop ends before a field with its own XML name.
template <typename Field>
std::vector<Field*> Walk(const Field* self, bool ownTagStop)
{
    std::vector<Field*> chain{const_cast<Field*>(self)};
    QSet<const Field*> seen{self};
    for (Field* next = self->NextField(); next && !seen.contains(next); next = next->NextField()) {
        if (ownTagStop && !next->m_strXmlName.isEmpty())
            break;
        seen.insert(next);
        chain.push_back(next);
    }
    return chain;
}

// The first field of the chain from self on that has a picture position shows the required mark.
template <typename Field>
void DrawRequiredMark(const Field* self, QPainter& painter, int state, bool printing)
{
    for (Field* f : Walk(self, false)) {
        if (f->m_ePicturePos != kPicNone) {
            f->DrawRequiredMark(painter, state, printing);
            break;
        }
    }
}

} // namespace fieldchain
