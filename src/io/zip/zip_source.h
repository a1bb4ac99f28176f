#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <memory>

namespace pinora {

// Random access to the bytes of an archive, shared by its entries so that each can be read
// long after the directory was, from any thread.
class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual qint64 size() const = 0;
    // Reads up to `length` bytes at `offset`; fewer only past the end or on an I/O error.
    virtual qint64 readAt(qint64 offset, char* data, qint64 length) const = 0;

    static std::shared_ptr<const ZipSource> fromBytes(QByteArray bytes);
    // Keeps the file open for the deferred reads; fails with the system's reason.
    static std::expected<std::shared_ptr<const ZipSource>, QString> openFile(const QString& path);
};

} // namespace pinora
