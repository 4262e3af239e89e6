#pragma once

// The package of a DOCX file: its ZIP entries, inflated under the reader's limits, and the
// relationships between its parts. Internal to the DOCX reader.

#include "import/DocxXml.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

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
    // An entry of a package read by our own ZIP reader.
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 headerOffset = 0;
        bool deflated = false;
    };

    // Our own reader takes the plain packages that word processors write, held in memory
    // whole; everything else (ZIP64, encryption, other compression methods, names that are
    // not ASCII, the slightest inconsistency) goes to libzip, which decides as before.
    bool indexPlainPackage();
    void openWithLibzip(const QString& filePath);
    qint64 locate(const QString& name) const;
    QByteArray readPlainEntry(const Entry& entry) const;
    std::optional<QByteArray> readWithLibzip(qint64 index);
    [[noreturn]] static void throwNotZip(const QByteArray& head);

    zip_t* m_zip = nullptr;
    QByteArray m_data;
    quint64 m_packageSize = 0; // of a package read by libzip
    std::vector<Entry> m_entries;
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
