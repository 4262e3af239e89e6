#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The outcome of the last folder import: when it ended, which kind it was, its final status
// text and one line per handled file.
struct ImportReport {
    struct Item {
        enum class Status { Imported, Skipped, Failed };
        // The stored German words: "Übernommen", "Übersprungen", "Fehlgeschlagen".
        static QString rawValue(Status status);
        static std::optional<Status> fromRawValue(const QString& raw);

        // A new item with a fresh random id.
        Item(Status status, QString fileName, QString poemTitle, QString reason);
        Item(QUuid id, Status status, QString fileName, QString poemTitle, QString reason);

        bool operator==(const Item&) const = default;

        QUuid id;
        Status status;
        QString fileName;
        QString poemTitle;
        QString reason;
    };

    // The report's identity is its time.
    const QDateTime& id() const { return createdAt; }
    bool operator==(const ImportReport&) const = default;

    QDateTime createdAt;
    QString title;
    QString summary;
    QList<Item> items;
    // The file name of the safety backup the run wrote and the path of its failure log, when
    // it has them. The summary names both too, but in the language of the run's moment; these
    // are the values a reader relies on. Reports written without them still load.
    std::optional<QString> safetyBackupFileName;
    std::optional<QString> logFilePath;
};
