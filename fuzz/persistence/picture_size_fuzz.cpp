// libFuzzer target for storing a picture: decoding it (PNG, JPEG, GIF, SVG and whatever else
// the platform reads), reading its size and scaling it down. The first byte picks the declared
// type and the largest side. A stored picture has a size, no side above the largest one
// (GIFs aside, which are never scaled), and its stored bytes read back at exactly the size
// reported, turned as the display turns them. The asset store writes into memory here.

#include "../common/fuzz_support.h"
#include "host/host_services.h"
#include "persistence/asset_store.h"
#include "persistence/import_operations.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

#include <array>

using namespace pinora;
using namespace pinora::fuzz;

namespace {

// Files in a hash: the asset store's writes, renames, listings and reads, nothing else.
class MemoryHost : public HostServices {
public:
    // Only the file hash exists and there are no directories, so exists checks the key and mkdir
    // does nothing.
    HostResult<bool> exists(const QString& path, BaseDirectory) override { return m_files.contains(path); }
    HostResult<void> mkdir(const QString&, bool, BaseDirectory) override { return {}; }
    HostResult<QByteArray> readFile(const QString& path, BaseDirectory) override
    {
        if (!m_files.contains(path))
            return std::unexpected(QStringLiteral("no such file: ") + path);
        return m_files.value(path);
    }
    HostResult<QString> readTextFile(const QString& path, BaseDirectory base) override
    {
        auto bytes = readFile(path, base);
        if (!bytes)
            return std::unexpected(bytes.error());
        return QString::fromUtf8(*bytes);
    }
    HostResult<void> writeFile(const QString& path, const QByteArray& bytes, BaseDirectory) override
    {
        m_files.insert(path, bytes);
        return {};
    }
    HostResult<void> writeTextFile(const QString& path, const QString& text, BaseDirectory base) override
    {
        return writeFile(path, text.toUtf8(), base);
    }
    HostResult<void> rename(const QString& from, const QString& to, BaseDirectory) override
    {
        if (!m_files.contains(from))
            return std::unexpected(QStringLiteral("no such file: ") + from);
        // take removes the old key before the insert, so a rename onto the same path keeps the
        // bytes.
        m_files.insert(to, m_files.take(from));
        return {};
    }
    HostResult<void> remove(const QString& path, BaseDirectory) override
    {
        m_files.remove(path);
        return {};
    }
    HostResult<std::vector<DirEntry>> readDir(const QString& path, BaseDirectory) override
    {
        std::vector<DirEntry> out;
        // Lists only direct children: keys under the prefix with no further slash, named by what
        // follows the prefix.
        const QString prefix = path.endsWith(u'/') ? path : path + u'/';
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(u'/'))
                out.push_back({it.key().mid(prefix.size()), true, false, false});
        return out;
    }
    // Every base directory resolves to the same root; openers, restart and exit refuse, and the
    // save dialog gives no choice.
    QString resolveDirectory(BaseDirectory) const override { return QStringLiteral("/memory"); }
    HostResult<void> openUrl(const QString&) override { return std::unexpected(QStringLiteral("no opener")); }
    HostResult<void> openPath(const QString&) override
    {
        return std::unexpected(QStringLiteral("no opener"));
    }
    std::optional<QString> saveDialog(const SaveDialogOptions&) override { return std::nullopt; }
    HostResult<void> restart() override { return std::unexpected(QStringLiteral("no restart")); }
    HostResult<void> exit(int) override { return std::unexpected(QStringLiteral("no exit")); }
    QString appVersion() const override { return QStringLiteral("0.0.0"); }

private:
    QHash<QString, QByteArray> m_files;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Host and store are static and outlive each input, so each run deletes the picture it stored
    // before returning.
    static MemoryHost host;
    static AssetStore assets(host);
    static const std::array<QString, 8> types{QStringLiteral("image/png"),  QStringLiteral("image/jpeg"),
                                              QStringLiteral("image/gif"),  QStringLiteral("image/svg+xml"),
                                              QStringLiteral("image/webp"), QStringLiteral("image/x-icon"),
                                              QStringLiteral("image/bmp"),  QStringLiteral("image/unknown")};
    static const std::array<int, 4> sides{64, 1280, 2048, 4096};
    // The first byte gives the type as byte % 8 and the largest side as (byte / 8) % 4: byte 27
    // gives image/svg+xml and 4096, and byte 9 gives image/jpeg and 1280.
    const QString type = types[data[0] % types.size()];
    const int largestSide = sides[(data[0] / types.size()) % sides.size()];
    // The rest of the input is the picture, so a one-byte input passes empty bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto stored = storeImageSync(assets, bytes, type, largestSide);
    // Pictures the store refuses end the run; only a stored one has a size to check.
    if (!stored)
        return 0;
    const QString dims = QStringLiteral("%1 x %2 as %3, largest side %4")
                             .arg(stored->naturalWidth)
                             .arg(stored->naturalHeight)
                             .arg(type)
                             .arg(largestSide);
    check(stored->naturalWidth > 0 && stored->naturalHeight > 0, "a stored picture without a size", dims);
    auto blob = assets.getSync(stored->assetId);
    check(bool(blob), "the stored picture is not there", stored->assetId);
    // The buffer reads the stored bytes in place, so blob is kept non-const.
    QBuffer buffer(&blob->bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the picture as its own orientation data says, the way the display does, so width and
    // height compare as shown.
    reader.setAutoTransform(true);
    // The decoded format decides below whether the side limit applies.
    const QByteArray format = reader.format();
    const QSize read = reader.read().size();
    // GIFs are stored unscaled, so only other formats must keep both sides within largestSide: a
    // 3000 x 2000 picture with 1280 must report a width of at most 1280.
    if (format != "gif")
        check(std::max(stored->naturalWidth, stored->naturalHeight) <= largestSide,
              "a side above the largest one", dims);
    // The reported natural size must be exactly what the stored bytes decode to, in any format,
    // GIFs included.
    check(
        read == QSize(stored->naturalWidth, stored->naturalHeight), "stored bytes read at another size", dims,
        QStringLiteral("%1 x %2 (%3)").arg(read.width()).arg(read.height()).arg(QString::fromLatin1(format)));
    // Removes the stored picture so the static host's files do not build up from run to run.
    assets.deleteSync({stored->assetId});
    return 0;
}
