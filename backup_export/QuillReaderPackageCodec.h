#pragma once

#include "backup_export/QuillReaderPackage.h"

#include <QByteArray>
#include <QByteArrayView>

// The JSON form of the reader package: pretty-printed, keys sorted, dates in UTC with whole
// seconds, UUIDs in upper case, bytes as padded base64, absent values left out. Reading is
// strict (quill::Error with a German description); an unknown alignment is an error.
namespace QuillReaderPackageCodec {

QByteArray encode(const QuillReaderPackage& package);
QuillReaderPackage decode(QByteArrayView json);

} // namespace QuillReaderPackageCodec
