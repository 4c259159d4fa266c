#pragma once

// The form-type tables of the Document XML: the FormDocType names, the current template
// version of each form type, the default XmlVersion, the company-form labels, and the check of
// an XmlVersion before it becomes part of a file name or an address.

#include <QString>

#include <map>

// The name → FormDocType table (13 rows), filled on the first call.
const std::map<QString, int>& GetFormDocTypeMap();
// The name of a form type; one shared empty text when absent or named more than once.
const QString& GetFormDocTypeName(int formDocType);
// The form type of a "DocType" value: the table, "LétesítőOkirat" → 8, else 9.
int GetFormTypeByName(const QString& name);
// The current template version of a form type ("4.5.0" …); empty when the table has none.
QString CurrentTemplateVersion(int formDocType);
// The XmlVersion a document gets when its attribute is empty.
QString DefaultXmlVersion(int formDocType, const QString& version);
// The label of a company-form code ("09" → "09  Korlátolt felelősségű társaság"); empty when
// the code is not in the table.
QString CompanyFormLabel(const QString& code);
// The number of rows of the company-form table.
int CompanyFormCount();
// True when the XmlVersion may go into a schema file name or address: digits, or "v" and digits.
bool IsSafeXmlVersion(const QString& xmlVersion);
