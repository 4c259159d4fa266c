#pragma once

// The filing-XML mappers of contract templates: CSzerzodesmintaXml is the base of every mapper
// that fills a contract template from a company-registration or change-registration request or
// builds request sections from the template's data blocks. It carries the shared machinery
// (one field from or to an element path, dates, addresses, activity codes, registration
// numbers, lists of request entries onto runs of sibling blocks, members, change dates) and the
// standard handler of every section that each company form has. The per-form classes derive
// from it (see blockdocs/README.md).
//
// Values cross the request tree decoded: a text node's text is the value as it stands, and a
// written value is one text node (never parsed), so the translating tree that serialises the
// request encodes it.

#include <QDate>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class CDataBlock;
struct CBlockTreeItem;
struct CRequestForm;
class CSzerCtrl;
class CSzerzodesmintaDoc;
class XMLNode;
class XMLTree;

// The ordered set of names already written as representatives (owned by the caller).
using CWrittenNames = std::set<QString>;

// Receives the progress of a request walk: (total, position) with total >= 0 switches the bar on
// or moves it, total -1 switches it off.
using CMappingProgressSink = std::function<void(int total, int position)>;

// The change date of a change request: a date with a validity status (1899-12-30, valid, after
// construction).
struct CChangeDate
{
    QDate value{1899, 12, 30};
    bool valid = true;
};

// The element and block names of one form's officer mapping.
struct COfficerNames
{
    const char16_t* listBlock;      // root-relative
    const char16_t* representation; // "r13:KépviseletMódja" (read by local name, written as given)
    const char16_t* person;         // below the entry
    const char16_t* officeImport;   // below the entry's office element (RepresentativeOffice)
    const char16_t* name;           // below the person
    const char16_t* entry;          // new entry's name
    const char16_t* officeExport;   // created in the entry, before the person
    const char16_t* relation[3];    // relation, start, end
};

class CSzerzodesmintaXml
{
public:
    // Form codes of the contract templates (13 generic … 22 Vi).
    static constexpr int kFormEc = 15;

    // mode: 0 registration request, 1 change request. formCode: the document's company form.
    CSzerzodesmintaXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode);
    CSzerzodesmintaXml(const CSzerzodesmintaXml&) = delete;
    CSzerzodesmintaXml& operator=(const CSzerzodesmintaXml&) = delete;

    // ---- virtual operations, in their fixed order
    virtual ~CSzerzodesmintaXml();
    // A new parentless request element with the request's name and attributes holding the
    // exported sections (the caller owns it); null when nothing can be exported.
    virtual std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) = 0;
    // Fills the document from the request.
    virtual void ImportFromXml(const XMLNode* request) = 0;
    virtual void ImportShortName(const XMLNode* section);
    virtual void ImportOperatingPeriod(const XMLNode* section);
    virtual void ImportSignatories(const XMLNode* section);
    virtual void ImportAuditor(const XMLNode* section);
    // One member per child element of the section into the children of parent (null: nothing).
    virtual void ImportMembers(const XMLNode* section, CDataBlock* parent);
    virtual void ExportShortName(XMLNode* out, const XMLNode* source);
    virtual void ExportOperatingPeriod(XMLNode* out, const XMLNode* source);
    virtual void ExportAuditor(XMLNode* out, const XMLNode* source);
    // A new parentless "tsz:TermészetesSzemély" or "cm:Cégmutató" element for the member block
    // (the caller owns it); null without a name.
    virtual std::unique_ptr<XMLNode> ExportMember(CDataBlock* block);

    // The office element ("Tisztség", any prefix) of a representative entry: in the entry itself,
    // where the court's requests and the downloaded company data hold it, else below the entry's
    // natural person ("TermészetesSzemély"), where older files hold it. Null when neither has one.
    // Every reading of an entry's office goes through it (the imports and the change-request merge).
    static const XMLNode* RepresentativeOffice(const XMLNode* entry);

    // ---- import machinery
    // Parses the text as a date and stores it as a long date ("2024. március 5."); the field is
    // left as it was when the text is no date or the block or field is missing.
    void SetDateControl(const QString& text, CDataBlock* block, const QString& controlName);
    // The field of the block from the element at path below element, by the field's type.
    void ImportControl(const XMLNode* element, QStringView path, const QString& controlName, CDataBlock* block);
    // The entries of section from the first-th element on into the children of parent, one
    // field each; ends at the first entry without path or target without the field.
    void ImportControlList(const XMLNode* section, int first, QStringView path, const QString& controlName,
                           CDataBlock* parent);
    // The entry's natural person (name, home) with the dates of the legal relation (and the
    // fixed/indefinite pair) into the block, read by local name (FindLocal); nothing without
    // the person's name.
    void ImportPersonWithRelation(CDataBlock* block, const XMLNode* entry);
    // The change date from the deed date of the document; invalid when there is none.
    void ReadChangeDate();

    // ---- export machinery
    // Creates path below element (every step new) and writes the field into the last element;
    // the nearest "Alrovat"/"Alrovat1" ancestor gets "sorszám" and is the result. Null when the
    // block or field is missing or no such ancestor exists.
    XMLNode* ExportControl(XMLNode* element, QStringView path, const QString& controlName, CDataBlock* block);
    // Appends "vi:VáltozásIdőpontja" to a change-request entry that holds a value.
    void AddChangeDate(XMLNode* entry);
    // One entry per child of parent holding the field, up to the first child without it.
    void ExportControlList(XMLNode* section, QStringView path, const QString& controlName, CDataBlock* parent);
    // One entry per member child of parent, up to the first empty or non-repeatable child.
    void ExportMemberList(XMLNode* out, const XMLNode* source, CDataBlock* parent);

    // ---- standard section handlers (import)
    void ImportCompanyName(const XMLNode* section);
    void ImportForeignName(const XMLNode* section);
    void ImportSeat(const XMLNode* section);
    void ImportSites(const XMLNode* section);
    void ImportBranches(const XMLNode* section);
    void ImportDeedDate(const XMLNode* section);
    void ImportActivities(const XMLNode* section);
    void ImportSubscribedCapital(const XMLNode* section);
    void ImportSupervisoryBoard(const XMLNode* section);
    void ImportCentralAdministration(const XMLNode* section);
    void ImportPeriodFromNode(const XMLNode* section, CDataBlock* block);
    // The appointed managers from the gathered representative entries.
    void ImportManagers(const std::vector<const XMLNode*>& entries);
    void ImportCompanyIdentity(const XMLNode* element);
    void ImportIdentityName(const XMLNode* element);
    void ImportIdentitySeat(const XMLNode* element);

    // ---- standard section handlers (export)
    void ExportCompanyName(XMLNode* out, const XMLNode* source);
    void ExportForeignName(XMLNode* out, const XMLNode* source);
    void ExportSeat(XMLNode* out, const XMLNode* source);
    void ExportSites(XMLNode* out, const XMLNode* source);
    void ExportBranches(XMLNode* out, const XMLNode* source);
    void ExportDeedDate(XMLNode* out, const XMLNode* source);
    void ExportActivities(XMLNode* out, const XMLNode* source);
    void ExportSubscribedCapital(XMLNode* out, const XMLNode* source);
    void ExportSupervisoryBoard(XMLNode* out, const XMLNode* source);
    void ExportCentralAdministration(XMLNode* out, const XMLNode* source);
    void ExportPeriodOfBlock(XMLNode* out, const XMLNode* source, CDataBlock* block);
    // The appointed managers as independent representatives; each name goes into written.
    void ExportManagers(XMLNode* out, const XMLNode* source, CWrittenNames& written);
    // Managers, independent representatives not yet written, joint representatives; members are
    // looked up in the blocks of memberPaths (full paths joined by "|"; empty: none).
    void ExportSignatories(XMLNode* out, const XMLNode* source, CWrittenNames& written,
                           const QString& memberPaths = {});
    void WriteApplicant(XMLNode* element);
    void WriteApplicantName(XMLNode* element);
    void WriteApplicantSeat(XMLNode* element);

    // ---- progress of the request walks
    // None by default; the import and export commands pass the shell's status-bar progress
    // (IFormDocShell::SetProgress).
    void SetProgressSink(CMappingProgressSink sink) { m_progress = std::move(sink); }

    CSzerzodesmintaDoc* m_pDoc; // not owned
    std::int32_t mode;
    CChangeDate changeDate;
    int m_nFormCode;

protected:
    // Walks a list of entries onto the child blocks of a parent, one block per entry: the
    // existing children in order, or, once a block whose template may be copied has taken an
    // entry (or the children ran out), new copies of the last target. Null when no block can be
    // had (the parent has no child, or the last target may not be copied).
    class CBlockWalk
    {
    public:
        CBlockWalk(CSzerzodesmintaDoc& doc, CDataBlock* parent);
        // The block for the current entry.
        CDataBlock* Target();
        // The current entry went into the block Target gave.
        void Placed();

    private:
        CSzerzodesmintaDoc& m_doc;
        CBlockTreeItem* m_current; // the tree item the walk stands on; null: none
        CDataBlock* m_last = nullptr;
    };

    // Keeps the block tree's updates suspended for its lifetime; collapses the block's item
    // (when given) at the end.
    class CTreeFillScope
    {
    public:
        CTreeFillScope(CSzerzodesmintaDoc& doc, CDataBlock* collapse = nullptr);
        ~CTreeFillScope();
        void Collapse(CDataBlock* block);
        CTreeFillScope(const CTreeFillScope&) = delete;
        CTreeFillScope& operator=(const CTreeFillScope&) = delete;

    private:
        CSzerzodesmintaDoc& m_doc;
        CDataBlock* m_collapse;
    };

    // The tree every request look-up and new node goes through (translation plays no part:
    // texts are never set by parsing).
    static const XMLTree& Xml();
    // The block at the path below the document's root path; null when missing.
    CDataBlock* FindBlock(const QString& relativePath) const;
    // The element at path below node; null when missing.
    static const XMLNode* Find(const XMLNode* node, QStringView path);
    // The text at path; false (text empty) when the element is missing or has no text.
    static bool PathText(const XMLNode* node, QStringView path, QString& text);
    // A new element appended to parent; returns it.
    static XMLNode* AppendElement(XMLNode* parent, const QString& name);
    // The same holding one text node with the value (none for an empty value).
    static XMLNode* AppendTextElement(XMLNode* parent, const QString& name, const QString& value);
    // Replaces the content of the element by one text node with the value.
    static void SetElementText(XMLNode* element, const QString& value);
    // Sets "sorszám" to the number of children of the element's parent.
    static void SetSerialNumber(XMLNode* entry);
    // A new entry prefix + "Alrovat" appended to section, numbered.
    static XMLNode* AppendEntry(XMLNode* section, const QString& prefix);
    // Creates every step of path below element anew; the element itself for an empty path.
    static XMLNode* CreatePath(XMLNode* element, QStringView path);
    // A new parentless element with the name and attributes of the source (no children).
    static std::unique_ptr<XMLNode> CopyElementHead(const XMLNode* source);
    // The date a field's text names ("parses"): a real date; a place-and-date field (type 8) is
    // tried from each '1' or '2' in turn, the first that parses wins.
    static bool ControlDate(const CSzerCtrl* control, QDate& date);
    static bool TextDate(const QString& text, QDate& date);
    // "2024-03-05".
    static QString FilingDate(const QDate& date);
    // Registration numbers: ten digits in the court's written form, dashes before index 4 and 2
    // where those characters exist, once blanks and dashes are gone ("01 10 654321" and
    // "0110654321" both give "01-10-654321").
    static QString FormatRegistrationNumber(const QString& number);
    // The export form: the number without blanks and dashes.
    static QString BareRegistrationNumber(const QString& number);
    // The field as a registration number of the kind (1, 2, 3).
    void SetRegistrationNumber(CDataBlock* block, const QString& controlName, const QString& number, int kind);
    // The element name of a registration-number kind.
    static QString RegistrationNumberElement(std::int32_t kind);
    // Sets an option field on or off; false when the field is missing.
    static bool SetOption(CDataBlock* block, const QString& name, bool on);
    // Fills an address field from the element; false when the field is missing or no address.
    static bool SetAddressControl(CDataBlock* block, const QString& name, const XMLNode* address);
    // The date fields' fixed/indefinite pair after a start (start true) or end date.
    static void SetRelationPair(CDataBlock* block, bool start);
    // The first of the alternatives ("a|b") found below node.
    static const XMLNode* FindFirstOf(const XMLNode* node, QStringView alternatives);
    // The same with every step compared by its local name on both sides, so that a path finds
    // its elements prefixed ("r13:KépviseletMódja", as downloads hold them) or bare (as the
    // Bt's and the Vi's own exports write them); null when no alternative is found.
    static const XMLNode* FindLocal(const XMLNode* node, QStringView alternatives);
    // Its text; false (text empty) when the element is missing or has no text.
    static bool LocalPathText(const XMLNode* node, QStringView alternatives, QString& text);
    // The relation element with its start and end dates (names: relation, start, end) when the
    // block's "JogviszonyKezdete" holds a value and is a date field; dates that do not parse are
    // left out.
    static void WriteRelationDates(XMLNode* entry, const CDataBlock* block, const char16_t* const names[3]);
    // The officers of the section into the children of the form's list block: an entry is taken
    // when its representation is "önálló", its office (RepresentativeOffice) is exactly
    // "ügyvezető" and its person has a name.
    void ImportOfficers(const XMLNode* section, const COfficerNames& names);
    // One officer entry from the block (its "Név" must hold a value), the office before the person
    // as the court's schema orders them; the name goes into written.
    void ExportOfficer(XMLNode* out, CDataBlock* block, const COfficerNames& names, const QString& office,
                       CWrittenNames& written);
    // The officers of the form's list block: its children up to the first that is no member block
    // or has no valued "Név" (Ec: the block itself when it is a non-empty member block).
    void ExportOfficers(XMLNode* out, const COfficerNames& names, bool blockItself, CWrittenNames& written);
    // The officers of the names and after them the signatories not written yet, looked up below
    // memberPath; nothing without the officers' list block.
    void ExportOfficersAndSignatories(XMLNode* out, const XMLNode* source, const COfficerNames& names,
                                      bool blockItself, const QString& memberPath);
    // The members of the section into / out of the "Tagok" list block; nothing without the block.
    void ImportMemberBlock(const XMLNode* section);
    void ExportMemberBlock(XMLNode* out, const XMLNode* source);
    // A non-empty block of type 2.
    static bool IsMemberBlock(const CDataBlock* block);
    // The field holds a value.
    static bool HoldsValue(const CSzerCtrl* control);
    // Starts, moves or (total -1) ends the progress shown for a request walk.
    void Progress(int total, int position) const;

    // ---- the request walk of the per-form request mappers (SzerzodesmintaRequestXml.cpp)
    // The groups of the request into the document; a null request only ends the progress.
    void ImportRequest(const XMLNode* request, const CRequestForm& form);
    // A new request with the recognised groups and the handled sections (the caller owns it);
    // null for a null request.
    std::unique_ptr<XMLNode> ExportRequest(const XMLNode* request, const CRequestForm& form);
    // The group handlers: the data sheet is the same for every form; the other two follow the
    // form's description. Each export returns a new group element (the caller owns it).
    void ImportAdatlap(const XMLNode* group, const CRequestForm& form);
    void ImportAltalanosAdatok(const XMLNode* group, const CRequestForm& form);
    void ImportCegformatolFuggoAdatok(const XMLNode* group, const CRequestForm& form);
    std::unique_ptr<XMLNode> ExportAdatlap(const XMLNode* group, const CRequestForm& form);
    std::unique_ptr<XMLNode> ExportAltalanosAdatok(const XMLNode* group, const CRequestForm& form);
    std::unique_ptr<XMLNode> ExportCegformatolFuggoAdatok(const XMLNode* group, const CRequestForm& form);

private:
    // One person entry of the representatives (name at the person or the company element).
    static bool RepresentativeName(const XMLNode* entry, QString& name);
    // The supervisory-board fields of one entry.
    void ImportBoardMember(const XMLNode* entry, CDataBlock* block);
    void ExportBoardMember(XMLNode* out, CDataBlock* block);
    // Writes an activity field into element (text) and its code as the first sibling.
    static void WriteActivity(XMLNode* element, const QString& text);
    // The sections of one group from first to last, into the document or into a new group.
    void ImportGroup(const XMLNode* group, int kind, const CRequestForm& form);
    std::unique_ptr<XMLNode> ExportGroup(const XMLNode* group, int kind, const CRequestForm& form);

    CMappingProgressSink m_progress;
};

// First base of the registration-request mappers of each company form.
class CCegbejegyzesXml
{
public:
    virtual ~CCegbejegyzesXml() = default;
};

// First base of the change-request mappers of each company form.
class CValtozasbejegyzesXml
{
public:
    virtual ~CValtozasbejegyzesXml() = default;
    // Deletes the entries of the section's trailing run of children named exactly "Alrovat"
    // whose "Törölve" is exactly "true"; true when the section keeps a child (false for null).
    static bool RemoveDeletedSubheads(XMLNode* section);
};
