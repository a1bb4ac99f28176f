#pragma once

#include "column_fixture.h"
#include "common/test_util.h"
#include "io/preview_fixture.h"

#include "cards/image/picture_library.h"
#include "cards/link/address_field.h"
#include "cards/link/link_preview_fetcher.h"
#include "cards/link/link_view.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"

#include <QBuffer>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pinora::test {

// Link cards on the column fixture's canvas, with a real asset store in a temporary data folder,
// previews fetched from the loopback web of the preview tests, and addresses "opened" into a
// list.
struct LinkFixture : ColumnFixture {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath(QStringLiteral("data"))}}};
    AssetStore assets{host};
    PictureLibrary pictures{assets};
    PreviewFixture web;
    std::unique_ptr<LinkPreviewFetcher> previews;
    QStringList opened;
    QString openError; // set: opening fails with it

    explicit LinkFixture(bool fetching = true)
    {
        host.mkdir(QStringLiteral("assets"), true);
        if (fetching)
            previews = std::make_unique<LinkPreviewFetcher>(store, assets, web.network());
        registerLinkView(
            registry, {&pictures, previews.get(), [this](const QString& url) -> std::expected<void, QString> {
                           if (!openError.isEmpty())
                               return std::unexpected(openError);
                           opened << url;
                           return {};
                       }});
    }
    ~LinkFixture()
    {
        canvas.reset(); // the views go before the fetcher they tell
    }

    // A link card at p with an address and, when given, a stored preview (inner null: none).
    QString addLink(Point p, const QString& url, std::optional<std::optional<LinkPreview>> preview = {},
                    std::optional<double> width = {})
    {
        AddNodeOptions o;
        DataPatch d;
        d.url = url;
        d.preview = preview;
        o.data = d;
        o.width = width;
        return add(NodeType::url, p, o);
    }
    LinkView* link(const QString& id) const { return dynamic_cast<LinkView*>(canvas->cardView(id)); }
    const UrlData& dataOf(const QString& id) const { return *node(id)->dataAs<UrlData>(); }

    static QByteArray png(int w, int h, QColor color = QColor(40, 120, 200))
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // A picture stored in the asset store; its id.
    QString storedPicture(int w, int h)
    {
        const QString path = tmp.filePath(QStringLiteral("in-%1x%2.png").arg(w).arg(h));
        writeFile(path, png(w, h));
        return importImageFileSync(assets, *readIncomingFile(path))->assetId;
    }
    int storedCount() const
    {
        return int(QDir(tmp.filePath(QStringLiteral("data/assets"))).entryList(QDir::Files).size());
    }
    QPoint viewPoint(const QString& id, QPointF local) const { return at(link(id)->mapToScene(local)); }
    void click(const QString& id, QPointF local, Qt::KeyboardModifiers mods = {}) const
    {
        QTest::mouseClick(surface(), Qt::LeftButton, mods, viewPoint(id, local));
        QApplication::processEvents();
    }
};

inline LinkPreview previewWith(std::optional<QString> title, std::optional<QString> description = {})
{
    LinkPreview p;
    p.title = std::move(title);
    p.description = std::move(description);
    p.fetchedAt = QStringLiteral("2026-01-02T03:04:05.000Z");
    return p;
}

} // namespace pinora::test
