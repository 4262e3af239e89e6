#pragma once

#include "backup_export/BackupExporter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

// The JSON form of a backup file. Writing: pretty-printed, keys sorted, dates in UTC with
// whole seconds ("2024-05-17T14:03:22Z"), UUIDs in upper case, bytes as padded base64, absent
// values left out. Reading is strict and all or nothing: a file that is no JSON object, lacks
// a required member, has a member of the wrong type, a malformed date, UUID or base64 value
// yields no backup but a quill::Error with a German description. Members outside the format
// are ignored; an optional member written as null reads as absent.
namespace BackupCodec {

QByteArray encode(const BackupExporter::Backup& backup);
// The same bytes written piece by piece into a device; false when the device refused them.
bool write(const BackupExporter::Backup& backup, QIODevice& device);
// A backup whose poems are made one at a time, just before each is written: `header` gives
// the root's values (its list of poems is not used), `poemAt(i)` the poems for i < count.
bool write(const BackupExporter::Backup& header, qsizetype count,
           const std::function<BackupExporter::PoemBackup(qsizetype index)>& poemAt, QIODevice& device);
BackupExporter::Backup decode(QByteArrayView json);

// Reads and decodes a whole file; it is mapped into memory rather than copied, and the poems'
// rich texts stay in the mapping (RichTextData) until they are needed, so a backup of several
// hundred megabytes needs little more memory than the poems' other values.
// `poemDecoded`, when given, sees each poem as soon as it is decoded and may replace values by
// equal ones (the preview shares texts with the archive's poems this way).
using PoemDecoded = std::function<void(BackupExporter::PoemBackup& poem)>;
BackupExporter::Backup readFile(const QString& path, const PoemDecoded& poemDecoded = {});

} // namespace BackupCodec
