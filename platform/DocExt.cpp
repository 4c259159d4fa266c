/*
 * Maps file extensions to document kinds through one fixed table, and builds the error message for
 * a save under an extension the document cannot write; the caller decides that, as the path is not
 * compared with the writable kinds here.
 */
#include "platform/DocExt.h"

#include "platform/AppServices.h"

#include <QFileInfo>

const std::vector<std::pair<QString, int>>& GetDocExtMap()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::pair<QString, int>> map = {
        {QStringLiteral("doc"), eDocExtDoc},   {QStringLiteral("docx"), eDocExtDocx},
        {QStringLiteral("pdf"), eDocExtPdf},   {QStringLiteral("htm"), eDocExtHtm},
        {QStringLiteral("html"), eDocExtHtml}, {QStringLiteral("mht"), eDocExtMht},
        {QStringLiteral("xml"), eDocExtXml},   {QStringLiteral("vyx"), eDocExtVyx},
        {QStringLiteral("vyx2"), eDocExtSzerzodesminta},
        {QStringLiteral("mdb"), eDocExtMdb},   {QStringLiteral("rtf"), eDocExtRtf},
        {QStringLiteral("cwx"), eDocExtCwx},   {QStringLiteral("vyx3"), eDocExtNonprofitNyomtatvany},
    };
    return map;
}

bool LookupDocExt(const QString& extension, int& kind)
{
    for (const auto& [ext, code] : GetDocExtMap())
        if (extension == ext) {
            kind = code;
            return true;
        }
    return false;
}

bool ReportUnwritableDocKind(const QString& path, const QStringList& writable)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place does not count, so ".vyx" has no extension, and neither has "report",
    // where lastIndexOf gives -1.
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    QStringList kinds;
    for (const QString& kind : writable)
        kinds << u'.' + kind;
    const QString stem = dot > 0 ? name.left(dot) : name;
    platform::TaskDialogParams params;
    params.mainInstruction = extension.isEmpty()
                                 ? QStringLiteral("Kiterjesztés nélkül a dokumentum nem menthető!")
                                 : QStringLiteral("A(z) '.%1' kiterjesztéssel a dokumentum nem menthető!").arg(extension);
    // The example name keeps the rejected extension and adds to it: "report.05" gives
    // "report.05.vyx" when vyx comes first in the list. With nothing after the dot the stem is
    // used, so "report." gives "report.vyx" and not two dots.
    params.content = QStringLiteral("A dokumentum ezekbe a fájltípusokba menthető: %1.\nHa a fájlnév pontot tartalmaz, "
                                    "a kiterjesztést is írja a végére (például: „%2.%3”).")
                         .arg(kinds.join(QStringLiteral(", ")), extension.isEmpty() ? stem : name,
                              writable.isEmpty() ? QStringLiteral("vyx") : writable.constFirst());
    params.icon = platform::TD_ERROR_ICON;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    platform::ShowTaskDialog(std::move(params), {platform::IDCLOSE, false});
    return false;
}
