#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ManagedObjectContext;
class Poem;

// Takes back one operation's own changes to poems when its save fails, so that nothing of a
// failed batch stays pending in the view context. Call note() for each poem before the
// operation changes it; takeBack() after the failed save. A poem that had no pending changes
// of its own is refreshed to its saved values; one that had is given back the values noted
// here, so changes made elsewhere (an editor's) stay pending.
class SaveTakeBack {
public:
    explicit SaveTakeBack(ManagedObjectContext& context) : m_context(context) {}

    // Notes the text, rich text and change time of a poem; a second note of the same poem
    // keeps the first.
    void note(Poem* poem);
    void takeBack();

private:
    struct Before {
        Poem* poem;
        bool hadChanges;
        std::optional<QString> text;
        std::optional<QByteArray> richTextData;
        std::optional<QDateTime> updatedAt;
    };
    ManagedObjectContext& m_context;
    QList<Before> m_before;
};
