// Search over 50,000 cards: 10 boards of 5,000, mostly notes of about 300 characters, with to-dos,
// links, files, titles and pictures. A keystroke with the texts cached (the core alone, and the
// panel's list made again from it), the first query with nothing cached, and the memory the
// cache takes against the texts it holds.

#include "app/dialog_button.h"
#include "app/search_panel.h"
#include "document/board_store.h"
#include "search/search_cache.h"
#include "search/search_results.h"

#include "support/widgets_main.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <random>

using namespace pinora;

namespace {

constexpr int kBoards = 10;
constexpr int kCardsPerBoard = 5000;

// What typing "road map" gives, one key at a time.
const QStringList kKeystrokes = {"r", "ro", "roa", "road", "road ", "road m", "road ma", "road map"};

QString makeWord(std::mt19937& rng)
{
    static const char* syllables[] = {"ka",  "lo",  "mi", "ne", "ra",  "tu", "sen", "dor", "vi", "pal",
                                      "gro", "ste", "an", "ul", "bri", "zo", "qua", "fen", "ri", "mo"};
    QString word;
    const int parts = 1 + int(rng() % 3);
    for (int i = 0; i < parts; ++i)
        word += QLatin1String(syllables[rng() % std::size(syllables)]);
    return word;
}

QString sentence(std::mt19937& rng, int length)
{
    static const QStringList common = {"road",  "map",     "the",   "plan",  "résumé", "Café", "über",
                                       "notes", "Meeting", "draft", "ideas", "budget", "year", "review"};
    QString out;
    while (out.size() < length) {
        QString word = rng() % 4 == 0 ? common[int(rng() % common.size())] : makeWord(rng);
        if (out.isEmpty() || out.endsWith(u'.'))
            word[0] = word[0].toUpper();
        if (!out.isEmpty())
            out += u' ';
        out += word;
        if (rng() % 12 == 0)
            out += u'.';
    }
    return out;
}

NodePtr makeCard(std::mt19937& rng, int index, const QString& time)
{
    auto node = std::make_shared<Node>();
    node->id = QStringLiteral("card-%1").arg(index);
    node->createdAt = node->updatedAt = time;
    const int pick = int(rng() % 100);
    if (pick < 70) {
        node->type = NodeType::text;
        TextData d;
        d.html = QStringLiteral("<p>%1 <strong>%2</strong> %3</p><p>%4</p>")
                     .arg(sentence(rng, 120), sentence(rng, 20), sentence(rng, 60), sentence(rng, 100));
        node->data = std::make_shared<const NodeData>(d);
    } else if (pick < 80) {
        node->type = NodeType::todo;
        TodoData d;
        for (int i = 0; i < 4; ++i)
            d.items.push_back(TodoItem{QStringLiteral("i%1").arg(i), sentence(rng, 30), i == 0, nullptr});
        node->data = std::make_shared<const NodeData>(d);
    } else if (pick < 88) {
        node->type = NodeType::url;
        UrlData d;
        d.url = QStringLiteral("https://example.com/%1").arg(makeWord(rng));
        LinkPreview p;
        p.title = sentence(rng, 40);
        p.description = sentence(rng, 120);
        p.siteName = QStringLiteral("Example");
        d.preview = p;
        node->data = std::make_shared<const NodeData>(d);
    } else if (pick < 94) {
        node->type = NodeType::file;
        FileData d;
        d.name = makeWord(rng) + QStringLiteral(" report.pdf");
        node->data = std::make_shared<const NodeData>(d);
    } else if (pick < 97) {
        node->type = NodeType::title;
        TitleData d;
        d.html = QStringLiteral("<p>%1</p>").arg(sentence(rng, 24));
        node->data = std::make_shared<const NodeData>(d);
    } else {
        node->type = NodeType::image;
        node->data = std::make_shared<const NodeData>(ImageData{});
    }
    return node;
}

State makeDocument()
{
    std::mt19937 rng(7);
    State s;
    s.rootBoardId = s.currentBoardId = QStringLiteral("board-0");
    int index = 0;
    for (int b = 0; b < kBoards; ++b) {
        auto board = std::make_shared<Board>();
        board->id = QStringLiteral("board-%1").arg(b);
        board->name =
            b == 0 ? QStringLiteral("Home") : QStringLiteral("Board %1 %2").arg(b).arg(makeWord(rng));
        if (b > 0)
            board->parentBoardId = QStringLiteral("board-0");
        board->createdAt = board->updatedAt = QStringLiteral("2024-01-01T00:00:00.000Z");
        s.boards = s.boards.set(board->id, board);
        s.recentBoardIds << board->id;
        std::vector<NodePtr> cards;
        for (int c = 0; c < kCardsPerBoard; ++c, ++index)
            cards.push_back(makeCard(rng, index,
                                     QStringLiteral("2024-%1-%2T10:00:00.000Z")
                                         .arg(1 + c % 12, 2, 10, QChar(u'0'))
                                         .arg(1 + c % 28, 2, 10, QChar(u'0'))));
        s.nodesByBoard = s.nodesByBoard.set(board->id, NodeList::fromVector(std::move(cards)));
    }
    s.recentBoardIds = s.recentBoardIds.mid(0, kRecentBoardsLimit);
    return s;
}

const State& document()
{
    static const State s = makeDocument();
    return s;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_KeystrokeCached(benchmark::State& bm)
{
    const QString typed = kKeystrokes[int(bm.range(0))];
    SearchCache cache;
    searchDocument(document(), SearchQuery(QStringLiteral("warm")), cache);
    size_t hits = 0;
    for (auto _ : bm) {
        const auto found = searchDocument(document(), SearchQuery(typed), cache);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    bm.SetLabel(QStringLiteral("\"%1\", %2 rows").arg(typed).arg(hits).toStdString());
}
BENCHMARK(BM_KeystrokeCached)->DenseRange(0, int(kKeystrokes.size()) - 1)->Unit(benchmark::kMillisecond);

// The panel's list made again when the key is typed into its field (after the keys before it).
void BM_KeystrokePanel(benchmark::State& bm)
{
    const int key = int(bm.range(0));
    BoardStore store(document());
    QWidget window;
    window.resize(1280, 820);
    auto* button = new DialogButton(&window);
    button->setGeometry(1100, 8, 32, 32);
    SearchPanel panel(store, *button, &window);
    panel.open();
    const QString before = key > 0 ? kKeystrokes[key - 1] : QString();
    for (auto _ : bm) {
        bm.PauseTiming();
        panel.field()->setText(before);
        bm.ResumeTiming();
        panel.field()->setText(kKeystrokes[key]);
        benchmark::DoNotOptimize(panel.hits().data());
    }
    bm.SetLabel(QStringLiteral("\"%1\"").arg(kKeystrokes[key]).toStdString());
}
BENCHMARK(BM_KeystrokePanel)->DenseRange(0, int(kKeystrokes.size()) - 1)->Unit(benchmark::kMillisecond);

// The first query after start-up: every card's text extracted and folded.
void BM_FirstQueryCold(benchmark::State& bm)
{
    for (auto _ : bm) {
        SearchCache cache;
        const auto found = searchDocument(document(), SearchQuery(QStringLiteral("road")), cache);
        benchmark::DoNotOptimize(found.data());
        bm.PauseTiming();
        {
            SearchCache gone(std::move(cache));
        } // freeing it is not part of the query
        bm.ResumeTiming();
    }
}
BENCHMARK(BM_FirstQueryCold)->Unit(benchmark::kMillisecond);

// The heap the cache holds, against the bytes of the texts it holds (UTF-16).
void BM_CacheMemory(benchmark::State& bm)
{
    const State& s = document();
    for (auto _ : bm) {
        const size_t before = heapInUse();
        auto cache = std::make_unique<SearchCache>();
        searchDocument(s, SearchQuery(QStringLiteral("road")), *cache);
        const size_t held = heapInUse() - before;
        double texts = 0;
        s.nodesByBoard.forEach([&](const QString& id, const NodeList& list) {
            for (const CardText& card : cache->cardsOf(id, list))
                texts += double(card.text.size()) * 2;
        });
        bm.counters["cards"] = double(cache->cardCount());
        bm.counters["text_MB"] = texts / 1e6;
        bm.counters["cache_MB"] = double(held) / 1e6;
        bm.counters["cache_per_text"] = double(held) / texts;
    }
}
BENCHMARK(BM_CacheMemory)->Iterations(1);

} // namespace

PINORA_WIDGETS_BENCHMARK_MAIN()
