/*
 * Builds the root of the company-data tree and writes it out. The constructor binds the root,
 * which binds the request, which binds the data sheet and the two parts; the sections enter
 * themselves in rovatByNumber on the way, and FindRovat looks them up there. Writing descends the
 * same path, attributes and children being handled by separate methods.
 */
#include "companydata/cgNyomtatvany.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace tamrel {

// ---------------------------------------------------------------------------------------------
// cgValtozasbejegyzesiKerelemAdatlap

void cgValtozasbejegyzesiKerelemAdatlap::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"vk:Adatlap"_s, owner, write);
    cegjegyzekszam.Bind(u"cgjsz:Cégjegyzékszám"_s, this, true);
    nev.Bind(u"nev:Név"_s, this, true);
    cim.Bind(this, true);
}

void cgValtozasbejegyzesiKerelemAdatlap::WriteAttributes(QTextStream&, const QString&) const {}

void cgValtozasbejegyzesiKerelemAdatlap::WriteChildren(QTextStream& stream, const QString& indent) const
{
    cegjegyzekszam.WriteTag(stream, indent, 0);
    nev.WriteTag(stream, indent, 0);
    cim.WriteElement(stream, indent);
}

// ---------------------------------------------------------------------------------------------
// cgValtozasbejegyzesiKerelem

void cgValtozasbejegyzesiKerelem::Bind(cgTag* owner, bool write)
{
    // The request is named before its parts: a section registers itself in rovatByNumber
    // through its part's parent.
    cgTag::Bind(u"vk:VáltozásbejegyzésiKérelem"_s, owner, write);
    cegforma.Bind(u"Cégforma"_s, this, true);
    // A separate item from the one in the data sheet: setting either leaves the other unchanged.
    cegjegyzekszam.Bind(u"cégjegyzékszám"_s, this, true);
    adatlap.Bind(this, true);
    altalanosAdatok.Bind(this, false);
    cegformatolFuggoAdatok.Bind(this, false);
}

void cgValtozasbejegyzesiKerelem::WriteAttributes(QTextStream& stream, const QString& indent) const
{
    // The last argument 1 writes the item as an attribute, where the 0 used for children writes an
    // element.
    cegforma.WriteTag(stream, indent, 1);
    cegjegyzekszam.WriteTag(stream, indent, 1);
}

void cgValtozasbejegyzesiKerelem::WriteChildren(QTextStream& stream, const QString& indent) const
{
    adatlap.WriteElement(stream, indent);
    altalanosAdatok.WriteElement(stream, indent);
    cegformatolFuggoAdatok.WriteElement(stream, indent);
}

cgRovat* cgValtozasbejegyzesiKerelem::FindRovat(const QString& number) const
{
    // Matches the exact text, so "4(10)" is found only in that spelling. Using find keeps an
    // unknown number from adding a null entry to the index.
    const auto it = rovatByNumber.find(number);
    return it == rovatByNumber.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// cgNyomtatvany

cgNyomtatvany::cgNyomtatvany()
{
    Bind();
}

cgNyomtatvany::~cgNyomtatvany() = default;

void cgNyomtatvany::Bind()
{
    // The root has no owner, hence the null.
    cgTag::Bind(u"ny:Nyomtatvány"_s, nullptr, true);
    request.Bind(this, true);
}

void cgNyomtatvany::WriteAttributes(QTextStream& stream, const QString&) const
{
    // Each pair brings its own leading space, so entries b=2 and a=1 come out as ` a="1" b="2"`.
    for (const auto& [key, value] : attributes)
        stream << u' ' << key << "=\"" << value << u'"';
}

void cgNyomtatvany::WriteChildren(QTextStream& stream, const QString& indent) const
{
    request.WriteElement(stream, indent);
}

} // namespace tamrel
