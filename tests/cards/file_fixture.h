#pragma once

#include "column_fixture.h"
#include "common/test_util.h"

#include "canvas/notice_store.h"
#include "cards/file/file_library.h"
#include "cards/file/file_view.h"
#include "cards/image/image_buttons.h"
#include "host/local_host_services.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace pinora::test {

// The column fixture with file cards over a real asset store in a temporary data folder: the
// system opener recorded, the save dialog the host's own (a test answers it), the file picker
// answered by the test.
struct FileFixture : ColumnFixture {
    QTemporaryDir tmp;
    QList<QUrl> opened;
    LocalHostServices host{{{BaseDirectory::AppData, tmp.filePath(QStringLiteral("data"))}},
                           [this](const QUrl& url) {
                               opened << url;
                               return true;
                           }};
    AssetStore assets{host};
    NoticeStore notices;
    FileLibrary files{assets, notices};
    QString pickerAnswer; // what "Choose file" gets from the file picker
    int pickerAsked = 0;

    FileFixture()
    {
        host.mkdir(QStringLiteral("assets"), true);
        FileHost fileHost;
        fileHost.openPath = [this](const QString& path) { return host.openPath(path); };
        fileHost.chooseSavePath = [this](const SaveRequest& request) {
            SaveDialogOptions options;
            options.defaultPath = request.defaultPath;
            options.filterName = request.filterName;
            options.filterExtensions = request.extensions;
            return host.saveDialog(options);
        };
        fileHost.writeFile = [this](const QString& path, const QByteArray& bytes) {
            return host.writeFile(path, bytes);
        };
        registerFileView(registry, {&files, fileHost, [this] {
                                        ++pickerAsked;
                                        return pickerAnswer;
                                    }});
    }

    // A file outside the data folder, as the user would pick or drop it.
    QString outsideFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = tmp.filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }
    // A PDF of some pages whose first page is white with a red block across its top-left
    // quarter and a blue stripe under it.
    static QByteArray pdfBytes(int pages = 1)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter p(&writer);
        const QRect page = p.viewport();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            if (i == 0) {
                p.fillRect(QRect(0, 0, page.width() / 2, page.height() / 8), Qt::red);
                p.fillRect(QRect(0, page.height() / 8, page.width(), page.height() / 40), Qt::blue);
            } else {
                p.drawText(40, 40, QString::number(i));
            }
        }
        p.end();
        return bytes;
    }
    // A file stored in the asset store, as an import would leave it.
    StoredFile stored(const QString& name, const QByteArray& bytes, const QString& type = {})
    {
        return *storeFileAssetSync(assets, IncomingFile{name, type, bytes});
    }
    QString addFile(Point p, const StoredFile& file, double width = 320)
    {
        AddNodeOptions o;
        o.width = width;
        DataPatch d;
        d.assetId = std::optional<QString>(file.assetId);
        d.name = file.name;
        d.size = double(file.size);
        d.mime = file.mime;
        o.data = d;
        return add(NodeType::file, p, o);
    }
    FileView* file(const QString& id) const { return dynamic_cast<FileView*>(canvas->cardView(id)); }
    const FileData& dataOf(const QString& id) const { return *node(id)->dataAs<FileData>(); }
    // Until the card knows whether its file is there and its preview has arrived (or failed).
    bool settled(FileView* view) const
    {
        return waitUntil([&] {
            QApplication::processEvents();
            if (!view || view->availability() == FileView::Availability::checking)
                return false;
            switch (view->band()) {
            case FilePreview::pdf:
                return !view->pdfPage().isNull();
            case FilePreview::text:
                return view->previewText().has_value();
            case FilePreview::none:
                return true;
            }
            return true;
        });
    }
    bool settled(const QString& id) const { return settled(file(id)); }
    void select(const QString& id)
    {
        store.selectNodes(home, {id});
        QApplication::processEvents();
    }
    QImage grab() const
    {
        QApplication::processEvents();
        return canvas->viewport()->grab().toImage();
    }
    // Answers the next save dialog once it opens with a path (or cancels it with an empty one),
    // and records the filters it offered.
    void answerSaveDialog(const QString& path, QStringList* filters = nullptr)
    {
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, path, filters] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->deleteLater();
            poll->stop();
            if (filters)
                *filters = dialog->nameFilters();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        poll->start();
    }
    // A PDF written by hand: pages of 200 x 200 points, the first with a red square at its top
    // left; optionally locked by a password we do not have.
    static QByteArray handMadePdf(int pages, bool locked = false)
    {
        QList<QByteArray> objects;
        QByteArray kids;
        for (int i = 0; i < pages; ++i)
            kids += QByteArray::number(4 + i) + " 0 R ";
        const QByteArray content = "1 0 0 rg 0 100 100 100 re f";
        objects << "<< /Type /Catalog /Pages 2 0 R >>"
                << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>"
                << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream";
        for (int i = 0; i < pages; ++i)
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]" +
                           QByteArray(i == 0 ? " /Contents 3 0 R" : "") + " >>";
        if (locked)
            objects << "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(32, '\xab').toHex() + "> /U <" +
                           QByteArray(32, '\xcd').toHex() + "> /P -4 >>";
        QByteArray out = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < objects.size(); ++i) {
            offsets << out.size();
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R";
        if (locked)
            out += " /Encrypt " + QByteArray::number(objects.size()) +
                   " 0 R /ID [<00112233445566778899aabbccddeeff> "
                   "<00112233445566778899aabbccddeeff>]";
        out += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }
};

} // namespace pinora::test
