// The company-form document's structure tree: a whole rebuild (RefreshTree) of a 60-page request
// with 300 heads (260 of them with sub-heads, repeated over 20 pages) and a chain of 40
// attachment pages. Goal: under 30 ms.

#include "bench/FormBench.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlTypes.h"
#include "core/UrlEncoding.h"
#include "document/KvrEditorDocCbVb.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "widgets/CTreeCtrlEx.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 20 pages with 13 heads each give the 260 heads with sub-heads. The 40 attachment pages add one
// head each, which makes 300 heads on 60 pages.
constexpr int kTreeBenchHeadPages = 20;
constexpr int kTreeBenchHeadsPerPage = 13;
constexpr int kTreeBenchAttachmentPages = 40;

// Enters the page in two places, the document's page list and the children of the section node,
// and returns it so that the caller can put controls on it.
CDocPageSettings* TreeBenchPage(CKvrEditorDoc& doc, CKvrNode* section, std::uint16_t id, const QString& name)
{
    auto* page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
    page->m_nPageId = id;
    page->m_bTemplate = false;
    page->m_strPageName = name;
    doc.AddDocumentPage(page);
    section->AddChild(page);
    return page;
}

std::unique_ptr<CKvrEditorDocCbVb> TreeBenchDocument()
{
    // This flag is global, so it is set before the document is constructed and stays false for
    // whatever runs later in the process.
    g_bDesignerMode = false;
    auto doc = std::make_unique<CKvrEditorDocCbVb>();
    doc->m_eFormDocType = kFormChangeRegistration;
    doc->m_strVersion = QStringLiteral("4.5.0");
    doc->m_strXmlName = QStringLiteral("vk:VáltozásbejegyzésiKérelem");
    auto* request = new CKvrNode(QStringLiteral("vk:Adatlap"));
    doc->AddChild(request);
    auto* section = new CKvrNode(QStringLiteral("vk:ÁltalánosAdatok"));
    request->AddChild(section);
    // One counter numbers all pages, 1 to 20 for the form pages and 21 to 60 for the attachments,
    // so the page ids used as link targets below are unique.
    std::uint16_t pageId = 1;
    for (int p = 0; p < kTreeBenchHeadPages; ++p) {
        CDocPageSettings* page = TreeBenchPage(*doc, section, pageId++, QStringLiteral("Adatlap %1").arg(p));
        for (int h = 0; h < kTreeBenchHeadsPerPage; ++h) {
            // Head and sub-head take neighbouring ids, 1000 and 1001 for h = 0 up to 1024 and 1025
            // for h = 12. They start again on each page, as do the head names.
            const auto id = std::uint16_t(1000 + 2 * h);
            auto* head = BenchMakeControl<CVyxCtrlGroup>(page, id, QStringLiteral("r%1:Rovat%1").arg(h + 1), kTagHead);
            auto* sub = BenchMakeControl<CVyxCtrlGroup>(page, std::uint16_t(id + 1), QStringLiteral("Alrovat"));
            // The label is what differs between the repeats: for h = 0 it reads "1/1 Tag 0" on the
            // first page and "1/2 Tag 1" on the second, before encoding.
            sub->m_strLabel = UrlEncode(QStringLiteral("%1/%2 Tag %3").arg(h + 1).arg(p + 1).arg(p), true);
            page->AddChild(head);
            head->AddChild(sub);
        }
    }
    // The attachment head's page and the chain of attachment pages linked by ticked first boxes.
    std::vector<CDocPageSettings*> chain;
    chain.push_back(TreeBenchPage(*doc, section, pageId++, QStringLiteral("Mellékletek")));
    // Starts at 1 because the head page is already in the chain, which thus holds 40 pages.
    for (int a = 1; a < kTreeBenchAttachmentPages; ++a)
        chain.push_back(TreeBenchPage(*doc, section, pageId++, QStringLiteral("$$Mellékletek")));
    for (size_t a = 0; a < chain.size(); ++a) {
        auto* box = BenchMakeControl<CVyxCtrlCheck>(chain[a], 999, {});
        // Each box but the last is ticked and refers to the next page's id, 21 to 22 and so on up
        // to 59 to 60. The last stays without a reference, which ends the chain.
        if (a + 1 < chain.size()) {
            box->m_bChecked = true;
            box->m_ControlRefs.push_back(CKvrNode::ControlId(0, chain[a + 1]->m_nPageId));
        }
        auto* head = BenchMakeControl<CVyxCtrlGroup>(chain[a], 1000, QStringLiteral("melleklet:Mellékletek"), kTagHead);
        chain[a]->AddChild(head);
    }
    return doc;
}

void BM_StructureTreeRefresh(benchmark::State& state)
{
    auto doc = TreeBenchDocument();
    // Done once before timing, so the loop measures repeated rebuilds of one unchanged document.
    doc->ResetOutlookBar(0);
    for (auto _ : state) {
        doc->RefreshTree();
        benchmark::DoNotOptimize(doc->StructureTreeCtrl());
    }
    // The control pointer may be null, in which case the counter shows 0. Only top-level items are
    // counted, not the whole tree.
    state.counters["items"] = double(doc->StructureTreeCtrl() ? doc->StructureTreeCtrl()->topLevelItemCount() : 0);
}
BENCHMARK(BM_StructureTreeRefresh)->Unit(benchmark::kMillisecond);

} // namespace
