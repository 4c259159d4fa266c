// The sub-section loop of the list sections of the company requests and the rules of the
// share, bond, publication, owner, executor, authority and previous-seat sections, the officer
// and representative sections and the member, pledge and company-reference sections.

#include "validation/CXmlChecker.h"

#include "core/XMLTree.h"

#include <algorithm>

namespace {

// Turns each kind of failure, a missing start node as well as a path that is not found, into a
// null pointer, so the rules need a single test.
const XMLNode* SubsectionFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

// Goes by the return code alone, 0 meaning success; the text itself is dropped. A null start node
// counts as no text.
bool SubsectionHasText(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    QString text;
    return start && tree.GetPathText(start, text, path) == 0;
}

// Severity 3 is an error and 2 a warning. The message is taken as it stands, so a caller that
// wants a label writes it into the text.
void SubsectionAdd(CheckMessageList& findings, int severity, const char16_t* message)
{
    findings.append({QString::fromUtf16(message), severity});
}

// The two share sections differ only in the share element.
int SubsectionShares(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                     ICheckListControl* list, const char16_t* shareElement)
{
    // The rule captures by reference. That is sound because CheckSubsections calls it only while
    // it runs and does not keep it.
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (const XMLNode* share = SubsectionFind(tree, child, QStringView(shareElement)))
            checker.CheckAmount(tree, share, findings);
        else
            SubsectionAdd(findings, 3, u"A részvény adatai nincsenek megadva");
        // Checked even when the share element is missing, so both findings can appear for one
        // item.
        checker.CheckChangeDate(tree, child, findings);
    });
}

// Shared by the two publication sections, which pass their own wording of the finding.
int SubsectionPublication(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                          ICheckListControl* list, const char16_t* message)
{
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!SubsectionHasText(tree, child, u"ktm:KözzétételMódja"))
            SubsectionAdd(findings, 3, message);
        checker.CheckChangeDate(tree, child, findings);
    });
}

// An address that must be present, checked without a label.
void SubsectionAddress(CXmlChecker& checker, const XMLTree& tree, const XMLNode* item, CheckMessageList& findings,
                       const char16_t* missing, const QString& label = QString())
{
    // The result of CheckAddress is dropped: only the findings decide about the row. The label
    // applies to findings inside the address, while the text for a missing address is used
    // unchanged and must already contain the label.
    if (const XMLNode* address = SubsectionFind(tree, item, u"tc:TagoltCím"))
        checker.CheckAddress(tree, address, findings, label, CXmlChecker::ShowWarning(), nullptr);
    else
        SubsectionAdd(findings, 3, missing);
}

// An officer rule: the officer with a label, then the relation dates (optional) and the change date.
int SubsectionOfficers(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                       ICheckListControl* list, const QString& label, bool relationDates)
{
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // The result is not needed, as CheckOfficer receives the same findings list.
        // CheckNotaryMembers differs and turns a false result into a finding of its own.
        checker.CheckOfficer(tree, child, findings, label);
        if (relationDates)
            checker.CheckRelationDates(tree, child, findings);
        checker.CheckChangeDate(tree, child, findings);
    });
}

// A member rule: joining date, member, relation dates and change date as switched.
int SubsectionMembers(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                      ICheckListControl* list, bool joiningDate, bool relationDates)
{
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // The calls fix the order of the findings for an item: joining date, member, relation
        // dates, change date.
        if (joiningDate)
            checker.CheckJoiningDate(tree, child, findings);
        checker.CheckMember(tree, child, findings, QString(), false);
        if (relationDates)
            checker.CheckRelationDates(tree, child, findings);
        checker.CheckChangeDate(tree, child, findings);
    });
}

// The mortgage and sub-mortgage sections: pledgor and pledgee of their own prefix.
int SubsectionPledges(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                      ICheckListControl* list, const QString& prefix)
{
    // The names are put together once, outside the rule, and the rule refers to them for each
    // item. With the prefix "r0209:" this one becomes "r0209:Zálogkötelezett", so the prefix must
    // bring its colon.
    const QString pledgorName = prefix + QStringLiteral("Zálogkötelezett");
    const QString pledgeeName = prefix + QStringLiteral("Zálogjogosult");
    const QString markName = prefix + QStringLiteral("ZálogjogosultVagyBizományos");
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (const XMLNode* pledgor = SubsectionFind(tree, child, pledgorName))
            checker.CheckMember(tree, pledgor, findings, QStringLiteral("Zálogkötelezett"), false);
        else
            SubsectionAdd(findings, 3, u"A zálogkötelezett adatai nincsenek megadva");
        if (const XMLNode* pledgee = SubsectionFind(tree, child, pledgeeName)) {
            // The mark is searched below the pledgee element, not below the item, and is asked
            // only when there is a pledgee. A missing pledgee therefore gives one finding, not
            // two.
            if (!SubsectionHasText(tree, pledgee, markName))
                SubsectionAdd(findings, 3, u"Zálogjogosult: Nincs bejelölve a zálogjogosult/zálogjogosulti bizományos");
            checker.CheckMember(tree, pledgee, findings, QStringLiteral("Zálogjogosult"), false);
        } else {
            SubsectionAdd(findings, 3, u"A zálogjogosult adatai nincsenek megadva");
        }
        checker.CheckChangeDate(tree, child, findings);
    });
}

// A company-reference rule: the reference, the rule's own finding when it fails, the dates.
int SubsectionCompanies(CXmlChecker& checker, XMLTree& tree, XMLNode* section, const QString& rowText,
                        ICheckListControl* list, bool foreignAllowed, const char16_t* failed, bool relationDates)
{
    return checker.CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // The rule's own finding comes on top of whatever CheckCompanyReference has appended to
        // the same list.
        if (!checker.CheckCompanyReference(tree, child, findings, QString(), foreignAllowed))
            SubsectionAdd(findings, 3, failed);
        if (relationDates)
            checker.CheckRelationDates(tree, child, findings);
        checker.CheckChangeDate(tree, child, findings);
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The loop and its shared item checks

int CXmlChecker::CheckSubsections(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list,
                                  const SubsectionItems& items)
{
    // A section that is absent counts as free of findings: 1 is the lowest result and adds no
    // rows.
    if (!section)
        return 1;
    // The address checks of the sub-sections bind their pick lists once.
    CListScope lists(*this);
    // The result is the highest value that AddListRows gave for any item, starting from 1. If
    // three items give 1, 2 and 1, the section returns 2.
    int maximum = 1;
    int index = -1;
    CheckMessageList findings;
    QString deleted;
    for (int i = 0; i < section->GetChildCount(); ++i) {
        XMLNode* child = section->GetChild(i);
        if (!child || !child->IsElement())
            continue;
        // Counts element children only, and deleted ones too, since it rises before that test.
        // With a deleted first element, the second still gets index 1, its true position among the
        // elements.
        ++index;
        // One list serves all items, so it must be emptied here; otherwise the findings of one
        // item would show up again at the next.
        findings.clear();
        // Reset for each element, so after the loop it tells whether the last element was a
        // deleted one. A section without elements leaves the old value.
        m_bSkippedDeleted = false;
        // Only the exact value "true" marks an item as deleted. Such an item is not checked and
        // gets no rows from this loop. The attribute text is read only after a successful call, so
        // a value left from an earlier item does no harm.
        if (tree.GetAttribute(child, u"Törölve", deleted) == 0 && deleted == u"true") {
            m_bSkippedDeleted = true;
            continue;
        }
        // An empty rule is allowed. The item then reaches AddListRows with an empty list of
        // findings.
        if (items)
            items(child, index, findings);
        // Without a list control this call still supplies the severity that quick mode needs. With
        // a list control the loop goes through all items, so that an error in the first does not
        // hide the rows of the rest.
        maximum = std::max(maximum, AddListRows(tree, section, rowText, child, findings, list));
        // Quick mode stops at the first error; a warning never stops it.
        if (!list && maximum == 3)
            return 3;
    }
    return maximum;
}

// For sections that need their rows but have no rule of their own. Deleted items are skipped here
// as well, because the loop is the same.
int CXmlChecker::CheckSubsectionsWithoutRule(XMLTree& tree, XMLNode* section, const QString& rowText,
                                             ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, {});
}

// A failure is only a warning, so it does not end a quick run. Nearly all rules here call it last,
// which puts its finding after those about the content.
void CXmlChecker::CheckChangeDate(const XMLTree& tree, const XMLNode* item, CheckMessageList& findings) const
{
    if (!IsDate(tree, item, u"vi:VáltozásIdőpontja", false))
        SubsectionAdd(findings, 2, u"A változás időpontja hibás");
}

// Start and end are tested separately, so an item can get both warnings. Each date is judged
// alone; the two are not compared with each other.
void CXmlChecker::CheckRelationDates(const XMLTree& tree, const XMLNode* item, CheckMessageList& findings) const
{
    if (!IsDate(tree, item, u"jv:Jogviszony/jv:Kezdete", false))
        SubsectionAdd(findings, 2, u"A jogviszony kezdőidőpontja hibás");
    if (!IsDate(tree, item, u"jv:Jogviszony/jv:Vége", false))
        SubsectionAdd(findings, 2, u"A jogviszony végidőpontja hibás");
}

// Used for union and joint venture members, the two sections that switch the joining date on in
// SubsectionMembers.
void CXmlChecker::CheckJoiningDate(const XMLTree& tree, const XMLNode* item, CheckMessageList& findings) const
{
    if (!IsDate(tree, item, u"ci:CsatlakozásIdőpontja", false))
        SubsectionAdd(findings, 2, u"A csatlakozás időpontja hibás");
}

// ---------------------------------------------------------------------------------------------
// Share, bond, publication, owner, executor, authority and previous-seat sections

int CXmlChecker::CheckBearerShares(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return SubsectionShares(*this, tree, section, rowText, list, u"r0410:Részvény");
}

// Same rule as for bearer shares; only the prefix of the share element differs, r0510 instead of
// r0410.
int CXmlChecker::CheckRegisteredShares(XMLTree& tree, XMLNode* section, const QString& rowText,
                                       ICheckListControl* list)
{
    return SubsectionShares(*this, tree, section, rowText, list, u"r0510:Részvény");
}

// Follows the share rule with the bond element in its place: the bond goes through the same
// CheckAmount, so count, nominal value, currency and amount in words are required here too.
int CXmlChecker::CheckBonds(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (const XMLNode* bond = SubsectionFind(tree, child, u"kotveny:Kötvény"))
            CheckAmount(tree, bond, findings);
        else
            SubsectionAdd(findings, 3, u"A kötvény adatai nincsenek megadva");
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckPublication(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return SubsectionPublication(*this, tree, section, rowText, list, u"A közzététel módja hibás vagy hiányzik");
}

// Applies the rule of CheckPublication; only the punctuation of the finding differs.
int CXmlChecker::CheckEuRtPublication(XMLTree& tree, XMLNode* section, const QString& rowText,
                                      ICheckListControl* list)
{
    return SubsectionPublication(*this, tree, section, rowText, list, u"A közzététel módja hibás, vagy hiányzik");
}

int CXmlChecker::CheckShareCountAndValue(XMLTree& tree, XMLNode* section, const QString& rowText,
                                         ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // Goes through CheckShareData, so the kind of share is required besides the amount. The
        // bearer and registered sections call CheckAmount directly and do not ask for it.
        if (const XMLNode* shares = SubsectionFind(tree, child, u"reszveny:RészvényAdatok"))
            CheckShareData(tree, shares, findings);
        else
            SubsectionAdd(findings, 3, u"A részvény adatok nincsenek megadva");
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckCompanyOwner(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // The empty label leaves the person's findings without a prefix. The return value is
        // dropped, since the findings already carry the severity.
        if (const XMLNode* person = SubsectionFind(tree, child, u"szm:Személymutató"))
            CheckPerson(tree, person, findings, QString());
        else
            SubsectionAdd(findings, 3, u"A személy adatai nincsenek megadva");
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckExecutorMember(XMLTree& tree, XMLNode* section, const QString& rowText,
                                     ICheckListControl* list)
{
    // Declared outside the rule because the rule refers to it by reference; it lives until the
    // loop has returned.
    const QString label = QStringLiteral("Szolgálati hely");
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (const XMLNode* person = SubsectionFind(tree, child, u"szm:Személymutató"))
            CheckPerson(tree, person, findings, QString());
        else
            SubsectionAdd(findings, 3, u"A személy adatai nincsenek megadva");
        // Person and place of service are tested independently, so an item lacking both gets two
        // errors. Inside the place, the number, the court and the address are likewise reported
        // one by one.
        if (const XMLNode* place = SubsectionFind(tree, child, u"r0218:SzolgálatiHely")) {
            if (!SubsectionHasText(tree, place, u"r0218:JelzőSzám"))
                SubsectionAdd(findings, 3, u"Szolgálati hely: A jelzőszám nincs megadva, vagy hibás");
            if (!SubsectionHasText(tree, place, u"r0218:BíróságNeve"))
                SubsectionAdd(findings, 3, u"Szolgálati hely: A bíróság neve nincs megadva, vagy hibás");
            SubsectionAddress(*this, tree, place, findings, u"Szolgálati hely: A cím nincsen megadva", label);
        } else {
            SubsectionAdd(findings, 3, u"A szolgálati hely adatai nincsenek megadva");
        }
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckForeignRegistryAuthority(XMLTree& tree, XMLNode* section, const QString& rowText,
                                               ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!SubsectionHasText(tree, child, u"nev:Név"))
            SubsectionAdd(findings, 3, u"A név hibás vagy nincs megadva");
        // The address is searched directly below the item and its findings carry no label.
        SubsectionAddress(*this, tree, child, findings, u"A hatóság címe nincs megadva");
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckPreviousSeat(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // The item holds just an address and a change date. As elsewhere, an address without a
        // country is judged by the Hungarian rules.
        SubsectionAddress(*this, tree, child, findings, u"A cím nincsen megadva");
        CheckChangeDate(tree, child, findings);
    });
}

// ---------------------------------------------------------------------------------------------
// Officer and representative sections

int CXmlChecker::CheckRepresentatives(XMLTree& tree, XMLNode* section, const QString& rowText,
                                      ICheckListControl* list)
{
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        if (!SubsectionHasText(tree, child, u"r13:KépviseletMódja"))
            SubsectionAdd(findings, 3, u"A képviselet módja nincs megadva");
        if (const XMLNode* office = SubsectionFind(tree, child, u"tisztseg:Tisztség")) {
            // The office may have one child at most; two or more give the error. A missing office
            // gets a different finding, so the two cases exclude each other.
            if (office->GetChildCount() > 1)
                SubsectionAdd(findings, 3, u"Tisztség: A tisztség szöveges megadása mellett más elem nem jelölhető be");
        } else {
            SubsectionAdd(findings, 3, u"A tisztség nincs megadva");
        }
        CheckOfficer(tree, child, findings, QStringLiteral("Képviseletre jogosult"));
        // Officer and company reference are both checked on the same item, whatever the first one
        // returned. Only the officer's findings carry the label, and a foreign company is not
        // allowed.
        CheckCompanyReference(tree, child, findings, QString(), false);
        CheckRelationDates(tree, child, findings);
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckAuditors(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // The same label goes to the officer and to the company reference, so the findings of both
    // start alike.
    const QString label = QStringLiteral("r14:Könyvvizsgáló");
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        CheckOfficer(tree, child, findings, label);
        CheckCompanyReference(tree, child, findings, label, false);
        CheckRelationDates(tree, child, findings);
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckSupervisoryBoard(XMLTree& tree, XMLNode* section, const QString& rowText,
                                       ICheckListControl* list)
{
    // Relation dates are switched on, so an item gets the officer check, the two relation dates
    // and the change date, in that order.
    return SubsectionOfficers(*this, tree, section, rowText, list, QStringLiteral("Felügyelőbizottsági tag"), true);
}

int CXmlChecker::CheckControlCommittee(XMLTree& tree, XMLNode* section, const QString& rowText,
                                       ICheckListControl* list)
{
    // Differs from the supervisory board only in the label.
    return SubsectionOfficers(*this, tree, section, rowText, list, QStringLiteral("Bizottsági tag"), true);
}

int CXmlChecker::CheckForeignRepresentatives(XMLTree& tree, XMLNode* section, const QString& rowText,
                                             ICheckListControl* list, const QString& companyForm)
{
    // Worked out once for the whole section. The forms "12" and "17" pass true to CheckMember, any
    // other form passes false, as the remaining member and pledge rules do.
    const bool both = companyForm == u"12" || companyForm == u"17";
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        CheckMember(tree, child, findings, QString(), both);
        CheckRelationDates(tree, child, findings);
        CheckChangeDate(tree, child, findings);
    });
}

int CXmlChecker::CheckNotaryMembers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    const QString label = QStringLiteral("Közjegyző tag");
    return CheckSubsections(tree, section, rowText, list, [&](XMLNode* child, int, CheckMessageList& findings) {
        // A failed officer check adds this error besides the findings the check itself appended,
        // which stand without a label.
        if (!CheckOfficer(tree, child, findings, QString()))
            SubsectionAdd(findings, 3, u"A tag adatai nincsenek megadva");
        // A missing block adds no finding by itself. The voting right and the address are asked
        // only when the block exists.
        if (const XMLNode* data = SubsectionFind(tree, child, u"r0121:KözjegyzőTagokAdatai")) {
            // A bad voting right is a warning, whereas a missing address in the same block is an
            // error.
            if (!IsNonZeroNumber(tree, data, u"r0121:SzavazatiJogTerjedelme", false))
                SubsectionAdd(findings, 2, u"Közjegyző tag: A szavazati jog terjedelme hiányzik, vagy hibás");
            SubsectionAddress(*this, tree, data, findings, u"Közjegyző tag: A cím nincsen megadva", label);
        }
        CheckChangeDate(tree, child, findings);
    });
}

// ---------------------------------------------------------------------------------------------
// Member, pledge and company-reference sections

int CXmlChecker::CheckMembers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // No joining date, but relation dates. The two switches at the end are all that separates the
    // four member sections.
    return SubsectionMembers(*this, tree, section, rowText, list, false, true);
}

int CXmlChecker::CheckUnionMembers(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // The fullest variant: joining date, member, both relation dates and change date.
    return SubsectionMembers(*this, tree, section, rowText, list, true, true);
}

int CXmlChecker::CheckJointVentureMembers(XMLTree& tree, XMLNode* section, const QString& rowText,
                                          ICheckListControl* list)
{
    // With a joining date but without relation dates.
    return SubsectionMembers(*this, tree, section, rowText, list, true, false);
}

int CXmlChecker::CheckShareholders(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // Both switches are off, leaving the member and the change date.
    return SubsectionMembers(*this, tree, section, rowText, list, false, false);
}

int CXmlChecker::CheckMortgages(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // The prefix selects the elements of this section. A wrong one would not fail openly: each
    // item would be reported as having neither pledgor nor pledgee.
    return SubsectionPledges(*this, tree, section, rowText, list, QStringLiteral("r0209:"));
}

int CXmlChecker::CheckSubMortgages(XMLTree& tree, XMLNode* section, const QString& rowText, ICheckListControl* list)
{
    // Same rule as for mortgages, on elements with the prefix r0409.
    return SubsectionPledges(*this, tree, section, rowText, list, QStringLiteral("r0409:"));
}

int CXmlChecker::CheckGroupCompanies(XMLTree& tree, XMLNode* section, const QString& rowText,
                                     ICheckListControl* list)
{
    // Foreign companies are not allowed, and the relation dates are checked, which the other two
    // company sections leave out.
    return SubsectionCompanies(*this, tree, section, rowText, list, false, u"A cég adatai nincsenek megadva", true);
}

int CXmlChecker::CheckConsolidatedCompanies(XMLTree& tree, XMLNode* section, const QString& rowText,
                                            ICheckListControl* list)
{
    // Foreign companies are not allowed here either; without relation dates, only the change date
    // follows the reference.
    return SubsectionCompanies(*this, tree, section, rowText, list, false,
                               u"A cég adatai nincsenek megadva vagy hibásak", false);
}

// The only company section that allows a foreign company. Relation dates are off, so the reference
// and the change date remain.
int CXmlChecker::CheckForeignCompany(XMLTree& tree, XMLNode* section, const QString& rowText,
                                     ICheckListControl* list)
{
    // A foreign company needs no delivery agent here.
    return SubsectionCompanies(*this, tree, section, rowText, list, true, u"A cég adatai nincsenek megadva", false);
}
