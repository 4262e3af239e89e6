/*
 * Each test gets its own temporary store and a context to work through. add stamps poems with
 * rising change times, so poems(false) returns the untrashed ones newest first. refuseSaves
 * installs triggers through a second connection, which allowSaves removes again.
 */
#pragma once

// An archive on disk for the import review's tests: poems made in one line, the fetches the
// library window hands over, pictures written on the spot, and a second connection that can
// refuse a save.

#include "app/FetchRequest.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/SortDescriptor.h"
#include "import/ImportProposal.h"
#include "platform/JsonWriter.h"
#include "support/RawConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

// Members initialize in declaration order, and each of dir, storePath, controller and context uses
// the one before it, so they must not be reordered.
struct ReviewTestArchive {
    QTemporaryDir dir;
    QString storePath = dir.filePath(QStringLiteral("store.sqlite"));
    PersistenceController controller{storePath};
    ManagedObjectContext& context = controller.container().viewContext();
    // Counts the poems added; add uses it as a seconds offset, so every updatedAt differs.
    int made = 0;

    Poem* add(const QString& title, const std::optional<QString>& text = std::nullopt, bool trashed = false)
    {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(title);
        poem->setText(text);
        // Distinct change times, oldest first.
        poem->setUpdatedAt(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++made));
        // A trashed poem gets deletedAt set, which poems(false) filters out.
        if (trashed)
            poem->setDeletedAt(QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
        return poem;
    }

    QList<Poem*> poems(bool includeDeleted)
    {
        FetchRequest request = Poem::fetchRequest();
        if (!includeDeleted)
            request.predicate = [](const Poem& p) { return !p.deletedAt(); };
        request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
        return context.fetch(request);
    }

    // Makes every save fail until the returned connection is dropped.
    std::unique_ptr<RawConnection> refuseSaves()
    {
        // The triggers are stored in the database file, so they also stop the context's saves
        // through its own connection; RAISE(ABORT, 'voll') fails the statement with that message.
        auto raw = std::make_unique<RawConnection>(storePath);
        raw->exec(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'voll'); END"));
        raw->exec(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON Poem BEGIN SELECT RAISE(ABORT, 'voll'); END"));
        return raw;
    }
    // Drops both triggers; each must exist, so call it only after refuseSaves on the same store.
    static void allowSaves(RawConnection& raw)
    {
        raw.exec(QStringLiteral("DROP TRIGGER refuseUpdate"));
        raw.exec(QStringLiteral("DROP TRIGGER refuseInsert"));
    }
};

inline QString idString(const Poem* poem)
{
    // Dereferences the id, so the poem must have one, as every poem from add does.
    return JsonWriter::uuidString(*poem->id());
}

inline bool writePicture(const QString& path, const QSize& size = QSize(40, 30), const char* format = "PNG")
{
    // Creates missing parent folders first, so paths like "Sub/Abend 2.jpg" can be written;
    // returns whether QImage could save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, format);
}

inline ImportProposal proposal(const QString& relativePath, double score = 0, const std::optional<QString>& chosen = std::nullopt,
                               const QList<MatchCandidate>& candidates = {})
{
    // The file name is the path's last '/' segment; the suggestion comes from the first candidate
    // and stays empty when there is none.
    const QString fileName = relativePath.section(QLatin1Char('/'), -1);
    std::optional<QString> suggestedTitle;
    std::optional<QString> suggestedPoem;
    if (!candidates.isEmpty()) {
        suggestedTitle = candidates.first().poemTitle();
        suggestedPoem = candidates.first().poemObjectURI();
    }
    return ImportProposal(fileName, relativePath, candidates, suggestedPoem, suggestedTitle, score, chosen);
}
