#pragma once

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class RichTextSnapshot;

// The writing side of the poem pane, without its widgets: each edit of a field is written into
// the poem, the poem is stamped with the moment of the edit and saved through the context at
// once. A failed save (another program holding the store's lock, for instance) leaves the edit
// in the poem and pending in the context, which saves again every half second until the store
// takes it, also when nothing is typed meanwhile and when the pane has moved on. The status is
// the context's answer for the poem shown (UnwrittenChanges), whoever made the change: it says
// "Gespeichert" only while the store holds everything of the poem that was refused.
//
// It alone knows which changes of the poem are its own: every other change (another window,
// an import, an undo in the library) is announced by changedElsewhere(). Each write ends with
// saved() or failed(), then changedHere() when the poem changed, then listValuesChanged()
// when the change touched something the library's list shows. Main thread only.
class PoemEditSession : public QObject {
    Q_OBJECT

public:
    // The source of the stamp's moment, in UTC.
    using Now = std::function<QDateTime()>;

    // Writes go into `poem` and are saved through `context`, the context the poem belongs to;
    // a poem that has left it is not saved (the save fails). `now` gives the stamp's moment.
    PoemEditSession(Poem* poem, ManagedObjectContext* context, Now now, QObject* parent = nullptr);
    ~PoemEditSession() override;

    Poem* poem() const;
    ManagedObjectContext* context() const { return m_context; }
    // Goes on with another poem: its changes are the ones watched from now on, and the status
    // is that poem's. A save still waiting to be tried again stays.
    void setPoem(Poem* poem, ManagedObjectContext* context);

    // The categories the poem can be given: the settings' list, cleaned and sorted, with the
    // poem's own category first when the list lacks it.
    QStringList availableCategories() const;
    static QStringList availableCategories(const std::optional<QString>& category, const QStringList& setting);

    // "Gespeichert" or "Speichern fehlgeschlagen": whether the store holds the poem as shown.
    QString saveStatus() const;
    bool isSaved() const { return isWritten(); }
    // A failed save is waiting to be tried again.
    bool isRetrying() const;
    // A change of this session's own is being made in the poem.
    bool isChanging() const { return m_ownChange > 0; }

    // The writes. Each one changes the poem, stamps it and saves; none without a poem.
    void setTitle(const QString& title);
    // The editor's plain text and rich text of one edit, stored together and saved once.
    void setText(const QString& plainText, const QByteArray& richTextData);
    // The same for an edit whose text is still to be made from a snapshot of the editor's text:
    // it is made and written into the store's file on a thread of its own (the window's thread
    // only hands it over), then put into the poem as saved, and saved() (or failed()) tells of
    // it, also when the session has moved on to another poem. `written` gets the two values as
    // the poem then holds them, first. Edits handed over are written in their order, and one
    // waiting when a newer one comes is written with it. When the edit is refused, the store
    // refusing it, failed() tells so at once, even with a newer edit on its way, and the
    // context keeps the text in the poem as a change still to save, as setText() leaves a
    // failed save; after that, saved() comes only once nothing of the poem is unwritten. False,
    // with nothing done, when this cannot be (no poem, a store without a file, a change of the
    // poem other than its refused text waiting to be saved): then setText() writes it.
    using Written = std::function<void(const QString& plainText, const QByteArray& richTextData)>;
    bool setTextInBackground(const RichTextSnapshot& snapshot, Written written);
    void setNotes(const QString& notes);
    // Only the day changes: the time of day of the stored date (or of now) stays. The day the
    // poem has already writes nothing.
    void setDay(const QDate& day);
    void setCategory(const QString& category);
    void setPublished(bool on);
    void setInPodcast(bool on);
    // The editor could not turn its text into stored values: nothing was written, and the
    // status says the save failed.
    void textNotWritten();
    // The save routine of every write: stamps the poem with the moment, saves, sets the status
    // (saved() or failed()) and, with updateList, announces listValuesChanged(), after a failed
    // save as well.
    void touchAndSave(bool updateList);
    // Replaces the poem's text and rich text (none clears it) with an imported one as one
    // change, stamps and saves it. When the store refuses it, the poem gets back what it had
    // (a poem that had no other unsaved change is refreshed from the store), nothing is tried
    // again, and the store's message is returned.
    std::optional<QString> replaceText(const QString& plainText, const std::optional<QByteArray>& richTextData);
    // Stamps and saves a change that is already in the poem (a picture the editor inserted).
    // Returns the store's message when the save fails; the change is then saved again until
    // stored, as every refused change is.
    std::optional<QString> stampAndSave();

signals:
    // This session's change is stored (also by a later try).
    void saved();
    // This session's change could not be stored; `message` is the status shown.
    void failed(const QString& message);
    // This session changed the poem (after saved() or failed() of that change).
    void changedHere();
    // The change touched what the library's list shows (after changedHere()).
    void listValuesChanged();
    // The poem changed, and not through this session.
    void changedElsewhere();
    // saveStatus() may say something else now (another poem, or a change saved or refused
    // elsewhere), without saved() or failed().
    void saveStatusChanged();

private:
    // Runs `change` on the poem as this session's own change, then touchAndSave(updateList).
    template <typename Change>
    void write(Change&& change, bool updateList);
    bool save(std::optional<QString>* failure);
    void poemChanged();
    void writtenChanged(Poem* poem);
    void finishOwnChange();
    bool isWritten() const;

    QPointer<Poem> m_poem;
    QPointer<ManagedObjectContext> m_context;
    Now m_now;
    QMetaObject::Connection m_poemConnection;
    QMetaObject::Connection m_contextConnection;
    // Depth of this session's own changes, and whether the poem changed during them.
    int m_ownChange = 0;
    bool m_changedByOwnChange = false;
};
