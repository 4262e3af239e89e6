#pragma once

// The package of a DOCX file: its ZIP entries, inflated under the reader's limits, and the
// relationships between its parts. Internal to the DOCX reader.
//
// The entries are read by libzip. A ZIP reader of our own for plain packages (held in memory
// whole, inflated with zlib) was measured against it and removed: on the 200 poems that
// bench/extract/run.sh writes (1 to 3 pages, written by LibreOffice), reading the four parts
// the reader reads from memory took 40.6 ms with our reader against 66.1 ms with libzip
// (1.6x), while the whole extraction of the same files took 274 ms: 1.08x on the whole,
// too little for its 290 lines (bench_docx_parsers at that time, same process, same input,
// medians of five passes in each of 3 runs, the median run given).

#include "import/DocxXml.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

typedef struct zip zip_t;

namespace DocxParts {

class Package {
public:
    // Throws Error when the file is unreadable, encrypted or no ZIP package.
    explicit Package(const QString& filePath);
    explicit Package(const QByteArray& bytes);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool contains(const QString& name) const;
    // The inflated bytes of an entry, nothing when there is no such entry. Throws Error when
    // the entry is damaged, encrypted or inflates beyond its cap.
    std::optional<QByteArray> read(const QString& name);

private:
    qint64 locate(const QString& name) const;
    std::optional<QByteArray> readEntry(qint64 index);
    [[noreturn]] static void throwNotZip(const QByteArray& head);

    zip_t* m_zip = nullptr;
    QByteArray m_data; // the bytes of a package read from memory, which libzip reads in place
    quint64 m_packageSize = 0;
};

struct Relationship {
    QString type;
    QString target;
    bool external = false;
};

QHash<QString, Relationship> readRelationships(const QByteArray& bytes);
// The part name a relationship target names, relative to the folder of its source part;
// empty when it leaves the package.
QString resolvePartName(const QString& sourceFolder, const QString& target);
QString folderOf(const QString& partName);
QString relationshipsPartOf(const QString& partName);
std::optional<QString> targetOfType(const QHash<QString, Relationship>& rels, QStringView typeSuffix,
                                    const QString& sourceFolder);
// The type of picture bytes we keep as they are ("public.png", "public.jpeg", "public.tiff");
// empty for every other format.
QString typeIdentifier(const QByteArray& bytes);

} // namespace DocxParts
