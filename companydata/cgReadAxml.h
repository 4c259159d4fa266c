#pragma once
// The second company-data reader: company data in the "a:" vocabulary, where every subsection
// entry is one element with its values as child elements and empty values are marked with an
// "i:nil" attribute. Sections number and order the entries in force; each subsection and each
// compound reads its own elements. The model classes carry no reader member for this
// vocabulary: the readers are free functions that dispatch on the node's class.

#include "companydata/cgComposite.h"
#include "companydata/cgAlrovatok.h"

#include <QString>
#include <QStringList>
#include <QStringView>

class XMLNode;

namespace tamrel {

class cgNyomtatvany;

// Reads the element into any node of the model by its class: a section reads its entries, a
// subsection or compound its own elements. False for classes that read nothing (items, dates,
// enumerations, the registering authority, the pledgor, the request-level classes), for
// subsections whose reading answers false, for a null element and for an unknown class.
bool ReadCompanyDataXml(cgTag& tag, const XMLNode* element);
// True when ReadCompanyDataXml has a reader of its own for the node's class (tests use it to
// check that every subsection class is covered).
bool HasCompanyDataXmlReader(const cgTag& tag);

// The section reader: every child element is an entry; entries whose "a:HatalyossagVege" is
// present without "i:nil" are skipped; the others become subsections numbered by "a:Alrovat"
// (unnumbered first, in document order, then ascending number, a later equal number
// replacing the earlier one). Always true (also for a null element, which reads nothing).
bool ReadCompanyDataXml(cgRovat& rovat, const XMLNode* sectionElement);

// The compound readers; each leaves what the element does not carry untouched. True unless
// noted.
bool ReadCompanyDataXml(cgTagoltCim& cim, const XMLNode* element);
bool ReadCompanyDataXml(cgLakohely& lakohely, const XMLNode* element);
bool ReadCompanyDataXml(cgKulfoldiLakohely& lakohely, const XMLNode* element);
bool ReadCompanyDataXml(cgSzemelymutato& szemely, const XMLNode* element);
// False when none of the four company shapes is there (or the name is nil "true").
bool ReadCompanyDataXml(cgCegAzonosito& ceg, const XMLNode* element);
bool ReadCompanyDataXml(cgKezbesitesiMegbizott& megbizott, const XMLNode* element);
bool ReadCompanyDataXml(cgKiskoruKepviseloje& kepviseloje, const XMLNode* element);
bool ReadCompanyDataXml(cgKiskoruKepviseloje::cgKepviseloAdatai& adatai, const XMLNode* element);
bool ReadCompanyDataXml(cgTermeszetesSzemely& szemely, const XMLNode* element);
bool ReadCompanyDataXml(cgCegmutato& cegmutato, const XMLNode* element);
bool ReadCompanyDataXml(cgTisztseg& tisztseg, const XMLNode* element);
bool ReadCompanyDataXml(cgJogviszony& jogviszony, const XMLNode* element);
// Shares ("r0410:Részvény", "reszveny:RészvényAdatok") and bonds: "r0410:Szövegesen" always gets
// the words of count times face value.
bool ReadCompanyDataXml(cgReszvenyItems& reszveny, const XMLNode* element);
bool ReadCompanyDataXml(cgKotveny& kotveny, const XMLNode* element);
bool ReadCompanyDataXml(cgBemutatoraSzoloReszvenyekAlrovat::cgBemutatoraSzoloReszveny& reszveny,
                        const XMLNode* element);
bool ReadCompanyDataXml(cgUzletreszenJelzalogAlrovat::cgZalogJogosult& jogosult, const XMLNode* element);
bool ReadCompanyDataXml(cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat::cgSzolgalatiHely& hely,
                        const XMLNode* element);
bool ReadCompanyDataXml(cgKozjegyzoiIrodaTagjaiAlrovat::cgKozjegyzoTagokAdatai& adatai,
                        const XMLNode* element);

// The office from its free text: "… (vezető tisztségviselő)" tries the executive-officer list,
// other texts the officer list; a text neither list knows goes to the free-text item (choice 2).
void ReadTisztsegText(cgTisztseg& tisztseg, const QString& text);

// What reading a whole "a:" document gave: the number of section elements read and the
// problems met (Hungarian texts for the user; empty when everything was understood).
struct cgAxmlResult
{
    int sectionsRead = 0;
    QStringList errors;
};

// Reads a document whose document element holds section elements. A section element is matched
// by its "rovat" attribute (the section number, as the company-data file writes it) or else by
// its element name ("r2:Cégnév"); elements matching no section are reported and skipped. A
// malformed or truncated document reads nothing and reports it. Clears root.empty when a
// section was read. Never throws for bad input.
cgAxmlResult ReadCompanyDataXmlDocument(cgNyomtatvany& root, QStringView text);
// The same from a file: UTF-8, or the UTF-16/UTF-32 its byte-order mark names; an unreadable
// file is reported.
cgAxmlResult ReadCompanyDataXmlFile(cgNyomtatvany& root, const QString& path);

} // namespace tamrel
