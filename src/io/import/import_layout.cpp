#include "io/import/import_layout.h"

#include "io/import/import_bundle.h"
#include "richtext/stored_html.h"
#include "support/numbers.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace pinora {

using namespace importLayout;

namespace {

double noteEstimate(const QString& text)
{
    double lines = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
        lines += std::max<double>(1, std::ceil(double(line.size()) / 34));
    return 28 + 21 * lines;
}

double imageHeight(const LoadedImage& image)
{
    const double ratio = image.naturalWidth > 0 ? image.naturalHeight / image.naturalWidth : 0.625;
    return std::max(24.0, roundHalfUp(cardWidth * ratio));
}

// One section's items stacked in four columns from the start point.
std::vector<NodePtr> layoutColumns(const std::vector<ImportItem>& items, Point start,
                                   const LoadedImages& images, const ImportBundleBuilder& builder)
{
    std::array<double, columns> bottoms;
    bottoms.fill(start.y);
    std::vector<NodePtr> cards;
    for (const ImportItem& item : items) {
        if (const auto* title = std::get_if<ImportTitle>(&item)) {
            const double lowest = *std::max_element(bottoms.begin(), bottoms.end());
            const bool placed =
                std::any_of(bottoms.begin(), bottoms.end(), [&](double b) { return b > start.y; });
            const double y = placed ? lowest + 16 : start.y;
            const double fontSize = title->level == 2 ? 22 : 18;
            DataPatch data;
            data.html = plainTextToNoteHtml(title->text);
            data.fontSize = fontSize;
            data.align = QStringLiteral("left");
            cards.push_back(builder.card(NodeType::title, {start.x, y}, titleWidth, std::nullopt, data));
            const double lines = double(title->text.count(QLatin1Char('\n')) + 1);
            bottoms.fill(y + 24 + fontSize * 1.3 * lines + gap);
            continue;
        }

        NodeType type = NodeType::text;
        DataPatch data;
        double estimate = 0;
        std::optional<double> height;
        if (const auto* note = std::get_if<ImportNote>(&item)) {
            data.html = plainTextToNoteHtml(note->text);
            estimate = noteEstimate(note->text);
        } else if (const auto* link = std::get_if<ImportLink>(&item)) {
            type = NodeType::url;
            data.url = link->url;
            estimate = 260;
        } else if (const auto* todo = std::get_if<ImportTodo>(&item)) {
            type = NodeType::todo;
            std::vector<TodoItem> entries;
            entries.reserve(todo->items.size());
            for (const ImportTodoEntry& e : todo->items)
                entries.push_back(TodoItem{builder.newId(), e.text, e.done, nullptr});
            data.items = std::move(entries);
            estimate = 20 + 30 * double(todo->items.size());
        } else if (const auto* image = std::get_if<ImportImage>(&item)) {
            const auto loaded = images.value(image->url);
            if (!loaded)
                continue;
            type = NodeType::image;
            estimate = imageHeight(*loaded);
            height = estimate;
            data.assetId = std::optional<QString>(loaded->assetId);
            data.naturalWidth = loaded->naturalWidth;
            data.naturalHeight = loaded->naturalHeight;
        } else {
            continue;
        }
        const size_t column = size_t(std::min_element(bottoms.begin(), bottoms.end()) - bottoms.begin());
        const Point at{start.x + double(column) * columnPitch, bottoms[column]};
        bottoms[column] = at.y + estimate + gap;
        if (NodePtr card = builder.card(type, at, cardWidth, height, std::move(data)))
            cards.push_back(std::move(card));
    }
    return cards;
}

void collectImageUrls(const ImportSection& section, QStringList& urls, QSet<QString>& seen)
{
    for (const ImportItem& item : section.items)
        if (const auto* image = std::get_if<ImportImage>(&item))
            if (!seen.contains(image->url)) {
                seen.insert(image->url);
                urls << image->url;
            }
}

} // namespace

QStringList imageUrls(const ImportDocument& document)
{
    QStringList urls;
    QSet<QString> seen;
    collectImageUrls(document.root, urls, seen);
    for (const ImportSection& s : document.boards)
        collectImageUrls(s, urls, seen);
    return urls;
}

ImportResult layoutImportDocument(const ImportDocument& document, const LoadedImages& images,
                                  const ActionContext& ctx, const std::atomic_bool* cancelled)
{
    ImportBundleBuilder builder(ctx);
    const QString rootId = builder.addBoard(document.root.name);
    builder.setViewport(rootId, newBoardViewport);

    std::vector<NodePtr> rootCards;
    double lastRowY = 0;
    for (size_t k = 0; k < document.boards.size(); ++k) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            break;
        const ImportSection& section = document.boards[k];
        const QString id = builder.addBoard(section.name);
        builder.setParent(id, rootId);
        builder.setCards(id, layoutColumns(section.items, {0, 0}, images, builder));
        builder.setViewport(id, newBoardViewport);
        const Point at{double(k % boardsPerRow) * (boardCardWidth + gap),
                       double(k / boardsPerRow) * (boardCardHeight + gap)};
        lastRowY = at.y;
        rootCards.push_back(
            builder.card(NodeType::board, at, boardCardWidth, boardCardHeight, std::nullopt, id));
    }
    const double itemsY = document.boards.empty() ? 0 : lastRowY + boardCardHeight + gridGap;
    for (NodePtr& card : layoutColumns(document.root.items, {0, itemsY}, images, builder))
        rootCards.push_back(std::move(card));
    builder.setCards(rootId, std::move(rootCards));

    ImportResult result;
    result.boardCount = builder.boardCount(true);
    result.cardCount = builder.cardCount();
    result.failedImages = failedCount(images);
    result.rootBoardId = rootId;
    result.bundle = builder.finish(
        {builder.card(NodeType::board, {0, 0}, boardCardWidth, boardCardHeight, std::nullopt, rootId)});
    return result;
}

void importDocument(const ImportDocument& document, AssetLoader loader, ImportProgress progress,
                    std::function<ActionContext()> context, std::function<void(ImportResult)> done)
{
    loadAll(imageUrls(document), std::move(loader), std::move(progress),
            QStringLiteral("could not import image"), 0,
            [document, context = std::move(context), done = std::move(done)](LoadedImages images) {
                done(layoutImportDocument(document, images, context()));
            });
}

AssetLoader markdownImageLoader(const PreviewNetwork& network, AssetStore& assets)
{
    return [network, &assets](const QString& url, std::function<void(LoadOutcome)> done) {
        fetchPicture(network, assets, url, markdownImageSide, std::move(done));
    };
}

} // namespace pinora
