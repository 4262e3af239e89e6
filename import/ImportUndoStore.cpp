#include "import/ImportUndoStore.h"
#include "app/L10n.h"

#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace ImportUndoStore {

namespace {

const QString spentKey = QStringLiteral("spentImportUndoRecord");

// The fingerprint of the stored record; empty when it cannot be read.
QString fingerprint(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

bool isSpent(const QString& path)
{
    const std::optional<QString> spent = UserDefaults::string(spentKey);
    return spent && !spent->isEmpty() && *spent == fingerprint(path);
}

} // namespace

QString fileURL()
{
    return ApplicationFolder::filePath(QStringLiteral("last_text_import_undo.json"));
}

QList<ImportUndoItem> load()
{
    const QString path = fileURL();
    if (!QFileInfo::exists(path) || isSpent(path))
        return {};

    const JsonReader reader(L10n::localized(QStringLiteral("Die Rückgängig-Liste des letzten Imports")));
    const QString entry = L10n::localized(QStringLiteral("Ein Eintrag"));
    QList<ImportUndoItem> items;
    for (const QJsonValue& value : reader.array(reader.parseFile(path), L10n::localized(QStringLiteral("Die Datei")))) {
        const QJsonObject object = reader.object(value, entry);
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
    UserDefaults::remove(spentKey);
}

void clear()
{
    const QString path = fileURL();
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.remove()) {
        throw quill::Error(L10n::localized(QStringLiteral("Die Datei „%1“ konnte nicht gelöscht werden: %2"))
                               .arg(path, file.errorString()));
    }
    UserDefaults::remove(spentKey);
}

void markSpent()
{
    UserDefaults::setValue(spentKey, fingerprint(fileURL()));
}

QString moveAside()
{
    const QString path = fileURL();
    const QFileInfo info(path);
    const QString stamp = quill::Clock::nowLocal().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = info.dir().filePath(QStringLiteral("last_text_import_undo.damaged-%1.json").arg(stamp));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = info.dir().filePath(QStringLiteral("last_text_import_undo.damaged-%1-%2.json").arg(stamp).arg(n));
    QFile file(path);
    if (!file.rename(target)) {
        throw quill::Error(L10n::localized(QStringLiteral("Die Datei „%1“ konnte nicht beiseitegelegt werden: %2"))
                               .arg(path, file.errorString()));
    }
    return target;
}

} // namespace ImportUndoStore
