#pragma once

// The tables of the document's node root: the founding deed's business types (label and body
// element, also offered by the designer's property grid), its sections, and the registry's two
// schema base addresses that the namespace declarations start with.

#include <QString>

#include <vector>

class CKvrEditorDoc;

// The label of a founding deed's BusinessType ("1"–"9"); empty for any other text.
QString FoundingDeedTypeLabel(const QString& businessType);
// The body element of a founding deed's BusinessType; empty for any other text.
QString FoundingDeedBodyName(const QString& businessType);
// The deed's section codes (LoGroupCode) in code order; all 34 for an unknown BusinessType.
std::vector<int> FoundingDeedSections(const QString& businessType);

// The registry's schema base and its older base (both end in "/schema/").
const QString& FilingSchemaBase();
const QString& FilingOldSchemaBase();
// Replaces both (settings, tests).
void SetFilingSchemaBases(const QString& base, const QString& oldBase);

// The namespace the document's filing XML binds a prefix to when no declaration of the root gives
// it: an import of the document's schema with that prefix, the schema-instance namespace for
// "xsi", the root's own namespaces ("ny", "lo", "cgt", "cg") by form type and version, and for any
// other prefix a namespace of its own below the registry's schema folder of the form type. Never
// empty for a non-empty prefix.
QString FilingNamespaceOfPrefix(const CKvrEditorDoc& doc, const QString& prefix);
