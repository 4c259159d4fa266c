// The document kinds by extension: exact, lower-case keys; an unknown key leaves the kind alone.

#include "platform/DocExt.h"

#include <gtest/gtest.h>

TEST(DocExt, LookupIsExactAndLeavesUnknownKindsAlone)
{
    const struct
    {
        const char* extension;
        bool known;
        int kind;
    } rows[] = {
        {"pdf", true, eDocExtPdf},   {"PDF", false, 0},  {"vyx3", true, eDocExtNonprofitNyomtatvany},
        {"vyx2", true, eDocExtSzerzodesminta}, {"vyx", true, eDocExtVyx}, {"txt", false, 0},
        {".pdf", false, 0},          {"", false, 0},     {"vyx3x", false, 0},
        {"cwx", true, eDocExtCwx},   {"xml", true, eDocExtXml},
    };
    for (const auto& row : rows) {
        int kind = -7;
        EXPECT_EQ(LookupDocExt(QString::fromUtf8(row.extension), kind), row.known) << row.extension;
        EXPECT_EQ(kind, row.known ? row.kind : -7) << row.extension;
    }
    // Every key of the map is its own lower-case form, each once.
    QStringList keys;
    for (const auto& [ext, code] : GetDocExtMap()) {
        EXPECT_EQ(ext, ext.toLower());
        EXPECT_FALSE(keys.contains(ext)) << ext.toStdString();
        keys << ext;
    }
    EXPECT_EQ(keys.size(), 13);
}
