#pragma once

// Name tables of the control enums: ordered maps from name (ordinal, case-sensitive UTF-16
// comparison) to value, each built once on first use and kept for the whole run (main thread).

#include <QString>

#include <initializer_list>
#include <map>
#include <utility>

class EnumNameTable
{
public:
    EnumNameTable() = default;
    EnumNameTable(std::initializer_list<std::pair<const char16_t*, int>> entries);
    // Adds an entry (used while a table is built).
    void Add(const QString& name, int value) { m_map.emplace(name, value); }

    // The only name that has the value; the empty string when none or several have it.
    const QString& ValueToName(int value) const;
    // Exact name lookup; false (value untouched) when absent.
    bool NameToValue(const QString& name, int& value) const;
    // All entries in name order.
    const std::map<QString, int>& Entries() const { return m_map; }

private:
    std::map<QString, int> m_map;
};

// The program-wide empty name returned for a value without a unique name.
const QString& EmptyEnumName();

const QString& TypeIdToName(int type);
bool TypeNameToId(const QString& name, int& type);
const QString& TabnumPosToName(int value);
bool NameToTabnumPos(const QString& name, int& value);
const QString& XmlTagTypeToName(int value);
bool NameToXmlTagType(const QString& name, int& value);
const QString& XmlTagBreakToName(int value);
bool NameToXmlTagBreak(const QString& name, int& value);
const QString& RequiredToName(int value);
bool NameToRequired(const QString& name, int& value);
const QString& PicturePosToName(int value);
bool NameToPicturePos(const QString& name, int& value);
const QString& EditSubTypeToName(int value);
bool NameToEditSubType(const QString& name, int& value);
const QString& DialogSubTypeToName(int value);
bool NameToDialogSubType(const QString& name, int& value);

// The designer captions (Hungarian) of the values; empty for a value outside the table.
QString TabnumPosCaption(int value);
QString XmlTagTypeCaption(int value);
QString XmlTagBreakCaption(int value);
QString RequiredCaption(int value);
QString PicturePosCaption(int value);
QString EditSubTypeCaption(int value);
