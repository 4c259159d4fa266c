// The find dialog, the sub-head deletion dialog, the footnote pop-up and the plain error pane.

#include "pages/PageDialogs.h"

#include "controls/VyxCtrl.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "validation/CheckerInterfaces.h"
#include "widgets/RtfCodec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

const QStringList& GetFindFieldNames()
{
    static const QStringList names{QStringLiteral("Típus"),        QStringLiteral("ID"),
                                   QStringLiteral("Név"),          QStringLiteral("Xml tagnév"),
                                   QStringLiteral("Tooltip text"), QStringLiteral("Default")};
    return names;
}

QString GetFindFieldName(int index)
{
    return GetFindFieldNames().value(index);
}

namespace {

platform::CProfileStore* PageDlgProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? &services->Profile() : nullptr;
}

} // namespace

// ---- CFindDlg

int CFindDlg::Message()
{
    static const int m = platform::RegisterNamedMessage(QStringLiteral("RM_FINDDIALOGMESSAGE"));
    return m;
}

CFindDlg::CFindDlg(QWidget* owner, const QStringList& captions) : QDialog(owner, Qt::Tool), m_pOwner(owner)
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Keresés"));
    setModal(false);
    bool word = false;
    bool matchCase = false;
    bool up = false;
    if (platform::CProfileStore* p = PageDlgProfile()) {
        m_nSearchType = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchType"), 2);
        word = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchWord"), 0) != 0;
        matchCase = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchCase"), 0) != 0;
        up = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchUpDown"), 0) != 0;
    }
    if (!g_bDesignerMode)
        m_nSearchType = -1;

    m_pText = new QLineEdit(this);
    m_pText->setObjectName(QStringLiteral("11044"));
    m_pField = new QComboBox(this);
    m_pField->setObjectName(QStringLiteral("11049"));
    for (int i = 0; i < captions.size(); ++i)
        m_pField->addItem(captions.at(i), i);
    m_pField->model()->sort(0);
    const int at = m_pField->findData(m_nSearchType);
    m_pField->setCurrentIndex(at);
    m_pField->setVisible(!captions.isEmpty());
    m_pWord = new QCheckBox(QStringLiteral("&Egész szóra keres"), this);
    m_pWord->setObjectName(QStringLiteral("11048"));
    m_pWord->setChecked(word);
    m_pCase = new QCheckBox(QStringLiteral("Kis&betű/nagybetű különböző"), this);
    m_pCase->setObjectName(QStringLiteral("11050"));
    m_pCase->setChecked(matchCase);
    m_pUp = new QCheckBox(QStringLiteral("Keresés há&tra"), this);
    m_pUp->setObjectName(QStringLiteral("11043"));
    m_pUp->setChecked(up);
    auto* next = new QPushButton(QStringLiteral("&Következő"), this);
    next->setObjectName(QStringLiteral("11047"));
    next->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("Kilépés"), this);
    quit->setObjectName(QStringLiteral("cancel"));

    auto* layout = new QGridLayout(this);
    // Every control has an Alt-key letter of its own (the labels lead to their fields).
    auto* textLabel = new QLabel(QStringLiteral("Keresett &szöveg:"), this);
    textLabel->setBuddy(m_pText);
    layout->addWidget(textLabel, 0, 0);
    layout->addWidget(m_pText, 0, 1);
    layout->addWidget(next, 0, 2);
    auto* fieldLabel = new QLabel(QStringLiteral("Keresés &helye:"), this);
    fieldLabel->setBuddy(m_pField);
    fieldLabel->setVisible(!captions.isEmpty());
    layout->addWidget(fieldLabel, 1, 0);
    layout->addWidget(m_pField, 1, 1);
    layout->addWidget(quit, 1, 2);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(m_pWord);
    boxes->addWidget(m_pCase);
    boxes->addWidget(m_pUp);
    layout->addLayout(boxes, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    resize(420, sizeHint().height());
    connect(next, &QPushButton::clicked, this, &CFindDlg::OnFindNext);
    connect(quit, &QPushButton::clicked, this, &CFindDlg::reject);
    m_pText->setFocus();
}

CFindDlg::~CFindDlg()
{
    if (platform::CProfileStore* p = PageDlgProfile()) {
        if (g_bDesignerMode)
            p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchType"), GetSearchType());
        p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchWord"), WholeWord() ? 1 : 0);
        p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchCase"), MatchCase() ? 1 : 0);
        p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchUpDown"), Backwards() ? 1 : 0);
    }
}

bool CFindDlg::IsFindNextRequested()
{
    return std::exchange(m_bFindNext, false);
}

int CFindDlg::GetSearchType() const
{
    if (m_pField->isVisible() || m_pField->count() > 0) {
        const QVariant data = m_pField->currentData();
        if (data.isValid())
            return data.toInt();
    }
    return m_nSearchType;
}

QString CFindDlg::Text() const
{
    return m_pText->text();
}

bool CFindDlg::WholeWord() const
{
    return m_pWord->isChecked();
}

bool CFindDlg::MatchCase() const
{
    return m_pCase->isChecked();
}

bool CFindDlg::Backwards() const
{
    return m_pUp->isChecked();
}

void CFindDlg::OnFindNext()
{
    m_bFindNext = true;
    platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
}

void CFindDlg::reject()
{
    m_bClosed = true;
    platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
}

void CFindDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F3) {
        OnFindNext();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CFindDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

// ---- CDeleteSubheadDlg

int CDeleteSubheadDlg::Message()
{
    static const int m = platform::RegisterNamedMessage(QStringLiteral("DeleteSubheadDlgMessage"));
    return m;
}

CDeleteSubheadDlg::CDeleteSubheadDlg(QWidget* owner, const QStringList& names, const std::vector<Record>& records)
    : QDialog(owner, Qt::Tool), m_pOwner(owner), m_records(records)
{
    setObjectName(QStringLiteral("DeleteSubheadDlg"));
    setWindowTitle(QStringLiteral("Alrovat törlése"));
    setModal(false);
    m_pSections = new QComboBox(this);
    m_pSections->setObjectName(QStringLiteral("11084"));
    m_pSections->addItems(names);
    m_pSections->setCurrentIndex(-1);
    m_pNumber = new QLineEdit(this);
    m_pNumber->setObjectName(QStringLiteral("11081"));
    m_pDelete = new QPushButton(QStringLiteral("&Törlés"), this);
    m_pDelete->setObjectName(QStringLiteral("11080"));
    m_pDelete->setEnabled(false);
    auto* quit = new QPushButton(QStringLiteral("Kilépés"), this);
    quit->setObjectName(QStringLiteral("cancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Rovat:"), m_pSections);
    form->addRow(QStringLiteral("&Alrovat:"), m_pNumber);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pDelete);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(380, sizeHint().height());
    if (platform::CProfileStore* p = PageDlgProfile()) {
        const int x = p->GetProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosX"), -1);
        const int y = p->GetProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosY"), -1);
        if (x >= 0 && y >= 0)
            move(x, y);
    }
    connect(m_pSections, &QComboBox::currentIndexChanged, this, [this] {
        m_pNumber->clear();
        m_pDelete->setEnabled(false);
    });
    connect(m_pNumber, &QLineEdit::textChanged, this, &CDeleteSubheadDlg::UpdateDeleteButton);
    connect(m_pDelete, &QPushButton::clicked, this, [this] {
        if (GetEnteredNumber() < 0)
            return;
        m_bDelete = true;
        platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
    });
    connect(quit, &QPushButton::clicked, this, &CDeleteSubheadDlg::reject);
}

int CDeleteSubheadDlg::NumberOfText(const QString& text)
{
    const int slash = text.indexOf(u'/');
    if (slash < 0)
        return 0;
    int n = 0;
    for (int i = 0; i < slash && text.at(i).isDigit(); ++i) {
        if (n > 100000000)
            return 0;
        n = n * 10 + text.at(i).digitValue();
    }
    return n;
}

bool CDeleteSubheadDlg::IsDeleteRequested()
{
    return std::exchange(m_bDelete, false);
}

const CDeleteSubheadDlg::Record* CDeleteSubheadDlg::GetSelectedSubhead() const
{
    const int i = m_pSections->currentIndex();
    return i >= 0 && i < int(m_records.size()) ? &m_records[std::size_t(i)] : nullptr;
}

int CDeleteSubheadDlg::GetEnteredNumber() const
{
    const Record* r = GetSelectedSubhead();
    if (!r)
        return -1;
    const int n = NumberOfText(m_pNumber->text());
    return n >= r->first && n <= r->last ? n : -1;
}

void CDeleteSubheadDlg::UpdateDeleteButton()
{
    m_pDelete->setEnabled(GetEnteredNumber() >= 0);
}

void CDeleteSubheadDlg::reject()
{
    if (platform::CProfileStore* p = PageDlgProfile()) {
        p->WriteProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosX"), pos().x());
        p->WriteProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosY"), pos().y());
    }
    m_bClosed = true;
    platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
}

void CDeleteSubheadDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

// ---- CFootNotePopup

namespace {

QPointer<CFootNotePopup>& FootNotePopupSlot()
{
    static QPointer<CFootNotePopup> popup;
    return popup;
}

} // namespace

CFootNotePopup::CFootNotePopup(QWidget* pageWindow, const CVyxCtrl* owner, const QByteArray& rtf)
    : QWidget(pageWindow), m_pOwner(owner)
{
    setObjectName(QStringLiteral("FootNotePopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_pText = new QTextBrowser(this);
    m_pText->setObjectName(QStringLiteral("11126"));
    m_pText->setReadOnly(true);
    m_pText->setOpenLinks(false); // links are shown, not followed
    m_pText->setOpenExternalLinks(false);
    m_pText->setFrameShape(QFrame::Box);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pText->setStyleSheet(QStringLiteral("QTextBrowser { background: rgb(255, 255, 225); }"));
    QTextDocument* doc = m_pText->document();
    if (!CRtfReader::Read(rtf, *doc))
        doc->setPlainText(QString::fromLatin1(rtf));
    // Sized to the text: at most 400 px wide, as high as the laid-out text.
    doc->setTextWidth(-1);
    const int width = std::min(400, int(doc->idealWidth()) + 12);
    doc->setTextWidth(width - 12);
    const int height = int(doc->size().height()) + 12;
    m_pText->setGeometry(0, 0, width, height);
    resize(width, height);
}

QString CFootNotePopup::PlainText() const
{
    return m_pText->toPlainText();
}

CFootNotePopup* CFootNotePopup::Current()
{
    return FootNotePopupSlot().data();
}

void CFootNotePopup::CloseCurrent()
{
    if (CFootNotePopup* p = FootNotePopupSlot().data())
        delete p;
}

CFootNotePopup* CFootNotePopup::Toggle(QWidget* pageWindow, const CVyxCtrl* owner, const QByteArray& rtf,
                                       const QPoint& at)
{
    CFootNotePopup* open = Current();
    const bool same = open && open->Owner() == owner && open->parentWidget() == pageWindow;
    CloseCurrent();
    if (same || !pageWindow)
        return nullptr;
    auto* popup = new CFootNotePopup(pageWindow, owner, rtf);
    popup->move(at);
    popup->show();
    popup->raise();
    FootNotePopupSlot() = popup;
    return popup;
}
