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

namespace {

// Seven more tables derived from the first let the loop take eight bytes at a time
// ("slicing by eight"); the result is the same as one byte at a time.
const std::array<std::array<std::uint32_t, 256>, 8>& slices()
{
    static const std::array<std::array<std::uint32_t, 256>, 8> tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        t[0] = table();
        for (int n = 0; n < 256; ++n) {
            for (int k = 1; k < 8; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
        }
        return t;
    }();
    return tables;
}

} // namespace

std::uint32_t checksum(const QByteArray& data)
{
    const auto& t = slices();
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype n = data.size();
    std::uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t low = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^ t[2][p[5]]
            ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        c = (c >> 8) ^ t[0][(c ^ *p) & 0xFFu];
    return ~c;
}

} // namespace CRC32
