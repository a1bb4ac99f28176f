#pragma once

#include "document/migrations.h"
#include "document/state.h"
#include "persistence/pending_document.h"

#include <rapidjson/document.h>

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace pinora {

class BoardStore;
class CoalescingWriter;
class DataFolderStore;

// The board state handed to the writer: the state is immutable, so serialising it on the
// writer thread while the UI goes on is safe.
class BoardDocument : public PendingDocument {
public:
    explicit BoardDocument(State state) : m_state(std::move(state)) {}
    std::expected<QByteArray, QString> toJson() const override;
    const State& state() const { return m_state; }

private:
    State m_state;
};

// What loading the stored board document found.
struct BoardLoad {
    enum class Outcome {
        empty,    // nothing stored: the initial state
        loaded,   // read as it was
        migrated, // written by another version and brought up to date: save at once
        refused,  // could not be read or migrated at all: the initial state
    };
    State state;
    Outcome outcome = Outcome::empty;
    std::optional<double> storedVersion;
    // What could not be read as stored, and what was repaired in the board tree; when either
    // is not empty (or the document was refused) the file must be kept as a copy.
    QStringList problems;
    QStringList repairs;
    QString error; // why the document was refused
    // Only when asked for: the board tree's problems as stored, before any repair.
    QStringList treeProblems;

    bool damaged() const { return outcome == Outcome::refused || !problems.isEmpty() || !repairs.isEmpty(); }
    bool newer() const { return storedVersion && *storedVersion > 6; }
};

// Reads a stored board document the way the app does: migrates it when its version is a number
// other than 6, lays its saved fields over the initial state, then repairs the board tree. text
// is the stored text (nothing when no file); migration happens in memory only. With checkTree
// the tree is also checked as stored (treeProblems).
BoardLoad loadBoardDocument(const std::optional<QByteArray>& text, const State& initial,
                            const PlainTextToNoteHtml& plainTextToNoteHtml, const QString& now,
                            bool checkTree = false);
// The same, parsing in place in the text handed over when nothing else shares it.
BoardLoad loadBoardDocument(std::optional<QByteArray>&& text, const State& initial,
                            const PlainTextToNoteHtml& plainTextToNoteHtml, const QString& now,
                            bool checkTree = false);
BoardLoad loadBoardDocument(rapidjson::Document document, const State& initial,
                            const PlainTextToNoteHtml& plainTextToNoteHtml, const QString& now,
                            bool checkTree = false);

// Keeps a copy of board.json beside it as "board.<reason>-<yyyyMMdd-HHmmss>.json", unless a
// copy with the same bytes is already there. Returns the copy's file name, or nothing when an
// identical copy existed; an error when the copy could not be written.
std::expected<std::optional<QString>, QString> keepBoardCopy(const DataFolderStore& folder,
                                                             const QByteArray& text, const QString& reason);

// Ties a board store to the data folder: loads the stored document into the store at once
// (keeping a copy of a damaged or newer file before anything can overwrite it) and from then
// on hands every new state to the coalescing writer under "pinora-store". Make it right after
// the store, before any view reads it; it must not outlive the writer.
class BoardPersistence : public QObject {
    Q_OBJECT
public:
    BoardPersistence(BoardStore& store, DataFolderStore& folder, CoalescingWriter& writer,
                     PlainTextToNoteHtml plainTextToNoteHtml, QObject* parent = nullptr);
    // The same with the stored document already loaded (off the UI thread, from the folder's
    // text for the board key, by loadBoardDocument with the store's state as the initial one).
    BoardPersistence(BoardStore& store, DataFolderStore& folder, CoalescingWriter& writer, BoardLoad load,
                     QObject* parent = nullptr);

    const BoardLoad& load() const { return m_load; }
    // The message for the notice banner when the stored board needed a copy kept; given once.
    std::optional<QString> takeNotice() { return std::exchange(m_notice, std::nullopt); }
    // False when a damaged file could not be copied: then it is never overwritten.
    bool saving() const { return m_saving; }

private:
    void adopt(BoardStore& store, DataFolderStore& folder, CoalescingWriter& writer);

    BoardLoad m_load;
    bool m_saving = true;
    std::optional<QString> m_notice;
};

} // namespace pinora
