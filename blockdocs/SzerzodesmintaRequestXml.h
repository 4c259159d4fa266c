#pragma once

// The request walk the registration and change mappers of the company forms share: which groups
// and sections of a request they recognise, in which order, and which handler each section goes
// to. A mapper class is a description (CRequestForm) over one walk; the walk itself is a set of
// protected members of CSzerzodesmintaXml (SzerzodesmintaRequestXml.cpp).

#include "blockdocs/SzerzodesmintaXml.h"

#include <span>

// The three groups of a request the mappers read and write.
enum class ERequestGroup
{
    DataSheet,     // "ck:Adatlap", "vk:Adatlap", "nk:Adatlap"
    General,       // "ck:ÁltalánosAdatok", "vk:ÁltalánosAdatok"
    FormDependent, // "ck:CégformátólFüggőAdatok", "vk:CégformátólFüggőAdatok"
};

// One section a mapper handles, in one group.
struct CRequestSection
{
    enum Flag : unsigned
    {
        Import = 1,    // read on import (the handler may be null: nothing is read)
        Export = 2,    // written on export (the handler may be null: written empty)
        Filter = 4,    // change import: deleted entries removed first, handler only when entries remain
        IntoGroup = 8, // the export handler appends its own elements to the output group
        ZrtOnly = 16,  // only for the Zrt form code (not an Ezrt)
    };
    using ImportFn = void (*)(CSzerzodesmintaXml& mapper, const XMLNode* section);
    // out: the head copy of the section, or the output group with IntoGroup.
    using ExportFn = void (*)(CSzerzodesmintaXml& mapper, XMLNode* out, const XMLNode* source);

    ERequestGroup group;
    const char16_t* name; // qualified, compared exactly
    unsigned flags;
    ImportFn importFn;
    ExportFn exportFn;
};

// How one mapper class walks a request.
struct CRequestForm
{
    // Groups are imported from the last to the first (the members before the general data).
    bool reverseImport;
    // The operating-period block whose "Határozatlan" the general group's import chooses first;
    // null: no such step.
    const char16_t* periodPath;
    // The path is below the document's root path (otherwise a full path).
    bool periodBelowRoot;
    // Without the block the general group is not imported (otherwise only the step is skipped).
    bool periodRequired;
    // The class's own sections (the standard sections of every form are added by the walk).
    std::span<const CRequestSection> sections;
};

namespace requestxml {

template <class T>
struct CMemberClass;
template <class C, class R, class... A>
struct CMemberClass<R (C::*)(A...)>
{
    using type = C;
};

// A handler member of the mapper's class as a table entry.
template <auto F>
void Read(CSzerzodesmintaXml& mapper, const XMLNode* section)
{
    (static_cast<typename CMemberClass<decltype(F)>::type&>(mapper).*F)(section);
}
template <auto F>
void Write(CSzerzodesmintaXml& mapper, XMLNode* out, const XMLNode* source)
{
    (static_cast<typename CMemberClass<decltype(F)>::type&>(mapper).*F)(out, source);
}

} // namespace requestxml
