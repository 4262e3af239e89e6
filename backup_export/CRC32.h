#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// The CRC-32 of the ZIP format (ISO 3309 / ITU-T V.42): reflected polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final complement.
namespace CRC32 {

// The 256-entry lookup table, built once on first use (thread-safe) and kept.
const std::array<std::uint32_t, 256>& table();

// The checksum of the bytes; 0 for an empty buffer.
std::uint32_t checksum(const QByteArray& data);

} // namespace CRC32
