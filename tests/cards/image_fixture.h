#pragma once

#include "column_fixture.h"
#include "common/test_util.h"

#include "canvas/notice_store.h"
#include "cards/image/crop_editor.h"
#include "cards/image/image_buttons.h"
#include "cards/image/image_view.h"
#include "cards/menu/drop_import.h"
#include "cards/shell/toolbar_kit.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsProxyWidget>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pinora::test {

// The column fixture with image cards over a real asset store in a temporary data folder, the
// file picker answered by the test, and files dropped on the canvas imported as the app does.
struct ImageFixture : ColumnFixture {
    QTemporaryDir tmp;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath(QStringLiteral("data"))}}};
    AssetStore assets{host};
    PictureLibrary pictures{assets};
    NoticeStore notices;
    FileImport imports{store, assets, notices};
    QString pickerAnswer; // what "Choose image" gets from the file picker
    int pickerAsked = 0;

    ImageFixture()
    {
        host.mkdir(QStringLiteral("assets"), true);
        registerImageView(registry, {&pictures, [this] {
                                         ++pickerAsked;
                                         return pickerAnswer;
                                     }});
        canvas->setFileDropHandler([this](const CanvasFileDrop& drop) { imports.importDrop(drop); });
    }

    // A picture file of the given size: left half red, right half blue, a green top row band.
    QString pictureFile(const QString& name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter p(&image);
        p.fillRect(0, 0, w / 2, h, Qt::red);
        p.fillRect(0, 0, w, std::max(1, h / 8), Qt::green);
        p.end();
        const QString path = tmp.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        image.save(path);
        return path;
    }
    QString textFile(const QString& name)
    {
        const QString path = tmp.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, "just words");
        return path;
    }
    // A picture stored in the asset store, as an import would leave it.
    ImageImportResult storedPicture(int w, int h)
    {
        auto file = readIncomingFile(pictureFile(QStringLiteral("stored-%1x%2.png").arg(w).arg(h), w, h));
        return *importImageFileSync(assets, *file);
    }
    // An image card at p showing a stored picture (size w x h), at the given card size.
    QString addImage(Point p, const ImageImportResult& picture, double width, double height,
                     const DataPatch& extra = {})
    {
        AddNodeOptions o;
        o.width = width;
        o.height = height;
        DataPatch d = extra;
        d.assetId = std::optional<QString>(picture.assetId);
        d.naturalWidth = picture.naturalWidth;
        d.naturalHeight = picture.naturalHeight;
        o.data = d;
        return add(NodeType::image, p, o);
    }
    // Files dragged over the canvas and dropped at a view point.
    void dropFiles(const QStringList& paths, QPoint at) const
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(surface(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(surface(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(surface(), &drop);
    }
    ImageView* image(const QString& id) const { return dynamic_cast<ImageView*>(canvas->cardView(id)); }
    const ImageData& dataOf(const QString& id) const { return *node(id)->dataAs<ImageData>(); }
    bool ready(const QString& id) const
    {
        return waitUntil([&] { return image(id) && image(id)->loading() != ImageView::Loading::loading; });
    }
    void select(const QString& id)
    {
        store.selectNodes(home, {id});
        QApplication::processEvents();
    }
    void clickButton(QAbstractButton* button) const
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Where a widget inside a card (a proxied button) sits in view coordinates.
    QPoint proxyPoint(QGraphicsProxyWidget* proxy) const
    {
        return at(proxy->mapToScene(proxy->boundingRect().center()));
    }
};

} // namespace pinora::test
