#pragma once

#include "io/import/dump_content.h"
#include "io/import/import_assets.h"
#include "io/import/import_document.h"

#include <rapidjson/document.h>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

// The JSON dump of another board application: a flat table of elements pointing to their
// parents, converted into new boards and cards.
namespace pinora {

inline constexpr const char* kNotADump = "Not a Milanote board dump";
inline constexpr const char* kNoRootBoard = "The dump has no root board";

// Boards nested deeper than this below the dump's root are left out, so a hostile or damaged
// dump cannot exhaust the stack.
inline constexpr int kMaxBoardDepth = 200;

namespace dumpLimits {
inline constexpr int image = 1600;
inline constexpr int preview = 1280;
inline constexpr int favicon = 64;
inline constexpr int vector = 4096;
} // namespace dumpLimits

// One picture the import needs: an address to fetch or decode, or an SVG text to store.
struct DumpAsset {
    QString key; // the address or the SVG text
    bool svg = false;
    int largestSide = 0;
};

class BoardDump {
public:
    // Parses and indexes a dump; refused with kNotADump or kNoRootBoard.
    static std::expected<std::shared_ptr<BoardDump>, QString> parse(const QByteArray& text);

    // The pictures of every element the conversion reaches from the root, each once, in the
    // dump's element order.
    std::vector<DumpAsset> assets() const;

    // The new boards and cards, given the outcome of every load.
    ImportResult convert(const LoadedImages& images, const ActionContext& ctx) const;

    int elementCount() const { return int(m_elements.size()); }

    struct Element {
        QString id;
        QString type;
        const rapidjson::Value* value = nullptr;
        const rapidjson::Value* content = nullptr;
        bool inbox = false;
        double x = 0, y = 0, index = 0;
    };

private:
    BoardDump() = default;
    const Element* element(const QString& id) const;
    std::vector<const Element*> children(const Element& parent, bool inbox) const;
    std::vector<const Element*> reachable() const;
    const std::optional<DrawingPicture>& drawing(const Element& e) const;
    const std::optional<LinePicture>& line(const Element& e) const;

    friend class DumpConverter;

    rapidjson::Document m_doc;
    std::vector<Element> m_elements;
    QHash<QString, size_t> m_byId;
    QHash<QString, std::vector<size_t>> m_canvasChildren;
    QHash<QString, std::vector<size_t>> m_listChildren;
    size_t m_root = 0;
    // Drawings and lines are asked for twice (assets, then conversion): computed once.
    mutable QHash<size_t, std::optional<DrawingPicture>> m_drawings;
    mutable QHash<size_t, std::optional<LinePicture>> m_lines;
};

// The loader of a dump's pictures: SVG texts and `data:` addresses are stored here, other
// addresses fetched through the preview picture fetch with their largest side.
AssetLoader dumpAssetLoader(const std::vector<DumpAsset>& requests, const PreviewNetwork& network,
                            AssetStore& assets);

// Whether a file's text is a dump rather than Markdown: "{" after leading white space.
bool looksLikeDump(const QByteArray& text);

} // namespace pinora
