#include "persistence/board_document.h"

#include "document/board_reader.h"
#include "document/board_store.h"
#include "document/document_check.h"
#include "document/document_json.h"
#include "persistence/coalescing_writer.h"
#include "persistence/data_folder_store.h"
#include "support/json.h"
#include "support/log.h"

#include <QDateTime>

namespace pinora {

std::expected<QByteArray, QString> BoardDocument::toJson() const
{
    return boardDocumentJson(m_state);
}

namespace {

BoardLoad refuse(const State& initial, std::optional<double> version, const QString& error)
{
    BoardLoad load;
    load.state = initial;
    load.outcome = BoardLoad::Outcome::refused;
    load.storedVersion = version;
    load.error = error;
    return load;
}

// The stored state laid over the initial one, with its board tree repaired.
BoardLoad finishLoad(State merged, QStringList problems, std::optional<double> version,
                     BoardLoad::Outcome outcome, ForeignPtr documentMembers, const State& initial,
                     const QString& now, bool checkTree)
{
    BoardLoad load;
    load.storedVersion = version;
    load.outcome = outcome;
    if (checkTree)
        load.treeProblems = treeProblems(merged);
    auto repaired = repairTree(merged, now, load.repairs);
    if (!repaired)
        return refuse(initial, version, QStringLiteral("the document has no root board"));
    load.state = std::move(*repaired);
    load.problems = std::move(problems);

    if (documentMembers) {
        auto extras = std::make_shared<StoredExtras>(load.state.extras ? *load.state.extras : StoredExtras());
        extras->documentMembers = *documentMembers;
        load.state.extras = std::move(extras);
    }
    return load;
}

} // namespace

BoardLoad loadBoardDocument(rapidjson::Document document, const State& initial,
                            const PlainTextToNoteHtml& plainTextToNoteHtml, const QString& now,
                            bool checkTree)
{
    if (!document.IsObject())
        return refuse(initial, std::nullopt, QStringLiteral("the document is not an object"));
    std::optional<double> version;
    if (const auto it = document.FindMember("version"); it != document.MemberEnd() && it->value.IsNumber())
        version = it->value.GetDouble();
    const auto stateIt = document.FindMember("state");
    if (stateIt == document.MemberEnd() || !stateIt->value.IsObject())
        return refuse(initial, version, QStringLiteral("the document holds no state"));
    rapidjson::Value& stored = stateIt->value;

    auto outcome = BoardLoad::Outcome::loaded;
    if (version && *version != kBoardDocumentVersion) {
        if (auto migrated = migrateBoardState(stored, document.GetAllocator(), *version, plainTextToNoteHtml);
            !migrated)
            return refuse(initial, version, migrated.error());
        outcome = BoardLoad::Outcome::migrated;
    }
    ReadReport report;
    State merged = readSavedState(stored, initial, report);
    return finishLoad(std::move(merged), std::move(report.problems), version, outcome,
                      foreignMembersOf(document, {"state", "version"}), initial, now, checkTree);
}

namespace {

// Parsed in place: strings are not copied again, which is most of the reading time of a large
// board. The buffer's bytes are overwritten.
BoardLoad loadInPlace(QByteArray& buffer, const State& initial,
                      const PlainTextToNoteHtml& plainTextToNoteHtml, const QString& now, bool checkTree)
{
    rapidjson::Document document;
    if (const auto parsed = json::parseInPlace(document, buffer.data()); parsed.IsError())
        return refuse(initial, std::nullopt,
                      parsed.Code() == rapidjson::kParseErrorTermination
                          ? QStringLiteral("the document is nested too deeply")
                          : QStringLiteral("the text is not JSON"));
    return loadBoardDocument(std::move(document), initial, plainTextToNoteHtml, now, checkTree);
}

} // namespace

BoardLoad loadBoardDocument(const std::optional<QByteArray>& text, const State& initial,
                            const PlainTextToNoteHtml& plainTextToNoteHtml, const QString& now,
                            bool checkTree)
{
    // The copy shares the caller's bytes, so they are copied before anything parses in them.
    return loadBoardDocument(std::optional<QByteArray>(text), initial, plainTextToNoteHtml, now, checkTree);
}

BoardLoad loadBoardDocument(std::optional<QByteArray>&& text, const State& initial,
                            const PlainTextToNoteHtml& plainTextToNoteHtml, const QString& now,
                            bool checkTree)
{
    if (!text) {
        BoardLoad load;
        load.state = initial;
        return load;
    }
    // A clean current document is read straight from its text, without touching it.
    if (auto direct = readBoardDocumentDirect(*text, initial))
        return finishLoad(std::move(direct->state), {}, direct->version, BoardLoad::Outcome::loaded,
                          std::move(direct->documentMembers), initial, now, checkTree);
    // A text read for loading is usually this caller's alone: then its bytes are parsed as they are.
    QByteArray buffer = std::move(*text);
    buffer.detach();
    return loadInPlace(buffer, initial, plainTextToNoteHtml, now, checkTree);
}

std::expected<std::optional<QString>, QString> keepBoardCopy(const DataFolderStore& folder,
                                                             const QByteArray& text, const QString& reason)
{
    const QString prefix = QStringLiteral("board.%1-").arg(reason);
    if (auto names = folder.listFiles(QString())) {
        for (const QString& name : *names)
            if (name.startsWith(prefix) && name.endsWith(QLatin1String(".json")))
                if (auto bytes = folder.readBytes(name); bytes && *bytes == text)
                    return std::optional<QString>();
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = prefix + stamp + QStringLiteral(".json");
    for (int n = 2; folder.host().exists(name).value_or(false); ++n)
        name = prefix + stamp + QStringLiteral("-%1.json").arg(n);
    if (auto written = folder.writeBytes(name, text); !written)
        return std::unexpected(written.error());
    return std::optional<QString>(name);
}

BoardPersistence::BoardPersistence(BoardStore& store, DataFolderStore& folder, CoalescingWriter& writer,
                                   PlainTextToNoteHtml plainTextToNoteHtml, QObject* parent)
    : QObject(parent)
{
    const QString& key = DataFolderStore::boardKey;
    const State initial = store.state();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    if (const auto pending = writer.pendingItem(key)) {
        // A document handed over moments ago and not yet written: this process's own state.
        if (const auto* own = dynamic_cast<const BoardDocument*>(pending.get())) {
            m_load.state = own->state();
            m_load.outcome = BoardLoad::Outcome::loaded;
        } else if (auto text = pending->toJson()) {
            m_load = loadBoardDocument(std::optional<QByteArray>(*text), initial, plainTextToNoteHtml, now);
        }
    } else {
        m_load = loadBoardDocument(folder.getItem(key), initial, plainTextToNoteHtml, now);
    }
    adopt(store, folder, writer);
}

BoardPersistence::BoardPersistence(BoardStore& store, DataFolderStore& folder, CoalescingWriter& writer,
                                   BoardLoad load, QObject* parent)
    : QObject(parent), m_load(std::move(load))
{
    adopt(store, folder, writer);
}

void BoardPersistence::adopt(BoardStore& store, DataFolderStore& folder, CoalescingWriter& writer)
{
    const QString& key = DataFolderStore::boardKey;
    const std::optional<QByteArray> original = folder.getItem(key);
    if (original && (m_load.damaged() || m_load.newer())) {
        const QString reason = m_load.damaged() ? QStringLiteral("damaged") : QStringLiteral("newer");
        auto copy = keepBoardCopy(folder, *original, reason);
        if (m_load.outcome == BoardLoad::Outcome::refused)
            log::error(QStringLiteral("could not read the board document; starting empty"), m_load.error);
        else if (m_load.damaged())
            log::error(QStringLiteral("could not read all of the board document"),
                       (m_load.problems + m_load.repairs).join(u"; "));
        if (!copy) {
            // Without a copy the file must not be replaced: this session's changes stay in memory.
            log::error(QStringLiteral("could not keep a copy of the board document"), copy.error());
            m_saving = false;
            m_notice =
                QStringLiteral("Your boards could not be read completely, and Pinora could not keep a copy "
                               "of the file. To protect it, changes made now will not be saved.");
        } else if (*copy && m_load.damaged()) {
            m_notice =
                m_load.outcome == BoardLoad::Outcome::refused
                    ? QStringLiteral("Your boards could not be read, so Pinora started with an empty board. "
                                     "The file was kept as %1 in the data folder.")
                          .arg(**copy)
                    : QStringLiteral("Parts of your boards could not be read and were left out or repaired. "
                                     "The original file was kept as %1 in the data folder.")
                          .arg(**copy);
        }
    }

    store.replaceState(m_load.state);
    if (!m_saving)
        return;
    if (m_load.outcome == BoardLoad::Outcome::migrated)
        writer.setItem(key, std::make_shared<BoardDocument>(store.state()));
    connect(&store, &BoardStore::stateChanged, this, [&writer, key](const State& state, const State&) {
        writer.setItem(key, std::make_shared<BoardDocument>(state));
    });
}

} // namespace pinora
