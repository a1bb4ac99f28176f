#include "cli/commands.h"
#include "cli/stored_state.h"

#include "document/state.h"
#include "host/local_host_services.h"
#include "search/search_hit_lines.h"
#include "search/search_results.h"
#include "search/search_snippet.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace pinora::cli {

namespace {

constexpr int kFound = 0;
constexpr int kNothing = 1;
constexpr int kUnreadable = 2;

// The snippet as one line, matched words in brackets.
QString markedSnippet(const Snippet& snippet)
{
    QString out;
    if (snippet.leadingEllipsis)
        out += u'\u2026';
    for (const SnippetRun& run : snippet.runs)
        out += run.marked ? u'[' + run.text + u']' : run.text;
    if (snippet.trailingEllipsis)
        out += u'\u2026';
    return out;
}

QByteArray jsonLine(const State& s, const SearchHit& hit)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    auto string = [&](const char* key, const QString& value) {
        w.Key(key);
        const QByteArray utf8 = value.toUtf8();
        w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
    };
    w.StartObject();
    string("kind", searchKindWord(hit));
    string("boardId", hit.boardId);
    string("openBoardId", hit.openBoardId);
    if (hit.nodeId.isEmpty()) {
        w.Key("nodeId");
        w.Null();
    } else {
        string("nodeId", hit.nodeId);
    }
    w.Key("score");
    w.Int(hit.score);
    string("text", hit.text);
    string("path", searchPathLine(s, hit));
    w.EndObject();
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace

// Reads board.json as it is on disk, without the instance lock: the app only ever replaces the
// file whole, so this works while it runs and changes nothing.
int runSearch(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    static const char* usage = "usage: pinora-cli search QUERY [--data DIR] [--json]\n";

    QCommandLineParser parser;
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The data folder."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("One JSON object per hit."));
    parser.addOptions({dataOption, jsonOption});
    if (!parser.parse(QStringList{QStringLiteral("pinora-cli")} + arguments) ||
        parser.positionalArguments().isEmpty()) {
        err << "pinora-cli search: "
            << (parser.errorText().isEmpty() ? QStringLiteral("expected a query") : parser.errorText())
            << '\n'
            << usage;
        return kUnreadable;
    }
    // Words given apart are one query, as if typed with spaces.
    const QString typed = parser.positionalArguments().join(u' ');
    const QString folder = parser.isSet(dataOption)
                               ? QDir(parser.value(dataOption)).absolutePath()
                               : LocalHostServices().resolveDirectory(BaseDirectory::AppData);
    if (!QFileInfo(folder).isDir()) {
        err << "pinora-cli search: there is no data folder at " << folder << '\n';
        return kUnreadable;
    }
    LocalHostServices host({{BaseDirectory::AppData, folder}, {BaseDirectory::AppLocalData, folder}});
    const auto stored = readStoredState(host);
    if (!stored) {
        err << "pinora-cli search: " << stored.error() << '\n';
        return kUnreadable;
    }

    const State& s = *stored;
    const SearchQuery query(typed);
    SearchCache cache;
    const std::vector<SearchHit> hits = searchDocument(s, query, cache);
    for (const SearchHit& hit : hits) {
        if (parser.isSet(jsonOption)) {
            out << QString::fromUtf8(jsonLine(s, hit)) << '\n';
            continue;
        }
        QString ids = QStringLiteral("board=") + hit.boardId;
        if (!hit.nodeId.isEmpty())
            ids += QStringLiteral(" card=") + hit.nodeId;
        out << searchKindName(hit) << '\t' << searchPathLine(s, hit) << '\t'
            << markedSnippet(searchSnippet(hit.text, query.words())) << '\t' << ids << '\n';
    }
    if (hits.empty() && !parser.isSet(jsonOption))
        err << "pinora-cli search: no results for \u201c" << typed.trimmed() << "\u201d\n";
    return hits.empty() ? kNothing : kFound;
}

} // namespace pinora::cli
