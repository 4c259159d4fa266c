#pragma once

// Name tables of the filing XML: the namespace prefix of every element name the program
// reads by a prefixed path, and the readable Hungarian label of the element names shown to the
// user (structure tree, error lists, test report).

#include <QString>

class XMLNode;

// Gives every element of the subtree that has no namespace prefix the prefixed name the program
// expects ("Adatlap" under "CégbejegyzésiKérelem" becomes "ck:Adatlap"). prefix is the prefix in
// force at the node (callers pass an empty text). Subtrees of "ny:Nyomtatvány" and
// "lo:LétesítőOkirat" are left as they are; text nodes and attributes are never touched; a
// null node does nothing. Walks the tree without recursion.
void AddXmlNamespacePrefixes(XMLNode* node, QString prefix = {});

// The qualified name ("ck:KérelmezőAdatai") the prefix table gives a local name; empty when the
// table has no such name.
QString LookupXmlPrefixedName(const QString& localName);

// Rewrites a '/'-separated element path in place as readable labels
// ("ck:CégbejegyzésiKérelem/ck:Adatlap" becomes "Cégbejegyzési Kérelem/Adatlap"). Empty
// segments are dropped, a segment holding ":Alrovat" reads "Alrovat", names the table does not
// know stay as they are. Never fails; the same input always gives the same text, which the
// click handlers rely on when they look for a converted path among tree item texts.
void XmlPathToLabels(QString& path);

// The number of keys of the label table (filled on first use).
int XmlLabelTableSize();
