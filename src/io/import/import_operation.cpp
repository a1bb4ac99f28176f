#include "io/import/import_operation.h"

#include "document/board_store.h"
#include "document/card_geometry.h"
#include "io/import/board_dump.h"
#include "io/import/import_layout.h"
#include "io/import/markdown_import.h"
#include "support/log.h"

#include <QCoreApplication>
#include <QtConcurrent>

#include <condition_variable>
#include <memory>
#include <mutex>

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

namespace detail {

struct ImportState {
    ImportServices services;
    std::function<void(QString)> status;
    std::function<void(ImportOutcome)> done;
    // Set by cancel(); the work in the pool reads it between boards.
    std::atomic_bool cancelled = false;
    bool reported = false;
    StopLoads stopLoads;
    // How many of the import's jobs are in the thread pool, for wait().
    std::mutex mutex;
    std::condition_variable idle;
    int jobs = 0;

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

    void report(ImportOutcome outcome)
    {
        if (!std::exchange(reported, true))
            done(std::move(outcome));
    }

    void fail(const QString& reason)
    {
        log::warning(QStringLiteral("import failed"), reason);
        if (status)
            status(importTexts::failed);
        report(std::unexpected(reason));
    }

    // After cancel() the import ends at the first of these checks, having added nothing.
    bool stopped()
    {
        if (!cancelled)
            return false;
        if (!reported && status)
            status({});
        report(std::unexpected(importTexts::cancelled));
        return true;
    }
};

// Runs a job of the import in the thread pool, counted until it ends.
template <typename Job> auto inPool(const std::shared_ptr<ImportState>& state, Job job)
{
    {
        std::lock_guard lock(state->mutex);
        ++state->jobs;
    }
    return QtConcurrent::run([state, job = std::move(job)]() mutable {
        struct Done {
            ImportState& state;
            ~Done()
            {
                std::lock_guard lock(state.mutex);
                if (--state.jobs == 0)
                    state.idle.notify_all();
            }
        } done{*state};
        return job();
    });
}

} // namespace detail

void ImportRun::cancel()
{
    if (!m_state || m_state->reported)
        return;
    m_state->cancelled = true;
    // Loads end at once; work in the pool ends at its next check and reports then.
    if (m_state->stopLoads)
        std::exchange(m_state->stopLoads, {})();
}

void ImportRun::wait()
{
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return m_state->jobs == 0; });
}

namespace {

using Run = detail::ImportState;

// The parsed file: a dump, or a Markdown export already read into an import document.
using Parsed = std::expected<std::variant<std::shared_ptr<BoardDump>, ImportDocument>, QString>;

void finishInPool(const std::shared_ptr<Run>& run, std::function<ImportResult()> work)
{
    detail::inPool(run, std::move(work)).then(QCoreApplication::instance(), [run](ImportResult result) {
        if (!run->stopped())
            run->report(std::move(result));
    });
}

void continueWith(const std::shared_ptr<Run>& run, Parsed parsed)
{
    if (run->stopped())
        return;
    if (!parsed) {
        run->fail(parsed.error());
        return;
    }
    if (auto* dump = std::get_if<std::shared_ptr<BoardDump>>(&*parsed)) {
        auto shared = *dump;
        // Collecting the pictures computes the drawings' and lines' SVG texts: pool work too.
        detail::inPool(run, [shared] {
            return shared->assets();
        }).then(QCoreApplication::instance(), [run, shared](std::vector<DumpAsset> requests) {
            if (run->stopped())
                return;
            QStringList keys;
            for (const DumpAsset& r : requests)
                keys << r.key;
            run->stopLoads =
                loadAll(keys, dumpAssetLoader(requests, run->services.network, *run->services.assets),
                        run->progress(), QStringLiteral("could not import asset"), 120,
                        [run, shared](LoadedImages images) {
                            run->stopLoads = {};
                            if (run->stopped())
                                return;
                            const ActionContext ctx = run->context();
                            finishInPool(run, [shared, images = std::move(images), ctx] {
                                return shared->convert(images, ctx);
                            });
                        });
        });
        return;
    }
    auto document = std::make_shared<ImportDocument>(std::get<ImportDocument>(std::move(*parsed)));
    run->stopLoads = loadAll(
        imageUrls(*document), markdownImageLoader(run->services.network, *run->services.assets),
        run->progress(), QStringLiteral("could not import image"), 0, [run, document](LoadedImages images) {
            run->stopLoads = {};
            if (run->stopped())
                return;
            const ActionContext ctx = run->context();
            finishInPool(run, [run, document, images = std::move(images), ctx] {
                return layoutImportDocument(*document, images, ctx, &run->cancelled);
            });
        });
}

} // namespace

ImportRun runImport(const QByteArray& fileText, const ImportServices& services,
                    std::function<void(QString)> status, std::function<void(ImportOutcome)> done)
{
    auto run = std::make_shared<Run>();
    run->services = services;
    run->status = std::move(status);
    run->done = std::move(done);
    if (run->status)
        run->status(importTexts::reading);
    if (!services.assets) {
        run->fail(QStringLiteral("No asset store"));
        return ImportRun(run);
    }
    // Editors on some systems start UTF-8 files with a byte-order mark; it is not part of the text.
    const QByteArray text = fileText.startsWith("\xEF\xBB\xBF") ? fileText.mid(3) : fileText;
    detail::inPool(run, [fileText = text, run]() -> Parsed {
        if (looksLikeDump(fileText)) {
            auto dump = BoardDump::parse(fileText);
            if (!dump)
                return std::unexpected(dump.error());
            return *dump;
        }
        MarkdownLimits limits;
        limits.cancelled = &run->cancelled;
        return readMarkdownExport(QString::fromUtf8(fileText), limits);
    }).then(QCoreApplication::instance(), [run](Parsed parsed) { continueWith(run, std::move(parsed)); });
    return ImportRun(run);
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
