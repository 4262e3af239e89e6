#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The flat (single-buffer) form of an RTFD package as the macOS text system writes it: the RTF
// text "TXT.rtf" and one file per attachment, serialised as one directory. Buffers come from
// outside (stores, backups, reader packages): reading checks every count and length against the
// bytes there are and never uses a name as a path.
class FlatRtfd {
public:
    struct File {
        QString name;
        QByteArray data;
    };

    QByteArray rtf;          // the bytes of "TXT.rtf"
    QList<File> attachments; // every other file entry of the package, in stored order

    // The data of the attachment of that name, or nullptr.
    const QByteArray* attachment(const QString& name) const;

    // The package in a buffer, or nothing when the buffer is no flat RTFD (wrong prefix, a count
    // or length beyond the buffer, an unknown value type, no "TXT.rtf"). Sub-directories and
    // entries of other kinds are skipped.
    static std::optional<FlatRtfd> read(const QByteArray& buffer);

    // The buffer the platform writes: "TXT.rtf", the attachments, then the "." file records,
    // each record carrying the given modification time (Unix seconds).
    QByteArray toByteArray(quint32 modificationTime = 0) const;
};
