#include "backup_export/CRC32.h"

namespace CRC32 {

const std::array<std::uint32_t, 256>& table()
{
    // A function-local static is initialised exactly once, also when several threads
    // ask for it at the same time.
    static const std::array<std::uint32_t, 256> entries = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[n] = c;
        }
        return t;
    }();
    return entries;
}

std::uint32_t checksum(const QByteArray& data)
{
    const auto& t = table();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = (c >> 8) ^ t[(c ^ static_cast<unsigned char>(byte)) & 0xFFu];
    return ~c;
}

} // namespace CRC32
