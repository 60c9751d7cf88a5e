// XML store: building a small read-metadata document with ten XPath selections (goal: well under 100 µs).
#include <benchmark/benchmark.h>

#include "support/xml/msxml6_store_bstr.h"

namespace {

using pw::support::MSXML6StoreBSTR;

// Shaped like the low-level driver's read-metadata template.
const char16_t kTemplate[] =
    u"<Result><ErrorCode>0</ErrorCode><EstimateLength>0</EstimateLength>"
    u"<Address><Page>0</Page><Image>0</Image><Side>Front</Side><LineOffset>0</LineOffset>"
    u"<NumberOfLines>0</NumberOfLines><ScanMode>Simplex</ScanMode><OverScan>Off</OverScan>"
    u"<DocumentSource/><ImageSource/><Stream/></Address>"
    u"<Format><Pixels/><BitsPerPixel>0</BitsPerPixel><BytesPerLine>0</BytesPerLine></Format>"
    u"<ImageDimensions><Width>0</Width><Length>0</Length><Left>0</Left><Top>0</Top>"
    u"</ImageDimensions><Resolutions><X>0</X><Y>0</Y></Resolutions></Result>";

// Each iteration builds a new store, parses the template, sets ten values by XPath and serializes
// the document, so construction and parsing count in the time per iteration. Because `&=` on a
// bool does not short-circuit, every call still runs after one fails and each iteration does the
// same work; a single failure anywhere marks the run as skipped.
void BuildMetadataDocument(benchmark::State& state) {
  for (auto _ : state) {
    MSXML6StoreBSTR store;
    bool ok = store.ParseXML(kTemplate);
    ok &= store.SetInt(u"/Result/EstimateLength", 11000);
    ok &= store.SetInt(u"/Result/Address/Page", 3);
    ok &= store.SetInt(u"/Result/Address/Image", 5);
    ok &= store.SetString(u"/Result/Address/Side", u"Back");
    ok &= store.SetInt(u"/Result/Address/LineOffset", 1200);
    ok &= store.SetInt(u"/Result/Address/NumberOfLines", 400);
    ok &= store.SetInt(u"/Result/Format/BytesPerLine", 7632);
    ok &= store.SetInt(u"/Result/ImageDimensions/Length", 3300);
    ok &= store.SetInt(u"/Result/Resolutions/X", 300);
    ok &= store.SetInt(u"/Result/Resolutions/Y", 300);
    // Serializing is part of the measured cost: the goal covers the document as the caller
    // receives it, not only the edits.
    pw::com::CComBSTR xml;
    ok &= store.GetDocumentXml(xml);
    if (!ok) state.SkipWithError("a store operation failed");
    // Keeps the serialized text observable so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(xml.Get());
  }
}
// Registered with default settings: the library chooses the iteration count and reports the time
// for one whole document.
BENCHMARK(BuildMetadataDocument);

}  // namespace
