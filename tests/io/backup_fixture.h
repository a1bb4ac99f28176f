#pragma once

// A device for backup tests: a data folder in a temp directory with its asset store, board
// store, settings store and sweep, and board documents written as JSON text.

#include "document/board_store.h"
#include "document/document_json.h"
#include "document/settings.h"
#include "host/local_host_services.h"
#include "persistence/asset_references.h"
#include "persistence/asset_store.h"
#include "persistence/asset_sweep.h"
#include "persistence/board_document.h"
#include "richtext/stored_html.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace pinora::test {

// The saved fields of a document as JSON text, with `cards` as the card list of board "h"
// (the root, "Home") and `more` spliced in after it (more boards, lists or fields).
inline QByteArray boardState(const QByteArray& homeCards, const QByteArray& moreBoards = {},
                             const QByteArray& moreLists = {}, const QByteArray& tail = {})
{
    return R"({"boards":{"h":{"id":"h","name":"Home","parentBoardId":null,"createdAt":"2024-03-05T09:07:01.250Z","updatedAt":"2024-03-05T09:07:01.250Z"})" +
           moreBoards + R"(},"nodesByBoard":{"h":[)" + homeCards + "]" + moreLists +
           R"(},"rootBoardId":"h","currentBoardId":"h","viewportByBoard":{"h":{"x":10,"y":20,"zoom":1.5}},"recentBoardIds":["h"])" +
           tail + "}";
}

inline QByteArray card(const char* id, const char* type, const QByteArray& data)
{
    return QByteArray(R"({"id":")") + id + R"(","type":")" + type +
           R"(","position":{"x":0,"y":0},"createdAt":"2024-03-05T09:07:01.250Z","updatedAt":"2024-03-05T09:07:01.250Z","data":)" +
           data + "}";
}

inline QByteArray imageCard(const char* id, const QString& assetId)
{
    return card(id, "image",
                R"({"assetId":")" + assetId.toUtf8() + R"(","naturalWidth":4,"naturalHeight":3})");
}

// A state read from saved fields as the app reads a stored document of this version.
inline State stateFrom(const QByteArray& savedFields, int version = kBoardDocumentVersion)
{
    const QByteArray doc =
        R"({"state":)" + savedFields + R"(,"version":)" + QByteArray::number(version) + "}";
    BoardLoad load = loadBoardDocument(std::optional<QByteArray>(doc), State(), &plainTextToNoteHtml,
                                       QStringLiteral("2024-03-05T09:07:01.250Z"));
    return load.state;
}

struct Device {
    QTemporaryDir tmp;
    QString data = tmp.filePath("data");
    LocalHostServices host{{{BaseDirectory::AppData, data}}};
    std::chrono::milliseconds now{1'000'000}; // the asset store's clock, for aging recent puts
    AssetStore assets{host, [this] { return now; }};
    BoardStore board;
    SettingsStore settings;
    AssetSweep sweep{assets, [this] { return referencedAssetIds(board.state(), board.history()); }};

    Device() { QDir().mkpath(data + "/assets"); }

    void put(const QString& id, const QByteArray& bytes, const QString& mime = QStringLiteral("image/png"))
    {
        auto r = assets.putSync(id, Blob{bytes, mime});
        if (!r)
            qFatal("could not store a test asset");
    }
    QStringList assetFiles() const { return QDir(data + "/assets").entryList(QDir::Files, QDir::Name); }
    QByteArray assetFile(const QString& name) const
    {
        QFile f(data + "/assets/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString path(const QString& name) const { return tmp.filePath(name); }
};

// A small tmpfs mounted over a folder while it lives, to show a full disk for real. Needs root;
// mounted() says whether it worked.
class SmallDisk {
public:
    SmallDisk(const QString& folder, const char* size) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace pinora::test
