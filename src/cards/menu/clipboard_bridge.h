#pragma once

#include "canvas/selection/keyboard_shortcuts.h"
#include "document/records.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QMimeData;

namespace pinora {

class BoardStore;
class CanvasView;
class FileImport;

// The marker type put beside the text of copied cards; the cards stay in the store.
inline constexpr const char* kCardsMime = "application/x-pinora-cards";

// Between the store's internal clipboard and the system clipboard. Cut and copy keep the cards
// in the store and put their plain text (with a marker) on the system clipboard; paste brings
// back our own cards when the system clipboard still holds what we wrote, else pastes files, a
// picture, or a web address as a link card. Pastes land where the pointer was last seen over the canvas,
// or in the middle of the view.
class ClipboardBridge : public QObject {
    Q_OBJECT
public:
    ClipboardBridge(BoardStore& store, CanvasView& canvas, FileImport& imports, QObject* parent = nullptr);
    ~ClipboardBridge() override;

    // Each returns whether it acted (and so replaces what the system would do).
    bool handle(ClipboardCommand command);
    bool cut();
    bool copy();
    bool paste();
    bool paste(const QMimeData* data);

    // Puts the plain text of the internal clipboard's cards, and the marker, on the system
    // clipboard and remembers the text. False when there are no cards or no clipboard.
    bool publish();
    const std::optional<QString>& lastWrittenText() const { return m_lastText; }

    // Where a paste lands, in canvas units.
    Point pastePoint() const;

    // The kinds a paste may make (those with a view); every kind until set.
    void setCanCreate(std::function<bool(NodeType)> canCreate) { m_canCreate = std::move(canCreate); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool cutOrCopy(bool cut);

    BoardStore& m_store;
    QPointer<CanvasView> m_canvas;
    QPointer<QWidget> m_surface;
    FileImport& m_imports;
    std::optional<QString> m_lastText;
    std::optional<QPoint> m_pointer; // over the canvas, in view coordinates
    std::function<bool(NodeType)> m_canCreate;
};

} // namespace pinora
