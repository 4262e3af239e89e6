#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The reader package: one JSON file that carries the poems outside the trash, with their
// texts, rich texts, paragraph alignments and the category list, to the companion reader app.
struct QuillReaderPackage {
    enum class TextAlignment { natural, left, center, right, justified };
    static QList<TextAlignment> allAlignments();
    static QString rawValue(TextAlignment alignment);
    static std::optional<TextAlignment> alignmentFromRawValue(const QString& raw);

    // One paragraph-style run of a poem's rich text, in UTF-16 code units of its text.
    struct ParagraphAlignment {
        qint64 location = 0;
        qint64 length = 0;
        TextAlignment alignment = TextAlignment::natural;

        friend bool operator==(const ParagraphAlignment&, const ParagraphAlignment&) = default;
    };

    struct ReaderPoem {
        QUuid id;
        QString title;
        QString titleNormalized;
        std::optional<QString> category;
        std::optional<QDateTime> date;
        QString text;
        QString excerpt;
        bool isPublished = false;
        bool inPodcast = false;
        std::optional<QDateTime> createdAt;
        std::optional<QDateTime> updatedAt;
        std::optional<QList<ParagraphAlignment>> paragraphAlignments;
        std::optional<QByteArray> richTextData;

        friend bool operator==(const ReaderPoem&, const ReaderPoem&) = default;
    };

    QString format;
    qint64 schemaVersion = 0;
    QDateTime exportedAt;
    qint64 poemCount = 0;
    QStringList categories;
    QList<ReaderPoem> poems;

    friend bool operator==(const QuillReaderPackage&, const QuillReaderPackage&) = default;
};
