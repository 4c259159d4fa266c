// Fields and blocks: their XML, values, display texts, sequence numbers and copies.

#include "BlockTestSupport.h"

#include "blockdocs/Block.h"
#include "core/XMLTree.h"

#include <memory>

using namespace Qt::StringLiterals;
using blocktest::ParseBlockXml;
using blocktest::WriteBlockXml;
using blocktest::XmlPtr;

namespace {

// The Type attribute is read before anything else because CreateSzerCtrl has to choose the class
// before the object can load itself. The parsed element is freed on return, so the control handed
// to the caller must hold its values without it.
std::unique_ptr<CSzerCtrl> ReadControl(const QString& xml)
{
    XmlPtr element = ParseBlockXml(xml);
    std::int32_t type = 0;
    BlockXmlTree().GetAttributeInt(element.get(), u"Type", type);
    std::unique_ptr<CSzerCtrl> control(CreateSzerCtrl(type));
    control->LoadFromXML(element.get());
    return control;
}

// Text and EditText start out equal, which is what makes a field unfilled; a test then changes
// EditText or calls SetValue to fill it. The result is a plain CSzerCtrl whatever type is passed,
// so the address and teaor classes have to be made directly or through ReadControl.
CSzerCtrl MakeControl(int type, const QString& text, const QString& prefix = {}, const QString& postfix = {})
{
    CSzerCtrl control;
    control.Type = type;
    control.Text = text;
    control.EditText = text;
    control.Prefix = prefix;
    control.Postfix = postfix;
    return control;
}

// A pick list with fixed rows that records what the field asks of it.
class FakePickList : public IBlockPickList
{
public:
    QString GetItemText(int item, int column) const override
    {
        // Row 0 alone has data: the bare code in column 0 and its description in the other
        // columns. The "'08" expected in the chosen value is therefore added by the field, not by
        // the list.
        return item == 0 ? (column == 0 ? u"6201"_s : u"Számítógépes programozás"_s) : QString();
    }
    // The member number sits in the upper 16 bits: row 0 gives 3 << 16, which shifts back down to
    // 3, the one number FindMemberBlock knows. Other rows give 0, for which there is no block.
    std::uint32_t GetItemData(int item) const override { return item == 0 ? (3u << 16) : 0u; }
    void SetFocus() override { ++focused; }
    // Called while the owner is being destroyed, so the stored pointer may be compared but must
    // not be followed afterwards.
    void ClearOwner(const CVyxCtrlCommon* owner) override { clearedOwner = owner; }
    CDataBlock* FindMemberBlock(std::uint16_t number) const override { return number == 3 ? member : nullptr; }
    void FocusActivePage() override { ++pageFocused; }
    void FillEditedBlockFromMember(CDataBlock* from) override { filledFrom = from; }

    // Not owned. The test points it at a block of its own; while it is null, number 3 finds
    // nothing either.
    CDataBlock* member = nullptr;
    CDataBlock* filledFrom = nullptr;
    const CVyxCtrlCommon* clearedOwner = nullptr;
    int focused = 0;
    int pageFocused = 0;
};

// Counts the notifications, so a test can tell one report of a chosen value from none or several.
class FakeEditWindow : public IBlockEditWindow
{
public:
    void OnControlValueChosen() override { ++chosen; }
    int chosen = 0;
};

} // namespace

TEST(BlockControlTest, ReadsDefaultsAndClassByType)
{
    struct Case
    {
        QString xml;
        const char* cls; // "plain", "address", "teaor"
        QString name;
        QString text;
        QString editText;
        bool underline;
        int collaborated;
        int nextControl;
    };
    // Types 5 and 9 both make the address class and 4 the teaor class; 0, 1, an absent type and
    // the unknown 77 fall back to the plain one. A missing or empty EditText takes over Text, and
    // a missing Collaborated or NextControl, like an empty Collaborated, reads as -1.
    const Case cases[] = {
        {u"<Control ID=\"3\" Name=\"Név\" Type=\"1\"><Text>....</Text><EditText>Kiss Anna</EditText>"
         u"<Underline>1</Underline><Collaborated>4</Collaborated><NextControl>7</NextControl></Control>"_s,
         "plain", u"Név"_s, u"...."_s, u"Kiss Anna"_s, true, 4, 7},
        // An emptied value reads back as unfilled; "10" begins with "1".
        {u"<Control Type=\"0\"><Text>opció</Text><EditText/><Underline>10</Underline></Control>"_s, "plain", {},
         u"opció"_s, u"opció"_s, true, -1, -1},
        {u"<Control Type=\"4\"><Text>t</Text><Underline>0</Underline><Collaborated/></Control>"_s, "teaor", {},
         u"t"_s, u"t"_s, false, -1, -1},
        {u"<Control Type=\"5\"/>"_s, "address", {}, {}, {}, false, -1, -1},
        {u"<Control Type=\"9\"><Text>cím</Text></Control>"_s, "address", {}, u"cím"_s, u"cím"_s, false, -1, -1},
        {u"<Control><Text>x</Text></Control>"_s, "plain", {}, u"x"_s, u"x"_s, false, -1, -1},
        {u"<Control Type=\"77\"><Text>x</Text></Control>"_s, "plain", {}, u"x"_s, u"x"_s, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        auto control = ReadControl(c.xml);
        const bool isAddress = dynamic_cast<CSzerCtrlAddress*>(control.get()) != nullptr;
        const bool isTeaor = dynamic_cast<CSzerCtrlTeaor*>(control.get()) != nullptr;
        // Wrapping cls in a QByteArray compares the characters; comparing the two literals
        // directly would compare their addresses.
        EXPECT_EQ(isAddress, QByteArray(c.cls) == "address");
        EXPECT_EQ(isTeaor, QByteArray(c.cls) == "teaor");
        EXPECT_EQ(control->Name, c.name);
        EXPECT_EQ(control->Text, c.text);
        EXPECT_EQ(control->EditText, c.editText);
        EXPECT_EQ(control->Underline, c.underline);
        EXPECT_EQ(control->Collaborated, c.collaborated);
        EXPECT_EQ(control->NextControl, c.nextControl);
    }
}

TEST(BlockControlTest, WritesElementsInOrderAndTextsRoundTrip)
{
    // The text holds what could break the XML: markup characters, both kinds of quotes, "]]>",
    // which would end a CDATA section, and RTF backslashes and braces.
    CSzerCtrl control = MakeControl(1, u"<mező> & \"idézet\" 'x' ]]> {\\rtf1 {\\b a}}"_s, u"Pre&fix"_s, u"Ft|forint"_s);
    control.ID = 2;
    control.Name = u"Összeg"_s;
    control.Length = 12;
    control.LPARAM = 1;
    // An XML parser turns a literal CR LF into a single LF, so this value comes back unchanged
    // only if the writer protects the carriage return.
    control.EditText = u"első sor\r\nmásodik <sor>\tvége"_s;
    control.Underline = true;
    XmlPtr element(control.GetXML());
    const QString xml = WriteBlockXml(element.get());
    EXPECT_TRUE(xml.startsWith(u"<Control ID=\"2\" Name=\"Összeg\" Length=\"12\" Type=\"1\" LPARAM=\"1\"><Text>"_s)) << xml.toStdString();
    // Collaborated and NextControl were not set above, so they are written out with their default
    // of -1 rather than left out.
    const QStringList order = {u"<Text>"_s, u"<EditText>"_s, u"<Underline>1<"_s, u"<Collaborated>-1<"_s,
                               u"<NextControl>-1<"_s, u"<Aux><Prefix>"_s, u"<Postfix>"_s};
    qsizetype at = 0;
    for (const QString& piece : order) {
        // Each search starts where the previous piece was found. The first piece that is missing,
        // or stands earlier than it should, gives -1 and fails the comparison.
        const qsizetype found = xml.indexOf(piece, at);
        EXPECT_GT(found, at - 1) << piece.toStdString();
        at = found;
    }

    // Written to text and read again, every value is unchanged.
    auto read = ReadControl(xml);
    EXPECT_EQ(read->Text, control.Text);
    EXPECT_EQ(read->EditText, control.EditText);
    EXPECT_EQ(read->Prefix, control.Prefix);
    EXPECT_EQ(read->Postfix, control.Postfix);
    EXPECT_EQ(read->Name, control.Name);
    EXPECT_EQ(read->Length, 12);
    EXPECT_EQ(read->LPARAM, 1);
    EXPECT_TRUE(read->Underline);
}

TEST(BlockControlTest, UnchangedDisplayTextAndSetValue)
{
    // IsUnchanged by type.
    CSzerCtrl option = MakeControl(0, u"opció"_s);
    EXPECT_TRUE(option.IsUnchanged());
    option.EditText = u"más"_s;
    EXPECT_TRUE(option.IsUnchanged()); // an optional text's value is its underline
    option.Underline = true;
    EXPECT_FALSE(option.IsUnchanged());
    CSzerCtrl number = MakeControl(2, u"1."_s);
    // A number field stays unchanged even though "5." differs from the template's "1.": its value
    // comes from numbering, not from the user, so it must not make a block look filled.
    number.EditText = u"5."_s;
    EXPECT_TRUE(number.IsUnchanged());
    CSzerCtrl text = MakeControl(1, u"...."_s);
    EXPECT_TRUE(text.IsUnchanged());
    // Three dots and two spaces are not the four dots of the template, so the field counts as
    // filled although it looks blank.
    text.EditText = u"...  "_s;
    EXPECT_FALSE(text.IsUnchanged());

    struct Case
    {
        QString prefix;
        QString postfix;
        QString input;
        QString editText;
        QString display;
    };
    // In the second row the prefix "összesen" and the spaces after it are cut off, then "FORINT"
    // matches the alternative "forint" regardless of case, which leaves "1000". The display text
    // uses the first alternative, giving "összesen 1000 Ft". With "|nap|napig" the empty first
    // alternative is passed over: "30 napig" is stored as "30" and shown as "30 nap".
    const Case cases[] = {
        {{}, {}, u"Kiss Anna"_s, u"Kiss Anna"_s, u"Kiss Anna"_s},
        {u"összesen"_s, u"Ft|forint"_s, u"összesen   1000 FORINT"_s, u"1000"_s, u"összesen 1000 Ft"_s},
        {u"összesen"_s, u"Ft|forint"_s, u"1000 Ft"_s, u"1000"_s, u"összesen 1000 Ft"_s},
        {{}, u"|nap|napig"_s, u"30 napig"_s, u"30"_s, u"30 nap"_s},
        // Exactly the prefix leaves an empty value, which differs from the template text.
        {u"Pre"_s, {}, u"Pre"_s, {}, u"Pre "_s},
        // The prefix is compared with its case.
        {u"Pre"_s, {}, u"pre 5"_s, u"pre 5"_s, u"Pre pre 5"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        CSzerCtrl control = MakeControl(1, u"...."_s, c.prefix, c.postfix);
        EXPECT_TRUE(control.GetDisplayText().isEmpty()); // unfilled: empty whatever the affixes
        control.SetValue(c.input);
        EXPECT_EQ(control.EditText, c.editText);
        EXPECT_EQ(control.GetDisplayText(), c.display);
        // Taking the display text back keeps a filled field as it is.
        if (!control.IsUnchanged() && !control.EditText.isEmpty()) {
            // Only one prefix is taken off each time: "Pre pre 5" goes back to "pre 5", not to
            // "5".
            control.SetValue(control.GetDisplayText());
            EXPECT_EQ(control.EditText, c.editText);
        }
    }
    CSzerCtrl filled = MakeControl(1, u"...."_s);
    filled.SetValue(u"x"_s);
    // Empty input makes the field unfilled again, unlike the input "Pre" above, which is not empty
    // itself and leaves an empty value once its prefix is cut off.
    filled.SetValue({});
    EXPECT_TRUE(filled.IsUnchanged());
}

TEST(BlockControlTest, SequenceNumbers)
{
    struct Case
    {
        int type;
        QString text;
        int n;
        bool result;
        QString editText;
    };
    // Type 2 swaps the digits for n and keeps the text around them; without digits the text stays,
    // yet the call still succeeds. Type 3 counts from the letter's own case, so "A" with 2 becomes
    // 64 + 2, "B", and later letters are left alone. There is no wrap after "z": 30 gives
    // character 126, "~". For 2147483600 a signed sum with 96 would overflow; the unsigned sum cut
    // to 16 bits is 0x30, the digit "0". Other types return false and change nothing.
    const Case cases[] = {
        {2, u"1."_s, 3, true, u"3."_s},
        {2, u"(12) pont"_s, 7, true, u"(7) pont"_s},
        {2, u"pont"_s, 4, true, u"pont"_s},
        {3, u"a)"_s, 3, true, u"c)"_s},
        {3, u"A) b"_s, 2, true, u"B) b"_s},
        {3, u"a)"_s, 30, true, QString(QChar(char16_t(96 + 30))) + u")"_s},
        {3, u"a)"_s, 2147483600, true, QString(QChar(char16_t((96u + 2147483600u) & 0xFFFFu))) + u")"_s},
        {0, u"1."_s, 2, false, u"1."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CSzerCtrl control = MakeControl(c.type, c.text);
        EXPECT_EQ(control.SetSequenceNumber(c.n), c.result);
        EXPECT_EQ(control.EditText, c.editText);
    }
}

TEST(BlockControlTest, AddressKeepsElementAndWrapsByCountry)
{
    const QString address = u"<tc:TagoltCím><orszag:Ország>HU</orszag:Ország><tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely>"
                            u"<tc:Terület>Kárász</tc:Terület><tc:Jelleg>utca</tc:Jelleg><tc:Hsz>5/B</tc:Hsz></tc:TagoltCím>"_s;
    auto control = ReadControl(u"<Control Type=\"9\"><Text>lakcím</Text><EditText>régi szöveg</EditText><Address>"_s + address
                               + u"</Address></Control>"_s);
    auto* typed = dynamic_cast<CSzerCtrlAddress*>(control.get());
    ASSERT_NE(typed, nullptr);
    // The element is kept as text with its prefixes exactly as they were read; the display value
    // is derived from it, so a stored EditText that disagrees loses.
    EXPECT_EQ(typed->Address, address);
    EXPECT_EQ(typed->EditText, u"HU-6720 Szeged Kárász utca 5/B."_s); // rebuilt from the address

    // Written and read again, the element is the same.
    XmlPtr element(typed->GetXML());
    auto again = ReadControl(WriteBlockXml(element.get()));
    EXPECT_EQ(dynamic_cast<CSzerCtrlAddress*>(again.get())->Address, address);
    EXPECT_EQ(again->EditText, typed->EditText);

    struct Case
    {
        // Null and empty are different cases here: null leaves the country element out, while an
        // empty string writes it without content.
        QString country; // null: no country element
        QString wrapper;
    };
    // Only the exact code "HU", an empty country or a missing one gives the domestic wrapper. The
    // comparison minds case, so "hu" is treated as foreign.
    const Case cases[] = {
        {u"HU"_s, u"szm:Lakóhely"_s},
        {QString(), u"szm:Lakóhely"_s},
        {u""_s, u"szm:Lakóhely"_s},
        {u"hu"_s, u"szm:KülföldiLakóhely"_s},
        {u"AT"_s, u"szm:KülföldiLakóhely"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country.toStdString());
        CSzerCtrlAddress field;
        // Stored without prefixes: GetAddress gives them back.
        field.Address = c.country.isNull() ? u"<TagoltCím><Hely>Pécs</Hely></TagoltCím>"_s
                                           : u"<TagoltCím><Ország>"_s + c.country + u"</Ország><Hely>Pécs</Hely></TagoltCím>"_s;
        // Passing true asks for the residence wrapper around the address; the false used further
        // down returns the bare tc:TagoltCím. The caller owns the returned tree, hence the XmlPtr.
        XmlPtr wrapped(field.GetAddress(true));
        EXPECT_EQ(wrapped->GetName(), c.wrapper);
        ASSERT_EQ(wrapped->GetChildCount(), 1);
        EXPECT_EQ(wrapped->GetChild(0)->GetName(), u"tc:TagoltCím"_s);
        XMLNode* place = nullptr;
        // FindNode returns 0 when it finds the node. Searching with the prefix shows that the
        // inner elements get theirs back too, not just the root.
        EXPECT_EQ(BlockXmlTree().FindNode(wrapped->GetChild(0), place, u"tc:Hely"), 0);
    }

    // No address, or one that does not parse: an empty element.
    CSzerCtrlAddress broken;
    broken.Address = u"<tc:TagoltCím><tc:Hely>"_s;
    XmlPtr empty(broken.GetAddress(false));
    EXPECT_EQ(empty->GetName(), u"tc:TagoltCím"_s);
    EXPECT_EQ(empty->GetChildCount(), 0);
    // Null is accepted and means no address: both the stored element and the text derived from it
    // are cleared.
    broken.SetAddress(nullptr);
    EXPECT_TRUE(broken.Address.isEmpty());
    EXPECT_TRUE(broken.EditText.isEmpty());
}

TEST(BlockControlTest, PickListChoices)
{
    // The fakes are declared before the fields and so outlive them, which matters because a field
    // calls ClearOwner on its list when it is destroyed.
    FakePickList list;
    FakeEditWindow editor;
    CDataBlock member;
    list.member = &member;

    {
        CSzerCtrlTeaor teaor;
        teaor.Type = 4;
        teaor.Text = u"...."_s;
        teaor.EditText = teaor.Text;
        teaor.OnListItemSelected(0, 1); // no list open: nothing
        EXPECT_TRUE(teaor.IsUnchanged());
        teaor.ListCtrl = &list;
        teaor.EditWnd = &editor;
        teaor.OnListItemSelected(0, 1);
        // Column 0 and column 1 of the row are joined by "'08 " into a single value.
        EXPECT_EQ(teaor.EditText, u"6201'08 Számítógépes programozás"_s);
        EXPECT_EQ(editor.chosen, 1);
        EXPECT_EQ(list.focused, 1);
    }
    // The deleted field unhooked the list.
    EXPECT_NE(list.clearedOwner, nullptr);

    for (const QString& name : {u"Név"_s, u"Cégnév"_s, u"Lakcím"_s}) {
        // Cleared on each pass, or the block recorded for "Név" would still be there when "Lakcím"
        // is checked.
        list.filledFrom = nullptr;
        CSzerCtrl field = MakeControl(1, u"...."_s);
        field.Name = name;
        field.ListCtrl = &list;
        field.OnListItemSelected(0, 0);
        // A choice fills the whole edited block only from a field named "Név" or "Cégnév". Row 0
        // carries member number 3, which the list resolves to the member block; "Lakcím" ignores
        // it.
        EXPECT_EQ(list.filledFrom, name == u"Lakcím" ? nullptr : &member) << name.toStdString();
        field.ListCtrl = nullptr;
    }
    // A row whose member number has no block changes nothing.
    list.filledFrom = nullptr;
    CSzerCtrl field = MakeControl(1, u"...."_s);
    field.Name = u"Név"_s;
    field.ListCtrl = &list;
    field.OnListItemSelected(1, 0);
    EXPECT_EQ(list.filledFrom, nullptr);
    field.ListCtrl = nullptr;
}

TEST(BlockTest, TemplateAndDataBlockXml)
{
    XmlPtr element = ParseBlockXml(
        u"<Block ID=\"5\" Type=\"2\" EnableCopy=\"3\" InsertBefore=\"7\"><Settings><Name>TagAdatai</Name><Header>{\\rtf1 x}</Header>"
        u"</Settings><Controls><Control ID=\"0\" Name=\"Név\" Type=\"1\"><Text>....</Text></Control><Control ID=\"1\" Type=\"4\"/>"
        u"</Controls></Block>"_s);
    CTemplateBlock block;
    // The result is the number of controls loaded; -1, as for the bare block below, means there
    // was no Controls element, which is distinct from an empty one.
    EXPECT_EQ(block.LoadFromXML(element.get()), 2);
    EXPECT_EQ(block.ID, 5);
    EXPECT_EQ(block.Type, 2);
    EXPECT_TRUE(block.EnableCopy);
    EXPECT_EQ(block.InsertBefore, 7);
    EXPECT_EQ(block.TextOnTree, u"TagAdatai"_s); // falls back to the name
    EXPECT_EQ(block.Header, u"{\\rtf1 x}"_s);
    EXPECT_TRUE(block.Footer.isEmpty());
    ASSERT_EQ(block.Controls.size(), 2);
    EXPECT_EQ(block.Controls[1]->BlockID, 5);
    EXPECT_NE(dynamic_cast<CSzerCtrlTeaor*>(block.Controls[1]), nullptr);

    XmlPtr written(block.GetXML());
    const QString xml = WriteBlockXml(written.get());
    // Writing normalises the input: EnableCopy="3" was read as a flag and comes out as 1, and
    // TextOnTree is written with the name it fell back to.
    EXPECT_TRUE(xml.startsWith(u"<Block ID=\"5\" Type=\"2\" EnableCopy=\"1\" InsertBefore=\"7\"><Settings><Name>TagAdatai</Name>"
                               u"<TextOnTree>TagAdatai</TextOnTree><Header>"_s))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(u"<Footer>"_s));

    // A block without "Controls".
    XmlPtr bare = ParseBlockXml(u"<Block><Settings/></Block>"_s);
    CTemplateBlock empty;
    EXPECT_EQ(empty.LoadFromXML(bare.get()), -1);
    EXPECT_FALSE(empty.EnableCopy);
    EXPECT_EQ(empty.InsertBefore, -1);

    // Data blocks: the ID defaults to the template's; AddOn when present and not 0.
    struct Case
    {
        QString xml;
        int id;
        int templateId;
        bool addOn;
    };
    const Case cases[] = {
        {u"<Block TemplateID=\"4\"><Controls/></Block>"_s, 4, 4, false},
        {u"<Block ID=\"9\" AddOn=\"1\"><Controls/></Block>"_s, 9, -1, true},
        {u"<Block ID=\"9\" TemplateID=\"3\" AddOn=\"0\"/>"_s, 9, 3, false},
    };
    for (const Case& c : cases) {
        XmlPtr data = ParseBlockXml(c.xml);
        CDataBlock dataBlock;
        // The result is not checked because the last row has no Controls element; its attributes
        // are read all the same.
        dataBlock.LoadFromXML(data.get());
        EXPECT_EQ(dataBlock.ID, c.id);
        EXPECT_EQ(dataBlock.TemplateID, c.templateId);
        EXPECT_EQ(dataBlock.AddOn, c.addOn);
    }

    // A data block made from the template copies its fields unfilled and writes only its own.
    CDataBlock instance(11, nullptr, &block);
    EXPECT_EQ(instance.TemplateID, 5);
    ASSERT_EQ(instance.Controls.size(), 2);
    // The fields are copies, so filling the instance leaves the template untouched, and each copy
    // carries the new block's ID 11 instead of 5.
    EXPECT_NE(instance.Controls[0], block.Controls[0]);
    EXPECT_EQ(instance.Controls[0]->BlockID, 11);
    EXPECT_TRUE(instance.IsEmpty());
    EXPECT_EQ(instance.GetType(), 2); // the template's type
    XmlPtr dataXml(instance.GetXML());
    EXPECT_TRUE(WriteBlockXml(dataXml.get()).startsWith(u"<Block ID=\"11\" TemplateID=\"5\" AddOn=\"0\"><Controls><Control"_s));
    EXPECT_EQ(instance.FindControl(u"Név"_s), instance.Controls[0]);
    EXPECT_EQ(instance.FindControl(u"név"_s), nullptr);
    // Membership goes by the object's identity: the template's second field has the same type and
    // content, but it is not a field of this block.
    EXPECT_TRUE(instance.HasControl(instance.Controls[1]));
    EXPECT_FALSE(instance.HasControl(block.Controls[1]));
}

TEST(BlockTest, CopyValuesFromShorterSourceResetsTheRest)
{
    CTemplateBlock templ;
    for (int i = 0; i < 3; ++i) {
        // The third field is an optional text (type 0), whose value is its underline, so resetting
        // it has to clear the flag as well as the text.
        auto* control = new CSzerCtrl(MakeControl(i == 2 ? 0 : 1, u"t"_s + QString::number(i)));
        templ.Controls.append(control);
    }
    CDataBlock target(1, nullptr, &templ);
    target.Controls[0]->EditText = u"régi"_s;
    target.Controls[2]->Underline = true;
    // The source has no template and one field fewer than the target, so the target's third field
    // has no counterpart.
    CDataBlock source;
    source.Controls.append(new CSzerCtrl(MakeControl(1, u"s0"_s)));      // unfilled
    source.Controls.append(new CSzerCtrl(MakeControl(1, u"s1"_s)));
    source.Controls[1]->EditText = u"új"_s;
    source.Controls[1]->Underline = true;
    target.CopyValuesFrom(source.Controls);
    // Fields are matched by position. An unfilled source field resets the target to its own
    // template text, "t0", and does not bring over the source's placeholder "s0".
    EXPECT_EQ(target.Controls[0]->EditText, u"t0"_s);
    EXPECT_EQ(target.Controls[1]->EditText, u"új"_s);
    EXPECT_TRUE(target.Controls[1]->Underline);
    EXPECT_EQ(target.Controls[2]->EditText, u"t2"_s);
    EXPECT_FALSE(target.Controls[2]->Underline);
    EXPECT_TRUE(target.Controls[2]->IsUnchanged());
}
