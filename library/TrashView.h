#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class ManagedObjectContext;
class MediumDateFormatter;
class Poem;
class QLabel;
class QLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The window of the poems in the trash, newest deletion first: restores single poems, deletes
// single poems for good and empties the trash, the last two after a confirmation. It is the
// only place where poems leave the store. It reports through its two callbacks only: onChanged
// after every successful save, then onStatus with the outcome text.
//
// When a save fails, only the changes this window made are taken back (a restored poem returns
// to the trash, deleted poems return to the list); other pending changes of the view context
// stay as they are.
class TrashView : public QDialog {
    Q_OBJECT

public:
    TrashView(ManagedObjectContext& context, std::function<void()> onChanged, std::function<void(const QString&)> onStatus,
              QWidget* parent = nullptr);
    ~TrashView() override;

    // The trash, newest deletion first; follows every change of the view context.
    const QList<Poem*>& poems() const { return m_poems; }

    void restore(Poem* poem);
    void deletePermanently(Poem* poem);
    void emptyTrash();
    // The row's "Endgültig löschen" and the header's "Papierkorb leeren…": ask first.
    void confirmPermanentDelete(Poem* poem);
    void confirmEmptyTrash();

    // The title as shown: the stored title (untrimmed, bounded), or "(ohne Titel)" when absent or empty.
    static QString displayTitle(const Poem& poem);

    Poem* poemPendingPermanentDelete() const;
    bool showsPermanentDeleteConfirmation() const { return m_showsPermanentDeleteConfirmation; }

    QLabel* countLabel() const { return m_countLabel; }
    QPushButton* emptyTrashButton() const { return m_emptyButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QWidget* emptyState() const { return m_emptyState; }
    QWidget* summaryPanel() const { return m_summaryPanel; }
    // One row per poem of poems(), in that order.
    QList<QWidget*> rows() const { return m_rows; }

private:
    QLayout* buildHeader();
    void buildEmptyState();
    void buildListPage();
    void reload();
    void rebuildRows();
    QWidget* makeRow(Poem* poem);
    bool saveChanges(const QString& status, const std::function<void()>& takeBackOwnChanges);

    ManagedObjectContext& m_context;
    std::function<void()> m_onChanged;
    std::function<void(const QString&)> m_onStatus;
    std::unique_ptr<MediumDateFormatter> m_dateFormatter;
    QList<Poem*> m_poems;
    QPointer<Poem> m_poemPendingPermanentDelete;
    bool m_showsPermanentDeleteConfirmation = false;

    QLabel* m_countLabel = nullptr;
    QPushButton* m_emptyButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_summaryPanel = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QList<QWidget*> m_rows;
};
