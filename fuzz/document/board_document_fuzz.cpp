// libFuzzer target for the stored board document. Whatever the direct reader accepts must read
// the same through the DOM reader; whatever loads (migrated and repaired) must hold finite
// numbers and a board tree the views can show, and must load again from its own saved text
// unchanged.

#include "../../tests/common/number_bits.h"
#include "../common/fuzz_support.h"
#include "document/board_reader.h"
#include "document/document_json.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"
#include "support/json.h"

#include <vector>

using namespace pinora;
using namespace pinora::fuzz;

namespace {

// A fixed load time, passed to both loads, so each run of an input produces the same state and the
// same saved bytes.
const QString kNow = QStringLiteral("2024-03-05T09:07:01.250Z");

void sameAsDomRead(const QByteArray& text, const DirectBoardRead& direct, const State& initial)
{
    // parseInPlace writes into the buffer it parses, so the DOM reader gets its own deep copy and
    // text stays intact for the comparisons and failure messages below.
    QByteArray buffer(text.constData(), text.size());
    rapidjson::Document doc;
    if (json::parseInPlace(doc, buffer.data()).IsError() || !doc.IsObject() || !doc.HasMember("state") ||
        !doc["state"].IsObject())
        fail("the direct reader took a document the DOM reader refuses", QString::fromUtf8(text));
    ReadReport report;
    // Reads the state member against the same initial state the direct reader was given, so any
    // difference comes from the readers alone.
    const State dom = readSavedState(doc["state"], initial, report);
    const QByteArray directJson = boardDocumentJson(direct.state), domJson = boardDocumentJson(dom);
    check(report.problems.isEmpty(), "the direct reader took a document the DOM reader finds fault with",
          report.problems.join(QStringLiteral("; ")), QString::fromUtf8(text));
    check(directJson == domJson, "the readers disagree", QString::fromUtf8(directJson),
          QString::fromUtf8(domJson));
    // Compares every number bit for bit as well as through the saved JSON text.
    check(test::numberBits(direct.state) == test::numberBits(dom), "the readers disagree on a number",
          QString::fromUtf8(text));
    check(direct.state.rootBoardId == dom.rootBoardId && direct.state.currentBoardId == dom.currentBoardId &&
              direct.state.recentBoardIds == dom.recentBoardIds,
          "the readers disagree on the board ids", QString::fromUtf8(text));
    check(bool(direct.state.extras) == bool(dom.extras) &&
              (!dom.extras || *direct.state.extras == *dom.extras),
          "the readers disagree on unknown members", QString::fromUtf8(text));
    // The document's members other than state and version must match what the direct reader kept
    // as unknown, both in whether there are any and in their content.
    const ForeignPtr members = foreignMembersOf(doc, {"state", "version"});
    check(bool(direct.documentMembers) == bool(members) && (!members || *direct.documentMembers == *members),
          "the readers disagree on the document's unknown members", QString::fromUtf8(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const State initial = initialState(fixedContext());
    // The comparison runs only for documents the direct reader accepts; a refusal here still goes
    // on to the full load below.
    if (const auto direct = readBoardDocumentDirect(text, initial))
        sameAsDomRead(text, *direct, initial);

    const BoardLoad load = loadBoardDocument(text, initial, &plainTextToNoteHtml, kNow, true);
    // A refused document has no state to check; everything else, however much was repaired, must
    // meet the checks that follow.
    if (load.outcome == BoardLoad::Outcome::refused)
        return 0;
    // Default RecordChecks: only the rules checked always, not stored HTML or fresh ids.
    checkRecords(load.state.nodesByBoard, load.state.boards, {});
    checkShowable(load.state, QString::fromUtf8(text));

    // What was loaded is what gets saved: it must load back as itself, with nothing to repair.
    const QByteArray saved = boardDocumentJson(load.state);
    const BoardLoad again = loadBoardDocument(saved, initial, &plainTextToNoteHtml, kNow);
    check(again.outcome == BoardLoad::Outcome::loaded, "the saved document does not load as it is",
          again.error, QString::fromUtf8(saved));
    check(again.problems.isEmpty() && again.repairs.isEmpty(), "the saved document needs repair",
          (again.problems + again.repairs).join(QStringLiteral("; ")), QString::fromUtf8(saved));
    // Equal bytes from the second save mean the round trip dropped or reshaped nothing.
    const QByteArray savedAgain = boardDocumentJson(again.state);
    check(savedAgain == saved, "saving, loading and saving again changes the document",
          QString::fromUtf8(saved), QString::fromUtf8(savedAgain));
    return 0;
}
