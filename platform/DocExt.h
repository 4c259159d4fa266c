#pragma once

// The document kinds by file extension: one table for the shell's open, the views, the block
// documents and the copy dialog.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The document kinds (the extension map and the probe of containers).
enum eDocExt : int {
    eDocExtNone = 0,
    eDocExtDoc = 1,
    eDocExtDocx = 2,
    eDocExtPdf = 3,
    eDocExtHtm = 4,
    eDocExtHtml = 5,
    eDocExtMht = 6,
    eDocExtXml = 7,
    eDocExtVyx = 8,
    eDocExtSzerzodesminta = 9,
    eDocExtMdb = 10,
    eDocExtRtf = 11,
    eDocExtCwx = 12,
    eDocExtNonprofitNyomtatvany = 13,
};

// The lower-case extensions (no dot) with their kinds, in a fixed order.
const std::vector<std::pair<QString, int>>& GetDocExtMap();
// The kind of a lower-case extension without its dot; false (kind untouched) when unknown.
// The match is exact: "PDF" and "vyx3x" are not known.
bool LookupDocExt(const QString& extension, int& kind);

// The message of a save whose file kind the document cannot write (a dotted name such as
// "Szerződés 2025.05.05" has "05" for its extension): the extension of the path's file name and
// the kinds the document writes ("vyx", "rtf", …), shown in the program's message box. Always
// false: the save's result.
bool ReportUnwritableDocKind(const QString& path, const QStringList& writable);
