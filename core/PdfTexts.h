#pragma once

// The texts a user reads about a PDF file that cannot be (wholly) shown, printed or imported: one
// home for the PDF view, its print, the drawable copy's loader and the designer's page backgrounds
// (which sit in libraries that do not see each other, so the texts sit here, below them all).

namespace pdftext {

// A file that is not a readable PDF (as a title; with ": <path>" where the path is said).
inline constexpr char16_t kUnreadable[] = u"A PDF fájl nem olvasható.";
inline constexpr char16_t kUnreadableAt[] = u"A PDF fájl nem olvasható: %1";
// The view's notice in place of the pages.
inline constexpr char16_t kNotShown[] = u"A PDF fájl nem jeleníthető meg.";
inline constexpr char16_t kWrongPassword[] = u"A PDF fájl jelszava nem nyitja meg a fájlt.";
inline constexpr char16_t kProtectedNoPassword[] = u"A PDF fájl jelszóval védett; jelszó nélkül nem jeleníthető meg.";
inline constexpr char16_t kUnsupportedProtection[] =
    u"A PDF fájl olyan titkosítással védett, amelyet a program nem tud megnyitni.";
// A file the engine would loop on: the title and the reason that fits the case.
inline constexpr char16_t kNotOpened[] = u"A PDF fájl nem nyitható meg.";
inline constexpr char16_t kPageTreeLoops[] =
    u"A fájl oldalainak szerkezete hibás (önmagára hivatkozik), ezért a program nem nyitja meg.";
inline constexpr char16_t kPageTreeTooDeep[] =
    u"A fájl oldalainak szerkezete hibás (túl mélyen egymásba ágyazott), ezért a program nem nyitja meg.";
inline constexpr char16_t kTooSlow[] =
    u"A fájl beolvasása nem fejeződött be időben; a fájl hibás, ezért a program nem nyitja meg.";
// Its reading would take more memory than the budget.
inline constexpr char16_t kTooMuchMemory[] =
    u"A fájl beolvasásához túl sok memória kellene, ezért a program nem nyitja meg.";
// The private copy could not be written (%1: the temporary folder).
inline constexpr char16_t kNoTempSpace[] =
    u"A PDF fájl nem jeleníthető meg, mert az ideiglenes mappába nem írható (megtelt a lemez, vagy nincs joga "
    u"írni bele): %1";
// A file only the engine's load program reads, and that program is not installed with the program.
inline constexpr char16_t kEngineProgramMissing[] =
    u"A PDF fájl nem jeleníthető meg, mert a beolvasásához szükséges segédprogram (quillon-pdfprobe) hiányzik "
    u"a program mellől; telepítse újra a programot.";
// The program that prepares a file (quillon-pdfprepare) is not installed or could not start: shown
// above the pages the engine reads, or as the reason where it reads none.
inline constexpr char16_t kPrepareProgramMissing[] =
    u"A PDF fájl előkészítéséhez szükséges segédprogram (quillon-pdfprepare) hiányzik a program mellől, vagy "
    u"nem indítható el, ezért a fájl űrlapmezői és jelölései (ha vannak) nem jelennek meg; telepítse újra a "
    u"programot.";
inline constexpr char16_t kPrepareProgramMissingNotShown[] =
    u"A PDF fájl nem jeleníthető meg, mert az előkészítéséhez szükséges segédprogram (quillon-pdfprepare) "
    u"hiányzik a program mellől, vagy nem indítható el; telepítse újra a programot.";
// The program that draws a designer background's pages (quillon-pdfpage) is not installed or could
// not start.
inline constexpr char16_t kPageProgramMissing[] =
    u"A PDF oldalait megrajzoló segédprogram (quillon-pdfpage) hiányzik a program telepítéséből, vagy nem "
    u"indítható el.";
// Shown above the pages of a file shown without some of its parts.
inline constexpr char16_t kMarksNotDrawn[] =
    u"A fájl űrlapmezőinek és jelöléseinek megrajzolása túl sokáig tartana, ezért ezek nem jelennek meg.";
// Shown above the pages of a file whose preparation did not end (the engine's reading is shown):
// it ended without an answer; it was stopped at its time limit; past its memory budget.
inline constexpr char16_t kMarksMayBeMissing[] =
    u"A fájl előkészítése nem fejeződött be, ezért az űrlapmezői és jelölései (ha vannak) nem jelennek meg.";
inline constexpr char16_t kPreparationTooSlow[] =
    u"A fájl előkészítése nem fejeződött be időben, ezért az űrlapmezői és jelölései (ha vannak) nem jelennek meg.";
inline constexpr char16_t kPreparationTooMuchMemory[] =
    u"A fájl előkészítéséhez túl sok memória kellene, ezért az űrlapmezői és jelölései (ha vannak) nem jelennek "
    u"meg.";
// Shown above the pages of a damaged file shown as the engine repairs it (it read more pages than
// qpdf's repair): the engine draws no form fields and no annotations.
inline constexpr char16_t kShownAsRepaired[] =
    u"A fájl hibás, ezért a program a PDF-megjelenítő által helyreállított változatát mutatja, amelyen az "
    u"űrlapmezői és jelölései nem jelennek meg.";
// %1: the pages, as "2." or "2., 4. és 7."
inline constexpr char16_t kPagesUnreadable[] = u"A PDF fájl %1 oldala nem olvasható, ezért nem jelenik meg.";
// The title over the remark on pages left out of a print that was made.
inline constexpr char16_t kPrintedWithout[] = u"A nyomtatásból kimaradt néhány oldal.";
// While the copy is made.
inline constexpr char16_t kPreparing[] = u"A PDF fájl előkészítése...";
inline constexpr char16_t kPreparingPreview[] = u"A nyomtatási kép készítése...";
// The print preview of more chosen pages than it shows (%1: the pages it shows).
inline constexpr char16_t kPreviewFirstPages[] =
    u"A nyomtatási kép csak az első %1 oldalt mutatja; a nyomtatás minden kiválasztott oldalt kinyomtat.";

// The designer's page backgrounds from a PDF: while the pages' pictures are made; a file whose
// pictures would pass their budget (%1: the file's pages; %2: the budget in MB); pages made from
// a file the reader could not wholly show (the preparation's remark is said with it).
inline constexpr char16_t kPreparingBackgrounds[] = u"A háttérképek készítése...";
inline constexpr char16_t kBackgroundTooManyPages[] = u"A PDF fájl %1 oldalából nem készíthető háttér.";
inline constexpr char16_t kBackgroundOverBudget[] =
    u"Ennyi oldal háttérképe együtt több mint %1 MB memóriát foglalna. Válasszon kevesebb oldalból álló PDF "
    u"fájlt.";
inline constexpr char16_t kBackgroundIncomplete[] = u"A háttér nem a PDF fájl minden részéből készült.";
inline constexpr char16_t kBackgroundPagesInOrder[] = u"A sablon oldalai a PDF fájl megjelenő oldalai, sorban.";
// The one page chosen for a background is one the file cannot show (%1: the page from 1).
inline constexpr char16_t kBackgroundPageUnreadable[] = u"A PDF fájl %1. oldala nem olvasható; a háttér nem változott.";

// A print whose job could not be made whole in the temporary folder (named after the colon).
inline constexpr char16_t kTempFull[] =
    u"Az ideiglenes mappában nincs elég szabad hely a nyomtatáshoz, ezért a nyomtatás elmaradt: %1";
inline constexpr char16_t kTempNotWritable[] =
    u"Az ideiglenes mappába a program nem írhat, ezért a nyomtatás elmaradt: %1";
inline constexpr char16_t kTempFailed[] =
    u"A nyomtatás ideiglenes fájlja nem írható, ezért a nyomtatás elmaradt: %1";
// The printer's queue failed while the job was handed over: the job was withdrawn.
inline constexpr char16_t kHandOverFailed[] =
    u"A nyomtató nem vette át a teljes nyomtatást, ezért a program visszavonta; belőle semmi sem nyomtatódik ki.";
// The same, where the printer's queue did not confirm the withdrawal (%1: the printer).
inline constexpr char16_t kHandOverNotWithdrawn[] =
    u"A nyomtató nem vette át a teljes nyomtatást, és a program nem tudta visszavonni, ezért lehet, hogy egy része "
    u"mégis kinyomtatódik. Nézze meg a rendszer nyomtatóbeállításaiban a(z) %1 nyomtató várakozási sorát, és ha "
    u"ott van, törölje a feladatot.";

} // namespace pdftext
