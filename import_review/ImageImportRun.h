#pragma once

#include "import/ImportProposal.h"
#include "import/ImportReport.h"
#include "import/ImportUndoItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class ManagedObjectContext;
class Poem;

// One picture import: appends the assigned PNG and JPEG files of a scanned folder to their
// poems' rich text. It lives on the main thread, outside the review sheet, and handles one
// file per turn of the event loop: a "pre-image-import" safety backup first, then each file
// (its progress line first), then the undo record is replaced, the poems change and the
// context is saved once, and the report is stored. A failed save gives the poems and the
// undo record back what they held. Only the newest pending rich text of each poem is kept, so
// a folder of large pictures needs memory for one picture per poem, not for all of them.
// The run deletes itself after finished().
class ImageImportRun : public QObject {
    Q_OBJECT

public:
    // `proposals` are the assigned ones (chosen poem present), in list order; `poems` the
    // poems the sheet was opened with.
    ImageImportRun(ManagedObjectContext& context, QList<Poem*> poems, QList<ImportProposal> proposals, QByteArray folderBookmark,
                   QObject* parent = nullptr);
    ~ImageImportRun() override;

    // The selected proposals: those with a chosen poem (the empty text counts as chosen).
    static QList<ImportProposal> selectedProposals(const QList<ImportProposal>& proposals);

    // Begins on the next turn of the event loop.
    void start();

signals:
    // The progress line: "Sicherheitsbackup wird erstellt…" while the safety backup is written,
    // then "Bilder: %d/%d", or nothing once the run has ended.
    void progressChanged(const std::optional<QString>& text);
    // The run has ended: its status text, and the relative paths of the attached files (whose
    // assignments are to be cleared; empty unless the save succeeded).
    void finished(const QString& statusText, const QSet<QString>& attachedPaths);

private:
    struct Pending {
        QString text;
        QByteArray richTextData;
    };

    void begin();
    void processFiles();
    void processFile(int position);
    void handleFile(const ImportProposal& proposal);
    void complete();
    void end(const QString& statusText, const QSet<QString>& attachedPaths = {});

    ManagedObjectContext& m_context;
    QList<Poem*> m_poems;
    QList<ImportProposal> m_proposals;
    QByteArray m_folderBookmark;

    QString m_folder;        // the folder as resolved from the bookmark
    QString m_canonicalBase; // its canonical path followed by "/"
    bool m_accessing = false;
    QString m_backupFileName;
    QHash<QString, Poem*> m_poemByIdString; // first poem of `poems` per upper-case id

    // One pending rich text per poem (the newest), the poems in the order of their first
    // picture, and the number of attached pictures.
    QHash<Poem*, Pending> m_pending;
    QList<Poem*> m_pendingOrder;
    int m_attached = 0;
    QList<ImportUndoItem> m_undoItems;
    QList<ImportReport::Item> m_reportItems;
};
