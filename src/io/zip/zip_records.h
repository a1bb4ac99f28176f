#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// The fixed-size records of a plain (non-ZIP64) archive and little-endian access to them.
namespace pinora::zip_records {

inline constexpr std::uint32_t localHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t centralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t endRecordSignature = 0x06054B50;

inline constexpr int localHeaderSize = 30;
inline constexpr int centralHeaderSize = 46;
inline constexpr int endRecordSize = 22;
inline constexpr int maxCommentSize = 0xFFFF;

inline constexpr std::uint16_t versionNeeded = 20;
inline constexpr std::uint16_t versionMadeBy = 20; // high byte 0: MS-DOS attributes
inline constexpr std::uint16_t utf8NameFlag = 0x0800;
inline constexpr std::uint16_t methodStored = 0;
inline constexpr std::uint16_t methodDeflated = 8;

// Field values that mean "look in the ZIP64 records"; a plain archive must never hold them.
inline constexpr std::uint16_t zip64Count = 0xFFFF;
inline constexpr std::uint32_t zip64Value = 0xFFFFFFFF;

// Offsets inside the local header that are filled in once an entry's data is known.
inline constexpr int localCrcOffset = 14;

inline std::uint16_t get16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

inline std::uint32_t get32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
           (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

inline void put16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

inline void put32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The CRC-32 and both sizes, in the order the local header keeps them.
inline QByteArray crcAndSizes(std::uint32_t crc, std::uint32_t size)
{
    QByteArray out;
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    return out;
}

} // namespace pinora::zip_records
