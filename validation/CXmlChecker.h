#pragma once

// The one checker of filing XML: validates the encoded XML of a form node against its schema
// through the validating SAX2 reader of Xerces-C (from memory, nothing fetched from the
// network), then runs the content rules of the form kind. Also the frame the rules share: the
// severity model (1 ok, 2 warning, 3 error, 0 nothing checked), the findings and their list
// rows, the walk and deleted flags and the value readers. Main thread only.

#include "validation/CheckerInterfaces.h"
#include "validation/SAX2XMLHandler.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CConfig;
class XMLNode;
class XMLTree;

// One finding of a content rule.
struct CheckMessage
{
    QString m_strMessage;
    int m_nSeverity = 0;
};
using CheckMessageList = QList<CheckMessage>;

namespace validation_detail {
struct CReaderState;
struct CListCache;
}

class CXmlChecker : public SAX2XMLHandler
{
public:
    CXmlChecker();
    // Frees the texts only: no call into the XML library (Terminate does that).
    ~CXmlChecker() override;
    CXmlChecker(const CXmlChecker&) = delete;
    CXmlChecker& operator=(const CXmlChecker&) = delete;

    // ---- entry points
    // Initialises the XML platform and creates the reader; false when the platform fails.
    bool Init();
    // Deletes the reader and terminates the platform; nothing when not initialised.
    void Terminate();
    bool IsInitialized() const;

    // Whole-document check with the dialog (may be null) as schema handler and content list;
    // header null: no header and UTF-8. 0 for a null node or document, else 1, 2 or 3.
    int CheckWithReport(XMLNode* node, IFormDocument* doc, ITestReportDlg* dialog, const QString* header);
    // Schema check of a node's XML; with a list also the content rules in walk mode. 0 for a
    // null node or document.
    int CheckXml(XMLNode* node, IFormDocument* doc, ICheckListControl* list);
    // Content rules only; 0 for form kinds without rules (and a null node or document).
    int CheckContent(XMLNode* node, IFormDocument* doc, ICheckListControl* list, bool walk);
    // Parses the bytes with the installed handlers, with the schema file as external
    // no-namespace schema when it exists. True when neither an exception nor an error occurred.
    bool ParseWithSchema(const QByteArray& bytes, const QString& schemaPath);
    // Installs the handler's faces on the reader; null installs none.
    void SetHandlers(SAX2XMLHandler* handler);

    // Appends one row per finding (hidden warnings skipped while ShowWarning is off). Position
    // text: the rovat element's "rovat", then "/" and the sub-section's "sorszám" (or the
    // fallback when the sub-section has none and a fallback is given). 1 for no findings, else
    // the highest severity counted. Without a list every finding counts and no row is made.
    int AddListRows(const XMLTree& tree, const XMLNode* rovat, const QString& rowText, const XMLNode* subsection,
                    const CheckMessageList& findings, ICheckListControl* list, const QString& fallback = QString());
    // The same with the position text given directly (no rovat element).
    int AddListRows(const XMLTree& tree, const QString& rowText, const QString& positionText,
                    const CheckMessageList& findings, ICheckListControl* list);

    // ---- value readers (path empty: the element itself)
    // True when the text exists; copied to out.
    bool HasPathText(const XMLTree& tree, const XMLNode* node, QStringView path, QString& out) const;
    // Missing: !required (out untouched). Found: out = text; true when exactLength is 0 or the
    // UTF-16 length equals it.
    bool CheckText(const XMLTree& tree, const XMLNode* node, QStringView path, bool required, int exactLength,
                   QString* out = nullptr) const;
    // Missing: !required. Found: a base-10 number (blanks, sign, digits) that fits 32 bits
    // with nothing after it; a non-zero exact length must equal the text's length.
    bool IsInteger(const XMLTree& tree, const XMLNode* node, QStringView path, bool required, int exactLength,
                   int* out = nullptr) const;
    // Missing: !required. Found: a decimal number with "." (blanks, sign, digits, fraction,
    // exponent) whose value is not 0, with nothing after it.
    bool IsNonZeroNumber(const XMLTree& tree, const XMLNode* node, QStringView path, bool required) const;
    // Missing: !required (out untouched). Found: ParseDate decides; out gets the date, or an
    // invalid date when parsing failed.
    bool IsDate(const XMLTree& tree, const XMLNode* node, QStringView path, bool required,
                QDateTime* out = nullptr) const;
    // 10 characters, 9 digits and the check digit (sum of digit(i)*i mod 11, 10 counted as 0).
    static bool IsTaxId(const QString& text);
    // 11 digits, the 8th the check digit of the first 7 (weights 9 7 3 1 9 7 3).
    static bool IsTaxNumber(const QString& text);
    // Child elements (text nodes not counted); unless countAll, those with Törölve="true" are left out.
    int CountLiveChildren(const XMLTree& tree, const XMLNode* node, bool countAll) const;
    // True when the element's first child has a child of its own.
    static bool IsRovatFilled(const XMLNode* node);
    // A whole-text match of the registry-number pattern.
    static bool IsRegistryNumber(const QString& text);
    // Rules of the sections that accept everything: 1.
    int AcceptRovat(XMLTree& tree, XMLNode* node, ICheckListControl* list);
    int AcceptSubsections(XMLTree& tree, XMLNode* node, ICheckListControl* list);

    // ---- shared sub-checks (they append findings; they never write rows)
    // A structured address; true when every step passed. elementPrefix/countryPrefix: "tc:" and
    // "orszag:" for most callers, "cg:" for the company-legality request.
    bool CheckAddress(const XMLTree& tree, const XMLNode* address, CheckMessageList& findings, const QString& label,
                      bool recordWarnings, bool* hungarianAddress, const QString& elementPrefix = QStringLiteral("tc:"),
                      const QString& countryPrefix = QStringLiteral("orszag:"));
    // A natural person: name, birth date, mother's name, tax identification and residence.
    bool CheckPerson(const XMLTree& tree, const XMLNode* person, CheckMessageList& findings, const QString& label);
    // One 10-digit tax identifier at the path (empty: the element itself); the label is glued
    // to the message.
    void CheckTaxIdText(const XMLTree& tree, const XMLNode* element, QStringView path, CheckMessageList& findings,
                        const QString& label);
    // Count, nominal value, currency and amount in words.
    void CheckAmount(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings);
    // Share kind, then CheckAmount.
    void CheckShareData(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings);
    // The EUID of a company or the statement that it has none; true when nothing was added.
    bool CheckEuid(const XMLTree& tree, const XMLNode* company, CheckMessageList& findings, const QString& label);

    // ---- the sub-section loop of the list sections and its shared item checks
    // The item checks of one sub-section: the child and its position among the section's child
    // elements (0 the first).
    using SubsectionItems = std::function<void(XMLNode* child, int index, CheckMessageList& findings)>;
    // Walks the child elements of the section in document order: findings emptied, the deleted
    // flag cleared, a child with Törölve="true" sets it and is passed over, else the items run
    // and AddListRows lists them. 1 for a null section; the highest severity; without a list it
    // returns 3 at the first child whose listing gave 3.
    int CheckSubsections(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                         const SubsectionItems& items);
    // The loop without item checks (sections without a rule of their own).
    int CheckSubsectionsWithoutRule(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    // "vi:VáltozásIdőpontja" present but not a date: a warning.
    void CheckChangeDate(const XMLTree& tree, const XMLNode* item, CheckMessageList& findings) const;
    // "jv:Jogviszony/jv:Kezdete" and "…/jv:Vége" present but not dates: warnings.
    void CheckRelationDates(const XMLTree& tree, const XMLNode* item, CheckMessageList& findings) const;
    // "ci:CsatlakozásIdőpontja" present but not a date: a warning.
    void CheckJoiningDate(const XMLTree& tree, const XMLNode* item, CheckMessageList& findings) const;

    // ---- party sub-checks (labels: label + ": " + message, the bare message for an empty label)
    // The company identifier "ca:CégAzonosító"; true when nothing was added and the EUID and
    // address checks passed.
    bool CheckCompanyId(const XMLTree& tree, const XMLNode* id, CheckMessageList& findings, const QString& label);
    // The delivery agent "km:KézbesítésiMegbízott": a person, else a company.
    bool CheckDeliveryAgent(const XMLTree& tree, const XMLNode* agent, CheckMessageList& findings,
                            const QString& label);
    // The company reference "cm:Cégmutató" inside the element; false when it or its identifier
    // is missing, or a foreign company lacks its agent (unless foreign data is allowed).
    bool CheckCompanyReference(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings,
                               const QString& label, bool foreignAllowed);
    // A natural person in an office: person data, foreign residence, office codes, signing
    // certificate, delivery agent, representatives of a minor.
    bool CheckOfficer(const XMLTree& tree, const XMLNode* entry, CheckMessageList& findings, const QString& label);
    // A member: a person (CheckOfficer), a company (CheckCompanyReference), both or neither.
    bool CheckMember(const XMLTree& tree, const XMLNode* entry, CheckMessageList& findings, const QString& label,
                     bool personAndCompanyAllowed);
    // The representatives of a minor "szat:KiskorúKépviselője".
    bool CheckMinorsRepresentatives(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings,
                                    const QString& label);
    // The attachment list "melleklet:Mellékletek" (null: nothing).
    void CheckAttachments(const XMLTree& tree, const XMLNode* section, CheckMessageList& findings);
    // The list of documents not attached "NemCsatoltOkiratok" (null: nothing).
    void CheckUnattachedDocuments(const XMLTree& tree, const XMLNode* section, CheckMessageList& findings);
    // The legal representative who files the request (null: "Hiányzó rovat!"). A non-empty
    // first prefix selects the fixed names of the company requests; else every name is the
    // second prefix and the local name.
    void CheckLegalRepresentative(const XMLTree& tree, const XMLNode* element, CheckMessageList& findings,
                                  const QString& firstPrefix, const QString& secondPrefix);

    // ---- section rules of the company requests (tree, section element or null, row text, list)
    int CheckBearerShares(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckRegisteredShares(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckBonds(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckPublication(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEuRtPublication(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckShareCountAndValue(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckCompanyOwner(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckExecutorMember(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckForeignRegistryAuthority(XMLTree& tree, XMLNode* section, const QString& rowText,
                                      ICheckListControl* list);
    int CheckPreviousSeat(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);

    int CheckCompanyNameSection(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                                const QString& label);
    int CheckAddressSection(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                            const QString& label);
    int CheckDateSection(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                         const QString& itemPath, const QString& label);
    int CheckActivities(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckCapital(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckPredecessor(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckSuccessor(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    // entryNode: the node given to the request's entry point (the other section is found there).
    int CheckMergingPredecessor(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                                const XMLNode* entryNode);
    int CheckMergingSuccessor(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                              const XMLNode* entryNode);
    int CheckChamberMembership(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckDissolutionDecision(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckLiquidation(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckElectronicContacts(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckGroupMembership(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckCentralAdministration(XMLTree& tree, XMLNode* section, const QString& rowText,
                                   ICheckListControl* list);
    int CheckChangeDateOnly(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckOwnerRightsHolder(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckOfficialElectronicAddress(XMLTree& tree, XMLNode* section, const QString& rowText,
                                       ICheckListControl* list);
    int CheckEnterpriseType(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckGovernanceForm(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);

    int CheckRepresentatives(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckAuditors(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckSupervisoryBoard(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckControlCommittee(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    // companyForm: the request's company-form code ("12" and "17" allow a person and a company).
    int CheckForeignRepresentatives(XMLTree& tree, XMLNode* section, const QString& rowText,
                                    ICheckListControl* list, const QString& companyForm);
    int CheckNotaryMembers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);

    int CheckMembers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckUnionMembers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckJointVentureMembers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckShareholders(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckMortgages(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckSubMortgages(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckGroupCompanies(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckConsolidatedCompanies(XMLTree& tree, XMLNode* section, const QString& rowText,
                                   ICheckListControl* list);
    int CheckForeignCompany(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);

    // ---- the company-registration request: group walk, section walkers and dispatchers
    // The dispatcher of a walker: a section code and its element (null when absent).
    using SectionDispatch = std::function<int(int code, XMLNode* section)>;
    // Walks a group's sections. Document walk (no list, or the walk flag set, read at entry):
    // the children in order, each name looked up in the codes; an unknown name ends the walk with
    // 0, a 3 returns at once. Visit by number (a list and the walk flag clear): every code of
    // first..last with the first child of that name, or none; the maximum, at least 1.
    int WalkSections(XMLNode* group, ICheckListControl* list, int first, int last,
                     const std::map<QString, int>& codes, const QString& (*nameOf)(int),
                     const SectionDispatch& dispatch);
    int CheckCkDataSheet(XMLTree& tree, XMLNode* group, ICheckListControl* list);
    // node: the node given to CheckCkRequest.
    int CheckCkGeneralData(XMLTree& tree, XMLNode* node, XMLNode* group, ICheckListControl* list);
    int CheckCkFormDependentData(XMLTree& tree, XMLNode* group, ICheckListControl* list, const QString& companyForm);
    // The data-sheet sections 0–9 (others: 0).
    int CheckCkSheetSection(int code, XMLTree& tree, XMLNode* section, ICheckListControl* list);
    // The general sections 10–37 (others: 0).
    int CheckCkGeneralSection(int code, XMLTree& tree, XMLNode* node, XMLNode* section, ICheckListControl* list);
    // The company-form-dependent sections 38–81 (others: 0).
    int CheckCkFormDependentSection(int code, XMLTree& tree, XMLNode* section, ICheckListControl* list,
                                    const QString& companyForm);

    // ---- the tax statements of the company-registration request
    // The VAT statement's boxes (children prefix + local name, ticked when present) against the
    // statement's rules; every finding has severity 3. Then point i) against the document's
    // small-taxpayer statement heads (the KIVA message, or their control check).
    void CheckAfaNyilatkozat(XMLTree& tree, const XMLNode* section, CheckMessageList& findings,
                             const QString& prefix);
    // The small-taxpayer statement (prefix "ck:", or empty for unprefixed names): the KIVA tick
    // of the VAT statement, the company form, then each small taxpayer against the members.
    // Lists its own rows; the highest severity (1 without children), or 3 without rows when the
    // company form does not allow the statement and there is no list.
    int CheckSmallTaxpayerStatement(XMLTree& tree, XMLNode* statement, const QString& rowText,
                                    ICheckListControl* list, const QString& prefix);
    // Before the member and owner sections (codes 40-42, 55): when the request (the section's
    // grandparent) has no small-taxpayer statement, the document's statement heads get their
    // control check, so their structure-tree icons follow the members.
    void RefreshSmallTaxpayerHeads(const XMLTree& tree, const XMLNode* section);
    // The control check of a head run from inside a rule: what the outer check still reads is
    // saved and restored around it, and it is never nested more than one level (a check already
    // nested runs none: 0). Otherwise the head's severity.
    int RunNestedControlCheck(IFormNode* head);

    // ---- the change-registration request (walkers and dispatchers as the company request's;
    // the general and form-dependent sections reach the same rules by their change codes)
    int CheckVkDataSheet(XMLTree& tree, XMLNode* group, IFormDocument* doc, ICheckListControl* list);
    // node: the node given to CheckVkRequest.
    int CheckVkGeneralData(XMLTree& tree, XMLNode* node, XMLNode* group, IFormDocument* doc, ICheckListControl* list);
    int CheckVkFormDependentData(XMLTree& tree, XMLNode* group, ICheckListControl* list, const QString& companyForm);
    // The data-sheet sections 0-10; four depend on the form version (3.16.0). Others: 0.
    int CheckVkSheetSection(int code, XMLTree& tree, XMLNode* section, IFormDocument* doc, ICheckListControl* list);
    // The general sections 11-40 (14 refreshes the company identifier's control first). Others: 0.
    int CheckVkGeneralSection(int code, XMLTree& tree, XMLNode* node, XMLNode* section, IFormDocument* doc,
                              ICheckListControl* list);
    // The company-form-dependent sections 41-83. Others: 0.
    int CheckVkFormDependentSection(int code, XMLTree& tree, XMLNode* section, ICheckListControl* list,
                                    const QString& companyForm);

    // ---- the name-reservation request
    int CheckNkDataSheet(XMLTree& tree, XMLNode* group, ICheckListControl* list);
    // The data-sheet sections 0-4 (others, 5 included: 0).
    int CheckNkSection(int number, XMLTree& tree, XMLNode* section, ICheckListControl* list);
    // The reserved names: an empty group is one row (no image) and 3; an unknown entry ends the
    // list with the highest severity listed so far (at least 1).
    int CheckNkReservations(XMLTree& tree, XMLNode* group, ICheckListControl* list);

    // ---- the company-legality request
    // 0-2 to their rules; another number "Ismeretlen rovat" (3).
    int CheckCgtSection(int number, XMLTree& tree, XMLNode* section, ICheckListControl* list);
    // No "cgt:EljárásAláVontCég": 0 and no rows.
    int CheckCgtCaseData(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckCgtSubmitter(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckCgtStatement(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);

    // ---- the payment-order and enforcement-request forms (sections are children of the node)
    // 0-23 as the form's table; above 23 "Ismeretlen rovat". Own findings: empty position.
    int CheckPaymentOrderSection(int number, XMLTree& tree, XMLNode* section, IFormDocument* doc,
                                 ICheckListControl* list);
    int CheckPaymentOrderHeader(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckPaymentOrderPersons(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckPaymentOrderBank(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    // The claim rows; the principal reads the form version ("2.8.5": currency per row).
    int CheckPaymentOrderPrincipal(XMLTree& tree, XMLNode* section, const QString& rowText, IFormDocument* doc,
                                   ICheckListControl* list);
    int CheckPaymentOrderInterest(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckPaymentOrderCosts(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckPaymentOrderEvidence(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    // 0-26 as the form's table; above 26 "Ismeretlen rovat".
    int CheckEnforcementSection(int number, XMLTree& tree, XMLNode* section, ICheckListControl* list);
    int CheckEnforcementPersons(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementBaseDocument(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementCoDebtors(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementFinancialData(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementEmployers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementProperties(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementRealEstate(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementExecutionCosts(XMLTree& tree, XMLNode* section, const QString& rowText,
                                       ICheckListControl* list);
    int CheckEnforcementStatements(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementPrincipal(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementInterest(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    int CheckEnforcementCosts(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list);
    // The leading integer of a text (blanks, sign, digits; 0 without digits); values beyond 32
    // bits saturate, so they match no code.
    static int LeadingInteger(const QString& text);

    // ---- per-kind entry points of the content rules
    int CheckCkRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list);
    int CheckVkRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list, IFormDocument* doc);
    int CheckNkRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list);
    int CheckPaymentOrder(XMLTree& tree, XMLNode* node, ICheckListControl* list, IFormDocument* doc);
    int CheckEnforcement(XMLTree& tree, XMLNode* node, ICheckListControl* list);
    int CheckCgtRequest(XMLTree& tree, XMLNode* node, ICheckListControl* list);
    int CheckFoundingDeed(XMLTree& tree, XMLNode* node, ICheckListControl* list);

    // ---- settings and services
    // The ShowWarning option; the application installs its provider, the default answers true.
    static void SetShowWarningProvider(std::function<bool()> provider);
    static bool ShowWarning();
    // The configuration whose pick lists the sub-checks read; null: theConfig.
    void SetConfig(CConfig* config) { m_pConfig = config; }
    CConfig& Config() const;
    // The form version of the document being checked; empty without one.
    QString DocVersion() const;
    QString DocOrigVersion() const;

    // Saves what a nested check (a control check run from inside a rule) changes and restores it
    // when it ends: the walk and deleted flags, the document, and the checker's own schema
    // messages, error flags and first error line, which the outer check still reads.
    class CFlagsGuard
    {
    public:
        explicit CFlagsGuard(CXmlChecker& checker)
            : m_checker(checker), m_bWalk(checker.m_bWalk), m_bSkippedDeleted(checker.m_bSkippedDeleted),
              m_pDoc(checker.m_pDoc), m_Messages(checker.m_Messages), m_bException(checker.m_bException),
              m_bError(checker.m_bError), m_nFirstErrorLine(checker.m_nFirstErrorLine) {}
        ~CFlagsGuard()
        {
            m_checker.m_bWalk = m_bWalk;
            m_checker.m_bSkippedDeleted = m_bSkippedDeleted;
            m_checker.m_pDoc = m_pDoc;
            m_checker.m_Messages = m_Messages;
            m_checker.m_bException = m_bException;
            m_checker.m_bError = m_bError;
            m_checker.m_nFirstErrorLine = m_nFirstErrorLine;
        }
        CFlagsGuard(const CFlagsGuard&) = delete;
        CFlagsGuard& operator=(const CFlagsGuard&) = delete;

    private:
        CXmlChecker& m_checker;
        bool m_bWalk;
        bool m_bSkippedDeleted;
        IFormDocument* m_pDoc;
        QStringList m_Messages;
        bool m_bException;
        bool m_bError;
        int m_nFirstErrorLine;
    };

    // Pick-list bindings and look-up results kept while a scope is open (one rule call, one
    // content check): each list is bound once and each distinct look-up asked once. Scopes nest;
    // the outermost one empties the cache when it ends.
    class CListScope
    {
    public:
        explicit CListScope(CXmlChecker& checker);
        ~CListScope();
        CListScope(const CListScope&) = delete;
        CListScope& operator=(const CListScope&) = delete;

    private:
        CXmlChecker& m_checker;
    };
    // Rows of the pick list whose columns from firstColumn on equal the values (each a bound
    // parameter); -1 when the list is not available, -2 when the query failed.
    int CountListRows(int listId, const QStringList& values, int firstColumn = 0);

    // ---- members read by the rest of the program
    QByteArray m_strLastXml;          // the encoded bytes of the last report check
    bool m_bWalk = false;             // the walk flag of the last CheckContent
    bool m_bSkippedDeleted = false;   // a rule skipped a sub-section marked deleted
    IFormDocument* m_pDoc = nullptr;  // the document of the last CheckContent (not owned)

    // Encodes the serialised text for the filing file: UTF-8, or ISO-8859-2 with every
    // character the code page lacks written as a numeric character reference.
    static QByteArray EncodeXml(const QString& text, bool iso88592);

private:
    // Parses the bytes (utf16: the UTF-16 units of a QString, in the machine's order).
    bool Parse(const char* data, qsizetype size, bool utf16, const QString& schemaPath);

    std::unique_ptr<validation_detail::CReaderState> m_pReader; // null before Init and after Terminate
    SAX2XMLHandler* m_pHandler = nullptr; // the installed handler (the checker itself unless another is)
    CConfig* m_pConfig = nullptr;
    std::unique_ptr<validation_detail::CListCache> m_pListCache; // while a list scope is open
    int m_nListScopes = 0;
    int m_nNestedChecks = 0; // control checks run from inside a rule, now open
};

// Whole-text match with the program's pattern engine (no options); false when the pattern does
// not compile. Compiled patterns are cached.
bool RegexFullMatch(const QString& pattern, const QString& text);

// The program's one checker.
extern CXmlChecker theXmlChecker;
