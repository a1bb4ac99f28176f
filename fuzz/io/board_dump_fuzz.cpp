// libFuzzer target for the board-dump import: parsed, its pictures listed, converted with
// made-up picture loads and put on a board. Besides what every import must hold, each SVG the
// conversion writes (drawings, lines) is well-formed XML.

#include "../common/fuzz_support.h"
#include "import_checks.h"
#include "io/import/board_dump.h"

#include <QSet>
#include <QXmlStreamReader>

using namespace pinora;
using namespace pinora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto dump = BoardDump::parse(text);
    if (!dump)
        return 0;
    QStringList keys;
    QSet<QString> seen;
    for (const DumpAsset& asset : (*dump)->assets()) {
        check(!seen.contains(asset.key), "a picture asked for twice", asset.key);
        seen.insert(asset.key);
        keys << asset.key;
        check(asset.largestSide > 0, "a picture without a largest side", asset.key);
        if (!asset.svg)
            continue;
        QXmlStreamReader xml(asset.key);
        while (!xml.atEnd())
            xml.readNext();
        check(!xml.hasError(), "a written SVG is not well-formed", xml.errorString(), asset.key);
    }
    checkImportResult((*dump)->convert(madeUpLoads(keys), fixedContext()));
    return 0;
}
