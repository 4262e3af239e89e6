/*
 * Tests the ZIP writer and its CRC-32 in several ways: checksums of known inputs, the exact bytes
 * of an empty and a one-entry archive, and UTF-8 names and entry order read back through a small
 * central-directory parser. It also checks the 16-bit entry-count limit and that unzip, zipinfo
 * and Python's zipfile accept a written file. The helpers u16 and u32 read little-endian fields at
 * byte offsets, and every layout check is built on them.
 */
#include "ExportTestSupport.h"
#include "backup_export/CRC32.h"
#include "backup_export/ZipArchive.h"
#include "platform/Error.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace ExportTestSupport;

namespace {

quint16 u16(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 u32(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

struct CentralEntry {
    QString name;
    quint32 crc;
    quint32 size;
    quint32 localOffset;
};

// Reads the central directory back through the end record, checking every field that
// must be constant on the way.
QList<CentralEntry> centralDirectory(const QByteArray& zip)
{
    // The end record is 22 bytes with no archive comment, so it is looked for only at the very
    // end; a zip carrying a comment yields an empty list.
    const qsizetype end = zip.size() - 22;
    if (end < 0 || u32(zip, end) != 0x06054B50)
        return {};
    // Offset 10 of the end record holds the total entry count, and offset 16 holds where the
    // central directory starts.
    const quint16 count = u16(zip, end + 10);
    qsizetype offset = u32(zip, end + 16);
    QList<CentralEntry> entries;
    for (int i = 0; i < count; ++i) {
        // The checked fields are: version 20 at +4, flags 0x0800 (bit 11, UTF-8 names) at +8,
        // method 0 (stored) at +10, zero time and date at +12, and compressed size equal to
        // uncompressed size.
        if (u32(zip, offset) != 0x02014B50 || u16(zip, offset + 4) != 20 || u16(zip, offset + 8) != 0x0800
            || u16(zip, offset + 10) != 0 || u32(zip, offset + 12) != 0 || u32(zip, offset + 20) != u32(zip, offset + 24))
            return {};
        const quint16 nameLength = u16(zip, offset + 28);
        // The CRC is at +16, the uncompressed size at +24, the local header offset at +42, and the
        // name starts at +46.
        entries.append({QString::fromUtf8(zip.mid(offset + 46, nameLength)), u32(zip, offset + 16), u32(zip, offset + 24),
                        u32(zip, offset + 42)});
        // The step skips only the fixed part and the name, so it relies on the extra and comment
        // lengths being zero, as oneEntryLayout checks.
        offset += 46 + nameLength;
    }
    return entries;
}

} // namespace

class ZipArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void checksum_data();
    void checksum();
    void emptyArchiveIsTheEndRecord();
    void oneEntryLayout();
    void utf8NamesAndOrder();
    void refusesMoreEntriesThanTheFieldHolds();
    void outsideToolsAcceptTheArchive();
};

void ZipArchiveTest::checksum_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("crc");
    // For CRC-32 the empty input gives 0, because the initial value and the final inversion cancel
    // out.
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("a") << QByteArray("a") << 0xE8B7BE43u;
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog") << 0x414FA339u;
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("every byte value") << all << 0x29058C73u;
    QTest::newRow("zeros") << QByteArray(32, '\0') << 0x190A55ADu;
}

void ZipArchiveTest::checksum()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, crc);
    QCOMPARE(CRC32::checksum(data), crc);
}

void ZipArchiveTest::emptyArchiveIsTheEndRecord()
{
    const QByteArray zip = ZipArchive{}.data();
    // With no entries, every count, size and offset is zero, and the archive is just the 22-byte
    // end record.
    QCOMPARE(zip,
             QByteArray::fromHex("504b0506"
                                 "0000"
                                 "0000"
                                 "0000"
                                 "0000"
                                 "00000000"
                                 "00000000"
                                 "0000"));
}

void ZipArchiveTest::oneEntryLayout()
{
    const QByteArray zip = ZipArchive{{{QStringLiteral("a.txt"), QByteArray("abc")}}}.data();
    // The total is 111 bytes: a 30-byte local header plus 5 name bytes plus 3 data bytes gives 38,
    // the central entry adds 46 + 5 = 51 for 89, and the end record adds 22.
    QCOMPARE(zip.size(), 111);
    const quint32 crc = CRC32::checksum("abc");
    QCOMPARE(crc, 0x352441C2u);

    // Local header at 0, data at 35.
    QCOMPARE(u32(zip, 0), 0x04034B50u);
    QCOMPARE(u16(zip, 4), quint16(20));
    QCOMPARE(u16(zip, 6), quint16(0x0800));
    QCOMPARE(u16(zip, 8), quint16(0));
    QCOMPARE(u32(zip, 10), 0u); // time and date
    QCOMPARE(u32(zip, 14), crc);
    QCOMPARE(u32(zip, 18), 3u);
    QCOMPARE(u32(zip, 22), 3u);
    QCOMPARE(u16(zip, 26), quint16(5));
    QCOMPARE(u16(zip, 28), quint16(0));
    QCOMPARE(zip.mid(30, 5), QByteArray("a.txt"));
    QCOMPARE(zip.mid(35, 3), QByteArray("abc"));

    // Central directory at 38, 51 bytes.
    QCOMPARE(u32(zip, 38), 0x02014B50u);
    QCOMPARE(u16(zip, 38 + 4), quint16(20));
    QCOMPARE(u16(zip, 38 + 6), quint16(20));
    QCOMPARE(u16(zip, 38 + 8), quint16(0x0800));
    QCOMPARE(u32(zip, 38 + 16), crc);
    // These 12 bytes are extra length (2), comment length (2), disk start (2), internal attributes
    // (2) and external attributes (4).
    QCOMPARE(zip.mid(38 + 30, 12), QByteArray(12, '\0')); // extra, comment, disk, attributes
    // The only entry's local header starts at offset 0.
    QCOMPARE(u32(zip, 38 + 42), 0u);
    QCOMPARE(zip.mid(38 + 46, 5), QByteArray("a.txt"));

    // End record at 89.
    QCOMPARE(u32(zip, 89), 0x06054B50u);
    QCOMPARE(u16(zip, 89 + 8), quint16(1));
    QCOMPARE(u16(zip, 89 + 10), quint16(1));
    QCOMPARE(u32(zip, 89 + 12), 51u);
    QCOMPARE(u32(zip, 89 + 16), 38u);
    QCOMPARE(u16(zip, 89 + 20), quint16(0));
}

void ZipArchiveTest::utf8NamesAndOrder()
{
    const QString umlautPath = QStringLiteral("Gedichte/Über.txt");
    // The duplicate name is kept as a separate entry, and the entries stay in the given order. The
    // empty content gives CRC 0 and size 0.
    ZipArchive archive{{{QStringLiteral("b.xml"), QByteArray("zwei")},
                        {umlautPath, QByteArray()},
                        {QStringLiteral("b.xml"), QByteArray("noch einmal")}}};
    const QByteArray zip = archive.data();
    const QList<CentralEntry> entries = centralDirectory(zip);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].name, QStringLiteral("b.xml"));
    QCOMPARE(entries[1].name, umlautPath);
    QCOMPARE(entries[2].name, QStringLiteral("b.xml"));
    QCOMPARE(entries[1].crc, 0u);
    QCOMPARE(entries[1].size, 0u);
    QCOMPARE(entries[2].size, 11u);
    // Each central entry points at a local header carrying the same name; "Ü" counts two bytes.
    for (const CentralEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        QCOMPARE(u32(zip, entry.localOffset), 0x04034B50u);
        QCOMPARE(u16(zip, entry.localOffset + 6), quint16(0x0800));
        QCOMPARE(u16(zip, entry.localOffset + 26), quint16(name.size()));
        QCOMPARE(zip.mid(entry.localOffset + 30, name.size()), name);
    }
    QCOMPARE(umlautPath.toUtf8().size(), umlautPath.size() + 1);
    // The first entry takes 30 + 5 + 4 = 39 bytes and the umlaut entry 30 + 18 name bytes + 0
    // data. The third header therefore begins at 87.
    QCOMPARE(entries[2].localOffset, quint32(30 + 5 + 4 + 30 + umlautPath.toUtf8().size()));
}

void ZipArchiveTest::refusesMoreEntriesThanTheFieldHolds()
{
    ZipArchive archive;
    // 65536 entries are one more than the 16-bit count field can hold, so data() must throw
    // quill::Error. After one entry is removed, the count reads 65535.
    for (int i = 0; i < 65536; ++i)
        archive.entries.append({QStringLiteral("x"), QByteArray()});
    QVERIFY_THROWS_EXCEPTION(quill::Error, archive.data());
    archive.entries.removeLast();
    QCOMPARE(u16(archive.data(), archive.data().size() - 22 + 10), quint16(65535));
}

void ZipArchiveTest::outsideToolsAcceptTheArchive()
{
    if (!hasTool(QStringLiteral("unzip")) || !hasTool(QStringLiteral("zipinfo")))
        QSKIP("unzip/zipinfo not installed");
    QTemporaryDir dir;
    QByteArray big;
    // These are several thousand bytes of decimal digits that a compressor would shrink. The
    // zipinfo check below shows that they are still stored uncompressed.
    for (int i = 0; i < 5000; ++i)
        big.append(QByteArray::number(i * 7919));
    ZipArchive archive{{{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
                        {QStringLiteral("word/media/Bild Ä.png"), pngBytes(QSize(4, 4), Qt::red)},
                        {QStringLiteral("empty.txt"), QByteArray()},
                        {QStringLiteral("big.bin"), big}}};
    const QString path = dir.filePath(QStringLiteral("test.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(archive.data());
    file.close();

    const std::optional<ToolResult> test = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    QVERIFY(test);
    QVERIFY2(test->exitCode == 0, test->out + test->err);
    QVERIFY(test->out.contains("No errors detected"));

    const std::optional<ToolResult> info = runTool(QStringLiteral("zipinfo"), {path});
    QVERIFY(info);
    QCOMPARE(info->exitCode, 0);
    const QString listing = QString::fromUtf8(info->out);
    // zipinfo begins each file line with a permission string starting with "-", so the filter
    // leaves only the four entry lines.
    const QStringList lines = listing.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^-")));
    QCOMPARE(lines.size(), 4);
    for (const QString& line : lines)
        QVERIFY2(line.contains(QStringLiteral(" stor ")), qPrintable(line));

    // Debian's unzip reads names of archives made under the MS-DOS convention as code page
    // 437 whatever bit 11 says; Python's reader honours the flag like the other platforms.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!hasTool(python))
        QSKIP("python3 not installed");
    const std::optional<ToolResult> names =
        runTool(python,
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); z.testzip() is None or sys.exit(1); "
                                "sys.stdout.buffer.write('|'.join(z.namelist()).encode())"),
                 path});
    QVERIFY(names);
    QCOMPARE(names->exitCode, 0);
    QCOMPARE(QString::fromUtf8(names->out), QStringLiteral("[Content_Types].xml|word/media/Bild Ä.png|empty.txt|big.bin"));
}

QTEST_GUILESS_MAIN(ZipArchiveTest)
#include "tst_ZipArchive.moc"
