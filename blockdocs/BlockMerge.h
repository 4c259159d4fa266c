#pragma once

// Merging the sections of a change-registration request into a company-data request: entries
// ("Alrovat" children, with or without a prefix) marked "Törölve" remove their match from the
// target, the others are appended. Element paths are matched by local name (prefixes aside).

#include <QString>

class XMLNode;

// Deletions and additions of the source section's entries, matched by the text at the key path.
// The source is not changed.
void MergeEntriesByPath(XMLNode* target, const XMLNode* source, const QString& keyPath);
// As MergeEntriesByPath, matched by the member's name (a person's, else the company's).
void MergeMemberEntries(XMLNode* target, const XMLNode* source);
// As MergeEntriesByPath, matched by the element at the key path without its district ("Ker").
void MergeAddressEntries(XMLNode* target, const XMLNode* source, const QString& keyPath);
// As MergeEntriesByPath, matched by GetRepresentativeKey.
void MergeRepresentativeEntries(XMLNode* target, const XMLNode* source);
// The representative's way of representation, name, office and company name as one line of XML;
// empty when the way, the person or the person's name is missing.
QString GetRepresentativeKey(const XMLNode* entry);
