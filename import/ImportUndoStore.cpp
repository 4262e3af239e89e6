#include "import/ImportUndoStore.h"

#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace ImportUndoStore {

QString fileURL()
{
    return ApplicationFolder::filePath(QStringLiteral("last_text_import_undo.json"));
}

QList<ImportUndoItem> load()
{
    const QString path = fileURL();
    if (!QFileInfo::exists(path))
        return {};

    const JsonReader reader(QStringLiteral("Die Rückgängig-Liste des letzten Imports"));
    QList<ImportUndoItem> items;
    for (const QJsonValue& value : reader.array(reader.parseFile(path), QStringLiteral("Die Datei"))) {
        const QJsonObject object = reader.object(value, QStringLiteral("Ein Eintrag"));
        items.append(ImportUndoItem{
            reader.uuid(object, QStringLiteral("id")),
            reader.string(object, QStringLiteral("title")),
            reader.optionalString(object, QStringLiteral("previousText")),
            reader.optionalBytes(object, QStringLiteral("previousRichTextData")),
        });
    }
    return items;
}

void save(const QList<ImportUndoItem>& items)
{
    const QString path = fileURL();
    ApplicationFolder::create();

    QJsonArray array;
    for (const ImportUndoItem& item : items) {
        QJsonObject object{
            {QStringLiteral("id"), JsonWriter::uuidString(item.id)},
            {QStringLiteral("title"), item.title},
        };
        if (item.previousText)
            object.insert(QStringLiteral("previousText"), *item.previousText);
        if (item.previousRichTextData)
            object.insert(QStringLiteral("previousRichTextData"), QString::fromLatin1(item.previousRichTextData->toBase64()));
        array.append(object);
    }
    AtomicFile::write(path, JsonWriter::write(array, JsonWriter::Style::Compact));
}

void clear()
{
    const QString path = fileURL();
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.remove()) {
        throw quill::Error(QStringLiteral("Die Datei „%1“ konnte nicht gelöscht werden: %2")
                               .arg(path, file.errorString()));
    }
}

} // namespace ImportUndoStore
