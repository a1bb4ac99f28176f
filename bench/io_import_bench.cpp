// Imports without pictures: a board dump of 20,000 elements (parse, convert, lay out), a
// Markdown export of 5 MB (parse and lay out), and exports of nothing but level-one headings
// taken all the way onto a board and into the document.
#include "document/board_store.h"
#include "document/document_json.h"
#include "io/import/board_dump.h"
#include "io/import/import_layout.h"
#include "io/import/import_operation.h"
#include "io/import/markdown_import.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

using namespace pinora;

namespace {

ActionContext benchContext()
{
    auto counter = std::make_shared<qint64>(0);
    return {QStringLiteral("2026-01-02T03:04:05.000Z"), [counter] {
                return QStringLiteral("00000000-0000-4000-8000-%1").arg(++*counter, 12, 10, QLatin1Char('0'));
            }};
}

// Boards of about 200 elements each under one root: notes in both rich-text forms, titles,
// task lists with tasks, columns with cards, links, files, frames and list entries.
QByteArray generatedDump(int elements)
{
    QByteArray out =
        R"({"root":"root","elements":{"root":{"elementType":"BOARD","content":{"title":"All"},"location":{}})";
    int made = 1;
    int board = 0;
    QByteArray parent = "root";
    const auto add = [&](const QByteArray& id, const char* type, const QByteArray& parentId,
                         const char* section, double x, double y, int index, const QByteArray& content) {
        out += ",\"" + id + "\":{\"elementType\":\"" + type + "\",\"location\":{\"parentId\":\"" + parentId +
               "\",\"section\":\"" + section + "\",\"position\":{\"x\":" + QByteArray::number(x) +
               ",\"y\":" + QByteArray::number(y) + ",\"index\":" + QByteArray::number(index) +
               "}},\"content\":" + content + "}";
        ++made;
    };
    for (int i = 0; made < elements; ++i) {
        if (i % 200 == 0) {
            const QByteArray id = "board" + QByteArray::number(++board);
            add(id, "BOARD", "root", "CANVAS", board % 20 * 12, board / 20 * 10, 0,
                R"({"title":"Board )" + QByteArray::number(board) + R"("})");
            parent = id;
            continue;
        }
        const QByteArray id = "e" + QByteArray::number(i);
        const double x = i % 13 * 30, y = i % 97 * 20;
        switch (i % 8) {
        case 0:
            add(id, "CARD", parent, "CANVAS", x, y, 0,
                R"({"width":20,"background":{"color":"YELLOW"},"textContent":{"blocks":[{"type":"header-two","text":"Heading )" +
                    QByteArray::number(i) + R"("}]}})");
            break;
        case 1:
            add(id, "CARD", parent, "CANVAS", x, y, 0,
                R"({"textContent":{"blocks":[{"text":"A note with some bold and italic words in it","inlineStyleRanges":[{"style":"BOLD","offset":2,"length":4},{"style":"ITALIC","offset":5,"length":10}]},{"type":"unordered-list-item","text":"one"},{"type":"unordered-list-item","text":"two"}]}})");
            break;
        case 2:
            add(id, "CARD", parent, "CANVAS", x, y, 0,
                R"({"textContent":{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Tree text "},{"type":"text","text":"marked","marks":[{"type":"bold"}]}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"item"}]}]}]}]}})");
            break;
        case 3:
            add(id, "TASK_LIST", parent, "CANVAS", x, y, 0, R"({"title":"Tasks"})");
            break;
        case 4:
            add(id, "TASK", "e" + QByteArray::number(i - 1), "INBOX", 0, 0, i % 5,
                R"({"isComplete":true,"textContent":{"blocks":[{"text":"Do the thing"}]}})");
            break;
        case 5:
            add(id, "LINK", parent, "CANVAS", x, y, 0,
                R"({"link":{"url":"https://example.com/)" + QByteArray::number(i) +
                    R"(","title":"Example"},"caption":{"blocks":[{"text":"A caption"}]},"provider":{"name":"Example"}})");
            break;
        case 6:
            add(id, "ANNOTATION", parent, "CANVAS", x, y, 0,
                R"({"width":20,"height":10,"drawing":{"width":100,"height":50,"paths":[{"color":"BLUE","points":[[2,2],[50,2],[98,2],[98,25],[98,48],[50,48],[2,48],[2,25]]}]}})");
            break;
        default:
            add(id, "CARD", parent, "INBOX", 0, 0, i, R"({"textContent":{"blocks":[{"text":"Listed"}]}})");
        }
    }
    out += "}}";
    return out;
}

QString generatedExport(qsizetype bytes)
{
    QString out;
    out.reserve(bytes + 1024);
    int n = 0;
    while (out.size() < bytes) {
        if (n % 400 == 0)
            out += QStringLiteral("# Board %1\n\n").arg(n / 400);
        switch (n % 6) {
        case 0:
            out += QStringLiteral("## Section %1\\\nsecond line\n\n").arg(n);
            break;
        case 1:
            out += QStringLiteral(
                "A paragraph of **plain** text with \\*escapes\\* and <mark>highlights</mark>, long "
                "enough to wrap over several lines of a card.\nAnd a second line.\n\n");
            break;
        case 2:
            out += QStringLiteral("1. a numbered continuation\n\n");
            break;
        case 3:
            out += QStringLiteral(
                       "[Example page %1](https://example.com/%1) (1.2 MB)\n\nNo description found\n\n")
                       .arg(n);
            break;
        case 4:
            out += QStringLiteral("- [ ] first task\n- [x] second task\n- [ ] third task\n\n");
            break;
        default:
            out += QStringLiteral("[Another](https://example.org/%1)\n\nWith a description.\n\n").arg(n);
        }
        ++n;
    }
    return out;
}

void dumpImport(benchmark::State& state)
{
    const QByteArray text = generatedDump(20000);
    int elements = 0;
    for (auto _ : state) {
        auto dump = BoardDump::parse(text);
        if (!dump) {
            state.SkipWithError("generated dump refused");
            return;
        }
        elements = (*dump)->elementCount();
        const auto requests = (*dump)->assets();
        ImportResult result = (*dump)->convert({}, benchContext());
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(requests);
    }
    state.counters["elements"] = elements;
    state.counters["MB"] = double(text.size()) / 1048576;
}
BENCHMARK(dumpImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

void markdownImport(benchmark::State& state)
{
    const QString text = generatedExport(5 * 1024 * 1024);
    for (auto _ : state) {
        const ImportDocument document = parseMarkdownExport(text);
        ImportResult result = layoutImportDocument(document, {}, benchContext());
        benchmark::DoNotOptimize(result);
    }
    state.counters["MB"] = double(text.size()) / 1048576;
}
BENCHMARK(markdownImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

// The two halves of the Markdown import on their own.
void markdownParse(benchmark::State& state)
{
    const QString text = generatedExport(5 * 1024 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseMarkdownExport(text));
}
BENCHMARK(markdownParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

void markdownLayout(benchmark::State& state)
{
    const ImportDocument document = parseMarkdownExport(generatedExport(5 * 1024 * 1024));
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutImportDocument(document, {}, benchContext()));
}
BENCHMARK(markdownLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

// "# B1\n# B2\n…": 111,000 of them make about 1 MB, each heading a board.
QString headings(int count)
{
    QString out;
    for (int i = 1; i <= count; ++i)
        out += QStringLiteral("# B%1\n").arg(i);
    return out;
}

// Read, laid out, put on the current board of a store in one step and written as the document,
// as `pinora-cli import` and the app do. The sizes grow fourfold and nearly threefold: the time
// should follow.
void headingsImport(benchmark::State& state)
{
    const QString text = headings(int(state.range(0)));
    const State initial = initialState(benchContext());
    for (auto _ : state) {
        const ImportDocument document = parseMarkdownExport(text);
        const ImportResult result = layoutImportDocument(document, {}, benchContext());
        BoardStore store(initial, benchContext);
        insertImportResult(store, initial.rootBoardId, result, {0, 0});
        benchmark::DoNotOptimize(boardDocumentJson(store.state()));
    }
    state.counters["MB"] = double(text.toUtf8().size()) / 1048576;
}
BENCHMARK(headingsImport)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Arg(111'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
