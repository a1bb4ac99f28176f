#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace pinora {

// The ZIP CRC-32 (reflected polynomial 0xEDB88320, initial value and final complement all
// ones), fed piece by piece so that large entries never need to be held whole. zlib's
// table-driven implementation does the work: it is the same checksum, several times faster
// than a byte-at-a-time table loop, and backups checksum every byte they hold.
class Crc32 {
public:
    void update(QByteArrayView bytes);
    std::uint32_t value() const { return m_value; }

private:
    std::uint32_t m_value = 0;
};

std::uint32_t crc32(QByteArrayView bytes);

} // namespace pinora
