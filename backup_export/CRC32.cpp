/*
 * Computes the ZIP CRC-32 of a byte array with one zlib crc32_z call.
 */
#include "backup_export/CRC32.h"

#include <zlib.h>

namespace CRC32 {

std::uint32_t checksum(const QByteArray& data)
{
    return std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(data.constData()), size_t(data.size())));
}

} // namespace CRC32
