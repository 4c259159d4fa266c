#include "platform/DocExt.h"

const std::vector<std::pair<QString, int>>& GetDocExtMap()
{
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
