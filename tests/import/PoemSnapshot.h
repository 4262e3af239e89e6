#pragma once

#include "import/DocumentBatchImporter.h"

#include <QStringList>

// A poem snapshot with a fresh id per title, in the order given.
inline QList<DocumentBatchImporter::PoemEntry> poemSnapshot(const QStringList& titles)
{
    QList<DocumentBatchImporter::PoemEntry> poems;
    for (const QString& title : titles)
        poems.append({QUuid::createUuid(), title});
    return poems;
}
