#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <ctime>
#include <memory>

// A backup file mapped into memory for reading (QFile::map), so that the decoder reads it in
// place. Decoded backups keep their poems' rich texts here as places in the file and decode
// them only when they are needed, so the file stays mapped while a decoded backup refers to it
// and is unmapped with the last one.
//
// The file may change under the mapping (a user overwrites or truncates it): every access to a
// place checks first that the file still has the size and modification time it had when it
// was opened, and fails with a German description; places are read with read calls, which
// return short rather than stop the process on pages that no longer exist. Main thread only.
class BackupCodecSource {
public:
    // Opens and maps the file; nothing (no error) when it cannot be mapped (an empty file, a
    // pipe). Throws quill::Error when it is missing or unreadable.
    static std::shared_ptr<BackupCodecSource> open(const QString& path);

    ~BackupCodecSource();
    BackupCodecSource(const BackupCodecSource&) = delete;
    BackupCodecSource& operator=(const BackupCodecSource&) = delete;

    QString path() const { return m_file.fileName(); }
    // The whole file as the decoder reads it.
    QByteArrayView bytes() const { return m_bytes; }

    // Hands the pages before `offset` back to the system: the decoder has read them, and a file
    // of several hundred megabytes would otherwise count in full towards the memory in use.
    // A place decoded later is read from the file (not through the mapping).
    void releaseBefore(qsizetype offset) const;

    // The JSON string of base64 text at a place (quotes included), decoded. Throws quill::Error
    // when the file changed since it was opened or the string is no valid base64; `poemNumber`
    // names the poem in the message.
    QByteArray decodeBase64(qsizetype offset, qsizetype length, qsizetype poemNumber) const;

private:
    BackupCodecSource() = default;
    [[noreturn]] void fail(qsizetype poemNumber, const QString& detail) const;

    mutable QFile m_file;
    mutable qsizetype m_released = 0; // pages before this offset were handed back
    mutable QByteArray m_scratch;     // a string as read, then its content with its escapes resolved
    QByteArrayView m_bytes;
    qint64 m_size = 0;
    timespec m_modified{};
};
