#pragma once

#include "app/AppPreferences.h"
#include "app/RhymeProvider.h"
#include "platform/UserDefaults.h"
#include "settings/PrivacyInfoView.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ManagedObjectContext;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QIcon;
class QLineEdit;
class QPixmap;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class UpdateManager;

// The settings window: one scrolling column of titled cards. Every control writes its setting
// the moment the user changes it, and only then; opening and closing the window writes
// nothing. Category renames and removals carry over to the poems of the view context.
// Main thread only.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // fontNames: the families the font picker offers (FontCatalog::availableFontNames()).
    SettingsView(ManagedObjectContext& context, QStringList fontNames, UpdateManager& updateManager, QWidget* parent = nullptr);
    ~SettingsView() override;

    // State, read from the settings once, when the view is made.
    bool automaticDailyBackupEnabled() const { return m_automaticDailyBackupEnabled; }
    RhymeProvider defaultRhymeProvider() const { return m_defaultRhymeProvider; }
    const QString& editorFontName() const { return m_editorFontName; }
    const QString& poemFooterAuthor() const { return m_poemFooterAuthor; }
    const QString& poemFooterPlace() const { return m_poemFooterPlace; }
    AppPreferences::AppLanguage appLanguage() const { return m_appLanguage; }
    bool languageNeedsRestart() const { return m_languageNeedsRestart; }
    const QStringList& categories() const { return m_categories; }
    const QString& newCategoryName() const { return m_newCategoryName; }
    bool showingPrivacyInfo() const { return m_showingPrivacyInfo; }
    const QStringList& fontNames() const { return m_fontNames; }

    // The line under the update check: the daily-check note, or "Letzte Prüfung: " and the
    // date (medium date, short time, in the system's locale).
    QString updateStatusText() const;
    static QString formattedCheckDate(const QDateTime& date, const QLocale& locale);

    // The category list.
    void refreshCategories();
    void addCategory();
    void renameCategory(const QString& name);
    // How many of the categories have their row yet: a long list is made over a few turns of
    // the event loop, while the window answers.
    qsizetype categoryRowsMade() const { return m_categoryRowControls.size(); }
    // The name field of a category's row, or none.
    QLineEdit* categoryField(const QString& name) const;
    void removeCategory(const QString& name);
    // The one line that says a category change could not be saved; empty otherwise.
    QString categoryFailureText() const;
    // True while the last change made here could not be written to the settings file.
    bool settingsWriteFailed() const { return m_settingsWriteFailed; }

    // The remembered folders.
    void chooseFolder(AppPreferences::FolderKind kind);
    void resetFolder(AppPreferences::FolderKind kind);

    PrivacyInfoView* privacySheet() const { return m_privacySheet; }

    // Called after a category change was saved to the poems (the library reloads its list).
    void setOnPoemsSaved(std::function<void()> onPoemsSaved) { m_onPoemsSaved = std::move(onPoemsSaved); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Makes the column once; its texts are set by retranslate().
    void buildContent();
    // Sets every text of the window in the language chosen now, and its locale (from the
    // constructor and on a language change); the controls, what they hold, the scroll place
    // and the keyboard stay.
    void retranslate();
    // Remembers how one text of `owner` is set; retranslate() sets them all, in the order they
    // came. A part made after the window took its texts shows its text at once.
    void addText(QObject* owner, std::function<void()> show);
    // The widget, showing the text of the German key `key` through setText().
    template <typename Widget>
    Widget* withText(Widget* widget, const char* key);
    // The key is the section's title.
    QWidget* settingsSection(const char* title, QWidget* content);
    QWidget* header();
    QWidget* privacyBox();
    QWidget* backupSection();
    QWidget* updateSection();
    QWidget* languageSection();
    QWidget* writingSection();
    QWidget* categorySection();
    QWidget* rhymeSection();
    QWidget* folderSection();
    // The row of one category, made in `block`.
    QWidget* categoryRow(QWidget* block, const QString& name, const QPixmap& tagSymbol, const QIcon& trashSymbol);
    struct CategoryRowControls;
    void retranslateCategoryRow(const CategoryRowControls& row);
    // Tab goes through the column's controls as they stand on the screen, also after a part
    // of it was made anew.
    void orderTabsAsShown();
    // The rows of m_categories from `from` on, as many as one block holds.
    QWidget* categoryRowBlock(qsizetype from);
    // The next block of a long list, unless the list was made anew since.
    void appendCategoryRows(quint64 generation);
    // The Tab stops of the sections below the category list, in their order.
    QList<QWidget*> stopsBelowCategoryRows() const;
    QWidget* folderRow(const char* title, AppPreferences::FolderKind kind);
    void rebuildCategoryRows();
    void rebuildFolderSection();
    void syncUpdateSection();
    void updateLanguageNote();
    void setCategoryFailure(const QString& text);
    // Runs a rename or removal (CategoryRenamer): shows its failure in the category card and
    // whether the settings file took the change below the content.
    void changeCategory(const std::function<std::optional<int>()>& change);
    void showPrivacyInfo();
    // Makes a change of the settings and shows below the content whether it was kept.
    void keepChange(const std::function<void()>& change);
    void showWriteOutcome(const UserDefaults::WriteCheck& check);

    ManagedObjectContext& m_context;
    UpdateManager& m_updateManager;
    bool m_automaticDailyBackupEnabled;
    RhymeProvider m_defaultRhymeProvider;
    QString m_editorFontName;
    QString m_poemFooterAuthor;
    QString m_poemFooterPlace;
    AppPreferences::AppLanguage m_appLanguage;
    bool m_languageNeedsRestart = false;
    QStringList m_categories;
    QHash<QString, QString> m_categoryEdits;
    QString m_newCategoryName;
    QUuid m_folderRefreshID;
    bool m_showingPrivacyInfo = false;
    const QStringList m_fontNames;
    QString m_categoryFailure;
    std::function<void()> m_onPoemsSaved;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_folderSection;
    QPointer<QCheckBox> m_updateToggle;
    QPointer<QPushButton> m_checkButton;
    QPointer<QLabel> m_updateStatus;
    QPointer<QLabel> m_languageNote;
    QPointer<QVBoxLayout> m_categorySectionLayout;
    QPointer<QWidget> m_categoryRows; // the box of the rows (or of the note that there are none)
    // Each row's name, rename field and rename button.
    struct CategoryRowControls {
        QString name;
        QLineEdit* field;
        QPushButton* rename;
        QToolButton* remove;
    };
    quint64 m_categoryRowsGeneration = 0; // grows with every list of rows made anew
    QList<CategoryRowControls> m_categoryRowControls;
    QPointer<QPushButton> m_addCategoryButton;
    QPointer<QLineEdit> m_newCategoryField;
    QPointer<QLabel> m_categoryFailureLabel;
    QPointer<PrivacyInfoView> m_privacySheet;
    QPointer<QLabel> m_writeFailureLabel;
    bool m_settingsWriteFailed = false;
    struct Text {
        QPointer<QObject> owner;
        std::function<void()> show;
    };
    std::vector<Text> m_texts;
    size_t m_keptTexts = 0; // how many texts the last sweep of those gone left
    bool m_translated = false;
};
