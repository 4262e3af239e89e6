#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The attribute values of one poem record apart from its rich text, which is read from the
// store on demand. Dates are UTC with millisecond precision.
struct PoemValues {
    std::optional<QUuid> id;
    std::optional<QString> title;
    std::optional<QString> titleNormalized;
    std::optional<QString> text;
    std::optional<QString> writerNotes;
    std::optional<QString> category;
    std::optional<QString> externalId;
    std::optional<QDateTime> date;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> deletedAt;
    bool isPublished = false;
    bool inPodcast = false;

    bool operator==(const PoemValues&) const = default;
};
