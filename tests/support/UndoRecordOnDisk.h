#pragma once

// The import-undo record as the disk holds it at one moment: its files in the application
// folder (the record and what is kept beside it) and its mark in the settings. Taken at a
// chosen step of an import or undo and put back afterwards, it stands for a program killed at
// that step: what a new start then finds.

#include "platform/UserDefaults.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <optional>

struct UndoRecordOnDisk {
    QMap<QString, QByteArray> files;
    std::optional<QString> spentMark;

    static UndoRecordOnDisk take()
    {
        UndoRecordOnDisk state;
        const QDir folder(TestFiles::applicationFolder());
        for (const QString& name : folder.entryList({QStringLiteral("last_text_import_undo*")}, QDir::Files))
            state.files.insert(name, TestFiles::read(folder.filePath(name)));
        state.spentMark = UserDefaults::string(markKey());
        return state;
    }

    void putBack() const
    {
        const QDir folder(TestFiles::applicationFolder());
        for (const QString& name : folder.entryList({QStringLiteral("last_text_import_undo*")}, QDir::Files))
            QFile::remove(folder.filePath(name));
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            TestFiles::write(folder.filePath(file.key()), file.value());
        if (spentMark)
            UserDefaults::setValue(markKey(), *spentMark);
        else
            UserDefaults::remove(markKey());
    }

    static QString markKey() { return QStringLiteral("spentImportUndoRecord"); }
};
