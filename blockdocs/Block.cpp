/*
 * Converts template blocks, data blocks and their fields to XML and back, and holds the rules by
 * which a field's value is set, numbered, shown and compared with its default. A block owns its
 * fields as raw pointers; a data block gets them either as clones of a template's fields or from a
 * Controls element. In both cases the Type number picks the field's class through CreateSzerCtrl.
 * Text is a field's default and EditText its current value. A block's ID has to be set before its
 * fields are added, because each field takes it over as BlockID.
 */
#include "blockdocs/Block.h"

#include "companydata/XmlNameTables.h"
#include "core/XMLEntity.h"
#include "core/XMLTree.h"
#include "patterns/TaggedAddress.h"

namespace {

// A new element with the text as its content (no child for an empty text).
XMLNode* AppendBlockTextElement(const XMLTree& tree, XMLNode* parent, const QString& name, const QString& text)
{
    XMLNode* child = parent->AppendChild(tree.CreateNode(name));
    // A text node holds the plain text; the translating tree encodes it when writing.
    if (!text.isEmpty())
        child->AppendChild(tree.CreateNode(text, {}, false));
    return child;
}

// Only the text comes back, not the lookup's result code, so callers treat a missing path and an
// empty element alike.
QString BlockPathText(const XMLTree& tree, const XMLNode* node, const QString& path)
{
    QString text;
    tree.GetPathText(node, text, path);
    return text;
}

// The decimal value of an element's text; fallback when the element is missing or empty.
std::int32_t BlockPathInt(const XMLTree& tree, const XMLNode* node, const QString& path, std::int32_t fallback)
{
    const QString text = BlockPathText(tree, node, path).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        return value;
    // Leading digits only, as a C reader would take them.
    int end = 0;
    // Reached when the whole text is not a valid int: "12 db" gives 12. With no leading digits, or
    // with a number too large for an int, the last conversion yields 0, not the fallback.
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return text.left(end).toInt();
}

// A true attribute value is present and not 0.
void ReadBlockBoolAttribute(const XMLTree& tree, const XMLNode* node, const QString& name, bool& out)
{
    // GetAttributeInt returns 0 on success; on any other result the caller's value stays as it
    // was, so defaults set beforehand survive.
    std::int32_t value = 0;
    if (tree.GetAttributeInt(node, name, value) == 0)
        out = value != 0;
}

void WriteBlockBoolAttribute(const XMLTree& tree, XMLNode* node, const QString& name, bool value)
{
    tree.SetAttribute(node, name, value ? u"1" : u"0");
}

} // namespace

const XMLTree& BlockXmlTree()
{
    // The tree keeps a pointer to the entity set, so the set must be static too and must be built
    // first; statics are destroyed in reverse order, so it also outlives the tree.
    static XMLEntity entities = [] {
        // Line breaks are written as character references, which every XML reader decodes;
        // the program's own "&cr;" and "&lf;" of files written before are still read.
        XMLEntity set;
        set.AddLineBreakEntities();
        set.AddEntity(u'\r', QStringLiteral("&#13;"));
        set.AddEntity(u'\n', QStringLiteral("&#10;"));
        set.AddEntity(u'\t', QStringLiteral("&#9;"));
        return set;
    }();
    static const XMLTree tree(&entities, true);
    return tree;
}

// ---------------------------------------------------------------- fields

CSzerCtrl::~CSzerCtrl()
{
    // The list control may still hold this field as its owner; clearing that here keeps it from
    // calling into a deleted field.
    if (ListCtrl)
        ListCtrl->ClearOwner(this);
}

// Copies the list and edit window pointers as they are, so both fields then refer to the same
// windows. A member added to the class must be added here as well, or clones will lack it.
CSzerCtrl& CSzerCtrl::operator=(const CSzerCtrl& other)
{
    if (this == &other)
        return *this;
    ID = other.ID;
    BlockID = other.BlockID;
    Name = other.Name;
    Length = other.Length;
    Type = other.Type;
    Text = other.Text;
    EditText = other.EditText;
    Underline = other.Underline;
    Collaborated = other.Collaborated;
    NextControl = other.NextControl;
    Prefix = other.Prefix;
    Postfix = other.Postfix;
    LPARAM = other.LPARAM;
    ListCtrl = other.ListCtrl;
    EditWnd = other.EditWnd;
    return *this;
}

XMLNode* CSzerCtrl::GetXML() const
{
    const XMLTree& tree = BlockXmlTree();
    // The raw attribute text is built at once (a document holds tens of thousands of fields);
    // the name is encoded as the tree would encode it, an empty one is left out.
    QString attributes = QStringLiteral("ID=\"") + QString::number(ID) + u'"';
    if (!Name.isEmpty()) {
        QString encoded;
        // The attribute string is handed over already built, so a quote or ampersand in the name
        // has to be encoded here to keep the element well formed.
        tree.Entity()->Encode(Name, encoded);
        attributes += QStringLiteral(" Name=\"") + encoded + u'"';
    }
    attributes += QStringLiteral(" Length=\"") + QString::number(Length) + QStringLiteral("\" Type=\"")
        + QString::number(Type) + QStringLiteral("\" LPARAM=\"") + QString::number(LPARAM) + u'"';
    XMLNode* element = tree.CreateNode(QStringLiteral("Control"), attributes);
    AppendBlockTextElement(tree, element, QStringLiteral("Text"), Text);
    AppendBlockTextElement(tree, element, QStringLiteral("EditText"), EditText);
    AppendBlockTextElement(tree, element, QStringLiteral("Underline"), Underline ? QStringLiteral("1") : QStringLiteral("0"));
    AppendBlockTextElement(tree, element, QStringLiteral("Collaborated"), QString::number(Collaborated));
    AppendBlockTextElement(tree, element, QStringLiteral("NextControl"), QString::number(NextControl));
    XMLNode* aux = AppendBlockTextElement(tree, element, QStringLiteral("Aux"), {});
    AppendBlockTextElement(tree, aux, QStringLiteral("Prefix"), Prefix);
    AppendBlockTextElement(tree, aux, QStringLiteral("Postfix"), Postfix);
    return element;
}

// Fills the field from a Control element. Collaborated and NextControl become -1 when their
// elements are missing or empty; Name is replaced only when the attribute is present.
void CSzerCtrl::LoadFromXML(const XMLNode* element)
{
    const XMLTree& tree = BlockXmlTree();
    tree.GetAttributeInt(element, u"ID", ID);
    QString name;
    if (tree.GetAttribute(element, u"Name", name) == 0)
        Name = name;
    tree.GetAttributeInt(element, u"Length", Length);
    tree.GetAttributeInt(element, u"Type", Type);
    tree.GetAttributeInt(element, u"LPARAM", LPARAM);
    Text = BlockPathText(tree, element, QStringLiteral("Text"));
    EditText = BlockPathText(tree, element, QStringLiteral("EditText"));
    // An emptied value and an unfilled field are the same thing.
    if (EditText.isEmpty())
        EditText = Text;
    Underline = BlockPathText(tree, element, QStringLiteral("Underline")).startsWith(u'1');
    Collaborated = BlockPathInt(tree, element, QStringLiteral("Collaborated"), -1);
    NextControl = BlockPathInt(tree, element, QStringLiteral("NextControl"), -1);
    Prefix = BlockPathText(tree, element, QStringLiteral("Aux/Prefix"));
    Postfix = BlockPathText(tree, element, QStringLiteral("Aux/Postfix"));
}

// Tells whether the field still counts as unfilled. Types 0 and 11 go by the Underline flag alone,
// types 2 and 3 never count as filled in, and every other type compares the value with its
// default.
bool CSzerCtrl::IsUnchanged() const
{
    switch (Type) {
    case 0:
    case 11:
        return !Underline;
    case 2:
    case 3:
        return true;
    default:
        return EditText == Text;
    }
}

// Builds the shown text from prefix, value and the first non-empty alternative of Postfix. With
// Prefix "A", value "12" and Postfix "db|kg" the result is "A 12 db"; an unchanged field gives an
// empty string.
QString CSzerCtrl::GetDisplayText() const
{
    if (IsUnchanged())
        return {};
    QString result = Prefix;
    if (!result.isEmpty())
        result += u' ';
    result += EditText;
    if (!Postfix.isEmpty()) {
        const QString first = Postfix.split(u'|', Qt::SkipEmptyParts).value(0);
        result += u' ';
        result += first;
    }
    return result;
}

// Takes text in the form GetDisplayText produces and stores the bare value, so that prefix and
// postfix are not doubled at the next display. Empty input restores the default.
void CSzerCtrl::SetValue(const QString& text)
{
    if (text.isEmpty()) {
        EditText = Text;
        return;
    }
    QString value = text;
    // The prefix must match in case, while the postfix below may differ in case.
    if (!Prefix.isEmpty() && value.startsWith(Prefix)) {
        value.remove(0, Prefix.size());
        qsizetype start = 0;
        while (start < value.size() && value[start].isSpace())
            ++start;
        value.remove(0, start);
    }
    if (!Postfix.isEmpty()) {
        const QStringList alternatives = Postfix.split(u'|', Qt::SkipEmptyParts);
        // Alternatives are tried in their listed order and the first match ends the loop, so at
        // most one is cut: with "db|kg", "12 KG" becomes "12".
        for (const QString& alternative : alternatives) {
            if (value.endsWith(alternative, Qt::CaseInsensitive)) {
                value.chop(alternative.size());
                qsizetype end = value.size();
                while (end > 0 && value[end - 1].isSpace())
                    --end;
                value.truncate(end);
                break;
            }
        }
    }
    EditText = value;
}

// Puts the number n into fields of type 2 and 3 and returns false for other types, leaving them
// untouched. It starts from Text and not from EditText, so renumbering again does not build on an
// earlier result.
bool CSzerCtrl::SetSequenceNumber(int n)
{
    if (Type == 2) {
        qsizetype first = 0;
        while (first < Text.size() && !(Text[first] >= u'0' && Text[first] <= u'9'))
            ++first;
        // Without a digit there is nothing to number; the default is kept, and the field still
        // counts as handled.
        if (first == Text.size()) {
            EditText = Text;
            return true;
        }
        qsizetype last = first;
        while (last < Text.size() && Text[last] >= u'0' && Text[last] <= u'9')
            ++last;
        // Only the first run of digits is replaced: with n = 5, "12. pont 3" becomes "5. pont 3".
        EditText = Text.left(first) + QString::number(n) + Text.mid(last);
        return true;
    }
    if (Type == 3) {
        QString result = Text;
        // Each ASCII letter is replaced, not just the first, and case is kept: with n = 3, "a)"
        // becomes "c)" and "Ab" becomes "Cc".
        for (QChar& c : result) {
            // The n-th letter by code (64 + n, 96 + n), without a bound; kept in 16 bits.
            if (c >= u'A' && c <= u'Z')
                c = QChar(char16_t((64 + static_cast<unsigned>(n)) & 0xFFFFu));
            else if (c >= u'a' && c <= u'z')
                c = QChar(char16_t((96 + static_cast<unsigned>(n)) & 0xFFFFu));
        }
        EditText = result;
        return true;
    }
    return false;
}

void CSzerCtrl::OnListItemSelected(int item, int subItem)
{
    Q_UNUSED(subItem);
    if (!ListCtrl || (Name != u"Név" && Name != u"Cégnév"))
        return;
    // The member's number sits in bits 16 to 31 of the item data, so 0x00030007 gives 3; the cast
    // drops anything above them.
    const auto number = static_cast<std::uint16_t>(ListCtrl->GetItemData(item) >> 16);
    CDataBlock* member = ListCtrl->FindMemberBlock(number);
    if (!member)
        return;
    IBlockPickList* list = ListCtrl;
    list->FocusActivePage();
    list->FillEditedBlockFromMember(member);
}

XMLNode* CSzerCtrlAddress::GetXML() const
{
    const XMLTree& tree = BlockXmlTree();
    XMLNode* element = CSzerCtrl::GetXML();
    // The Address element is written even when there is no address or the stored text does not
    // parse; it is then empty.
    XMLNode* holder = element->AppendChild(tree.CreateNode(QStringLiteral("Address")));
    if (!Address.isEmpty()) {
        XMLNode* address = nullptr;
        if (tree.Parse(Address, address) == 0 && address)
            holder->AppendChild(address);
    }
    return element;
}

void CSzerCtrlAddress::LoadFromXML(const XMLNode* element)
{
    const XMLTree& tree = BlockXmlTree();
    // The base load must come first: SetAddress replaces the EditText it sets and falls back to
    // the Text it reads. Without a stored address the base value stays.
    CSzerCtrl::LoadFromXML(element);
    XMLNode* address = nullptr;
    if (tree.FindNode(element, address, u"Address/tc:TagoltCím") == 0 && address)
        SetAddress(address);
    else
        Address.clear();
}

// Keeps the address twice: as one-line XML in Address and as readable text in EditText. If
// formatting fails or gives nothing, EditText shows the default; a null element leaves both empty.
void CSzerCtrlAddress::SetAddress(const XMLNode* element)
{
    EditText.clear();
    Address.clear();
    if (!element)
        return;
    // One line, no declaration. The string layout breaks lines before end tags; values carry
    // their line breaks as entities, so every raw line break is layout.
    BlockXmlTree().ToString(element, Address, {}, {}, -1);
    Address.remove(u'\r');
    Address.remove(u'\n');
    QString line;
    if (!FormatTagoltCim(element, line) || line.isEmpty())
        EditText = Text;
    else
        EditText = line;
}

XMLNode* CSzerCtrlAddress::GetAddress(bool wrap) const
{
    const XMLTree& tree = BlockXmlTree();
    // Parsing is repeated only when Address has changed since the last call, which is why the
    // source text is kept beside the parsed tree. Missing or unparsable text gives an empty
    // element, so there is always a node to clone.
    if (!m_parsed || m_parsedText != Address) {
        XMLNode* parsed = nullptr;
        if (Address.isEmpty() || tree.Parse(Address, parsed) != 0 || !parsed)
            parsed = tree.CreateNode(QStringLiteral("tc:TagoltCím"));
        AddXmlNamespacePrefixes(parsed, QString());
        m_parsed.reset(parsed);
        m_parsedText = Address;
    }
    // Callers get a clone, so whatever they do with it, including attaching it to another tree,
    // leaves the cached copy intact.
    XMLNode* address = m_parsed->Clone();
    if (!wrap)
        return address;
    QString country;
    tree.GetPathText(address, country, u"orszag:Ország");
    // An address with no country counts as domestic, the same as "HU"; any other code selects the
    // foreign wrapper.
    XMLNode* wrapper = tree.CreateNode(country.isEmpty() || country == u"HU" ? QStringLiteral("szm:Lakóhely")
                                                                             : QStringLiteral("szm:KülföldiLakóhely"));
    wrapper->AppendChild(address);
    return wrapper;
}

void CSzerCtrlTeaor::OnListItemSelected(int item, int subItem)
{
    Q_UNUSED(subItem);
    if (!ListCtrl)
        return;
    IBlockPickList* list = ListCtrl;
    // Joins the first two columns: "A" and "B" become "A'08 B". The value is stored before the
    // edit window is told, so the window can already read the new one.
    SetValue(list->GetItemText(item, 0) + QStringLiteral("'08 ") + list->GetItemText(item, 1));
    if (EditWnd)
        EditWnd->OnControlValueChosen();
    list->SetFocus();
}

CSzerCtrl* CreateSzerCtrl(std::int32_t type)
{
    switch (type) {
    case 4:
        return new CSzerCtrlTeaor;
    case 5:
    case 9:
        return new CSzerCtrlAddress;
    default:
        return new CSzerCtrl;
    }
}

// The class follows the source's Type number, and the caller owns the returned copy.
CSzerCtrl* CloneSzerCtrl(const CSzerCtrl& source)
{
    CSzerCtrl* copy = CreateSzerCtrl(source.Type);
    *copy = source;
    return copy;
}

// ---------------------------------------------------------------- blocks

CBlock::~CBlock()
{
    DeleteControls();
}

void CBlock::DeleteControls()
{
    for (CSzerCtrl* control : std::as_const(Controls))
        delete control;
    Controls.clear();
}

// Appends the fields found to those already in the block and returns how many were read, or -1
// when there is no Controls element; an empty Controls element gives 0.
int CBlock::ReadControls(const XMLNode* element)
{
    const XMLTree& tree = BlockXmlTree();
    XMLNode* controls = nullptr;
    if (tree.FindNode(element, controls, u"Controls") != 0 || !controls)
        return -1;
    const int count = controls->GetChildCount();
    int read = 0;
    for (int i = 0; i < count; ++i) {
        const XMLNode* child = controls->GetChild(i);
        if (!child->IsElement())
            continue;
        // Type is read ahead of the rest because the class has to be chosen before the object can
        // load itself. Without the attribute it stays 0, which makes a plain field.
        std::int32_t type = 0;
        tree.GetAttributeInt(child, u"Type", type);
        CSzerCtrl* control = CreateSzerCtrl(type);
        control->LoadFromXML(child);
        control->BlockID = ID;
        Controls.append(control);
        ++read;
    }
    return read;
}

void CBlock::WriteControls(XMLNode* element) const
{
    const XMLTree& tree = BlockXmlTree();
    XMLNode* controls = element->AppendChild(tree.CreateNode(QStringLiteral("Controls")));
    for (const CSzerCtrl* control : Controls)
        controls->AppendChild(control->GetXML());
}

XMLNode* CTemplateBlock::GetXML() const
{
    const XMLTree& tree = BlockXmlTree();
    XMLNode* element = tree.CreateNode(QStringLiteral("Block"));
    tree.SetAttributeInt(element, u"ID", ID);
    tree.SetAttributeInt(element, u"Type", Type);
    WriteBlockBoolAttribute(tree, element, QStringLiteral("EnableCopy"), EnableCopy);
    tree.SetAttributeInt(element, u"InsertBefore", InsertBefore);
    XMLNode* settings = element->AppendChild(tree.CreateNode(QStringLiteral("Settings")));
    AppendBlockTextElement(tree, settings, QStringLiteral("Name"), Name);
    AppendBlockTextElement(tree, settings, QStringLiteral("TextOnTree"), TextOnTree);
    AppendBlockTextElement(tree, settings, QStringLiteral("Header"), Header);
    // An empty footer is left out of the XML altogether; loading reads the missing element as an
    // empty text.
    if (!Footer.isEmpty())
        AppendBlockTextElement(tree, settings, QStringLiteral("Footer"), Footer);
    WriteControls(element);
    return element;
}

int CTemplateBlock::LoadFromXML(const XMLNode* element)
{
    const XMLTree& tree = BlockXmlTree();
    tree.GetAttributeInt(element, u"ID", ID);
    tree.GetAttributeInt(element, u"Type", Type);
    ReadBlockBoolAttribute(tree, element, QStringLiteral("EnableCopy"), EnableCopy);
    tree.GetAttributeInt(element, u"InsertBefore", InsertBefore);
    Name = BlockPathText(tree, element, QStringLiteral("Settings/Name"));
    TextOnTree = BlockPathText(tree, element, QStringLiteral("Settings/TextOnTree"));
    // A template without its own tree text is shown under its name.
    if (TextOnTree.isEmpty())
        TextOnTree = Name;
    Header = BlockPathText(tree, element, QStringLiteral("Settings/Header"));
    Footer = BlockPathText(tree, element, QStringLiteral("Settings/Footer"));
    return ReadControls(element);
}

CDataBlock::CDataBlock(std::int32_t id, HBLOCKITEM treeItem, CTemplateBlock* templateBlock)
{
    ID = id;
    TreeItem = treeItem;
    Template = templateBlock;
    if (templateBlock) {
        // The ID was set above because CopyControlsFrom stamps it on each copy.
        TemplateID = templateBlock->ID;
        CopyControlsFrom(templateBlock);
    }
}

CDataBlock::~CDataBlock()
{
    LinkedBlocks.clear();
}

XMLNode* CDataBlock::GetXML() const
{
    const XMLTree& tree = BlockXmlTree();
    XMLNode* element = tree.CreateNode(QStringLiteral("Block"));
    tree.SetAttributeInt(element, u"ID", ID);
    tree.SetAttributeInt(element, u"TemplateID", TemplateID);
    WriteBlockBoolAttribute(tree, element, QStringLiteral("AddOn"), AddOn);
    WriteControls(element);
    return element;
}

// Restores only the TemplateID number; the Template pointer is not set here, and GetType returns 0
// as long as it is null.
int CDataBlock::LoadFromXML(const XMLNode* element)
{
    const XMLTree& tree = BlockXmlTree();
    tree.GetAttributeInt(element, u"TemplateID", TemplateID);
    // A block saved without its own ID takes its template's, so TemplateID has to be read first.
    if (tree.GetAttributeInt(element, u"ID", ID) != 0)
        ID = TemplateID;
    ReadBlockBoolAttribute(tree, element, QStringLiteral("AddOn"), AddOn);
    return ReadControls(element);
}

std::int32_t CDataBlock::GetType() const
{
    return Template ? Template->Type : 0;
}

// Names are matched exactly, and if several fields share a name the first one in list order is
// returned; null means no match.
CSzerCtrl* CDataBlock::FindControl(const QString& name) const
{
    for (CSzerCtrl* control : Controls) {
        if (control->Name == name)
            return control;
    }
    return nullptr;
}

bool CDataBlock::HasControl(const CSzerCtrl* control) const
{
    // Only pointer values are compared and the field is never dereferenced; the cast is there
    // because the list holds non-const pointers.
    return control && Controls.contains(const_cast<CSzerCtrl*>(control));
}

// A block without fields is empty, and fields of type 2 and 3 do not make it filled, since a
// sequence number is not user input.
bool CDataBlock::IsEmpty() const
{
    for (const CSzerCtrl* control : Controls) {
        if (!control->IsUnchanged())
            return false;
    }
    return true;
}

void CDataBlock::SetSequenceNumber(int n)
{
    for (CSzerCtrl* control : std::as_const(Controls))
        control->SetSequenceNumber(n);
}

// Pairs fields by position, not by name, so both lists should come from the same field order.
// Fields beyond the end of the source go back to their defaults.
void CDataBlock::CopyValuesFrom(const QList<CSzerCtrl*>& source)
{
    const qsizetype common = std::min(source.size(), Controls.size());
    for (qsizetype i = 0; i < common; ++i) {
        const CSzerCtrl* from = source[i];
        CSzerCtrl* to = Controls[i];
        // An unfilled source field gives the target its own default rather than the source's: if
        // the source holds "..." as both value and default and the target's default is "___", the
        // target gets "___".
        to->EditText = from->EditText == from->Text ? to->Text : from->EditText;
        to->Underline = from->Underline;
    }
    for (qsizetype i = common; i < Controls.size(); ++i) {
        Controls[i]->EditText = Controls[i]->Text;
        Controls[i]->Underline = false;
    }
}

// Replaces all fields, so pointers to the old ones are invalid afterwards; a null template leaves
// the block without fields.
void CDataBlock::CopyControlsFrom(const CTemplateBlock* templateBlock)
{
    DeleteControls();
    if (!templateBlock)
        return;
    for (const CSzerCtrl* control : templateBlock->Controls) {
        CSzerCtrl* copy = CloneSzerCtrl(*control);
        copy->BlockID = ID;
        Controls.append(copy);
    }
}
