// Reading a large page's metadata: a 2 MiB page (the most a preview reads) full of markup,
// scripts and styles, with its metadata spread through the head and a favicon set.
#include "io/preview/page_metadata.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QUrl>

namespace {

QString largePage()
{
    QString head = QStringLiteral(
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Quarterly report &amp; outlook &#8212; Example News</title>"
        "<base href=\"/news/\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<meta property=\"og:title\" content=\"Quarterly report &amp; outlook\">"
        "<meta property=\"og:description\" content=\"A long look at what happened this quarter, and why.\">"
        "<meta property=\"og:site_name\" content=\"Example News\">"
        "<meta property=\"og:image\" content=\"images/cover.jpg\">"
        "<meta name=\"twitter:card\" content=\"summary_large_image\">"
        "<link rel=\"icon\" href=\"/favicon-32.png\" sizes=\"32x32\">"
        "<link rel=\"apple-touch-icon\" href=\"/apple-180.png\" sizes=\"180x180\">"
        "<link rel=\"icon\" href=\"/favicon-192.png\" sizes=\"192x192\">"
        "<link rel=\"mask-icon\" href=\"/mask.svg\" color=\"#000\">"
        "<link rel=\"stylesheet\" href=\"/site.css\">"
        "<style>body{font:16px/1.5 sans-serif}.card>p{margin:0}</style>"
        "<script>window.dataLayer=[];function gtag(){dataLayer.push(arguments)}</script>"
        "</head><body>");
    const QString block = QStringLiteral(
        "<div class=\"card\" data-id=\"12345\"><h2><a href=\"/story/12345\" title='Story &quot;one&quot;'>"
        "A headline that runs on</a></h2><p>Some paragraph text with <em>emphasis</em>, "
        "<strong>weight</strong> and an entity &amp; a number &#169; in it.</p>"
        "<img src=\"/img/12345.jpg\" alt=\"picture\" width=640 height=360 loading=lazy>"
        "<!-- <meta property=\"og:title\" content=\"commented\"> -->"
        "<script type=\"application/json\">{\"id\":12345,\"tags\":[\"a\",\"b\"]}</script>"
        "<link rel=\"prefetch\" href=\"/next\"></div>\n");
    QString page = head;
    const qsizetype target = 2 * 1024 * 1024; // characters of mostly ASCII text, ~2 MiB of bytes
    while (page.size() < target)
        page += block;
    page += QStringLiteral("</body></html>");
    return page;
}

void BM_ParsePageMetadata2MiB(benchmark::State& state)
{
    const QString page = largePage();
    const QUrl url(QStringLiteral("https://news.example/2024/q3/report.html"));
    for (auto _ : state) {
        auto metadata = pinora::parsePageMetadata(page, url);
        benchmark::DoNotOptimize(metadata);
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_ParsePageMetadata2MiB)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
