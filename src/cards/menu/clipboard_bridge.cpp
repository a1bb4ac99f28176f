#include "cards/menu/clipboard_bridge.h"

#include "canvas/canvas_view.h"
#include "cards/menu/bundle_text.h"
#include "cards/menu/drop_import.h"
#include "document/board_store.h"
#include "document/selectors.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>

namespace pinora {

namespace {

// A picture on the clipboard without a file behind it (a screenshot, an image copied in a
// browser) comes in as a PNG file, the way browsers hand it over.
std::optional<IncomingFile> pastedPicture(const QMimeData* data)
{
    if (!data || !data->hasImage())
        return std::nullopt;
    IncomingFile file{QStringLiteral("image.png"), QStringLiteral("image/png"),
                      data->data(QStringLiteral("image/png"))};
    if (file.bytes.isEmpty()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QBuffer buffer(&file.bytes);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return std::nullopt;
    }
    return file;
}

} // namespace

ClipboardBridge::ClipboardBridge(BoardStore& store, CanvasView& canvas, FileImport& imports, QObject* parent)
    : QObject(parent), m_store(store), m_canvas(&canvas), m_surface(canvas.viewport()), m_imports(imports)
{
    m_surface->installEventFilter(this);
}

ClipboardBridge::~ClipboardBridge()
{
    if (m_surface)
        m_surface->removeEventFilter(this);
}

bool ClipboardBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_surface) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::Enter:
            m_pointer = static_cast<QEnterEvent*>(event)->position().toPoint();
            break;
        case QEvent::Leave:
            m_pointer.reset();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

Point ClipboardBridge::pastePoint() const
{
    if (!m_canvas)
        return {};
    const QPointF view = m_pointer ? QPointF(*m_pointer) : QRectF(m_canvas->viewport()->rect()).center();
    const QPointF p = m_canvas->toCanvas(view);
    return {p.x(), p.y()};
}

bool ClipboardBridge::handle(ClipboardCommand command)
{
    switch (command) {
    case ClipboardCommand::cut:
        return cut();
    case ClipboardCommand::copy:
        return copy();
    case ClipboardCommand::paste:
        return paste();
    }
    return false;
}

bool ClipboardBridge::cut()
{
    return cutOrCopy(true);
}
bool ClipboardBridge::copy()
{
    return cutOrCopy(false);
}

bool ClipboardBridge::cutOrCopy(bool cut)
{
    const auto selection = currentSelection(m_store.state());
    if (!selection)
        return false;
    if (cut)
        m_store.cutNodes(selection->boardId, selection->ids);
    else
        m_store.copyNodes(selection->boardId, selection->ids);
    publish();
    return true;
}

bool ClipboardBridge::publish()
{
    const auto& clipboard = m_store.state().clipboard;
    QClipboard* system = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->bundle || !system)
        return false;
    const QString text = bundlePlainText(*clipboard->bundle);
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(kCardsMime), QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    // A clipboard the system refuses to fill leaves the cards in the store all the same.
    system->setMimeData(data);
    m_lastText = text;
    return true;
}

bool ClipboardBridge::paste()
{
    QClipboard* system = QGuiApplication::clipboard();
    return paste(system ? system->mimeData() : nullptr);
}

bool ClipboardBridge::paste(const QMimeData* data)
{
    const State& s = m_store.state();
    const IncomingPaths files = data && data->hasUrls() ? incomingPaths(data->urls()) : IncomingPaths{};
    const QString text = data ? data->text() : QString();
    std::optional<IncomingFile> picture = files.files.isEmpty() ? pastedPicture(data) : std::nullopt;
    if (s.clipboard && s.clipboard->bundle && files.files.isEmpty() && !picture) {
        const bool ours = (data && data->hasFormat(QString::fromLatin1(kCardsMime))) ||
                          (m_lastText && data && data->hasText() && text == *m_lastText);
        if (ours) {
            m_store.pasteClipboard(s.currentBoardId, pastePoint());
            return true;
        }
    }
    // Pasted folders get the same notice as dropped ones.
    m_imports.reportFolders(files.folders);
    if (!files.files.isEmpty()) {
        m_imports.importFiles(files.files, pastePoint());
        return true;
    }
    if (files.folders > 0)
        return true;
    if (picture) {
        std::vector<IncomingFile> one;
        one.push_back(std::move(*picture));
        m_imports.importFiles(std::move(one), pastePoint());
        return true;
    }
    if (const auto address = pastedWebAddress(text);
        address && (!m_canCreate || m_canCreate(NodeType::url))) {
        AddNodeOptions options;
        DataPatch patch;
        patch.url = *address;
        options.data = patch;
        m_store.addNode(s.currentBoardId, NodeType::url, pastePoint(), options);
        return true;
    }
    return false;
}

} // namespace pinora
