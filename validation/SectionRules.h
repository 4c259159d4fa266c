#pragma once

// The section-to-rule table of the company requests: every section element that has a rule of
// its own, with its section code in the company-registration request and in the
// change-registration request (-1 where the request has no such section) and the rule that
// checks it. The section dispatchers of both requests reach the rules through it.

#include <QString>
#include <QStringView>

#include <span>

class CXmlChecker;
class ICheckListControl;
class XMLNode;
class XMLTree;

// What a dispatcher hands to a rule; the rules take what they need of it.
struct CSectionRuleArgs
{
    XMLTree& tree;
    XMLNode* section = nullptr;           // the section element, null when absent
    QString rowText;                      // the section's element name (first list column)
    ICheckListControl* list = nullptr;    // null: quick mode
    const XMLNode* entryNode = nullptr;   // the node given to the request's entry point
    QString companyForm;                  // the request's company-form code
};

using SectionRuleFunction = int (*)(CXmlChecker& checker, const CSectionRuleArgs& args);

struct CSectionRule
{
    const char16_t* element; // section element name with its prefix
    int ckCode;              // company-registration section code, -1 when none
    int vkCode;              // change-registration section code, -1 when none
    SectionRuleFunction rule;
};

// Every entry, in company-registration code order (the change-registration-only sections last).
std::span<const CSectionRule> SectionRuleTable();
// The entry of the section element (exact, case-sensitive name); null when it has no rule here.
const CSectionRule* FindSectionRule(QStringView element);
// The entry of a section code of either request; null when none.
const CSectionRule* FindCkSectionRule(int ckCode);
const CSectionRule* FindVkSectionRule(int vkCode);
