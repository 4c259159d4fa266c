/*
 * Supplies Hungarian wording for a few Qt texts from a fixed table. Install() puts one translator
 * on the running application; from then on Qt calls translate() for each text it looks up, and an
 * exact match of context and source gives the Hungarian one. Whatever the table lacks gets a null
 * string, which sends Qt on to the translators installed earlier and finally to the source text.
 */
#include "widgets/CQtHungarianTexts.h"

#include <QCoreApplication>

#include <cstring>

namespace {

struct SQtHungarianText
{
    const char* context;
    // Must equal Qt's own English text byte for byte, "%1" and punctuation included; otherwise the
    // entry is never found.
    const char* source;
    const char* hungarian;
};

// Qt 6 moved or rewrote these texts; the Hungarian catalogue still holds the older ones.
constexpr SQtHungarianText kQtHungarianTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Mappa"},
    {"QAbstractFileIconProvider", "Drive", "Meghajtó"},
    {"QAbstractFileIconProvider", "Shortcut", "Parancsikon"},
    {"QAbstractFileIconProvider", "Unknown", "Ismeretlen"},
    {"QPrintSettingsOutput", "Pages", "Oldalak"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Oldalak vagy tartományok vesszővel elválasztva. A tartomány két, kötőjellel elválasztott szám. Például a "
     "3,5-7,9 a 3., 5., 6., 7. és 9. oldalt nyomtatja."},
    {"QPrintSettingsOutput", "Double Sided Printing", "Kétoldalas nyomtatás"},
    {"QPrintSettingsOutput", "Off", "Ki"},
    {"QPrintSettingsOutput", "Long side binding", "Kötés a hosszú oldalon"},
    {"QPrintSettingsOutput", "Short side binding", "Kötés a rövid oldalon"},
    {"QPrintDialog", "Invalid Pages Definition", "Hibás oldalmegadás"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and "
     "make sure ranges do not intersect with each other.",
     "A(z) „%1” nem helyes megadás. Az oldalakat és a tartományokat vessző válassza el, a tartomány két végét "
     "kötőjel, és a tartományok ne fedjék egymást."},
    {"QPrintPropertiesWidget", "Advanced", "Speciális"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "Egyes beállítások ütköznek egymással. Javítsa ki őket!"},
};

} // namespace

// Disambiguation and plural count are ignored. "Off" in "QPrintSettingsOutput" gives "Ki", while
// "Off" in another context finds nothing here.
QString CQtHungarianTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText)
        return {};
    for (const SQtHungarianText& text : kQtHungarianTexts)
        if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0)
            return QString::fromUtf8(text.hungarian);
    // Null, not merely empty: Qt would take a non-null empty string as the translation and show a
    // blank text.
    return {};
}

CQtHungarianTexts* CQtHungarianTexts::Install()
{
    // The application object must exist before this call; without it nothing is installed and the
    // result is null.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    const QString name = QStringLiteral("QtHungarianAdditions");
    // A repeated call returns the translator found under this name, so it is not installed twice.
    if (auto* installed = app->findChild<CQtHungarianTexts*>(name, Qt::FindDirectChildrenOnly))
        return installed;
    auto* texts = new CQtHungarianTexts(app);
    texts->setObjectName(name);
    // The translator installed last is asked first.
    QCoreApplication::installTranslator(texts);
    return texts;
}
