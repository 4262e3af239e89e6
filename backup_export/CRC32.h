#pragma once

#include <QByteArray>
#include <cstdint>

// The CRC-32 of the ZIP format (ISO 3309 / ITU-T V.42): reflected polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final complement. Computed by zlib's crc32_z.
namespace CRC32 {

// The checksum of the bytes; 0 for an empty buffer.
std::uint32_t checksum(const QByteArray& data);

} // namespace CRC32
