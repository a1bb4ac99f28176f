// Restore re-normalises every note and title. Typical notes: about 500 bytes of HTML with
// marks, lists and a heading now and then.

#include "richtext/stored_html.h"
#include "richtext/text_document_bridge.h"
#include "richtext/title_formats.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <random>

namespace {

const char* const kWords[] = {"board",  "canvas", "meeting", "idea",    "draft",  "review", "plan",
                              "sketch", "launch", "notes",   "quarter", "design", "colour", "copy",
                              "layout", "team",   "café",    "naïve",   "déjà",   "über"};

QString words(std::mt19937& rng, int n)
{
    QStringList w;
    for (int i = 0; i < n; ++i)
        w << QString::fromUtf8(kWords[rng() % std::size(kWords)]);
    return w.join(' ');
}

QString markedSentence(std::mt19937& rng)
{
    static const char* const open[] = {"<strong>", "<em>", "<u>", "<s>", "<b>", "<i>"};
    static const char* const close[] = {"</strong>", "</em>", "</u>", "</s>", "</b>", "</i>"};
    const int m = int(rng() % std::size(open));
    return words(rng, 3 + int(rng() % 4)) + ' ' + open[m] + words(rng, 1 + int(rng() % 3)) + close[m] + ' ' +
           words(rng, 2 + int(rng() % 4)) + " &amp; more.";
}

QString typicalNote(std::mt19937& rng)
{
    QString html;
    if (rng() % 3 == 0)
        html += "<h1>" + words(rng, 3) + "</h1>";
    while (html.toUtf8().size() < 420) {
        switch (rng() % 4) {
        case 0:
        case 1:
            html += "<p>" + markedSentence(rng) + "</p>";
            break;
        case 2:
            html += "<ul><li><p>" + markedSentence(rng) + "</p></li><li><p>" + words(rng, 4) +
                    "</p><ul><li><p>" + words(rng, 3) + "</p></li></ul></li></ul>";
            break;
        default:
            html += "<ol start=\"2\"><li><p>" + words(rng, 5) + "<br>" + words(rng, 3) + "</p></li><li><p>" +
                    markedSentence(rng) + "</p></li></ol>";
            break;
        }
    }
    return html;
}

const std::vector<QString>& notes()
{
    static const std::vector<QString> all = [] {
        std::mt19937 rng(20261216);
        std::vector<QString> v;
        v.reserve(10000);
        for (int i = 0; i < 10000; ++i)
            v.push_back(typicalNote(rng));
        return v;
    }();
    return all;
}

// What restore reads: notes as the editor stored them.
const std::vector<QString>& storedNotes()
{
    static const std::vector<QString> all = [] {
        std::vector<QString> v;
        v.reserve(notes().size());
        for (const auto& n : notes())
            v.push_back(pinora::normalizeNoteHtml(n));
        return v;
    }();
    return all;
}

void normalizeAll(benchmark::State& state, const std::vector<QString>& all)
{
    qint64 bytes = 0;
    for (const auto& n : all)
        bytes += n.toUtf8().size();
    for (auto _ : state) {
        for (const auto& n : all)
            benchmark::DoNotOptimize(pinora::normalizeNoteHtml(n));
    }
    state.counters["avg_note_bytes"] = double(bytes) / double(all.size());
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_NormalizeTenThousandStoredNotes(benchmark::State& state)
{
    normalizeAll(state, storedNotes());
}
BENCHMARK(BM_NormalizeTenThousandStoredNotes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Notes from elsewhere (imports, pasted HTML): b and i, other spellings, all through the parser.
void BM_NormalizeTenThousandForeignNotes(benchmark::State& state)
{
    normalizeAll(state, notes());
}
BENCHMARK(BM_NormalizeTenThousandForeignNotes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_NormalizeTenThousandTitles(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::vector<QString> titles;
    for (int i = 0; i < 10000; ++i)
        titles.push_back("<p><strong>" + words(rng, 2) + "</strong> " + words(rng, 3) + "</p>");
    for (auto _ : state)
        for (const auto& t : titles)
            benchmark::DoNotOptimize(pinora::normalizeTitleHtml(t));
}
BENCHMARK(BM_NormalizeTenThousandTitles)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_NoteToPlainText(benchmark::State& state)
{
    const auto& all = notes();
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(pinora::noteHtmlToPlainText(all[i]));
}
BENCHMARK(BM_NoteToPlainText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EditorBridgeRoundTrip(benchmark::State& state)
{
    const auto& all = notes();
    QTextDocument editor;
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            pinora::loadStoredHtml(editor, all[i], pinora::RichTextSchema::Note);
            benchmark::DoNotOptimize(pinora::storedHtmlOf(editor, pinora::RichTextSchema::Note));
        }
}
BENCHMARK(BM_EditorBridgeRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Hostile nesting must stay linear: compare the time per element across sizes.
void BM_NormalizeNestedLists(benchmark::State& state)
{
    QString html;
    for (int i = 0; i < state.range(0); ++i)
        html += "<ul><li>x";
    for (auto _ : state)
        benchmark::DoNotOptimize(pinora::normalizeNoteHtml(html));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NormalizeNestedLists)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Many small constructs the parser must skip: time per construct must not grow with their number.
void BM_NormalizeManyComments(benchmark::State& state)
{
    QString html = "<p>";
    for (int i = 0; i < state.range(0); ++i)
        html += "a<!---->";
    for (auto _ : state)
        benchmark::DoNotOptimize(pinora::normalizeNoteHtml(html));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NormalizeManyComments)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // QTextDocument lays out with fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
