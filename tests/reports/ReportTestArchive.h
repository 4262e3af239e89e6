#pragma once

// An in-memory archive for the report tests: poems are inserted with the attributes the
// reports read and saved, so that they carry permanent object IDs.

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

struct PoemFixture {
    std::optional<QString> title = {};
    std::optional<QString> text = {};
    std::optional<QString> category = {};
    std::optional<QDateTime> date = {};
    bool published = false;
    bool podcast = false;
    std::optional<QDateTime> updatedAt = {};
};

inline QDateTime utc(const char* iso)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    d.setTimeSpec(Qt::UTC);
    return d;
}

class ReportTestArchive {
public:
    ManagedObjectContext& context() { return m_controller.container().viewContext(); }

    Poem* add(const PoemFixture& spec)
    {
        Poem* p = context().insertNewPoem();
        p->setId(QUuid::createUuid());
        p->setTitle(spec.title);
        p->setText(spec.text);
        p->setCategory(spec.category);
        p->setDate(spec.date);
        p->setIsPublished(spec.published);
        p->setInPodcast(spec.podcast);
        p->setUpdatedAt(spec.updatedAt);
        m_poems.append(p);
        return p;
    }
    // Poems with these titles (and a text), saved.
    QList<Poem*> addTitles(const QStringList& titles)
    {
        QList<Poem*> added;
        for (const QString& title : titles)
            added.append(add({title, QStringLiteral("Text")}));
        context().save();
        return added;
    }
    void save() { context().save(); }
    const QList<Poem*>& poems() const { return m_poems; }

private:
    PersistenceController m_controller{true};
    QList<Poem*> m_poems;
};
