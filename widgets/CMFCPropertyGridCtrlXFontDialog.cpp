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

// The stored font with what the user chose in the chooser. Bold and slant are the chosen
// style's wherever it differs from the stored one and from the style the chooser opened on (a
// family without the stored style opens on another; left there, the stored style stays).
// Underline, strike-out and size come from the chosen font when they differ from what the
// chooser opened with, and stay as stored otherwise. The face is the chosen one when it differs
// from the face opened on, or when the face field (faceShown, empty when the dialog has none)
// names it: a face this machine lacks opens on a substitute with the stored name in the field,
// and the field names the substitute only once the user picked it in the list.
CLogFont FontDialogChanges(const CLogFont& stored, const QFont& opened, const QFont& chosen, const QString& faceShown)
{
    const CLogFont picked = QFontToLogFont(chosen, stored);
    CLogFont lf = stored;
    const bool facePicked = !faceShown.isEmpty() && faceShown.compare(stored.FaceName(), Qt::CaseInsensitive) != 0
                            && faceShown.compare(chosen.family(), Qt::CaseInsensitive) == 0;
    if (chosen.family() != opened.family() || facePicked)
        lf.SetFaceName(picked.FaceName());
    const bool storedBold = stored.lfWeight >= 600;
    if (FontIsBold(chosen) != storedBold && FontIsBold(chosen) != FontIsBold(opened))
        lf.lfWeight = picked.lfWeight;
    const bool storedItalic = stored.lfItalic != 0;
    if (FontIsSlanted(chosen) != storedItalic && FontIsSlanted(chosen) != FontIsSlanted(opened))
        lf.lfItalic = picked.lfItalic;
    if (chosen.underline() != opened.underline())
        lf.lfUnderline = picked.lfUnderline;
    if (chosen.strikeOut() != opened.strikeOut())
        lf.lfStrikeOut = picked.lfStrikeOut;
    if (chosen.pointSizeF() != opened.pointSizeF() || chosen.pixelSize() != opened.pixelSize())
        lf.lfHeight = picked.lfHeight;
    return lf;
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

// Makes the chooser show the font's own style: the style of the family shown whose weight and
// slant come nearest (bold as bold, italic as italic); among those, the style the stored font
// is drawn with on this machine (`resolved`, e.g. "Book" rather than "Condensed", which reports
// the same weight, slant and width). The chooser looks its style up by an English (or
// translated) name that the family's own style names need not use.
void FontChooserShowStyle(QFontDialog* chooser, bool bold, bool italic, const QString& resolved)
{
    const QString family = chooser->currentFont().family();
    QAbstractItemView* list = FontChooserStyleList(chooser, family);
    if (!list)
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
        score += style.compare(resolved, Qt::CaseInsensitive) != 0 ? 2 : 0;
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
    FontChooserShowStyle(chooser, lf.lfWeight >= 600, lf.lfItalic != 0, QFontDatabase::styleString(QFontInfo(shown)));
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
    lf = FontDialogChanges(lf, opened, chooser->currentFont(), faceField ? faceField->text() : QString());
    color = COLORREF(colorBox->currentData().toUInt());
    return true;
}
