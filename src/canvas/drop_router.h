#pragma once

#include "document/records.h"
#include "document/state.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPoint;

namespace pinora {

class CanvasView;
class CardView;
class CardViewRegistry;

// A drop of files onto the canvas: where it landed (canvas units) and the column it targeted.
struct CanvasFileDrop {
    QList<QUrl> urls;
    Point point;
    std::optional<DropTarget> target;
};

// What is dragged over the canvas and where it goes: tools become cards (in a column when one
// offers a place), files go to the card under them when it takes files, else to the file import.
class DropRouter {
public:
    using FileDropHandler = std::function<void(const CanvasFileDrop&)>;
    using ColumnTargetResolver =
        std::function<std::optional<DropTarget>(const QPoint&, std::optional<NodeType>)>;

    // New cards are made only of kinds the registry has a view for; other tools are refused.
    DropRouter(CanvasView& canvas, const CardViewRegistry& registry) : m_canvas(canvas), m_registry(registry)
    {
    }

    void setFileDropHandler(FileDropHandler handler) { m_fileDropHandler = std::move(handler); }
    void setColumnTargetResolver(ColumnTargetResolver resolver) { m_columnTarget = std::move(resolver); }

    void enter(QDragEnterEvent* event);
    void move(QDragMoveEvent* event);
    void leave();
    void drop(QDropEvent* event);

private:
    CardView* fileTakerAt(const QPoint& viewPoint) const;
    void setFileDragCard(CardView* card);

    CanvasView& m_canvas;
    const CardViewRegistry& m_registry;
    FileDropHandler m_fileDropHandler;
    ColumnTargetResolver m_columnTarget;
    std::optional<NodeType> m_dragKind;
    QPointer<CardView> m_fileDragCard; // the card files are dragged over, when it takes files
};

} // namespace pinora
