#pragma once

// Name tables of the filing XML: the namespace prefix of every element name the program
// reads by a prefixed path, and the readable Hungarian label of the element names shown to the
// user (structure tree, error lists, test report).

#include <QString>
#include <QStringList>

#include <functional>

class XMLNode;
class XMLTree;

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

// Declares on the root every namespace prefix that an element or attribute name of the tree uses
// while no "xmlns:<prefix>" of that element or an ancestor declares it: the attribute
// "xmlns:<prefix>" = uriFor(prefix) is appended to the root's attributes, in the order the
// prefixes are first met (document order). "xml" and "xmlns" are never declared; a prefix that is
// not an XML name, or for which uriFor gives an empty text, is left alone. Returns the prefixes
// declared; nothing for a null root. Walks the tree without recursion.
QStringList DeclareUsedXmlPrefixes(const XMLTree& tree, XMLNode* root,
                                   const std::function<QString(const QString& prefix)>& uriFor);
