#pragma once

#include "app/AppPreferences.h"
#include "app/RhymeProvider.h"
#include "settings/PrivacyInfoView.h"
#include "settings/SettingsCategorySection.h"

#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class ManagedObjectContext;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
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
    bool showingPrivacyInfo() const { return m_showingPrivacyInfo; }
    const QStringList& fontNames() const { return m_fontNames; }

    // The line under the update check: the daily-check note, or "Letzte Prüfung: " and the
    // date (medium date, short time, in the system's locale).
    QString updateStatusText() const;
    static QString formattedCheckDate(const QDateTime& date, const QLocale& locale);

    // The content of the "Kategorien" card.
    SettingsCategorySection* categorySection() const { return m_categorySection; }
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
    // Makes the column once; its texts are set by retranslate(), the category section's by its own.
    void buildContent();
    // Sets every text of the window's own parts in the language chosen now, and its locale
    // (from the constructor and on a language change); the controls, what they hold, the
    // scroll place and the keyboard stay.
    void retranslate();
    // The category section's texts, then the window's own.
    void languageChanged();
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
    QWidget* rhymeSection();
    QWidget* folderSection();
    // Tab goes through the column's controls as they stand on the screen, also after a part
    // of it was made anew.
    void orderTabsAsShown();
    // A block of category rows joined the end of the window's Tab chain, `lastStop` last: the
    // stops of the sections below the categories are moved behind it, so that Tab goes from the
    // rows before into the new ones and on from them to the sections below. Moving each new
    // control instead would cost a walk over the window's chain per control.
    void moveStopsBelowCategories(QWidget* lastStop);
    QWidget* folderRow(const char* title, AppPreferences::FolderKind kind);
    void rebuildFolderSection();
    void syncUpdateSection();
    void updateLanguageNote();
    void showPrivacyInfo();
    // Makes a change of the settings and shows below the content whether it was kept.
    void keepChange(const std::function<void()>& change);
    void showWriteOutcome(bool kept);

    ManagedObjectContext& m_context;
    UpdateManager& m_updateManager;
    bool m_automaticDailyBackupEnabled;
    RhymeProvider m_defaultRhymeProvider;
    QString m_editorFontName;
    QString m_poemFooterAuthor;
    QString m_poemFooterPlace;
    AppPreferences::AppLanguage m_appLanguage;
    bool m_languageNeedsRestart = false;
    QUuid m_folderRefreshID;
    bool m_showingPrivacyInfo = false;
    const QStringList m_fontNames;
    std::function<void()> m_onPoemsSaved;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_folderSection;
    QPointer<QCheckBox> m_updateToggle;
    QPointer<QPushButton> m_checkButton;
    QPointer<QLabel> m_updateStatus;
    QPointer<QLabel> m_languageNote;
    SettingsCategorySection* m_categorySection = nullptr;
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
