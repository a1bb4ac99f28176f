/*
 * Keeps a running zlib CRC-32 across update calls; crc32 checksums a single view starting from
 * zero.
 */
#include "io/zip/crc32.h"

#include <zlib.h>

namespace pinora {

void Crc32::update(QByteArrayView bytes)
{
    m_value = static_cast<std::uint32_t>(
        crc32_z(m_value, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

std::uint32_t crc32(QByteArrayView bytes)
{
    Crc32 crc;
    crc.update(bytes);
    return crc.value();
}

} // namespace pinora
