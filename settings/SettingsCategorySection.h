#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ManagedObjectContext;
class QIcon;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The content of the settings window's "Kategorien" card: the field for a new category, and a
// row per stored category to rename or remove it. Renames and removals carry over to the poems
// of the view context. The list is read when the section is made and again by
// refreshCategories(); a change another window makes meanwhile shows at the section's next
// change or refresh. A long list is made in blocks over a few turns of the event loop, while
// the window answers. Main thread only.
class SettingsCategorySection : public QWidget {
    Q_OBJECT

public:
    explicit SettingsCategorySection(ManagedObjectContext& context, QWidget* parent = nullptr);

    // Sets the texts in the language chosen now; what the fields hold and the keyboard stay.
    void retranslate();

    const QStringList& categories() const { return m_categories; }
    const QString& newCategoryName() const { return m_newCategoryName; }

    // Reads the stored list again: the rows are made anew when it changed, and what was typed
    // into them and not applied goes.
    void refreshCategories();
    void addCategory();
    void renameCategory(const QString& name);
    void removeCategory(const QString& name);

    // How many of the categories have their row yet.
    qsizetype categoryRowsMade() const { return m_rows.size(); }
    // The name field of a category's row, or none.
    QLineEdit* categoryField(const QString& name) const;
    // The one line that says a category change could not be saved; empty otherwise.
    const QString& categoryFailureText() const { return m_categoryFailure; }

signals:
    // A change of the list was written to the settings file, or could not be (`kept` false).
    void settingsWritten(bool kept);
    // A rename or removal saved poems that bore the category.
    void poemsSaved();
    // The rows were made anew: the window orders its Tab stops as they are shown.
    void rowsRemade();
    // A block of rows joined the end of the window's Tab chain, `lastStop` last: the window
    // moves the stops below the section behind it.
    void rowsAppended(QWidget* lastStop);

private:
    struct Row {
        QString name;
        QLineEdit* field;
        QPushButton* rename;
        QToolButton* remove;
    };
    static void showTexts(const Row& row);

    void rebuildRows();
    // The rows of m_categories from `from` on, as many as one block holds.
    QWidget* rowBlock(qsizetype from);
    // The row of one category, made in `block`.
    QWidget* makeRow(QWidget* block, const QString& name, const QPixmap& tagSymbol, const QIcon& trashSymbol);
    // The next block of a long list, unless the list was made anew since.
    void appendRows(quint64 generation);
    // Makes the next block of rows at once; whether there was one to make.
    bool appendBlock();
    // The name field of the row of a category (or of the one it equals but for case and
    // diacritics), its row and those before it made first; or none.
    QLineEdit* madeField(const QString& name);
    void setCategoryFailure(const QString& text);
    // Runs a rename or removal (CategoryRenamer) and shows its failure.
    void changeCategory(const std::function<std::optional<int>()>& change);

    ManagedObjectContext& m_context;
    QStringList m_categories;
    QHash<QString, QString> m_categoryEdits; // what is typed into each row, by category
    QString m_newCategoryName;
    QString m_categoryFailure;

    QVBoxLayout* m_layout = nullptr;
    QLineEdit* m_newCategoryField = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_failureLabel = nullptr;
    QPointer<QWidget> m_rowsBox; // the box of the rows (or of the note that there are none)
    QPointer<QLabel> m_emptyNote;
    QList<Row> m_rows;
    quint64 m_rowsGeneration = 0; // grows with every list of rows made anew
};
