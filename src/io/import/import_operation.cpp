#include "io/import/import_operation.h"

#include "document/board_store.h"
#include "document/card_geometry.h"
#include "io/import/board_dump.h"
#include "io/import/import_layout.h"
#include "io/import/markdown_import.h"
#include "support/log.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include <memory>

namespace pinora {

QString importTexts::fetching(int done, int total)
{
    return QStringLiteral("Fetching images %1/%2").arg(done).arg(total);
}

QString importNotice(const ImportResult& result)
{
    QString text =
        QStringLiteral("Imported %1 boards, %2 cards").arg(result.boardCount).arg(result.cardCount);
    if (result.failedImages > 0)
        text += QStringLiteral("; %1 images could not be fetched").arg(result.failedImages);
    if (result.deepBoardsLeftOut)
        text += QStringLiteral("; boards nested more than %1 levels deep were left out").arg(kMaxBoardDepth);
    return text;
}

namespace {

struct Run {
    ImportServices services;
    std::function<void(QString)> status;
    std::function<void(ImportOutcome)> done;

    ActionContext context() const { return services.context ? services.context() : liveContext(); }

    ImportProgress progress() const
    {
        return [status = status, bar = services.progress](int done, int total) {
            if (total > 0 && status)
                status(importTexts::fetching(done, total));
            if (bar)
                bar(done, total);
        };
    }

    void fail(const QString& reason)
    {
        log::warning(QStringLiteral("import failed"), reason);
        if (status)
            status(importTexts::failed);
        done(std::unexpected(reason));
    }
};

// The parsed file: a dump, or a Markdown export already read into an import document.
using Parsed = std::expected<std::variant<std::shared_ptr<BoardDump>, ImportDocument>, QString>;

void finishInPool(const std::shared_ptr<Run>& run, std::function<ImportResult()> work)
{
    QtConcurrent::run(std::move(work)).then(QCoreApplication::instance(), [run](ImportResult result) {
        run->done(std::move(result));
    });
}

void continueWith(const std::shared_ptr<Run>& run, Parsed parsed)
{
    if (!parsed) {
        run->fail(parsed.error());
        return;
    }
    if (auto* dump = std::get_if<std::shared_ptr<BoardDump>>(&*parsed)) {
        auto shared = *dump;
        // Collecting the pictures computes the drawings' and lines' SVG texts: pool work too.
        QtConcurrent::run([shared] {
            return shared->assets();
        }).then(QCoreApplication::instance(), [run, shared](std::vector<DumpAsset> requests) {
            QStringList keys;
            for (const DumpAsset& r : requests)
                keys << r.key;
            loadAll(keys, dumpAssetLoader(requests, run->services.network, *run->services.assets),
                    run->progress(), QStringLiteral("could not import asset"), 120,
                    [run, shared](LoadedImages images) {
                        const ActionContext ctx = run->context();
                        finishInPool(run, [shared, images = std::move(images), ctx] {
                            return shared->convert(images, ctx);
                        });
                    });
        });
        return;
    }
    auto document = std::make_shared<ImportDocument>(std::get<ImportDocument>(std::move(*parsed)));
    loadAll(imageUrls(*document), markdownImageLoader(run->services.network, *run->services.assets),
            run->progress(), QStringLiteral("could not import image"), 0,
            [run, document](LoadedImages images) {
                const ActionContext ctx = run->context();
                finishInPool(run, [document, images = std::move(images), ctx] {
                    return layoutImportDocument(*document, images, ctx);
                });
            });
}

} // namespace

void runImport(const QByteArray& fileText, const ImportServices& services,
               std::function<void(QString)> status, std::function<void(ImportOutcome)> done)
{
    auto run = std::make_shared<Run>(Run{services, std::move(status), std::move(done)});
    if (run->status)
        run->status(importTexts::reading);
    if (!services.assets) {
        run->fail(QStringLiteral("No asset store"));
        return;
    }
    // Editors on some systems start UTF-8 files with a byte-order mark; it is not part of the text.
    const QByteArray text = fileText.startsWith("\xEF\xBB\xBF") ? fileText.mid(3) : fileText;
    QtConcurrent::run([fileText = text]() -> Parsed {
        if (looksLikeDump(fileText)) {
            auto dump = BoardDump::parse(fileText);
            if (!dump)
                return std::unexpected(dump.error());
            return *dump;
        }
        return parseMarkdownExport(QString::fromUtf8(fileText));
    }).then(QCoreApplication::instance(), [run](Parsed parsed) { continueWith(run, std::move(parsed)); });
}

QString insertImportResult(BoardStore& store, const QString& boardId, const ImportResult& result,
                           Point center, bool open)
{
    if (result.rootBoardId) {
        store.importBundle(boardId, result.bundle, center);
        if (open)
            store.switchBoard(*result.rootBoardId);
    } else {
        store.importBundle(boardId, result.bundle);
        if (const auto bounds = boundsOf(result.bundle.nodes))
            store.setViewport(boardId, Viewport{112 - bounds->x, 72 - bounds->y, 1});
    }
    return importNotice(result);
}

} // namespace pinora
