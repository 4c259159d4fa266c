#pragma once

// Name tables of the filing XML: the namespace prefix of every element name the program
// reads by a prefixed path.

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
