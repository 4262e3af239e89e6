#pragma once

// A large archive of poems for the backup benchmarks, filled in the window's context and saved:
// titles of 20 to 60 and texts of 300 to 2,000 characters of German words, one poem in a
// hundred with 50 KB of rich text, and (when asked) one in fifty in the trash. The same seed
// gives the same archive on every run.

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace BenchArchive {

inline QString words(QRandomGenerator& random, int minLength, int maxLength)
{
    static const QStringList pool{QStringLiteral("Mond"),    QStringLiteral("Nacht"),   QStringLiteral("Stille"),
                                  QStringLiteral("über"),    QStringLiteral("Feldern"), QStringLiteral("liegt"),
                                  QStringLiteral("Licht"),   QStringLiteral("Träume"),  QStringLiteral("Herbst"),
                                  QStringLiteral("Blätter"), QStringLiteral("Meer"),    QStringLiteral("Straße")};
    const int length = random.bounded(minLength, maxLength + 1);
    QString out;
    while (out.size() < length)
        out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + pool[random.bounded(pool.size())];
    return out.left(length);
}

enum class Trash { none, oneInFifty };

inline void fill(ManagedObjectContext& context, int count, Trash trash)
{
    QRandomGenerator random(20241215);
    for (int i = 0; i < count; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(words(random, 20, 60));
        poem->setText(words(random, 300, 2000));
        poem->setUpdatedAt(QDateTime::fromSecsSinceEpoch(1'600'000'000 + random.bounded(100'000'000), Qt::UTC));
        if (i % 100 == 0) {
            QByteArray rich(50 * 1024, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(rich.data()), rich.size() / 4);
            poem->setRichTextData(rich);
        }
        if (trash == Trash::oneInFifty && i % 50 == 0)
            poem->setDeletedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    }
    context.save();
}

} // namespace BenchArchive
