// libFuzzer target for the Markdown export import: parsed, laid out with made-up picture loads
// and put on a board. Every card's HTML is stored form, ids are fresh and unique, numbers
// finite, and the board tree stays sound.

#include "../common/fuzz_support.h"
#include "import_checks.h"
#include "io/import/import_layout.h"
#include "io/import/markdown_import.h"

using namespace pinora;
using namespace pinora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ImportDocument document = parseMarkdownExport(text);
    QStringList urls = imageUrls(document);
    check(urls.removeDuplicates() == 0, "an image address listed twice");
    checkImportResult(layoutImportDocument(document, madeUpLoads(urls), fixedContext()));
    return 0;
}
