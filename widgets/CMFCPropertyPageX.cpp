/*
 * Runs a tabbed dialog in which the modified state of the pages drives one apply button. A state
 * set on a page travels from SetModified through a queued call to PageChanged, which keeps the set
 * of changed pages and the button in step. Pages are initialised lazily: a tab change leads to
 * ActivatePage, and only pages created that way are asked to apply. Apply must succeed before
 * accept closes the dialog.
 */
#include "widgets/CMFCPropertyPageX.h"

#include <QDialogButtonBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

CMFCPropertyPageX::CMFCPropertyPageX(const QString& caption, QWidget* parent)
    : QWidget(parent), m_strCaption(caption)
{
}

void CMFCPropertyPageX::SetModified(bool modified)
{
    m_bModified = modified;
    if (modified)
        m_bWasModified = true;
    // Before creation only the flags are kept; OnInitDialog sends the stored state later.
    if (m_bCreated)
        NotifySheet();
}

void CMFCPropertyPageX::NotifySheet()
{
    // Posted like the sheet messages: the sheet learns the state after the current handler.
    const bool modified = m_bModified;
    QPointer<CMFCPropertyPageX> self(this);
    // The value is captured now, so true followed by false arrives as two notices in that order,
    // and the last one decides.
    QMetaObject::invokeMethod(this, [self, modified] {
        if (self && self->m_sheet)
            self->m_sheet->PageChanged(self, modified);
    }, Qt::QueuedConnection);
}

bool CMFCPropertyPageX::OnApply()
{
    // Cleared without a notice, because the sheet's Apply empties m_changed itself once the pages
    // have agreed.
    m_bModified = false;
    return true;
}

bool CMFCPropertyPageX::OnInitDialog()
{
    // Must come before SetModified, which would otherwise skip the notice.
    m_bCreated = true;
    SetModified(m_bModified);
    return true;
}

CMFCPropertySheetX::CMFCPropertySheetX(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    m_buttons = new QDialogButtonBox(this);
    m_buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("1"));
    m_buttons->addButton(QStringLiteral("Mégse"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    m_applyButton = m_buttons->addButton(QStringLiteral("Alkalmaz"), QDialogButtonBox::ApplyRole);
    m_applyButton->setObjectName(QStringLiteral("12321"));
    m_applyButton->setEnabled(false);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CMFCPropertySheetX::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CMFCPropertySheetX::reject);
    connect(m_applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { ActivatePage(index); });
}

void CMFCPropertySheetX::AddPage(CMFCPropertyPageX* page)
{
    if (!page)
        return;
    // The link and the m_pages entry must exist before addTab, which can emit currentChanged at
    // once; ActivatePage then looks the page up by its tab index.
    page->m_sheet = this;
    m_pages.emplace_back(page);
    m_tabs->addTab(page, page->GetCaption());
    // The tab bar reports its first tab as the current one; where it does not, the page starts here.
    if (m_tabs->count() == 1 && !page->IsCreated())
        ActivatePage(0);
}

int CMFCPropertySheetX::GetPageCount() const
{
    return int(m_pages.size());
}

CMFCPropertyPageX* CMFCPropertySheetX::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)].data() : nullptr;
}

void CMFCPropertySheetX::SetActivePage(int index)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

int CMFCPropertySheetX::GetActiveIndex() const
{
    return m_tabs->currentIndex();
}

void CMFCPropertySheetX::ActivatePage(int index)
{
    // Null for the index -1 that a tab widget without tabs reports, and for a page already
    // destroyed.
    CMFCPropertyPageX* page = GetPage(index);
    if (!page)
        return;
    if (!page->IsCreated())
        page->OnInitDialog();
    page->OnSetActive();
}

void CMFCPropertySheetX::PageChanged(CMFCPropertyPageX* page, bool modified)
{
    if (std::none_of(m_pages.begin(), m_pages.end(), [page](const auto& p) { return p.data() == page; }))
        return;
    if (modified)
        m_changed.insert(page);
    else
        m_changed.erase(page);
    // With two pages modified, one turning clean still leaves the other in the set, so the button
    // stays enabled.
    m_applyButton->setEnabled(!m_changed.empty());
}

bool CMFCPropertySheetX::IsApplyEnabled() const
{
    return m_applyButton->isEnabled();
}

bool CMFCPropertySheetX::Apply()
{
    // Stops at the first refusal: earlier pages have already applied, while m_changed and the
    // button stay as they were.
    for (const auto& page : m_pages) {
        if (page && page->IsCreated() && !page->OnApply())
            return false;
    }
    // Every page took its values: nothing is left to apply.
    m_changed.clear();
    m_applyButton->setEnabled(false);
    return true;
}

void CMFCPropertySheetX::accept()
{
    if (Apply())
        QDialog::accept();
}
