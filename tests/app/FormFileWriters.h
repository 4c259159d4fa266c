#pragma once

// What the app tests write their form files with: the sample's page background, upright A4
// designer pages with controls placed on them, a head block, and form containers copied with their
// entries edited. QUILLON_MINTA_VYX names the sample.

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace formfiles {

// The sample's first page background; empty when the sample cannot be read.
inline QByteArray SampleBackground()
{
    QByteArray background;
    CZipArchive sample;
    sample.SetPassword(platform::ContainerObfuscation());
    if (!sample.OpenFile(QStringLiteral(QUILLON_MINTA_VYX)))
        return background;
    const int entry = sample.FindFile(QStringLiteral("Page00.emf"));
    if (entry >= 0)
        sample.ExtractToMemory(entry, background);
    return background;
}

// An upright A4 designer page named `name` over `background` (none when it is empty), appended to
// the document, which owns it.
inline CDocPageSettings* AddA4Page(CKvrEditorDoc& doc, const QString& name, const QByteArray& background)
{
    auto record = std::make_unique<PageBackgrounds>();
    if (!background.isEmpty())
        record->SetMeta(PageBackgrounds::kPage, background);
    auto* page = new CDocPageSettings(int(doc.m_DesignerPages.size()), &doc, record.get());
    page->m_fPaperWidth = 21000;
    page->m_fPaperHeight = 29700;
    page->m_nOrientation = 1;
    page->m_strPageName = name;
    doc.AddDesignerPage(page, std::move(record));
    return page;
}

// The control placed on the A4 page (left and top from the page's top left corner, all in
// hundredths of a millimetre); the page owns it.
inline void PlaceOnA4(CDocPageSettings* page, CVyxCtrl* control, int left, int top, int width, int height)
{
    control->m_ControlId = CKvrNode::ControlId(control->GetId(), page->m_nPageId);
    control->m_rcPos = CVyxRect{left, 29700 - top, left + width, 29700 - top - height};
    page->AddControl(control);
}

// A head block "Kérelmező" across the top of the A4 page, at the XML tab order given (-1 none);
// the page owns it.
inline CVyxCtrlGroup* AddHeadBlock(CKvrEditorDoc& doc, CDocPageSettings* page, int tabOrder = -1)
{
    auto* head = new CVyxCtrlGroup(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
    head->m_eSubType = CVyxCtrlGroup::kControlBlock;
    head->m_eXmlTagType = kTagHead;
    head->m_strXmlName = QStringLiteral("Kérelmező");
    head->m_nXmlTagTabOrder = tabOrder;
    PlaceOnA4(page, head, 1000, 3000, 19000, 4000);
    return head;
}

// The entries of a form container, rewritten: each entry's bytes through the edit (when given),
// then the further entries appended. from and to may be the same file.
inline void RewriteContainer(const QString& from, const QString& to,
                             const std::function<void(const QString&, QByteArray&)>& edit,
                             const std::vector<std::pair<QString, QByteArray>>& more = {})
{
    CZipArchive source;
    source.SetPassword(platform::ContainerObfuscation());
    ASSERT_TRUE(source.OpenFile(from));
    CZipWriter copy(platform::ContainerObfuscation());
    for (int i = 0; i < source.Count(); ++i) {
        QByteArray bytes;
        source.ExtractToMemory(i, bytes);
        if (edit)
            edit(source.GetFileName(i), bytes);
        copy.Add(source.GetFileName(i), bytes);
    }
    source.Close();
    for (const auto& [name, bytes] : more)
        copy.Add(name, bytes);
    const QByteArray bytes = copy.Finish();
    QFile out(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// The Document XML of a container edited as text.
inline void EditDocumentXml(const QString& from, const QString& to, const std::function<void(QString&)>& edit)
{
    RewriteContainer(from, to, [&](const QString& name, QByteArray& bytes) {
        if (!name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
            return;
        QString text = QString::fromUtf8(bytes);
        edit(text);
        bytes = text.toUtf8();
    });
}

} // namespace formfiles
