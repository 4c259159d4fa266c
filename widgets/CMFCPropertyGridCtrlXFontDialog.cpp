// The font dialog of the property grid's font rows: Qt's font chooser embedded with the preset
// colours, opened on the stored style, storing only what the user changed.

#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <cstdlib>

namespace {
// The font chooser embedded in the font dialog. Its own accept and reject (Enter in its lists or
// fields, Escape) end the whole dialog instead of hiding the chooser inside it.
class CEmbeddedFontChooser final : public QFontDialog
{
public:
    using QFontDialog::QFontDialog;
    void done(int result) override
    {
        if (auto* outer = qobject_cast<QDialog*>(parentWidget()))
            outer->done(result);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (enter && mods == Qt::NoModifier) {
            done(QDialog::Accepted);
            return;
        }
        QFontDialog::keyPressEvent(event);
    }
};

bool FontIsBold(const QFont& font) { return font.weight() >= QFont::DemiBold; }
bool FontIsSlanted(const QFont& font) { return font.style() != QFont::StyleNormal; }

// The weight and slant the user asks for: the stored font's until a style is picked in the
// chooser's style list, then that style's. A face picked alone leaves it as it is.
struct CStyleWish
{
    bool bold = false;
    bool italic = false;
    QString name; // the picked style's name in its family; empty before a pick
    bool picked = false;
};

// The stored font with what the user chose in the chooser. Bold and slant change only with a
// style the user picked (wish), and then only where it differs from the stored one: a face
// picked shows the new family's nearest, which the user did not ask for. (Where the family
// stored has no style of the wished weight and slant, the caller counts the style shown as
// picked: it is what the sample showed and what the family can draw.) Underline, strike-out and size come from the chosen
// font when they differ from what the chooser opened with, and stay as stored otherwise. The
// face is the chosen one when it differs from the face opened on, or when the face field
// (faceShown, empty when the dialog has none) names it: a face this machine lacks opens on a
// substitute with the stored name in the field, and the field names the substitute only once
// the user picked it in the list.
CLogFont FontDialogChanges(const CLogFont& stored, const QFont& opened, const QFont& chosen, const QString& faceShown,
                           const CStyleWish& wish)
{
    const CLogFont picked = QFontToLogFont(chosen, stored);
    CLogFont lf = stored;
    const bool facePicked = !faceShown.isEmpty() && faceShown.compare(stored.FaceName(), Qt::CaseInsensitive) != 0
                            && faceShown.compare(chosen.family(), Qt::CaseInsensitive) == 0;
    if (chosen.family() != opened.family() || facePicked)
        lf.SetFaceName(picked.FaceName());
    if (wish.picked && wish.bold != (stored.lfWeight >= 600))
        lf.lfWeight = wish.bold ? 700 : 400;
    if (wish.picked && wish.italic != (stored.lfItalic != 0))
        lf.lfItalic = wish.italic ? 1 : 0;
    if (chosen.underline() != opened.underline())
        lf.lfUnderline = picked.lfUnderline;
    if (chosen.strikeOut() != opened.strikeOut())
        lf.lfStrikeOut = picked.lfStrikeOut;
    if (chosen.pointSizeF() != opened.pointSizeF() || chosen.pixelSize() != opened.pixelSize())
        lf.lfHeight = picked.lfHeight;
    return lf;
}

// True when the family has a style of that weight and slant (bold as bold, italic as italic).
bool FamilyHasStyle(const QString& family, bool bold, bool italic)
{
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont font = QFontDatabase::font(family, style, 12);
        if (FontIsBold(font) == bold && FontIsSlanted(font) == italic)
            return true;
    }
    return false;
}

// The chooser's style list: the list whose rows are the styles of the family shown.
QAbstractItemView* FontChooserStyleList(QFontDialog* chooser, const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    if (styles.isEmpty())
        return nullptr;
    for (QAbstractItemView* view : chooser->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!model || model->rowCount() != styles.size())
            continue;
        bool all = true;
        for (int row = 0; row < model->rowCount() && all; ++row)
            all = styles.contains(model->index(row, 0).data().toString());
        if (all)
            return view;
    }
    return nullptr;
}

// Makes the style list (of the family shown) show the wished style: the family's style whose
// weight and slant come nearest (bold as bold, italic as italic); among those, the style named
// `preferred` (e.g. "Book" rather than "Condensed", which reports the same weight, slant and
// width). The chooser itself looks a style up by an English (or translated) name that the
// family's own style names need not use, and takes the family's first style when it finds none.
void FontChooserShowStyle(QAbstractItemView* list, const QString& family, bool bold, bool italic,
                          const QString& preferred)
{
    if (!list || !list->model())
        return;
    const int wanted = bold ? QFont::Bold : QFont::Normal;
    int best = -1;
    long long bestScore = LLONG_MAX;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QString style = list->model()->index(row, 0).data().toString();
        const QFont font = QFontDatabase::font(family, style, 12);
        long long score = 0;
        score += FontIsBold(font) != bold ? 100000 : 0;
        score += FontIsSlanted(font) != italic ? 100000 : 0;
        score += style.compare(preferred, Qt::CaseInsensitive) != 0 ? 2 : 0;
        score += font.style() == QFont::StyleOblique && italic ? 1 : 0; // italic before oblique
        score += std::abs(font.stretch() - QFont::Unstretched) * 100;
        score += std::abs(font.weight() - wanted) * 4;
        if (score < bestScore) {
            bestScore = score;
            best = row;
        }
    }
    if (best >= 0 && list->currentIndex().row() != best)
        list->setCurrentIndex(list->model()->index(best, 0));
}
} // namespace

bool RunPropertyFontDialog(QWidget* parent, CLogFont& lf, COLORREF& color)
{
    // What the chooser's lists report into; declared before the dialog, which outlives no reader.
    CStyleWish wish;
    wish.bold = lf.lfWeight >= 600;
    wish.italic = lf.lfItalic != 0;
    QString familyShown;
    bool showingStyle = false;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PropertyFontDialog"));
    dialog.setWindowTitle(QStringLiteral("Betűtípus"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* chooser = new CEmbeddedFontChooser(&dialog);
    chooser->setObjectName(QStringLiteral("fontChooser"));
    chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    chooser->setWindowFlags(Qt::Widget);
    // A face this machine lacks opens on the font its text is drawn with, whose styles are real.
    QFont shown = LogFontToQFont(lf);
    if (!lf.FaceName().isEmpty() && !QFontDatabase::hasFamily(lf.FaceName()))
        shown.setFamily(QFontInfo(shown).family());
    chooser->setCurrentFont(shown);
    const QString openedFamily = chooser->currentFont().family();
    QAbstractItemView* styleList = FontChooserStyleList(chooser, openedFamily);
    FontChooserShowStyle(styleList, openedFamily, wish.bold, wish.italic, QFontDatabase::styleString(QFontInfo(shown)));
    const QFont opened = chooser->currentFont();
    // The chooser's own captions in Hungarian (Qt ships them in English only).
    static const std::pair<const char*, const char16_t*> kFontDialogCaptions[] = {
        {"Font", u"&Betűtípus"},       {"Font st&yle", u"Betű&stílus"}, {"&Size", u"&Méret"},
        {"Effects", u"Effektusok"},    {"Stri&keout", u"Át&húzott"},    {"&Underline", u"&Aláhúzott"},
        {"Wr&iting System", u"Í&rásrendszer"}, {"Sample", u"Minta"},     {"&Font", u"&Betűtípus"},
    };
    // The chooser shows Qt's English caption, or Qt's own translation of it when the program
    // loaded one: either way the caption becomes ours.
    const auto hungarian = [](const QString& text) -> QString {
        for (const auto& [english, own] : kFontDialogCaptions)
            if (text == QLatin1String(english) || text == QCoreApplication::translate("QFontDialog", english))
                return QString::fromUtf16(own);
        return {};
    };
    for (QLabel* label : chooser->findChildren<QLabel*>())
        if (const QString h = hungarian(label->text()); !h.isEmpty())
            label->setText(h);
    for (QAbstractButton* button : chooser->findChildren<QAbstractButton*>())
        if (const QString h = hungarian(button->text()); !h.isEmpty())
            button->setText(h);
    for (QGroupBox* box : chooser->findChildren<QGroupBox*>())
        if (const QString h = hungarian(box->title()); !h.isEmpty())
            box->setTitle(h);
    // The face field: the one that stands for the list whose current entry is the face shown.
    QPointer<QLineEdit> faceField;
    QAbstractItemView* faceList = nullptr;
    for (QLineEdit* edit : chooser->findChildren<QLineEdit*>())
        if (auto* list = qobject_cast<QAbstractItemView*>(edit->focusProxy());
            list && list->currentIndex().data().toString() == opened.family()) {
            faceField = edit;
            faceList = list;
            break;
        }
    // A face this machine lacks opens at a substitute: the face field shows the stored name,
    // which OK keeps unless a face is picked in the list. A click on a face names it in the
    // field even when it is the entry already current (the substitute itself).
    if (faceField && !lf.FaceName().isEmpty() && opened.family().compare(lf.FaceName(), Qt::CaseInsensitive) != 0) {
        faceField->setText(lf.FaceName());
        QObject::connect(faceList, &QAbstractItemView::clicked, faceField, [faceField](const QModelIndex& index) {
            if (faceField && index.isValid())
                faceField->setText(index.data().toString());
        });
    }
    // A face picked (click, keys) shows the new family's style nearest to the wished one, where
    // the chooser would take the family's first; only a style picked in the list changes the wish.
    bool tracked = false;
    familyShown = opened.family();
    if (faceList && faceList->selectionModel() && styleList && styleList->selectionModel()) {
        tracked = true;
        const auto pick = [&wish, &familyShown, &showingStyle, faceList](const QModelIndex& current) {
            // The chooser's own pick for a new family comes before the face list's report of it
            // (below), while the family shown is the old one.
            const QString family = faceList->currentIndex().data().toString();
            if (showingStyle || !current.isValid() || family != familyShown)
                return;
            const QFont font = QFontDatabase::font(family, current.data().toString(), 12);
            wish.bold = FontIsBold(font);
            wish.italic = FontIsSlanted(font);
            wish.name = current.data().toString();
            wish.picked = true;
        };
        QObject::connect(styleList->selectionModel(), &QItemSelectionModel::currentChanged, chooser, pick);
        // A click on the style already current is a pick too (e.g. the only style of a family
        // that lacks the stored one).
        QObject::connect(styleList, &QAbstractItemView::clicked, chooser, pick);
        QObject::connect(faceList->selectionModel(), &QItemSelectionModel::currentChanged, chooser,
                         [&wish, &familyShown, &showingStyle, styleList](const QModelIndex& current) {
                             const QString family = current.data().toString();
                             if (!current.isValid() || family == familyShown)
                                 return;
                             familyShown = family;
                             // The style picked, where the new family has one of that name; else
                             // the one the family's text is drawn with at that weight and slant.
                             QString preferred = wish.name;
                             if (!QFontDatabase::styles(family).contains(preferred)) {
                                 QFont probe(family);
                                 probe.setBold(wish.bold);
                                 probe.setItalic(wish.italic);
                                 preferred = QFontDatabase::styleString(QFontInfo(probe));
                             }
                             showingStyle = true;
                             FontChooserShowStyle(styleList, family, wish.bold, wish.italic, preferred);
                             showingStyle = false;
                         });
    }
    layout->addWidget(chooser);

    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QStringLiteral("Szín:"), &dialog);
    auto* colorBox = new QComboBox(&dialog);
    colorBox->setObjectName(QStringLiteral("fontColor"));
    int current = -1;
    const auto& presets = FontDialogPresetColors();
    for (int i = 0; i < int(presets.size()); ++i) {
        colorBox->addItem(GridColorIcon(presets[i].color), QString::fromUtf16(presets[i].name),
                          QVariant::fromValue(uint(presets[i].color)));
        if (presets[i].color == color)
            current = i;
    }
    if (current < 0) {
        // A colour outside the presets stays selectable as it is.
        colorBox->addItem(GridColorIcon(color), QStringLiteral("Egyéni"), QVariant::fromValue(uint(color)));
        current = colorBox->count() - 1;
    }
    colorBox->setCurrentIndex(current);
    colorLabel->setBuddy(colorBox);
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorBox, 1);
    layout->addLayout(colorRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Mégse"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = chooser->currentFont();
    if (!tracked && (FontIsBold(chosen) != FontIsBold(opened) || FontIsSlanted(chosen) != FontIsSlanted(opened))) {
        // Without the lists in reach, a style other than the one opened on counts as picked.
        wish.bold = FontIsBold(chosen);
        wish.italic = FontIsSlanted(chosen);
        wish.picked = true;
    }
    const QString faceShown = faceField ? faceField->text() : QString();
    CLogFont changed = FontDialogChanges(lf, opened, chosen, faceShown, wish);
    // A family stored that has no style of the wished weight and slant draws another than it
    // would store: the style shown is what OK stores then (the one the sample showed).
    const QString family = chosen.family();
    if (changed.FaceName().compare(family, Qt::CaseInsensitive) == 0 && QFontDatabase::hasFamily(family)
        && !FamilyHasStyle(family, wish.bold, wish.italic)) {
        QFont shownStyle = chosen;
        if (QAbstractItemView* list = FontChooserStyleList(chooser, family); list && list->currentIndex().isValid())
            shownStyle = QFontDatabase::font(family, list->currentIndex().data().toString(), 12);
        wish.bold = FontIsBold(shownStyle);
        wish.italic = FontIsSlanted(shownStyle);
        wish.picked = true;
        changed = FontDialogChanges(lf, opened, chosen, faceShown, wish);
    }
    lf = changed;
    color = COLORREF(colorBox->currentData().toUInt());
    return true;
}
