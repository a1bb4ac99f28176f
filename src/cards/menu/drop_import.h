#pragma once

#include "canvas/canvas_view.h"
#include "document/state.h"
#include "persistence/import_operations.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <optional>
#include <variant>
#include <vector>

namespace pinora {

class AssetStore;
class BoardStore;
class NoticeStore;

inline constexpr double kImportStep = 24;

// The notice for folders among dropped or pasted files.
QString folderNotice();

// The notice for a file that could not be stored: "Could not store " and its name (or "the file").
QString couldNotStoreNotice(const QString& fileName);

// A path that could not be read, has no type by its name and is gone, a folder or unreadable:
// a folder that passed as a file.
bool looksLikeFolder(const QString& path);

// A pasted text as a web address for a link card: it must begin with "http://", "https://"
// or "www." (any case) and hold no white space; "www." addresses get "https://" in front.
std::optional<QString> pastedWebAddress(const QString& text);

// The local files among dropped or pasted addresses, in order; folders are left out and
// counted.
struct IncomingPaths {
    QStringList files;
    int folders = 0;
};
IncomingPaths incomingPaths(const QList<QUrl>& urls);

// Turns files from outside into cards: pictures become image cards, anything else file
// cards. The files of one import cascade from its point by 24 units each; in a column they go
// in at the insertion index in their order. Files are read and stored strictly one at a time
// off the UI thread; a file that fails is logged and reported in the notice banner, and the
// next takes its place in the cascade.
class FileImport : public QObject {
    Q_OBJECT
public:
    FileImport(BoardStore& store, AssetStore& assets, NoticeStore& notices, QObject* parent = nullptr);
    ~FileImport() override;

    // column: the column (board and insertion index) the files go into, if any.
    void importFiles(const QStringList& paths, Point point, std::optional<DropTarget> column = std::nullopt);
    // Files that exist only in memory (a picture pasted from another program).
    void importFiles(std::vector<IncomingFile> files, Point point);
    // A drop on the canvas: the folder notice once when folders came along, then the files.
    // Folders among dropped or pasted files are not taken: the user hears so once.
    void reportFolders(int folders);
    void importDrop(const CanvasFileDrop& drop);

    bool busy() const { return m_running || !m_jobs.empty(); }

    // The kinds of card it may make (those with a view): a file whose card would be of another
    // kind fails as one that could not be stored. Every kind until set.
    void setCanCreate(std::function<bool(NodeType)> canCreate) { m_canCreate = std::move(canCreate); }

Q_SIGNALS:
    // Every queued file has been handled.
    void idle();

private:
    // A file on disk by its path, or one already in memory.
    using Source = std::variant<QString, IncomingFile>;
    struct Job {
        std::vector<Source> sources;
        Point point;
        std::optional<DropTarget> column;
        QString boardId; // the board shown when the files came in
        int next = 0;
        int imported = 0;
    };
    struct Stored;
    void enqueue(std::vector<Source> sources, Point point, std::optional<DropTarget> column);
    void step();
    void finishFile(const Stored& stored);

    BoardStore& m_store;
    AssetStore& m_assets;
    NoticeStore& m_notices;
    std::deque<Job> m_jobs;
    bool m_running = false;
    QFuture<void> m_work; // the file being stored
    std::function<bool(NodeType)> m_canCreate;
};

} // namespace pinora
