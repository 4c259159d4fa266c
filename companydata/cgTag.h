#pragma once
// The building blocks of the company-data tree: named tags with a parent and two write flags,
// text items, dates and enumerations chosen from fixed value tables.

#include <QString>
#include <QStringView>

#include <span>

QT_BEGIN_NAMESPACE
class QTextStream;
QT_END_NAMESPACE

namespace tamrel {

// Base of every node of the company-data tree. A node never owns its parent; children are
// members of their owner (subsections are owned by their section).
class cgTag
{
public:
    cgTag() = default;
    virtual ~cgTag();
    // Nodes point at their parents: a copied node would keep the wrong parent.
    cgTag(const cgTag&) = delete;
    cgTag& operator=(const cgTag&) = delete;

    // Names the node and links it to its parent (null for the root).
    void Bind(const QString& tagName, cgTag* tagParent, bool write);

    // Writes the node's attributes into the start tag being written.
    virtual void WriteAttributes(QTextStream& stream, const QString& indent) const = 0;
    // Writes the node's child elements, each line prefixed with indent.
    virtual void WriteChildren(QTextStream& stream, const QString& indent) const = 0;
    // True for a section: it ends every GetPath.
    virtual bool IsRoot() const;
    // Names from the nearest enclosing section (or the document root) down to this node, joined
    // with '/'.
    virtual QString GetPath() const;

    // Writes the node as one element: nothing unless always-write or has-data is set.
    void WriteElement(QTextStream& stream, const QString& indent) const;
    // Writes the XML declaration, the stylesheet instruction and the node as an element.
    void WriteDocument(QTextStream& stream, const QString& indent) const;

    // Sets has-data on this node and on every ancestor up to the document root.
    void MarkData();

    QString name;               // element name with its prefix, or the attribute name
    cgTag* parent = nullptr;    // not owned; null for the root and unbound nodes
    bool alwaysWrite = false;   // written even without data
    bool hasData = false;       // some value in or below this node was set by a reader
};

// A leaf holding one text.
class cgItem : public cgTag
{
public:
    void WriteAttributes(QTextStream& stream, const QString& indent) const override;
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    // value = the decimal text of number; always marks data.
    virtual void SetValue(int number);
    // value = text; marks data only when markModified is true.
    virtual void SetValue(const QString& text, bool markModified);

    // Writes the leaf: mode 0 element form, mode 1 attribute form, any other mode nothing.
    void WriteTag(QTextStream& stream, const QString& indent, int mode) const;

    // value = the amount in Hungarian words, to two decimals when it has a fraction; empty for
    // negative amounts and amounts beyond six groups. Always marks data.
    void NumberToHungarianWords(double amount);
    // NumberToHungarianWords of the number at the start of the text, read in the C locale (0
    // when the text does not start with a number).
    void SetNumberInWords(const QString& text);
    // NumberToHungarianWords of the product of the numbers of the two texts (C locale).
    void SetProductInWords(const QString& text1, const QString& text2);

    QString value;
};

// An item holding a date as "yyyy-MM-dd".
class cgDate : public cgItem
{
public:
    // Stores and marks a date the program's date parser reads; any other text changes nothing.
    virtual void SetDate(const QString& text);
};

// A recogniser of an enumeration value in free text.
struct cgEnumPattern
{
    QStringView pattern;    // regular expression, searched case-insensitively
    int index;              // the value it selects
};

// A fixed value table with its optional recognisers (static, never modified).
struct cgEnumTable
{
    std::span<const QStringView> values;
    std::span<const cgEnumPattern> patterns;   // empty: SetText compares whole values
};

// An item whose text is one value of a fixed table.
class cgEnum : public cgItem
{
public:
    explicit cgEnum(const cgEnumTable& table);

    using cgItem::SetValue;
    // The integer is an index into the table (SetIndex).
    void SetValue(int number) override;

    // Selects the value at i; an index outside the table gives -1 and an empty value. Always
    // marks data.
    void SetIndex(int i);
    // Selects the value that the free text names (recognisers in table order, or a whole value
    // ignoring case); nothing matching gives -1, an empty value and leaves has-data alone.
    void SetText(const QString& text);

    std::span<const QStringView> values;
    std::span<const cgEnumPattern> patterns;
    int index = -1;             // position of the value in values; -1 when none
};

// A yes/no enumeration ("nem" = 0, "igen" = 1).
class cgEnumBool : public cgEnum
{
public:
    cgEnumBool();
};

// Value tables.
extern const cgEnumTable BoolValues;
extern const cgEnumTable TrueOnlyValues;
extern const cgEnumTable VezetoTisztsegviseloValues;
extern const cgEnumTable TisztsegviseloValues;
extern const cgEnumTable KepviseletModjaValues;
extern const cgEnumTable VallalatcsoportiTagsagValues;
extern const cgEnumTable AnyavallalatValues;
extern const cgEnumTable LeanyvallalatValues;
extern const cgEnumTable MonthValues;
extern const cgEnumTable DayValues;
extern const cgEnumTable NyelvValues;
extern const cgEnumTable SzavazatiJogValues;
extern const cgEnumTable UgyvezetesTipusaValues;
extern const cgEnumTable EuRtUgyvezetesTipusaValues;
extern const cgEnumTable EuSzovUgyvezetesTipusaValues;
extern const cgEnumTable CegtulajdonosValues;
extern const cgEnumTable VizgazdalkodasiTarsulatTipusaValues;

// The text with the five XML entities ("&", "<", ">", '"', "'") replaced by references and
// line breaks and TAB by numeric character references (EncodeCompanyDataText).
QString EscapeXmlText(const QString& text);

} // namespace tamrel
