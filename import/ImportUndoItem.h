#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// What an import overwrote in one poem: its text and rich text from before. Identified by the
// poem's id; a record may name one poem several times.
struct ImportUndoItem {
    bool operator==(const ImportUndoItem&) const = default;

    QUuid id;
    // The poem's title when the import ran; for display only.
    QString title;
    std::optional<QString> previousText;
    std::optional<QByteArray> previousRichTextData;
};
