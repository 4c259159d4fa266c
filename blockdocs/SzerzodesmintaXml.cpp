/*
 * Moves values in both directions between the XML sections of a company request and the controls
 * of a document's block tree. On import, an element is found by path, CBlockWalk supplies the
 * block to fill, and the controls of that block are set. On export, the child blocks of a list
 * block are visited in tree order and numbered entries are appended to an output element. Both
 * directions share the document pointer; the change date is state that ReadChangeDate must fill
 * before entries exported in mode 1 can carry it. A missing element, block or control is answered
 * with null or false, and the value concerned is skipped.
 */
#include "blockdocs/SzerzodesmintaXml.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockItemTree.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "platform/HungarianLocale.h"

// A null document is accepted: FindBlock then returns null and the list methods return before they
// touch the tree.
CSzerzodesmintaXml::CSzerzodesmintaXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode)
    : m_pDoc(doc), mode(mode), m_nFormCode(formCode)
{
}

CSzerzodesmintaXml::~CSzerzodesmintaXml() = default;

void CSzerzodesmintaXml::Progress(int total, int position) const
{
    // The callback is optional; without one, progress reports are dropped.
    if (m_progress)
        m_progress(total, position);
}

// ---------------------------------------------------------------- small helpers

const XMLTree& CSzerzodesmintaXml::Xml()
{
    return XMLTree::Shared();
}

CDataBlock* CSzerzodesmintaXml::FindBlock(const QString& relativePath) const
{
    // The two paths are joined as they stand. Callers pass relative paths without a leading slash,
    // so any separator has to be at the end of m_strRootPath.
    return m_pDoc ? m_pDoc->FindBlockByPath(m_pDoc->m_strRootPath + relativePath) : nullptr;
}

const XMLNode* CSzerzodesmintaXml::Find(const XMLNode* node, QStringView path)
{
    XMLNode* found = nullptr;
    // FindNode reports success as 0; the pointer it filled is handed out in that case alone.
    if (!node || Xml().FindNode(node, found, path) != 0)
        return nullptr;
    return found;
}

bool CSzerzodesmintaXml::PathText(const XMLNode* node, QStringView path, QString& text)
{
    // Cleared first, so after a failure the caller holds an empty string and not the text of an
    // earlier lookup.
    text.clear();
    return node && Xml().GetPathText(node, text, path) == 0;
}

XMLNode* CSzerzodesmintaXml::AppendElement(XMLNode* parent, const QString& name)
{
    // The parent is used unchecked, so it must be a real element; the new node becomes its last
    // child.
    return parent->AppendChild(Xml().CreateNode(name));
}

XMLNode* CSzerzodesmintaXml::AppendTextElement(XMLNode* parent, const QString& name, const QString& value)
{
    XMLNode* element = AppendElement(parent, name);
    SetElementText(element, value);
    return element;
}

void CSzerzodesmintaXml::SetElementText(XMLNode* element, const QString& value)
{
    // The value is one text node as it stands: parsing it would turn "<" into elements and
    // fail on "&"; the serialising tree encodes it.
    element->DeleteChildren();
    // An empty value leaves the element in place without children, which AddChangeDate later
    // recognises as empty.
    if (!value.isEmpty())
        element->AppendChild(Xml().CreateNode(value, {}, false));
}

void CSzerzodesmintaXml::SetSerialNumber(XMLNode* entry)
{
    // The entry must already be attached, because the count includes it: the third child of its
    // parent gets 3. All children count, not just entries. A detached entry gets 1.
    const int count = entry->parent ? entry->parent->GetChildCount() : 1;
    Xml().SetAttributeInt(entry, u"sorszám", count);
}

XMLNode* CSzerzodesmintaXml::AppendEntry(XMLNode* section, const QString& prefix)
{
    XMLNode* entry = AppendElement(section, prefix + QStringLiteral("Alrovat"));
    // Numbered after the append; before it the entry would have no parent to count in and would
    // get 1.
    SetSerialNumber(entry);
    return entry;
}

XMLNode* CSzerzodesmintaXml::CreatePath(XMLNode* element, QStringView path)
{
    return Xml().EnsurePath(element, path, false);
}

std::unique_ptr<XMLNode> CSzerzodesmintaXml::CopyElementHead(const XMLNode* source)
{
    // The copy takes the name and the attributes and none of the children. The caller owns it
    // until it is released into a tree.
    if (!source)
        return nullptr;
    return std::unique_ptr<XMLNode>(
        Xml().CreateNode(source->GetName(), source->GetAttributes(), true, false, false));
}

bool CSzerzodesmintaXml::TextDate(const QString& text, QDate& date)
{
    QDateTime parsed;
    // On failure the caller's date keeps its former value, so the result must be tested before the
    // date is used.
    if (!ParseDate(text, parsed) || !parsed.isValid())
        return false;
    date = parsed.date();
    return true;
}

bool CSzerzodesmintaXml::ControlDate(const CSzerCtrl* control, QDate& date)
{
    if (!control)
        return false;
    const QString text = control->GetDisplayText();
    // Controls of other types must hold a date as their whole text; the search inside the text is
    // for type 8 alone.
    if (control->Type != 8)
        return TextDate(text, date);
    // A place and date: the year starts with '1' or '2', but so may a district or a house
    // number before it ("Budapest 1. kerület, 2024. március 5."), so each is tried in turn.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The rest of the text from this digit on is tried, and the leftmost position that parses
        // wins. In the example above, the text from "1. kerület" is tried before the text from
        // "2024.".
        if ((text[i] == u'1' || text[i] == u'2') && TextDate(text.mid(i), date))
            return true;
    }
    return false;
}

QString CSzerzodesmintaXml::FilingDate(const QDate& date)
{
    // A fixed numeric form: 5 March 2024 becomes "2024-03-05". An invalid date gives an empty
    // string.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString CSzerzodesmintaXml::BareRegistrationNumber(const QString& number)
{
    // The company data give a number with blanks ("01 10 654321"), the court's form with dashes.
    QString result;
    result.reserve(number.size());
    for (QChar c : number)
        if (c != u'-' && !c.isSpace())
            result += c;
    return result;
}

QString CSzerzodesmintaXml::FormatRegistrationNumber(const QString& number)
{
    // Stripped first, so a number that already has dashes does not get a second set, and
    // formatting twice gives the same result as formatting once.
    QString result = BareRegistrationNumber(number);
    // A dash goes before a character only where it exists: a short number is not padded.
    if (result.size() > 4)
        result.insert(4, u'-');
    // The later dash goes in first so that it does not shift this position: "0110654321" becomes
    // "0110-654321" and then "01-10-654321". "0110" gets this dash alone and becomes "01-10".
    if (result.size() > 2)
        result.insert(2, u'-');
    return result;
}

QString CSzerzodesmintaXml::RegistrationNumberElement(std::int32_t kind)
{
    switch (kind) {
    case 2:
        return QStringLiteral("nysz:NyilvántartásiSzám");
    case 3:
        return QStringLiteral("kny:KülföldiNyilvántartásiSzám");
    // Kind 1 and any unknown value, such as 0 on a control whose kind was not set, count as a
    // company register number.
    default:
        return QStringLiteral("cgjsz:Cégjegyzékszám");
    }
}

void CSzerzodesmintaXml::SetRegistrationNumber(CDataBlock* block, const QString& controlName, const QString& number,
                                               int kind)
{
    CSzerCtrl* control = block ? block->FindControl(controlName) : nullptr;
    if (!control)
        return;
    // Kind 1 is brought to the dashed form, so "01 10 654321" is shown as "01-10-654321". Numbers
    // of the other kinds are kept as they came.
    control->SetValue(kind == 1 ? FormatRegistrationNumber(number) : number);
    // The kind stays with the control: ExportMember reads it back to choose the element name and
    // to decide whether the number is stripped.
    control->LPARAM = kind;
}

bool CSzerzodesmintaXml::SetOption(CDataBlock* block, const QString& name, bool on)
{
    CSzerCtrl* control = block ? block->FindControl(name) : nullptr;
    if (!control)
        return false;
    // Underline holds the on or off state of an option; ExportControl turns the same flag into
    // "igen" or "nem".
    control->Underline = on;
    return true;
}

bool CSzerzodesmintaXml::SetAddressControl(CDataBlock* block, const QString& name, const XMLNode* address)
{
    // The cast of a null pointer is null, so a missing block, a missing control and a control that
    // holds no address all end in the same false.
    auto* control = dynamic_cast<CSzerCtrlAddress*>(block ? block->FindControl(name) : nullptr);
    if (!control || !address)
        return false;
    control->SetAddress(address);
    return true;
}

void CSzerzodesmintaXml::SetRelationPair(CDataBlock* block, bool start)
{
    // The indefinite option leads: without it the pair is left alone.
    if (!SetOption(block, QStringLiteral("HatározatlanIdejű"), start))
        return;
    // The two options are kept opposite. A caller that reports first a start and then an end
    // leaves the pair on "HatározottIdejű", since the last call wins.
    SetOption(block, QStringLiteral("HatározottIdejű"), !start);
}

const XMLNode* CSzerzodesmintaXml::RepresentativeOffice(const XMLNode* entry)
{
    // An office directly in the entry takes precedence; the one inside the person is looked at
    // when the entry has none of its own.
    if (const XMLNode* office = FindLocal(entry, u"Tisztség"))
        return office;
    return FindLocal(entry, u"TermészetesSzemély/Tisztség");
}

const XMLNode* CSzerzodesmintaXml::FindFirstOf(const XMLNode* node, QStringView alternatives)
{
    // The alternatives are separated by "|" and tried from left to right, so their order is their
    // priority. Names are passed on with their prefixes, unlike in FindLocal.
    for (QStringView path : alternatives.split(u'|')) {
        if (const XMLNode* found = Find(node, path))
            return found;
    }
    return nullptr;
}

const XMLNode* CSzerzodesmintaXml::FindLocal(const XMLNode* node, QStringView alternatives)
{
    if (!node)
        return nullptr;
    // Each alternative is walked from the start node again, one "/" step at a time. A step takes
    // the first matching child and does not return to a later sibling if the next step fails below
    // it; the next alternative is tried instead.
    for (QStringView path : alternatives.split(u'|')) {
        const XMLNode* current = node;
        for (QStringView step : path.split(u'/')) {
            // Both sides are reduced to the local name, so a path matches whichever prefix the
            // form uses: "Név" finds "nev:Név".
            const QString wanted = GetLocalName(step.toString());
            const XMLNode* next = nullptr;
            // An empty step matches nothing: the loop is not entered, next stays null and this
            // alternative fails.
            for (int i = 0; !wanted.isEmpty() && i < current->GetChildCount() && !next; ++i) {
                const XMLNode* child = current->GetChild(i);
                if (child->IsElement() && GetLocalName(child->GetName()) == wanted)
                    next = child;
            }
            current = next;
            if (!current)
                break;
        }
        if (current)
            return current;
    }
    return nullptr;
}

bool CSzerzodesmintaXml::LocalPathText(const XMLNode* node, QStringView alternatives, QString& text)
{
    text.clear();
    const XMLNode* found = FindLocal(node, alternatives);
    return found && Xml().GetText(found, text, {}) == 0;
}

// ---------------------------------------------------------------- walks and tree updates

CSzerzodesmintaXml::CBlockWalk::CBlockWalk(CSzerzodesmintaDoc& doc, CDataBlock* parent)
    : m_doc(doc), m_current(parent ? doc.m_BlockTree.GetChildItem(parent->TreeItem) : nullptr)
{
}

CDataBlock* CSzerzodesmintaXml::CBlockWalk::Target()
{
    // Gives the block for the next entry: the current child while there is one, otherwise a new
    // copy of the last block handed out. An existing child is given again until Placed moves the
    // walk on.
    CDataBlock* target = nullptr;
    if (m_current) {
        target = static_cast<CDataBlock*>(m_doc.m_BlockTree.GetItemData(m_current));
    } else if (m_last) {
        // The document refuses a copy of a block whose template may not be copied; a parent
        // without children has no block to copy: the entries are dropped, nothing invented.
        target = m_doc.AddBlock(m_last);
    }
    // A refused copy leaves m_last as it was, so it still points to the last real block.
    if (target)
        m_last = target;
    return target;
}

void CSzerzodesmintaXml::CBlockWalk::Placed()
{
    // After a copyable block is filled, further entries go into copies and not into its siblings.
    // With one copyable child and three entries, the first fills the child, the second gets a copy
    // of it and the third a copy of that copy. Blocks that may not be copied are filled sibling by
    // sibling.
    if (m_last && m_last->Template && m_last->Template->EnableCopy)
        m_current = nullptr;
    else if (m_current)
        m_current = m_doc.m_BlockTree.GetNextSiblingItem(m_current);
}

CSzerzodesmintaXml::CTreeFillScope::CTreeFillScope(CSzerzodesmintaDoc& doc, CDataBlock* collapse)
    : m_doc(doc), m_collapse(collapse)
{
    // Undone in the destructor, so the early returns of the import loops resume the updates as
    // well.
    m_doc.m_BlockTree.SuspendUpdates(true);
}

CSzerzodesmintaXml::CTreeFillScope::~CTreeFillScope()
{
    // Collapsed while updates are still suspended, so the filled list does not first appear
    // expanded.
    if (m_collapse)
        Collapse(m_collapse);
    m_doc.m_BlockTree.SuspendUpdates(false);
}

void CSzerzodesmintaXml::CTreeFillScope::Collapse(CDataBlock* block)
{
    if (block && block->TreeItem)
        m_doc.m_BlockTree.Expand(block->TreeItem, false);
}

// ---------------------------------------------------------------- import machinery

void CSzerzodesmintaXml::SetDateControl(const QString& text, CDataBlock* block, const QString& controlName)
{
    CSzerCtrl* control = block ? block->FindControl(controlName) : nullptr;
    QDate date;
    // Text that is not a date leaves the control as it was; it is not cleared.
    if (!control || !TextDate(text, date))
        return;
    control->SetValue(platform::HungarianLocale::FormatLongDate(date));
}

void CSzerzodesmintaXml::ImportControl(const XMLNode* element, QStringView path, const QString& controlName,
                                       CDataBlock* block)
{
    CSzerCtrl* control = block ? block->FindControl(controlName) : nullptr;
    if (!control)
        return;
    switch (control->Type) {
    case 4: {
        // The activity element itself is needed here, not just its text, because the code is
        // looked up from its parent.
        const XMLNode* found = Find(element, path);
        if (!found)
            return;
        QString text;
        Xml().GetText(found, text);
        // The activity's code stands beside its name in the entry.
        if (const XMLNode* code = Find(found->parent, u"teaor:TEÁOR25")) {
            QString codeText;
            Xml().GetText(code, codeText);
            // Code and name are joined with the marker that WriteActivity splits at: code "1234"
            // and name "Bolt" give "1234'25 Bolt". Changing the marker here means changing it
            // there too.
            text = codeText + QStringLiteral("'25 ") + text;
        }
        control->SetValue(text);
        return;
    }
    case 5:
    case 9:
        // A path that is not found arrives as a null address, which SetAddressControl ignores, so
        // the control keeps its content.
        SetAddressControl(block, controlName, Find(element, path));
        return;
    default: {
        QString text;
        // Set when the lookup succeeds; a missing element does not wipe what the control already
        // holds.
        if (PathText(element, path, text))
            control->SetValue(text);
        return;
    }
    }
}

void CSzerzodesmintaXml::ImportControlList(const XMLNode* section, int first, QStringView path,
                                           const QString& controlName, CDataBlock* parent)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportControlList", u"Params: %s", controlName);
    if (!parent || !section || !m_pDoc)
        return;
    // Declared before the walk, so updates are already suspended when the walk starts adding
    // copies.
    CTreeFillScope fill(*m_pDoc, parent);
    CBlockWalk walk(*m_pDoc, parent);
    int index = 0;
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        if (!entry->IsElement())
            continue;
        // Counts elements alone, not text nodes between them. With first = 1, the element at index
        // 0 is skipped and the one at index 1 is the first imported.
        if (index++ < first)
            continue;
        // An entry without the path ends the import, later entries included. The test stands
        // before Target, so no block is copied for such an entry.
        if (!Find(entry, path))
            return;
        CDataBlock* target = walk.Target();
        if (!target || !target->FindControl(controlName))
            return;
        ImportControl(entry, path, controlName, target);
        walk.Placed();
    }
}

void CSzerzodesmintaXml::ImportMembers(const XMLNode* section, CDataBlock* parent)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ImportMembers");
    if (!parent || !section || !m_pDoc)
        return;
    CTreeFillScope fill(*m_pDoc, parent);
    CBlockWalk walk(*m_pDoc, parent);
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        if (!entry->IsElement())
            continue;
        CDataBlock* target = walk.Target();
        if (!target)
            return;
        // Stays null for an entry that is neither a person nor a company; Find accepts null, so
        // the agent step below is then passed over.
        const XMLNode* party = nullptr;
        if (const XMLNode* person = Find(entry, u"tsz:TermészetesSzemély")) {
            QString name;
            if (!PathText(person, u"szm:Személymutató/nev:Név", name))
                continue;
            party = person;
            if (CSzerCtrl* control = target->FindControl(QStringLiteral("Név")))
                control->SetValue(name);
            SetAddressControl(target, QStringLiteral("Lakcím"),
                              FindFirstOf(person, u"szm:Személymutató/szm:Lakóhely/tc:TagoltCím|"
                                                  u"szm:Személymutató/szm:KülföldiLakóhely/tc:TagoltCím"));
        } else if (const XMLNode* company = Find(entry, u"cm:Cégmutató")) {
            QString name;
            if (!PathText(company, u"ca:CégAzonosító/nev:Név", name))
                continue;
            party = company;
            if (CSzerCtrl* control = target->FindControl(QStringLiteral("Cégnév")))
                control->SetValue(name);
            static const QStringView kinds[] = {u"ca:CégAzonosító/cgjsz:Cégjegyzékszám",
                                                u"ca:CégAzonosító/nysz:NyilvántartásiSzám",
                                                u"ca:CégAzonosító/kny:KülföldiNyilvántartásiSzám"};
            // The first kind present wins. The loop value is also the kind stored on the control,
            // so the order of the table must agree with RegistrationNumberElement: 1 register, 2
            // record, 3 foreign number.
            for (int kind = 1; kind <= 3; ++kind) {
                if (Find(company, kinds[kind - 1])) {
                    QString number;
                    PathText(company, kinds[kind - 1], number);
                    // The field the member export reads the number from.
                    SetRegistrationNumber(target, QStringLiteral("Cégjegyzékszám"), number, kind);
                    break;
                }
            }
            SetAddressControl(target, QStringLiteral("Székhely"), Find(company, u"ca:CégAzonosító/tc:TagoltCím"));
        }
        if (const XMLNode* agent = Find(party, u"km:KézbesítésiMegbízott")) {
            const XMLNode* holder = nullptr;
            const XMLNode* address = nullptr;
            // The agent may be a person or a company, and the address lies at a different depth in
            // each, so holder and address are chosen together.
            if ((holder = Find(agent, u"szm:Személymutató")))
                address = Find(holder, u"szm:Lakóhely/tc:TagoltCím");
            else if ((holder = Find(agent, u"cm:Cégmutató")))
                address = Find(holder, u"tc:TagoltCím");
            QString name;
            if (holder && PathText(holder, u"nev:Név", name)) {
                if (CSzerCtrl* control = target->FindControl(QStringLiteral("KépviseletreJogosult")))
                    control->SetValue(name);
            }
            if (holder)
                SetAddressControl(target, QStringLiteral("KépviselőLakcíme"), address);
        }
        walk.Placed();
    }
}

void CSzerzodesmintaXml::ImportPersonWithRelation(CDataBlock* block, const XMLNode* entry)
{
    if (!block)
        return;
    const XMLNode* person = FindLocal(entry, u"TermészetesSzemély/Személymutató");
    QString name;
    // The name is the gate: without one the block keeps its name, address and relation as they
    // are. A null person is covered too, since LocalPathText returns false for it.
    if (!LocalPathText(person, u"Név", name))
        return;
    if (CSzerCtrl* control = block->FindControl(QStringLiteral("Név")))
        control->SetValue(name);
    // An empty address (as an export of an empty field writes it) leaves the field as it is.
    const XMLNode* home = FindLocal(person, u"Lakóhely/TagoltCím|KülföldiLakóhely/TagoltCím");
    if (home && home->GetChildCount() > 0)
        SetAddressControl(block, QStringLiteral("Lakcím"), home);
    const XMLNode* relation = FindLocal(entry, u"Jogviszony");
    if (!relation)
        return;
    // The order matters, because each date of a date control sets the option pair. A start alone
    // leaves the relation indefinite; a start followed by an end leaves it fixed-term.
    const struct
    {
        QStringView path;
        QString control;
        bool start;
    } dates[] = {{u"Kezdete", QStringLiteral("JogviszonyKezdete"), true},
                 {u"Vége", QStringLiteral("JogviszonyVége"), false}};
    for (const auto& d : dates) {
        QString text;
        CSzerCtrl* control = block->FindControl(d.control);
        if (!control || !LocalPathText(relation, d.path, text))
            continue;
        // Date controls get the long date format and set the option pair. A control of another
        // type takes the text unchanged and the pair is not touched.
        if (control->Type == 8 || control->Type == 10) {
            SetDateControl(text, block, d.control);
            SetRelationPair(block, d.start);
        } else {
            control->SetValue(text);
        }
    }
}

void CSzerzodesmintaXml::ReadChangeDate()
{
    // Reset first, so a date read earlier does not stay in force when the document no longer gives
    // one.
    changeDate.valid = false;
    CDataBlock* block = FindBlock(QStringLiteral("EgyébRendelkezések/TörvényiUtalás"));
    // The outer block is used when the inner one does not exist, not when the inner one merely
    // lacks the control or a readable date.
    if (!block)
        block = FindBlock(QStringLiteral("EgyébRendelkezések"));
    const CSzerCtrl* control = block ? block->FindControl(QStringLiteral("OkiratDátuma")) : nullptr;
    QDate date;
    if (control && ControlDate(control, date)) {
        changeDate.value = date;
        changeDate.valid = true;
    }
}

// ---------------------------------------------------------------- export machinery

void CSzerzodesmintaXml::WriteActivity(XMLNode* element, const QString& text)
{
    // The code stands before "'08 " (typed from the code list) or "'25 " (imported); the
    // earlier marker splits the text.
    qsizetype marker = -1;
    for (QStringView m : {QStringView(u"'08 "), QStringView(u"'25 ")}) {
        const qsizetype at = text.indexOf(m);
        if (at >= 0 && (marker < 0 || at < marker))
            marker = at;
    }
    // Both markers are four characters long. In "1234'25 Bolt" the marker is at 4, so the name
    // starts at 8 and the code is the first four characters. Without a marker the whole text is
    // the name.
    SetElementText(element, marker < 0 ? text : text.mid(marker + 4));
    // A marker at position 0 has no code before it, so no code element is written. The code goes
    // into the parent, so the element must already be attached.
    if (marker > 0 && element->parent) {
        XMLNode* code = Xml().CreateNode(QStringLiteral("teaor:TEÁOR25"));
        SetElementText(code, text.left(marker));
        // Inserted as the first child of the parent, which puts the code ahead of the name.
        element->parent->InsertChildAt(code, 0);
    }
}

XMLNode* CSzerzodesmintaXml::ExportControl(XMLNode* element, QStringView path, const QString& controlName,
                                           CDataBlock* block)
{
    CSzerCtrl* control = block ? block->FindControl(controlName) : nullptr;
    if (!control || !element)
        return nullptr;
    // The path is created before the value is known, so a control without a usable value still
    // leaves an element behind.
    XMLNode* target = CreatePath(element, path);
    switch (control->Type) {
    case 5:
    case 9:
        if (auto* address = dynamic_cast<CSzerCtrlAddress*>(control))
            target->AppendChild(address->GetAddress(false));
        break;
    case 0:
    case 11:
        SetElementText(target, control->Underline ? QStringLiteral("igen") : QStringLiteral("nem"));
        break;
    case 4:
        WriteActivity(target, control->GetDisplayText());
        break;
    case 8:
    case 10: {
        QDate date;
        // Text without a recognisable date leaves the element empty; the raw text is not written
        // in its place.
        if (ControlDate(control, date))
            SetElementText(target, FilingDate(date));
        break;
    }
    default:
        SetElementText(target, control->GetDisplayText());
        break;
    }
    // Climbs from the written element to the nearest enclosing entry, beyond the element passed in
    // if need be. That entry is numbered again and returned; null means that no ancestor is an
    // entry.
    for (XMLNode* node = target; node; node = node->parent) {
        const QString local = GetLocalName(node->GetName());
        if (node->IsElement() && (local == u"Alrovat" || local == u"Alrovat1")) {
            SetSerialNumber(node);
            return node;
        }
    }
    return nullptr;
}

void CSzerzodesmintaXml::AddChangeDate(XMLNode* entry)
{
    if (mode != 1 || !changeDate.valid || !entry)
        return;
    const XMLNode* first = entry->GetChild(0);
    // An entry whose first child is empty counts as having no content and gets no date. For this
    // reason callers add the date last, after the entry has been filled.
    if (!first || first->HasNoChildren())
        return;
    AppendTextElement(entry, QStringLiteral("vi:VáltozásIdőpontja"), FilingDate(changeDate.value));
}

void CSzerzodesmintaXml::ExportControlList(XMLNode* section, QStringView path, const QString& controlName,
                                           CDataBlock* parent)
{
    CTraceScope scope(u"CSzerzodesmintaXml::ExportControlList", u"Params: %s", controlName);
    if (!section || !parent || !m_pDoc)
        return;
    // The entry takes its prefix from the path, or from the section's own name when the path is
    // empty: a path "ab:Név" gives entries named "ab:Alrovat". Without a colon the entry has no
    // prefix.
    const QString source = path.isEmpty() ? section->GetName() : path.toString();
    const qsizetype colon = source.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : source.left(colon + 1);
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(parent->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        const CSzerCtrl* control = child ? child->FindControl(controlName) : nullptr;
        // The first child without a value ends the list, so filled blocks behind a gap are not
        // written.
        if (!control || control->IsUnchanged())
            break;
        XMLNode* entry = AppendEntry(section, prefix);
        ExportControl(entry, path, controlName, child);
        AddChangeDate(entry);
    }
}

void CSzerzodesmintaXml::ExportMemberList(XMLNode* out, const XMLNode* source, CDataBlock* parent)
{
    Q_UNUSED(source);
    CTraceScope scope(u"CSzerzodesmintaXml::ExportMemberList");
    if (!out || !parent || !m_pDoc)
        return;
    const QString& name = out->GetName();
    const qsizetype colon = name.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : name.left(colon + 1);
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(parent->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        // A child of another type or an empty one ends the list, whereas a member that yields no
        // element is merely skipped below.
        if (!child || child->GetType() != 2 || child->IsEmpty())
            break;
        std::unique_ptr<XMLNode> member = ExportMember(child);
        if (!member)
            continue;
        XMLNode* entry = AppendEntry(out, prefix);
        // The entry takes over ownership of the member. It was built before the entry was
        // appended, so a skipped member leaves neither an empty entry nor a gap in the numbers.
        entry->AppendChild(member.release());
        AddChangeDate(entry);
    }
}

std::unique_ptr<XMLNode> CSzerzodesmintaXml::ExportMember(CDataBlock* block)
{
    if (!block)
        return nullptr;
    // The person's name control must exist even in a block that holds a company: whether it is
    // filled decides between the two kinds, and a filled one takes precedence.
    const CSzerCtrl* name = block->FindControl(QStringLiteral("Név"));
    if (!name)
        return nullptr;
    std::unique_ptr<XMLNode> result;
    if (name->IsUnchanged()) {
        const CSzerCtrl* companyName = block->FindControl(QStringLiteral("Cégnév"));
        if (!companyName || companyName->IsUnchanged())
            return nullptr;
        result.reset(Xml().CreateNode(QStringLiteral("cm:Cégmutató")));
        XMLNode* identity = AppendElement(result.get(), QStringLiteral("ca:CégAzonosító"));
        const CSzerCtrl* number = block->FindControl(QStringLiteral("Cégjegyzékszám"));
        if (number && !number->IsUnchanged()) {
            QString text = number->GetDisplayText();
            // A register number is written without separators, so "01-10-654321" becomes
            // "0110654321". Record and foreign numbers keep their text, as they did on import.
            if (number->LPARAM != 2 && number->LPARAM != 3)
                text = BareRegistrationNumber(text);
            AppendTextElement(identity, RegistrationNumberElement(number->LPARAM), text);
        }
        ExportControl(identity, u"nev:Név", QStringLiteral("Cégnév"), block);
        auto* seat = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("Székhely")));
        if (seat && !seat->IsUnchanged())
            identity->AppendChild(seat->GetAddress(false));
    } else {
        result.reset(Xml().CreateNode(QStringLiteral("tsz:TermészetesSzemély")));
        XMLNode* person = AppendElement(result.get(), QStringLiteral("szm:Személymutató"));
        ExportControl(person, u"nev:Név", QStringLiteral("Név"), block);
        auto* home = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("Lakcím")));
        if (home && !home->IsUnchanged())
            person->AppendChild(home->GetAddress(true));
    }
    const CSzerCtrl* agent = block->FindControl(QStringLiteral("KépviseletreJogosult"));
    if (agent && !agent->IsUnchanged()) {
        // The agent hangs below the member element, whichever kind that is, and is written as a
        // person, although ImportMembers also reads a company here.
        XMLNode* holder = CreatePath(result.get(), u"km:KézbesítésiMegbízott/szm:Személymutató");
        ExportControl(holder, u"nev:Név", QStringLiteral("KépviseletreJogosult"), block);
        ExportControl(holder, u"szm:Lakóhely", QStringLiteral("KépviselőLakcíme"), block);
    }
    return result;
}

// ---------------------------------------------------------------- officers of the forms

bool CSzerzodesmintaXml::IsMemberBlock(const CDataBlock* block)
{
    return block && block->GetType() == 2 && !block->IsEmpty();
}

bool CSzerzodesmintaXml::HoldsValue(const CSzerCtrl* control)
{
    return control && !control->IsUnchanged();
}

void CSzerzodesmintaXml::WriteRelationDates(XMLNode* entry, const CDataBlock* block, const char16_t* const names[3])
{
    const CSzerCtrl* start = block ? block->FindControl(QStringLiteral("JogviszonyKezdete")) : nullptr;
    // The names are the relation, its start and its end, in that order. Without a filled start in
    // a date control nothing is written, not even an end that is present.
    if (!entry || !HoldsValue(start) || (start->Type != 8 && start->Type != 10))
        return;
    XMLNode* relation = AppendElement(entry, QString::fromUtf16(names[0]));
    QDate date;
    if (ControlDate(start, date))
        AppendTextElement(relation, QString::fromUtf16(names[1]), FilingDate(date));
    // The block needs no check here: a start control was found in it above.
    const CSzerCtrl* end = block->FindControl(QStringLiteral("JogviszonyVége"));
    if (HoldsValue(end) && ControlDate(end, date))
        AppendTextElement(relation, QString::fromUtf16(names[2]), FilingDate(date));
}

void CSzerzodesmintaXml::ImportOfficers(const XMLNode* section, const COfficerNames& names)
{
    CDataBlock* list = FindBlock(QString::fromUtf16(names.listBlock));
    if (!list || !section || !m_pDoc)
        return;
    CTreeFillScope fill(*m_pDoc, list);
    CBlockWalk walk(*m_pDoc, list);
    for (int i = 0; i < section->GetChildCount(); ++i) {
        const XMLNode* entry = section->GetChild(i);
        QString how;
        QString office;
        QString name;
        // Entries are filtered before a block is requested, so rejected ones use up no block and
        // cause no copy. Here the representation must be exactly "önálló".
        if (!entry->IsElement() || !LocalPathText(entry, names.representation, how) || how != u"önálló")
            continue;
        const XMLNode* person = FindLocal(entry, names.person);
        // The office may stand in the entry or in the person, and RepresentativeOffice settles
        // which is read. Holders of offices other than "ügyvezető" are passed over.
        if (!person || !LocalPathText(RepresentativeOffice(entry), names.officeImport, office) || office != u"ügyvezető" ||
            !LocalPathText(person, names.name, name))
            continue;
        CDataBlock* target = walk.Target();
        // No block left to fill and none that can be copied: the remaining entries are dropped.
        if (!target)
            return;
        ImportPersonWithRelation(target, entry);
        walk.Placed();
    }
}

void CSzerzodesmintaXml::ExportOfficer(XMLNode* out, CDataBlock* block, const COfficerNames& names,
                                       const QString& office, CWrittenNames& written)
{
    const CSzerCtrl* name = block ? block->FindControl(QStringLiteral("Név")) : nullptr;
    // An officer without a name produces no entry at all, so nothing is left half written in the
    // output.
    if (!out || !HoldsValue(name))
        return;
    XMLNode* entry = AppendElement(out, QString::fromUtf16(names.entry));
    SetSerialNumber(entry);
    AppendTextElement(entry, QString::fromUtf16(names.representation), QStringLiteral("önálló"));
    // The office stands in the entry, where the checker and the company data read it.
    SetElementText(CreatePath(entry, names.officeExport), office);
    XMLNode* person = CreatePath(entry, names.person);
    const QString text = name->GetDisplayText();
    AppendTextElement(person, QString::fromUtf16(names.name), text);
    // The set belongs to the caller and gathers names over several calls, so the caller can tell
    // who has been written.
    written.insert(text);
    if (auto* home = dynamic_cast<const CSzerCtrlAddress*>(block->FindControl(QStringLiteral("Lakcím"))))
        person->AppendChild(home->GetAddress(true));
    WriteRelationDates(entry, block, names.relation);
    // Comes last. The first child is the representation element, already filled with "önálló", so
    // the content test in AddChangeDate passes.
    AddChangeDate(entry);
}

void CSzerzodesmintaXml::ExportOfficers(XMLNode* out, const COfficerNames& names, bool blockItself,
                                        CWrittenNames& written)
{
    CDataBlock* list = FindBlock(QString::fromUtf16(names.listBlock));
    if (!list || !m_pDoc)
        return;
    // The named block can be the officer itself or a list of officers. In the first case its
    // children are not visited and at most one entry results.
    if (blockItself) {
        if (IsMemberBlock(list))
            ExportOfficer(out, list, names, QStringLiteral("ügyvezető"), written);
        return;
    }
    for (HBLOCKITEM item : m_pDoc->m_BlockTree.Children(list->TreeItem)) {
        auto* child = static_cast<CDataBlock*>(m_pDoc->m_BlockTree.GetItemData(item));
        // The first child that is not a filled member block with a name ends the list, as in the
        // other list exports.
        if (!IsMemberBlock(child) || !HoldsValue(child->FindControl(QStringLiteral("Név"))))
            break;
        ExportOfficer(out, child, names, QStringLiteral("ügyvezető"), written);
    }
}
