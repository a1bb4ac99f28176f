#include "io/import/board_dump.h"

#include "io/import/import_bundle.h"
#include "persistence/asset_store.h"
#include "richtext/stored_html.h"
#include "support/json.h"
#include "support/numbers.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace pinora {

namespace {

constexpr double kUnit = 12;
constexpr double kDumpBoardWidth = 118;
constexpr double kDumpBoardHeight = 90;
constexpr double kDefaultCardUnits = 28;
constexpr double kColumnWidth = 408;
constexpr double kUnsortedCardWidth = 384;

double scaled(double v)
{
    return roundHalfUp(v * kUnit);
}

std::optional<double> scaledField(const rapidjson::Value* object, const char* name)
{
    if (const auto v = finiteNumber(member(object, name)))
        return scaled(*v);
    return std::nullopt;
}

bool isHexColor(const QString& s)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return hex.match(s).hasMatch();
}

struct Background {
    const char* name;
    const char* title;
    const char* note;
};
constexpr Background kBackgrounds[] = {
    {"PURPLE", "#a97cf6", "#e9dffc"}, {"GREEN", "#9bd66d", "#e1f2d1"},     {"YELLOW", "#f6d55c", "#fcf0bf"},
    {"BLUE", "#2f56b5", "#d8e2f7"},   {"DEEP_BLUE", "#2f56b5", "#d8e2f7"}, {"RED", "#f28b82", "#fbdcd8"},
    {"PINK", "#f28b82", "#fbdcd8"},   {"ORANGE", "#f4a361", "#fde5cf"},    {"BROWN", "#b08968", "#efe6d6"},
    {"GREY", "#5b6577", "#e2e5eb"},
};

std::optional<QString> background(const rapidjson::Value* content, bool title)
{
    const auto name = text(path(content, {"background", "color"}));
    if (!name)
        return std::nullopt;
    if (isHexColor(*name))
        return *name;
    for (const Background& b : kBackgrounds)
        if (*name == QLatin1String(b.name))
            return QString::fromLatin1(title ? b.title : b.note);
    return std::nullopt;
}

std::optional<QString> nonEmptyText(const rapidjson::Value* v)
{
    auto t = text(v);
    if (t && t->isEmpty())
        return std::nullopt;
    return t;
}

QString fileSizeText(double size)
{
    if (size >= 1048576)
        return QString::number(roundHalfUp(size / 1048576 * 10) / 10, 'f', 1) + QStringLiteral(" MB");
    return formatNumberQ(std::max(1.0, roundHalfUp(size / 1024))) + QStringLiteral(" KB");
}

struct LinkInfo {
    QString url;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> siteName;
    QString kind = QStringLiteral("page");
    std::optional<QString> image;
    std::optional<QString> favicon;
};

std::optional<LinkInfo> linkInfo(const BoardDump::Element& e)
{
    const rapidjson::Value* c = e.content;
    LinkInfo info;
    if (e.type == QLatin1String("FILE")) {
        const auto url = nonEmptyText(path(c, {"file", "url"}));
        if (!url)
            return std::nullopt;
        info.url = *url;
        info.title = text(path(c, {"file", "filename"}));
        QStringList parts;
        if (const auto type = nonEmptyText(path(c, {"file", "type"})))
            parts << *type;
        if (const auto size = finiteNumber(path(c, {"file", "size"})))
            parts << fileSizeText(*size);
        if (!parts.isEmpty())
            info.description = parts.join(QStringLiteral(", "));
        info.siteName = QStringLiteral("Milanote file");
        info.image = nonEmptyText(path(c, {"image", "large"}));
        return info;
    }
    auto url = nonEmptyText(path(c, {"link", "url"}));
    if (!url)
        url = nonEmptyText(member(c, "url"));
    if (!url)
        return std::nullopt;
    info.url = *url;
    info.title = text(path(c, {"link", "title"}));
    if (!info.title)
        info.title = text(member(c, "title"));
    if (const QString caption = richTextPlainText(member(c, "caption")); !caption.isEmpty())
        info.description = caption;
    info.siteName = text(path(c, {"provider", "name"}));
    if (text(member(c, "mediaType")) == QStringLiteral("VIDEO"))
        info.kind = QStringLiteral("video");
    info.image = nonEmptyText(path(c, {"image", "large"}));
    if (!info.image)
        info.image = nonEmptyText(path(c, {"image", "regular"}));
    info.favicon = nonEmptyText(path(c, {"link", "favicon"}));
    return info;
}

std::optional<QString> imageAddress(const rapidjson::Value* content)
{
    for (const char* size : {"huge", "original", "large"})
        if (const auto address = nonEmptyText(path(content, {"image", size})))
            return address;
    return std::nullopt;
}

} // namespace

bool looksLikeDump(const QByteArray& text)
{
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            continue;
        return c == '{';
    }
    return false;
}

std::expected<std::shared_ptr<BoardDump>, QString> BoardDump::parse(const QByteArray& json)
{
    std::shared_ptr<BoardDump> dump(new BoardDump);
    rapidjson::Document& doc = dump->m_doc;
    // Bounded: a deeply nested file must exhaust neither the reader's stack nor any walk after it.
    const bool unreadable = json::parseInto(doc, json).IsError();
    const auto refuse = [](const char* why) { return std::unexpected(QString::fromLatin1(why)); };
    if (unreadable || !doc.IsObject())
        return refuse(kNotADump);
    const auto rootId = text(member(&doc, "root"));
    const rapidjson::Value* elements = member(&doc, "elements");
    if (!rootId || !elements || !elements->IsObject())
        return refuse(kNotADump);

    dump->m_elements.reserve(elements->MemberCount());
    for (const auto& m : elements->GetObject()) {
        if (!m.value.IsObject())
            continue;
        Element e;
        e.id = QString::fromUtf8(m.name.GetString(), qsizetype(m.name.GetStringLength()));
        e.value = &m.value;
        e.type = text(member(&m.value, "elementType")).value_or(QString());
        e.content = member(&m.value, "content");
        const rapidjson::Value* location = member(&m.value, "location");
        e.inbox = text(member(location, "section")) == QStringLiteral("INBOX");
        const rapidjson::Value* position = member(location, "position");
        e.x = finiteNumber(member(position, "x")).value_or(0);
        e.y = finiteNumber(member(position, "y")).value_or(0);
        e.index = finiteNumber(member(position, "index")).value_or(0);
        if (dump->m_byId.contains(e.id))
            continue;
        const size_t at = dump->m_elements.size();
        dump->m_byId.insert(e.id, at);
        if (const auto parent = text(member(location, "parentId"))) {
            const QString section = text(member(location, "section")).value_or(QString());
            if (section == QLatin1String("CANVAS"))
                dump->m_canvasChildren[*parent].push_back(at);
            else if (e.inbox)
                dump->m_listChildren[*parent].push_back(at);
        }
        dump->m_elements.push_back(std::move(e));
    }
    for (auto& list : dump->m_listChildren)
        std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
            return dump->m_elements[a].index < dump->m_elements[b].index;
        });

    const auto root = dump->m_byId.constFind(*rootId);
    if (root == dump->m_byId.cend() || dump->m_elements[*root].type != QLatin1String("BOARD"))
        return refuse(kNoRootBoard);
    dump->m_root = *root;
    return dump;
}

const BoardDump::Element* BoardDump::element(const QString& id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_elements[*it];
}

std::vector<const BoardDump::Element*> BoardDump::children(const Element& parent, bool inbox) const
{
    std::vector<const Element*> out;
    const auto& index = inbox ? m_listChildren : m_canvasChildren;
    if (const auto it = index.constFind(parent.id); it != index.cend())
        for (size_t i : *it)
            out.push_back(&m_elements[i]);
    return out;
}

const std::optional<DrawingPicture>& BoardDump::drawing(const Element& e) const
{
    const size_t at = size_t(&e - m_elements.data());
    auto it = m_drawings.find(at);
    if (it == m_drawings.end())
        it = m_drawings.insert(at, drawingPicture(member(e.content, "drawing")));
    return *it;
}

const std::optional<LinePicture>& BoardDump::line(const Element& e) const
{
    const size_t at = size_t(&e - m_elements.data());
    auto it = m_lines.find(at);
    if (it == m_lines.end())
        it = m_lines.insert(at, linePicture(e.content));
    return *it;
}

// Walks the board tree from the root the way the conversion does: each board once, never
// into a board already on the way down, and no deeper than kMaxBoardDepth.
class DumpConverter {
public:
    DumpConverter(const BoardDump& dump, const LoadedImages* images, ImportBundleBuilder* builder)
        : m_dump(dump), m_images(images), m_builder(builder)
    {
    }

    // Without a builder: only visits, collecting every element reached.
    std::vector<const BoardDump::Element*> visited;
    bool deepBoardsLeftOut = false;

    std::optional<QString> board(const BoardDump::Element& e, int depth)
    {
        if (depth > kMaxBoardDepth) {
            deepBoardsLeftOut = true;
            return std::nullopt;
        }
        if (m_boardsSeen.contains(e.id))
            return std::nullopt;
        m_boardsSeen.insert(e.id);
        visit(e);

        std::vector<const BoardDump::Element*> canvas = m_dump.children(e, false);
        std::stable_sort(canvas.begin(), canvas.end(), [](const auto* a, const auto* b) {
            const bool aNote = a->type == QLatin1String("ANNOTATION"),
                       bNote = b->type == QLatin1String("ANNOTATION");
            if (aNote != bNote)
                return aNote;
            if (a->y != b->y)
                return a->y < b->y;
            return a->x < b->x;
        });
        std::vector<const BoardDump::Element*> list;
        for (const auto* child : m_dump.children(e, true))
            if (child->type != QLatin1String("BOARD"))
                list.push_back(child);

        QString id;
        if (m_builder) {
            const QString name = text(member(e.content, "title")).value_or(QString()).trimmed();
            std::optional<QString> color = text(member(e.content, "color"));
            if (color && !isHexColor(*color))
                color.reset();
            id = m_builder->addBoard(name.isEmpty() ? QStringLiteral("Untitled board") : name, color);
        }

        std::vector<NodePtr> cards;
        for (const auto* child : canvas)
            append(cards, convert(*child, {scaled(child->x), scaled(child->y)}, std::nullopt, depth));
        if (!list.empty()) {
            std::vector<NodePtr> listed;
            for (const auto* child : list)
                append(listed, convert(*child, {0, 0}, kUnsortedCardWidth, depth));
            // Elements that make nothing (of unknown types, say) make no empty column either.
            if (m_builder && !listed.empty()) {
                double right = 0, top = 0;
                for (const NodePtr& n : cards) {
                    right = std::max(right, n->position.x + n->width.value_or(0));
                    top = std::min(top, n->position.y);
                }
                const QString column =
                    m_builder->addBoard(QStringLiteral("Unsorted"), std::nullopt, QStringLiteral("column"));
                m_builder->setCards(column, std::move(listed));
                cards.push_back(m_builder->card(NodeType::column, {right + 48, top}, kColumnWidth,
                                                std::nullopt, std::nullopt, column));
            }
        }
        if (!m_builder)
            return std::nullopt;

        Viewport viewport{112, 72, 1};
        if (!cards.empty()) {
            double minX = INFINITY, minY = INFINITY;
            for (const NodePtr& n : cards) {
                minX = std::min(minX, n->position.x);
                minY = std::min(minY, n->position.y);
                if (const auto* b = n->dataAs<BoardData>())
                    m_builder->setParent(b->boardId, id);
                else if (const auto* c = n->dataAs<ColumnData>())
                    m_builder->setParent(c->boardId, id);
            }
            viewport.x = 112 - minX;
            viewport.y = 72 - minY;
        }
        m_builder->setCards(id, std::move(cards));
        m_builder->setViewport(id, viewport);
        return id;
    }

private:
    static void append(std::vector<NodePtr>& to, std::vector<NodePtr> from)
    {
        for (NodePtr& n : from)
            if (n)
                to.push_back(std::move(n));
    }

    void visit(const BoardDump::Element& e)
    {
        if (!m_builder)
            visited.push_back(&e);
    }

    std::optional<LoadedImage> loaded(const std::optional<QString>& key) const
    {
        if (!key || !m_images)
            return std::nullopt;
        return m_images->value(*key);
    }

    double cardWidth(const BoardDump::Element& e, std::optional<double> imposed) const
    {
        if (imposed)
            return *imposed;
        return scaledField(e.content, "width").value_or(kDefaultCardUnits * kUnit);
    }

    std::vector<NodePtr> convert(const BoardDump::Element& e, Point at, std::optional<double> imposed,
                                 int depth)
    {
        const QString& type = e.type;
        if (type == QLatin1String("BOARD")) {
            const auto id = board(e, depth + 1);
            if (!id)
                return {};
            return {
                m_builder->card(NodeType::board, at, kDumpBoardWidth, kDumpBoardHeight, std::nullopt, *id)};
        }
        visit(e);
        if (type == QLatin1String("COLUMN"))
            return column(e, at, imposed);
        if (!m_builder) {
            if (type == QLatin1String("TASK_LIST"))
                for (const auto* task : m_dump.children(e, true))
                    visit(*task);
            return {};
        }
        if (type == QLatin1String("CARD"))
            return card(e, e, at, imposed);
        if (type == QLatin1String("CLONE")) {
            const auto target = text(member(e.content, "linkTo"));
            const BoardDump::Element* original = target ? m_dump.element(*target) : nullptr;
            if (!original || original->type != QLatin1String("CARD"))
                return {};
            return card(e, *original, at, imposed);
        }
        if (type == QLatin1String("IMAGE"))
            return image(e, at, imposed);
        if (type == QLatin1String("LINK") || type == QLatin1String("FILE"))
            return link(e, at, imposed);
        if (type == QLatin1String("TASK_LIST"))
            return taskList(e, at, imposed);
        if (type == QLatin1String("ANNOTATION"))
            return annotation(e, at);
        if (type == QLatin1String("LINE"))
            return line(e, at);
        return {};
    }

    // A card's text and colour come from `source` (itself, or the card a clone shows); its
    // size from the element itself.
    std::vector<NodePtr> card(const BoardDump::Element& e, const BoardDump::Element& source, Point at,
                              std::optional<double> imposed)
    {
        const RichTextKind kind = classifyRichText(member(source.content, "textContent"));
        const double width = cardWidth(e, imposed);
        if (const auto* title = std::get_if<RichTitle>(&kind)) {
            DataPatch data;
            data.html = plainTextToNoteHtml(title->text);
            data.fontSize = title->level >= 2 ? 20 : 24;
            data.align = title->align;
            data.background = background(source.content, true);
            std::optional<double> height;
            const rapidjson::Value* autoHeight = member(e.content, "autoHeight");
            const auto minHeight = finiteNumber(member(e.content, "minHeight"));
            if (autoHeight && autoHeight->IsFalse() && minHeight && *minHeight > 8)
                height = scaled(*minHeight);
            return {m_builder->card(NodeType::title, at, width, height, data)};
        }
        if (const auto* note = std::get_if<RichNote>(&kind)) {
            DataPatch data;
            data.html = normalizeNoteHtml(note->html); // the dump's own markup, in stored form
            data.background = background(source.content, false);
            return {m_builder->card(NodeType::text, at, width, std::nullopt, data)};
        }
        return {};
    }

    std::vector<NodePtr> image(const BoardDump::Element& e, Point at, std::optional<double> imposed)
    {
        const auto picture = loaded(imageAddress(e.content));
        if (!picture)
            return {};
        double width = 0;
        if (imposed)
            width = *imposed;
        else if (const auto w = scaledField(e.content, "width"))
            width = *w;
        else
            width = roundHalfUp(std::min(28.0, std::max(8.0, picture->naturalWidth / 24)) * kUnit);
        const double natural = picture->naturalWidth > 0 ? picture->naturalWidth : 1;
        const double height = std::max(24.0, roundHalfUp(width * picture->naturalHeight / natural));
        DataPatch data;
        data.assetId = std::optional<QString>(picture->assetId);
        data.naturalWidth = picture->naturalWidth;
        data.naturalHeight = picture->naturalHeight;
        return {m_builder->card(NodeType::image, at, width, height, data)};
    }

    std::vector<NodePtr> link(const BoardDump::Element& e, Point at, std::optional<double> imposed)
    {
        const auto info = linkInfo(e);
        if (!info)
            return {};
        LinkPreview preview;
        preview.title = info->title;
        preview.description = info->description;
        preview.siteName = info->siteName;
        preview.kind = info->kind;
        if (const auto picture = loaded(info->image)) {
            preview.imageAssetId = picture->assetId;
            preview.imageWidth = picture->naturalWidth;
            preview.imageHeight = picture->naturalHeight;
        }
        if (const auto icon = loaded(info->favicon))
            preview.faviconAssetId = icon->assetId;
        preview.fetchedAt = m_builder->now();
        DataPatch data;
        data.url = info->url;
        data.preview = std::optional<LinkPreview>(std::move(preview));
        return {m_builder->card(NodeType::url, at, cardWidth(e, imposed), std::nullopt, data)};
    }

    std::vector<NodePtr> taskList(const BoardDump::Element& e, Point at, std::optional<double> imposed)
    {
        std::vector<TodoItem> items;
        for (const auto* task : m_dump.children(e, true)) {
            if (task->type != QLatin1String("TASK"))
                continue;
            const rapidjson::Value* complete = member(task->content, "isComplete");
            items.push_back(TodoItem{m_builder->newId(),
                                     richTextPlainText(member(task->content, "textContent")),
                                     complete && complete->IsTrue(), nullptr});
        }
        if (items.empty())
            items.push_back(TodoItem{m_builder->newId(), QString(), false, nullptr});
        const double width = cardWidth(e, imposed);
        std::vector<NodePtr> out;
        const QString title = text(member(e.content, "title")).value_or(QString()).trimmed();
        const rapidjson::Value* showTitle = member(e.content, "showTitle");
        if (!title.isEmpty() && !(showTitle && showTitle->IsFalse())) {
            DataPatch data;
            data.html = plainTextToNoteHtml(title);
            data.fontSize = 18;
            data.align = QStringLiteral("left");
            out.push_back(m_builder->card(NodeType::title, at, width, std::nullopt, data));
            at.y += 48;
        }
        DataPatch data;
        data.items = std::move(items);
        out.push_back(m_builder->card(NodeType::todo, at, width, std::nullopt, data));
        return out;
    }

    std::vector<NodePtr> annotation(const BoardDump::Element& e, Point at)
    {
        const auto& drawing = m_dump.drawing(e);
        if (!drawing)
            return {};
        const double width = cardWidth(e, std::nullopt);
        const double h =
            scaledField(e.content, "height").value_or(roundHalfUp(width * drawing->height / drawing->width));
        if (drawing->rectangle) {
            DataPatch data;
            data.color = std::optional<QString>(drawing->color);
            return {m_builder->card(NodeType::frame, at, width, std::max(48.0, h), data)};
        }
        const auto picture = loaded(drawing->svg);
        if (!picture)
            return {};
        return {transparentPicture(*picture, at, width, std::max(24.0, h))};
    }

    std::vector<NodePtr> line(const BoardDump::Element& e, Point at)
    {
        const auto& line = m_dump.line(e);
        if (!line)
            return {};
        const auto picture = loaded(line->svg);
        if (!picture)
            return {};
        const Point placed{at.x + scaled(line->offsetX), at.y + scaled(line->offsetY)};
        return {transparentPicture(*picture, placed, scaled(line->width), scaled(line->height))};
    }

    NodePtr transparentPicture(const LoadedImage& picture, Point at, double width, double height)
    {
        DataPatch data;
        data.assetId = std::optional<QString>(picture.assetId);
        data.naturalWidth = picture.naturalWidth;
        data.naturalHeight = picture.naturalHeight;
        data.transparent = true;
        return m_builder->card(NodeType::image, at, width, height, data);
    }

    std::vector<NodePtr> column(const BoardDump::Element& e, Point at, std::optional<double> imposed)
    {
        const double width = imposed ? *imposed : scaledField(e.content, "width").value_or(kColumnWidth);
        std::vector<NodePtr> cards;
        for (const auto* child : m_dump.children(e, true)) {
            const QString& t = child->type;
            if (t == QLatin1String("COLUMN") || t == QLatin1String("ANNOTATION") ||
                t == QLatin1String("BOARD"))
                continue;
            append(cards, convert(*child, {0, 0}, width - 24, 0));
        }
        if (!m_builder)
            return {};
        const QString name = text(member(e.content, "title")).value_or(QString()).trimmed();
        const QString id = m_builder->addBoard(name.isEmpty() ? QStringLiteral("Column") : name, std::nullopt,
                                               QStringLiteral("column"));
        m_builder->setCards(id, std::move(cards));
        return {m_builder->card(NodeType::column, at, width, std::nullopt, std::nullopt, id)};
    }

    const BoardDump& m_dump;
    const LoadedImages* m_images;
    ImportBundleBuilder* m_builder;
    QSet<QString> m_boardsSeen;
};

std::vector<const BoardDump::Element*> BoardDump::reachable() const
{
    DumpConverter walk(*this, nullptr, nullptr);
    walk.board(m_elements[m_root], 0);
    return std::move(walk.visited);
}

std::vector<DumpAsset> BoardDump::assets() const
{
    std::vector<const Element*> elements = reachable();
    std::sort(elements.begin(), elements.end());
    std::vector<DumpAsset> out;
    QSet<QString> seen;
    const auto add = [&](const std::optional<QString>& key, bool svg, int side) {
        if (!key || seen.contains(*key))
            return;
        seen.insert(*key);
        out.push_back({*key, svg, side});
    };
    for (const Element* e : elements) {
        const QString& type = e->type;
        if (type == QLatin1String("IMAGE")) {
            add(imageAddress(e->content), false, dumpLimits::image);
        } else if (type == QLatin1String("LINK") || type == QLatin1String("FILE")) {
            if (const auto info = linkInfo(*e)) {
                add(info->image, false, dumpLimits::preview);
                add(info->favicon, false, dumpLimits::favicon);
            }
        } else if (type == QLatin1String("ANNOTATION")) {
            if (const auto& d = drawing(*e); d && !d->rectangle)
                add(d->svg, true, dumpLimits::vector);
        } else if (type == QLatin1String("LINE")) {
            if (const auto& l = line(*e))
                add(l->svg, true, dumpLimits::vector);
        }
    }
    return out;
}

ImportResult BoardDump::convert(const LoadedImages& images, const ActionContext& ctx) const
{
    ImportBundleBuilder builder(ctx);
    DumpConverter converter(*this, &images, &builder);
    const Element& root = m_elements[m_root];
    const QString rootId = *converter.board(root, 0);

    ImportResult result;
    result.cardCount = builder.cardCount();
    result.failedImages = failedCount(images);
    std::vector<NodePtr> topLevel;
    const rapidjson::Value* topBoard = path(root.value, {"location", "rootBoard"});
    if (topBoard && topBoard->IsTrue()) {
        topLevel = builder.cards(rootId);
        builder.dropBoard(rootId);
    } else {
        topLevel.push_back(
            builder.card(NodeType::board, {0, 0}, kDumpBoardWidth, kDumpBoardHeight, std::nullopt, rootId));
        result.rootBoardId = rootId;
    }
    result.boardCount = builder.boardCount(false);
    result.deepBoardsLeftOut = converter.deepBoardsLeftOut;
    result.bundle = builder.finish(std::move(topLevel));
    return result;
}

AssetLoader dumpAssetLoader(const std::vector<DumpAsset>& requests, const PreviewNetwork& network,
                            AssetStore& assets)
{
    QHash<QString, DumpAsset> byKey;
    for (const DumpAsset& r : requests)
        byKey.insert(r.key, r);
    return [byKey, network, &assets](const QString& key, std::function<void(LoadOutcome)> done) {
        const DumpAsset request = byKey.value(key, DumpAsset{key, false, dumpLimits::image});
        if (request.svg) {
            storePicture(assets, key.toUtf8(), QStringLiteral("image/svg+xml"), request.largestSide,
                         std::move(done));
            return;
        }
        if (key.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
            auto decoded = decodeDataAddress(key, pictureSizeCap);
            if (!decoded) {
                done(std::unexpected(decoded.error()));
                return;
            }
            storePicture(assets, std::move(decoded->bytes), decoded->mediaType, request.largestSide,
                         std::move(done));
            return;
        }
        fetchPicture(network, assets, key, request.largestSide, std::move(done));
    };
}

} // namespace pinora
