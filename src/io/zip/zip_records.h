#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// The fixed-size records of an archive, plain and ZIP64, and little-endian access to them.
namespace pinora::zip_records {

inline constexpr std::uint32_t localHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t centralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t endRecordSignature = 0x06054B50;
inline constexpr std::uint32_t zip64EndRecordSignature = 0x06064B50;
inline constexpr std::uint32_t zip64LocatorSignature = 0x07064B50;
inline constexpr std::uint32_t dataDescriptorSignature = 0x08074B50;

inline constexpr int localHeaderSize = 30;
inline constexpr int centralHeaderSize = 46;
inline constexpr int endRecordSize = 22;
inline constexpr int maxCommentSize = 0xFFFF;
inline constexpr int zip64EndRecordSize = 56;
inline constexpr int zip64LocatorSize = 20;
inline constexpr int zip64LocalExtraSize = 20;     // tag, length, both sizes
inline constexpr int zip64DataDescriptorSize = 24; // signature, CRC-32, both sizes in 8 bytes

inline constexpr std::uint16_t versionNeeded = 20;
inline constexpr std::uint16_t versionMadeBy = 20; // high byte 0: MS-DOS attributes
inline constexpr std::uint16_t versionZip64 = 45;
inline constexpr std::uint16_t utf8NameFlag = 0x0800;
inline constexpr std::uint16_t dataDescriptorFlag = 0x0008;
inline constexpr std::uint16_t zip64ExtraTag = 0x0001;
inline constexpr std::uint16_t methodStored = 0;
inline constexpr std::uint16_t methodDeflated = 8;

// Field values that mean "look in the ZIP64 records"; a plain archive must never hold them.
inline constexpr std::uint16_t zip64Count = 0xFFFF;
inline constexpr std::uint32_t zip64Value = 0xFFFFFFFF;
// The largest values a plain field holds; anything beyond goes into the ZIP64 records.
inline constexpr std::uint64_t maxPlainCount = zip64Count - 1;
inline constexpr std::uint64_t maxPlainValue = zip64Value - 1;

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

inline std::uint64_t get64(const char* p)
{
    return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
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

inline void put64(QByteArray& out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFF));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

// A value for a 32-bit field: itself when it fits, else the marker that sends readers to the
// ZIP64 extra field or end record.
inline std::uint32_t plainOrMarker(std::uint64_t v)
{
    return v > maxPlainValue ? zip64Value : static_cast<std::uint32_t>(v);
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
