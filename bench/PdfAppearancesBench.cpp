// Drawing a filled form's fields before they are flattened: one page holding many filled text fields,
// first with the form asking the reader to draw them (every field drawn anew), then with drawings
// that already show their values (each drawing read to tell that it is up to date).

#include "integrations/views/PdfAppearances.h"

#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>

namespace {

// A form of one A4 page with `fields` text fields in a grid, each holding a Hungarian value; with
// `drawn`, each has a drawing that shows its value (else the form asks the reader to draw them).
std::shared_ptr<Buffer> MakeForm(int fields, bool drawn)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle helv = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle page =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (int i = 0; i < fields; ++i) {
        const double x = 10 + (i % 20) * 29;
        const double y = 10 + (i / 20 % 200) * 4;
        const std::string value = "Érték ő/ű " + std::to_string(i);
        QPDFObjectHandle widget = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /DA (/Helv 0 Tf 0 g) >>"));
        widget.replaceKey("/T", QPDFObjectHandle::newString("mezo" + std::to_string(i)));
        widget.replaceKey("/V", QPDFObjectHandle::newUnicodeString(value));
        widget.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(x, y, x + 28, y + 4)));
        widget.replaceKey("/P", page);
        if (drawn) {
            const std::string ascii = "Ertek " + std::to_string(i);
            widget.replaceKey("/V", QPDFObjectHandle::newString(ascii));
            QPDFObjectHandle stream = QPDFObjectHandle::newStream(
                &pdf, "/Tx BMC BT /Helv 3 Tf 0 g 1 1 Td (" + ascii + ") Tj ET EMC");
            stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            stream.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 28 4]"));
            stream.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
            stream.getDict().getKey("/Resources").getKey("/Font").replaceKey("/Helv", helv);
            QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
            ap.replaceKey("/N", stream);
            widget.replaceKey("/AP", ap);
        }
        annots.appendItem(widget);
    }
    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFObjectHandle acroForm = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
    acroForm.replaceKey("/Fields", annots);
    acroForm.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << >> >>"));
    acroForm.getKey("/DR").getKey("/Font").replaceKey("/Helv", helv);
    if (!drawn)
        acroForm.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroForm));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    return writer.getBufferSharedPointer();
}

void Run(benchmark::State& state, bool drawn)
{
    const int fields = int(state.range(0));
    const std::shared_ptr<Buffer> form = MakeForm(fields, drawn);
    for (auto _ : state) {
        state.PauseTiming();
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("form", reinterpret_cast<const char*>(form->getBuffer()), form->getSize());
        state.ResumeTiming();
        const SFieldAppearanceCounts counts = MakeFieldAppearances(pdf);
        benchmark::DoNotOptimize(counts.made);
        state.counters["made"] = counts.made;
    }
    state.counters["fields"] = fields;
}

void BM_FieldsDrawnAnew(benchmark::State& state)
{
    Run(state, false);
}

void BM_FieldsUpToDate(benchmark::State& state)
{
    Run(state, true);
}

} // namespace

BENCHMARK(BM_FieldsDrawnAnew)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldsUpToDate)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
