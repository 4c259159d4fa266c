/*
 * Brings the drawings of a PDF's form fields in line with their values. MakeFieldAppearances runs
 * a short-lived maker over the widgets of all pages: a text or choice widget has its value
 * gathered, compared with what its present drawing shows and, where they differ, drawn as a new
 * form XObject; a check box or radio button has its /AS state switched, after plain drawings are
 * made where it has none. Font writers are shared between fields, so they are finished after the
 * last drawing, also when the work stops early. A spent budget travels up as SStopped, which is no
 * std::exception and so passes the per-field handler.
 */
#include "integrations/views/PdfAppearances.h"

#include "integrations/views/PdfAppearanceReader.h"
#include "integrations/views/PdfDaParser.h"
#include "integrations/views/PdfFontWriter.h"
#include "integrations/views/PdfTextLayout.h"
#include "integrations/views/PdfTrueTypeFont.h"
#include "integrations/views/PdfWorkBudget.h"

#include "core/Trace.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace pdffieldflags;

// Annotation flag: hidden.
constexpr int kAnnotHidden = 1 << 1;

// Options of a choice field walked between two looks at the budget.
constexpr std::size_t kOptionsBetweenPolls = 1024;

// The budget ran out inside a field: the work ends there.
struct SStopped
{
};

// The face a field's font name stands for (the form's /DR gives the name's /BaseFont).
EFontFace FaceFor(const std::string& resourceName, QPDFObjectHandle resources)
{
    // When /DR lacks the font, or the font has no /BaseFont name, the face is chosen by the
    // resource name itself.
    std::string name = resourceName;
    QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle();
    if (fonts.isDictionary()) {
        QPDFObjectHandle font = fonts.getKey(resourceName);
        if (font.isDictionary() && font.getKey("/BaseFont").isName())
            name = font.getKey("/BaseFont").getName();
    }
    return FontFaceForName(QString::fromStdString(name));
}

// A colour of an /MK entry as a fill (or stroke) operator; empty for none.
QByteArray ColourOperator(QPDFObjectHandle colour, bool stroke)
{
    // A missing entry arrives here as a null object, which is no array, so it gives no operator.
    if (!colour.isArray())
        return {};
    QByteArray out;
    const int n = colour.getArrayNItems();
    for (int i = 0; i < n; ++i) {
        QPDFObjectHandle item = colour.getArrayItem(i);
        if (!item.isNumber())
            return {};
        out += PdfNumber(item.getNumericValue()) + ' ';
    }
    // The number of components picks the colour space: one is grey, three RGB, four CMYK. [1 0 0]
    // as a fill becomes the three numbers followed by "rg". An empty array, which stands for
    // transparent, ends in the default branch.
    switch (n) {
    case 1:
        return out + (stroke ? "G" : "g");
    case 3:
        return out + (stroke ? "RG" : "rg");
    case 4:
        return out + (stroke ? "K" : "k");
    default:
        return {};
    }
}

// The border's width in points. A /BS dictionary wins over the older /Border array even when it
// has no /W, which then means 1; [0 0 2] in /Border gives 2. Negative widths count as 0.
double BorderWidth(QPDFObjectHandle annotation)
{
    QPDFObjectHandle bs = annotation.getKey("/BS");
    if (bs.isDictionary()) {
        QPDFObjectHandle width = bs.getKey("/W");
        return width.isNumber() ? std::max(0.0, width.getNumericValue()) : 1.0;
    }
    QPDFObjectHandle border = annotation.getKey("/Border");
    if (border.isArray() && border.getArrayNItems() >= 3 && border.getArrayItem(2).isNumber())
        return std::max(0.0, border.getArrayItem(2).getNumericValue());
    return 1.0;
}

// The display text of a choice field's option.
QString OptionText(QPDFObjectHandle option)
{
    // An option is a plain string or a pair of export value and display text. ["hu" "Magyar"]
    // shows "Magyar" here and gives "hu" in OptionExport; a plain string serves as both.
    if (option.isArray() && option.getArrayNItems() >= 2)
        option = option.getArrayItem(1);
    return option.isString() ? QString::fromStdString(option.getUTF8Value()) : QString();
}

QString OptionExport(QPDFObjectHandle option)
{
    if (option.isArray() && option.getArrayNItems() >= 1)
        option = option.getArrayItem(0);
    return option.isString() ? QString::fromStdString(option.getUTF8Value()) : QString();
}

// Throws SStopped when the budget is spent (asked every kOptionsBetweenPolls items of a long list).
void Poll(std::size_t item, const CPdfWorkBudget& budget)
{
    // Items count from 0, so the first look at the clock comes at item 1023; a shorter list does
    // without one.
    if (item % kOptionsBetweenPolls == kOptionsBetweenPolls - 1 && budget.Spent())
        throw SStopped();
}

// What a text or choice field shows, in time linear in its options and values.
SFieldText FieldText(QPDFFormFieldObjectHelper& field, int flags, const CPdfWorkBudget& budget)
{
    SFieldText text;
    QPDFObjectHandle value = field.getValue();
    QStringList values;
    // The value may be a string, a name (taken without its slash) or, for a multiple selection, an
    // array, of which the strings count.
    if (value.isString())
        values << QString::fromStdString(value.getUTF8Value());
    else if (value.isName())
        values << QString::fromStdString(value.getName().substr(1));
    else if (value.isArray()) {
        std::size_t item = 0;
        for (QPDFObjectHandle entry : value.aitems()) {
            Poll(item++, budget);
            if (entry.isString())
                values << QString::fromStdString(entry.getUTF8Value());
        }
    }
    if (field.getFieldType() != "/Ch") {
        // value(0) gives an empty string when the field has no value, so a text field still gets
        // its one line.
        text.lines << values.value(0);
        return text;
    }
    QPDFObjectHandle options = field.getInheritableFieldValue("/Opt");
    std::vector<QPDFObjectHandle> list;
    if (options.isArray())
        list = options.getArrayAsVector();
    if (flags & kCombo) {
        // A combo box shows its value, by the option's display text where the value is an export value.
        QString shown = values.value(0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            Poll(i, budget);
            if (OptionExport(list[i]) == shown) {
                // The search has to end here: shown now holds a display text, which a later option
                // might carry as its export value. A value that matches no option, such as one
                // typed into an editable combo box, is shown as it stands.
                shown = OptionText(list[i]);
                break;
            }
        }
        text.lines << shown;
        return text;
    }
    text.listBox = true;
    // The values looked up by hash: a list of many options with many values stays linear.
    const QSet<QString> chosen(values.cbegin(), values.cend());
    values.clear();
    text.lines.reserve(qsizetype(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        Poll(i, budget);
        text.lines << OptionText(list[i]);
        // Options are matched by export value, so two options with the same export value are both
        // selected.
        if (chosen.contains(OptionExport(list[i])))
            text.selected.insert(int(i));
    }
    // The indices in /I add to the options selected through the value; the set takes care of those
    // named by both.
    QPDFObjectHandle indices = field.getInheritableFieldValue("/I");
    if (indices.isArray()) {
        std::size_t item = 0;
        for (QPDFObjectHandle index : indices.aitems()) {
            Poll(item++, budget);
            if (index.isInteger())
                text.selected.insert(int(index.getIntValue()));
        }
    }
    QPDFObjectHandle top = field.getInheritableFieldValue("/TI");
    // /TI is the first option in view. With 10 options 1 to 9 are taken; anything else leaves the
    // default of SFieldText.
    if (top.isInteger() && top.getIntValue() > 0 && top.getIntValue() < qint64(list.size()))
        text.top = int(top.getIntValue());
    return text;
}

// The drawing's box and matrix for a widget of the given rectangle and rotation (/MK /R).
struct SBox
{
    // Width and height are measured in the drawing's own upright space, so for a quarter turn they
    // are those of the page rectangle exchanged.
    double width = 0;
    double height = 0;
    QByteArray matrix; // empty: none
};

SBox BoxFor(QPDFAnnotationObjectHelper& widget)
{
    const QPDFObjectHandle::Rectangle rect = widget.getRect();
    // The rectangle's corners may be given in either order, hence the absolute values.
    SBox box{std::abs(rect.urx - rect.llx), std::abs(rect.ury - rect.lly), {}};
    QPDFObjectHandle mk = widget.getObjectHandle().getKey("/MK");
    int rotation = 0;
    // The remainder of a negative number is negative in C++, so 360 is added before the second
    // one: -90 becomes 270, and 450 becomes 90.
    if (mk.isDictionary() && mk.getKey("/R").isInteger())
        rotation = int(((mk.getKey("/R").getIntValue() % 360) + 360) % 360);
    if (rotation == 90 || rotation == 270)
        std::swap(box.width, box.height);
    // The matrices only turn and need no offset, because a viewer moves and scales the turned box
    // onto the widget's rectangle. A rectangle of 100 by 20 turned by 90 gets a box of 20 by 100,
    // which the matrix lays out as 100 by 20 again. An angle that is no multiple of 90 gets no
    // matrix.
    if (rotation == 90)
        box.matrix = "[0 1 -1 0 0 0]";
    else if (rotation == 180)
        box.matrix = "[-1 0 0 -1 0 0]";
    else if (rotation == 270)
        box.matrix = "[0 -1 1 0 0 0]";
    return box;
}

// ---------------------------------------------------------------------------------------------

class CAppearanceMaker
{
public:
    // Keeps references to pdf and budget, so both must outlive the maker.
    CAppearanceMaker(QPDF& pdf, const CPdfWorkBudget& budget) : m_pdf(pdf), m_forms(pdf), m_budget(budget) {}

    // Without an AcroForm the document is left untouched. Otherwise the form's resources, the
    // reader and the redraw flag are set up first, since DrawFields relies on all three.
    SFieldAppearanceCounts Run()
    {
        SFieldAppearanceCounts counts;
        if (!m_forms.hasAcroForm())
            return counts;
        QPDFObjectHandle acroForm = m_pdf.getRoot().getKey("/AcroForm");
        m_formResources = acroForm.getKey("/DR");
        m_reader = std::make_unique<CAppearanceReader>(m_formResources);
        // Must be read before Finish, which clears this flag. When it is set, the drawings in the
        // file are taken as out of date and are not read back.
        m_redrawAll = m_forms.getNeedAppearances();
        try {
            DrawFields(counts);
        } catch (const SStopped&) {
            counts.stopped = true;
        }
        // Runs after a stop as well: the drawings made until then already refer to the font
        // objects, which must be completed.
        Finish();
        return counts;
    }

private:
    // The budget is asked before each field and, through SStopped, inside it.
    void DrawFields(SFieldAppearanceCounts& counts)
    {
        // A widget listed twice, on one page or on several, is handled once. A direct object has
        // no number to recognise it by and is handled wherever it turns up.
        std::set<QPDFObjGen> seen;
        for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(m_pdf).getAllPages()) {
            for (QPDFAnnotationObjectHelper widget : m_forms.getWidgetAnnotationsForPage(page)) {
                if (m_budget.Spent())
                    throw SStopped();
                QPDFObjectHandle object = widget.getObjectHandle();
                if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
                    continue;
                // A hidden widget keeps the drawing it has.
                if (widget.getFlags() & kAnnotHidden)
                    continue;
                // A field that cannot be drawn keeps what it has; the others are still made.
                try {
                    QPDFFormFieldObjectHelper field = m_forms.getFieldForAnnotation(widget);
                    const std::string type = field.getFieldType();
                    if (type == "/Tx" || type == "/Ch") {
                        // Counted only when a new drawing was put in place, not when the old one
                        // was kept or no font was found.
                        if (MakeText(widget, field))
                            ++counts.made;
                    } else if (type == "/Btn") {
                        // Counts a change of /AS. Drawings made for a button without a value do
                        // not count.
                        if (SetButtonState(widget, field))
                            ++counts.switched;
                    }
                } catch (const std::exception& e) {
                    TracePrint(u"PDF form field not drawn: %S", QByteArray(e.what()));
                }
            }
        }
    }

    void Finish()
    {
        // A writer serves all the fields that use its font, so it can be finished only when no
        // more drawings will be made. FontFor must not be called afterwards: it would start a new
        // writer that nobody finishes.
        for (auto& [face, font] : m_fonts)
            font->Finish();
        m_fonts.clear();
        // Every field's drawing is now up to date: flattening takes them.
        if (m_forms.hasAcroForm())
            m_forms.setNeedAppearances(false);
    }

    // The shared writer for a face, made at its first use; null when the system has no font for
    // it. The key is the font and not the face, so two faces that lead to the same font share one
    // writer. The maker owns the writer until Finish.
    CPdfFontWriter* FontFor(EFontFace face)
    {
        const CTrueTypeFont* font = SystemFont(face);
        if (!font)
            return nullptr;
        auto& made = m_fonts[font];
        if (!made)
            made = std::make_unique<CPdfFontWriter>(m_pdf, *font);
        return made.get();
    }

    // What a drawing shows, as the decision needs it: its state and a digest of its text (a drawing
    // may show a quarter of a million letters, and a form may have thousands of drawings).
    struct SShown
    {
        // The digest is filled only in the Text state and is empty in the others.
        SShownText::EState state = SShownText::EState::Unreadable;
        QByteArray digest;
    };

    // Hashes the raw UTF-16 units, two bytes each, so "abc" goes in as 6 bytes. Both sides of a
    // comparison must go through here and have their spaces removed first.
    static QByteArray Digest(const QString& text)
    {
        return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(text.constData()),
                                                       text.size() * qsizetype(sizeof(QChar))),
                                        QCryptographicHash::Sha256);
    }

    // What the widget's drawing shows, read once per drawing (within the read-back size).
    SShown ReadBack(QPDFObjectHandle drawing)
    {
        // Widgets may share one drawing, which is then decoded once. A direct stream has no object
        // number to serve as a key and is read each time.
        const auto cached = drawing.isIndirect() ? m_shown.find(drawing.getObjGen()) : m_shown.end();
        if (cached != m_shown.end())
            return cached->second;
        SShownText read = m_reader->Read(drawing, m_budget);
        // Thrown before the cache is written, so an unfinished reading is not remembered as a
        // result.
        if (read.state == SShownText::EState::Stopped)
            throw SStopped();
        SShown shown{read.state, read.state == SShownText::EState::Text ? Digest(read.text) : QByteArray()};
        read = SShownText();
        // The entry stays valid for the whole run because existing streams are not altered: a new
        // drawing is a new object with its own number.
        if (drawing.isIndirect())
            m_shown[drawing.getObjGen()] = shown;
        return shown;
    }

    // Whether the drawing shows the text. One whose text cannot be read (its fonts' codes unknown)
    // counts as showing it, since its maker knew the form's fonts better; one that cannot be decoded
    // shows nothing, and one too large to read back is drawn anew.
    static bool Shows(const SShown& shown, const SFieldText& text)
    {
        // A text is compared only in the last two states. An unreadable drawing gets there with an
        // empty digest, which cannot equal a 32-byte hash, so it counts as not showing even an
        // empty value.
        switch (shown.state) {
        case SShownText::EState::Unknown:
            return true;
        case SShownText::EState::TooLarge:
        case SShownText::EState::Stopped:
            return false;
        case SShownText::EState::Unreadable:
        case SShownText::EState::Text:
            break;
        }
        // A list box must show its options from the top one to the last, in order: with "Egy",
        // "Két fő", "Sok" and top 1 the expected text is "KétfőSok". Other fields are compared by
        // their one line. Spaces are dropped because the reader drops them too.
        const QString expected = text.listBox ? WithoutSpaces(text.lines.mid(text.top).join(QString()))
                                              : WithoutSpaces(text.lines.value(0));
        return shown.digest == Digest(expected);
    }

    // Whether the field has a format action (/F in its /AA), which may sit on the widget or on a
    // dictionary above it.
    static bool HasFormat(QPDFFormFieldObjectHelper& field)
    {
        // From the widget up to the dictionary that names the field (which holds its actions).
        QPDFFormFieldObjectHelper node = field;
        // The limit of 32 steps ends the walk when damaged /Parent links run in a circle.
        for (int depth = 0; depth < 32 && !node.isNull(); ++depth, node = node.getParent()) {
            QPDFObjectHandle actions = node.getObjectHandle().getKey("/AA");
            if (actions.isDictionary() && actions.hasKey("/F"))
                return true;
            // A dictionary with /T is the field itself; those above it group several fields and
            // are not asked. Its own actions were checked just before.
            if (node.getObjectHandle().getKey("/T").isString())
                break;
        }
        return false;
    }

    // Draws the widget's value and returns true when the annotation received a new drawing. Every
    // early return and every stop comes before the annotation is changed, so a field given up
    // halfway keeps its old drawing.
    bool MakeText(QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field)
    {
        QPDFObjectHandle annotation = widget.getObjectHandle();
        const int flags = field.getFlags();
        const SFieldText text = FieldText(field, flags, m_budget);
        QPDFObjectHandle existing = widget.getAppearanceStream("/N");
        // The order of the tests matters for speed: the flag and the script are cheap to check,
        // while reading back decodes the stream. A widget without a /N stream, or any widget when
        // the form asks for new drawings, skips them all, password fields included.
        if (!m_redrawAll && existing.isStream()) {
            // A password's drawing never shows the password, and a field with a format script shows its
            // value formatted ("1 234,50 Ft" for 1234.5), which only its maker can draw: both keep theirs,
            // whatever its size. Another keeps its drawing when that shows its value.
            if ((flags & kPassword) || HasFormat(field) || Shows(ReadBack(existing), text))
                return false;
        }
        const SDefaultAppearance da = ParseDefaultAppearance(field.getDefaultAppearance());
        CPdfFontWriter* font = FontFor(FaceFor(da.font, m_formResources));
        if (!font)
            return false;
        const SBox box = BoxFor(widget);
        // A widget without area has nothing to draw on, as is common for invisible signature or
        // helper fields.
        if (box.width <= 0 || box.height <= 0)
            return false;

        QPDFObjectHandle mk = annotation.getKey("/MK");
        const QByteArray background = mk.isDictionary() ? ColourOperator(mk.getKey("/BG"), false) : QByteArray();
        const QByteArray borderColour = mk.isDictionary() ? ColourOperator(mk.getKey("/BC"), true) : QByteArray();
        // Without a border colour no border is drawn, so its width is 0 and the text gets the
        // whole box.
        double borderWidth = borderColour.isEmpty() ? 0 : BorderWidth(annotation);
        QPDFObjectHandle style = annotation.getKey("/BS").isDictionary() ? annotation.getKey("/BS").getKey("/S")
                                                                         : QPDFObjectHandle();
        // Bevelled and inset borders take up twice their width: at width 1 the text starts 2 from
        // the edge, with the other styles 1.
        const double inset = (style.isNameAndEquals("/B") || style.isNameAndEquals("/I")) ? 2 * borderWidth
                                                                                            : borderWidth;
        QPDFObjectHandle maxLength = field.getInheritableFieldValue("/MaxLen");
        // A missing or non-integer /MaxLen is passed as 0, and larger values are cut to 10000, so
        // a damaged file cannot ask for an enormous number of character cells.
        const QByteArray body =
            TextContent(text, flags, field.getQuadding(), da, box.width, box.height, inset, *font,
                        maxLength.isInteger() ? int(std::clamp<long long>(maxLength.getIntValue(), 0, 10000)) : 0,
                        m_budget);
        // A body that was under way when the budget ran out may be incomplete, so it is dropped.
        if (m_budget.Spent())
            throw SStopped();

        QByteArray content;
        // The background comes first because later operators paint over earlier ones.
        if (!background.isEmpty())
            content += background + " 0 0 " + PdfNumber(box.width) + ' ' + PdfNumber(box.height) + " re f\n";
        if (borderWidth > 0) {
            // A stroke is centred on its path, so the rectangle is moved in by half the width. In
            // a box of 100 by 20 with width 2 it is "1 1 98 18 re", and its outer edge meets the
            // box exactly. The underline style needs just one line, raised by the same half.
            content += borderColour + ' ' + PdfNumber(borderWidth) + " w ";
            if (style.isNameAndEquals("/U"))
                content += "0 " + PdfNumber(borderWidth / 2) + " m " + PdfNumber(box.width) + ' ' +
                           PdfNumber(borderWidth / 2) + " l S\n";
            else
                content += PdfNumber(borderWidth / 2) + ' ' + PdfNumber(borderWidth / 2) + ' ' +
                           PdfNumber(box.width - borderWidth) + ' ' + PdfNumber(box.height - borderWidth) + " re S\n";
        }
        // The /Tx marks enclose the part a viewer replaces when the user edits the field;
        // background and border stay outside. Nothing is put between the body and EMC, so the body
        // must end its own last line.
        content += "/Tx BMC\n" + body + "EMC\n";

        QPDFObjectHandle drawing = QPDFObjectHandle::newStream(&m_pdf, content.toStdString());
        QPDFObjectHandle dict = drawing.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        // The box starts at the origin and has the exchanged sides of a turned widget, the same
        // space the content was written in.
        dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, box.width, box.height)));
        if (!box.matrix.isEmpty())
            dict.replaceKey("/Matrix", QPDFObjectHandle::parse(box.matrix.toStdString()));
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        // The drawing brings its own font, so it does not depend on the names in the form's /DR.
        fonts.replaceKey(kFieldFontKey, font->Object());
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        dict.replaceKey("/Resources", resources);

        QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
        appearances.replaceKey("/N", drawing);
        // The whole /AP is replaced, so rollover and pressed drawings, which would still show the
        // old value, go as well.
        annotation.replaceKey("/AP", appearances);
        // /AS chooses among several named drawings; /N is now a single stream, so there is nothing
        // left to choose.
        annotation.removeKey("/AS");
        return true;
    }

    // A check box or radio button shows the state its value names; one without drawings gets them.
    bool SetButtonState(QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field)
    {
        const int flags = field.getFlags();
        // A push button holds no value and has no on or off state to switch.
        if (flags & kPushButton)
            return false;
        QPDFObjectHandle annotation = widget.getObjectHandle();
        QPDFObjectHandle value = field.getValue();
        QPDFObjectHandle ap = annotation.getKey("/AP");
        QPDFObjectHandle normal = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle();
        std::string onState;
        // The on state is the first name other than /Off. It differs from file to file and between
        // the buttons of a radio group, so it must be read from the widget.
        if (normal.isDictionary())
            for (const std::string& key : normal.getKeys())
                if (key != "/Off") {
                    onState = key;
                    break;
                }
        // Neither a missing /N nor one with /Off alone can show the button as on, so both states
        // are drawn.
        if (onState.empty()) {
            if (!MakeButtonDrawings(widget, (flags & kRadio) != 0))
                return false;
            onState = "/Yes";
            if (value.isName() && value.getName() != "/Off") {
                // The drawing made for the on state is named after the value it stands for.
                ap = annotation.getKey("/AP");
                // /AP was fetched anew above because the earlier handle refers to the replaced
                // one. Handles share their object, so renaming the key here changes the annotation
                // itself: with value /A the states become /A and /Off.
                QPDFObjectHandle made = ap.getKey("/N");
                QPDFObjectHandle on = made.getKey("/Yes");
                made.removeKey("/Yes");
                made.replaceKey(value.getName(), on);
                onState = value.getName();
            }
        }
        // Without a value the widget's own state stands (some writers set only that).
        if (!value.isName())
            return false;
        // In a radio group with value /B the button whose on state is /B is switched on, and one
        // whose on state is /A gets /Off.
        const std::string state = value.getName() == onState ? onState : "/Off";
        QPDFObjectHandle current = annotation.getKey("/AS");
        // An unchanged state is neither written nor counted.
        if (current.isName() && current.getName() == state)
            return false;
        annotation.replaceKey("/AS", QPDFObjectHandle::newName(state));
        return true;
    }

    // Gives the widget an on drawing named /Yes and an empty /Off drawing, replacing its /AP.
    // Returns false, with nothing changed, for a widget without area.
    bool MakeButtonDrawings(QPDFAnnotationObjectHelper& widget, bool radio)
    {
        const SBox box = BoxFor(widget);
        if (box.width <= 0 || box.height <= 0)
            return false;
        // The mark is laid out in the largest square centred in the box: 100 by 20 gives side 20,
        // x0 40 and y0 0, so the mark is not stretched.
        const double side = std::min(box.width, box.height);
        const double x0 = (box.width - side) / 2;
        const double y0 = (box.height - side) / 2;
        QByteArray mark = "q 0 g\n";
        if (radio) {
            // A filled circle of half the side, from four Bézier arcs.
            const double r = side / 4;
            const double cx = box.width / 2;
            const double cy = box.height / 2;
            // The distance of the control points from the ends of each arc, along the tangent. For
            // side 20 the radius is 5 and k about 2.76.
            const double k = 0.5523 * r;
            // The path starts at the rightmost point and runs counter-clockwise over the top, the
            // left and the bottom back to its start.
            mark += PdfNumber(cx + r) + ' ' + PdfNumber(cy) + " m " + PdfNumber(cx + r) + ' ' + PdfNumber(cy + k) + ' ' +
                    PdfNumber(cx + k) + ' ' + PdfNumber(cy + r) + ' ' + PdfNumber(cx) + ' ' + PdfNumber(cy + r) + " c " +
                    PdfNumber(cx - k) + ' ' + PdfNumber(cy + r) + ' ' + PdfNumber(cx - r) + ' ' + PdfNumber(cy + k) + ' ' +
                    PdfNumber(cx - r) + ' ' + PdfNumber(cy) + " c " + PdfNumber(cx - r) + ' ' + PdfNumber(cy - k) + ' ' +
                    PdfNumber(cx - k) + ' ' + PdfNumber(cy - r) + ' ' + PdfNumber(cx) + ' ' + PdfNumber(cy - r) + " c " +
                    PdfNumber(cx + k) + ' ' + PdfNumber(cy - r) + ' ' + PdfNumber(cx + r) + ' ' + PdfNumber(cy - k) + ' ' +
                    PdfNumber(cx + r) + ' ' + PdfNumber(cy) + " c f\n";
        } else {
            // A check mark.
            mark += PdfNumber(side * 0.1) + " w 1 J 1 j " + PdfNumber(x0 + side * 0.2) + ' ' + PdfNumber(y0 + side * 0.5) +
                    " m " + PdfNumber(x0 + side * 0.42) + ' ' + PdfNumber(y0 + side * 0.25) + " l " +
                    PdfNumber(x0 + side * 0.8) + ' ' + PdfNumber(y0 + side * 0.78) + " l S\n";
        }
        mark += "Q\n";
        // Both states are built with the same box and matrix, so switching between them does not
        // shift the mark.
        const auto makeStream = [&](const QByteArray& content) {
            QPDFObjectHandle drawing = QPDFObjectHandle::newStream(&m_pdf, content.toStdString());
            QPDFObjectHandle dict = drawing.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            dict.replaceKey("/BBox",
                            QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, box.width, box.height)));
            if (!box.matrix.isEmpty())
                dict.replaceKey("/Matrix", QPDFObjectHandle::parse(box.matrix.toStdString()));
            return drawing;
        };
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        states.replaceKey("/Yes", makeStream(mark));
        // The off drawing is empty but must exist, so that /Off in /AS names a real entry.
        states.replaceKey("/Off", makeStream(QByteArray()));
        QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
        appearances.replaceKey("/N", states);
        QPDFObjectHandle annotation = widget.getObjectHandle();
        annotation.replaceKey("/AP", appearances);
        // A state the widget already names is kept, since SetButtonState lets it stand when the
        // field has no value.
        if (!annotation.getKey("/AS").isName())
            annotation.replaceKey("/AS", QPDFObjectHandle::newName("/Off"));
        return true;
    }

    QPDF& m_pdf;
    QPDFAcroFormDocumentHelper m_forms;
    // The form's /DR, used to find a font's /BaseFont; a null object when the form has none, which
    // FaceFor allows for.
    QPDFObjectHandle m_formResources;
    bool m_redrawAll = false;
    std::map<const CTrueTypeFont*, std::unique_ptr<CPdfFontWriter>> m_fonts;
    const CPdfWorkBudget& m_budget;
    // Made in Run and not in the constructor, because it needs the form's resources.
    std::unique_ptr<CAppearanceReader> m_reader;
    // Results of ReadBack by object number; they hold digests instead of texts to keep the memory
    // small.
    std::map<QPDFObjGen, SShown> m_shown;
};

} // namespace

// Changes pdf in memory only; saving it is up to the caller. After a stop the counts say so, and
// the fields done until then keep their new drawings.
SFieldAppearanceCounts MakeFieldAppearances(QPDF& pdf, const CPdfWorkBudget& budget)
{
    return CAppearanceMaker(pdf, budget).Run();
}
