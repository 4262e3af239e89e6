#pragma once

#include "app/RhymeProvider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The settings several parts share. Every getter applies its own fallback at each read;
// nothing is registered as a default.
namespace AppPreferences {

enum class AppLanguage { System, German, English };
QList<AppLanguage> allLanguages();
QString rawValue(AppLanguage language);

enum class FolderKind { backup, csv, documentImport, exportFolder };
QList<FolderKind> allFolderKinds();
QString key(FolderKind kind);

// The stored choice, read from the user defaults at each call.
AppLanguage appLanguage();
// Stores the raw value, then applies the language to the preferred language list.
void setAppLanguage(AppLanguage language);
// system removes "AppleLanguages"; german stores ["de"]; english ["en"].
void applyAppLanguage(AppLanguage language);

// The library window's fallback for its first search mode; the window rewrites it on every
// change of the mode.
bool searchTitleOnly();
void setSearchTitleOnly(bool titleOnly);
bool automaticDailyBackupEnabled();
void setAutomaticDailyBackupEnabled(bool enabled);
RhymeProvider defaultRhymeProvider();
void setDefaultRhymeProvider(RhymeProvider provider);
QString editorFontName();
void setEditorFontName(const QString& name);
QString poemFooterAuthor();
void setPoemFooterAuthor(const QString& author);
QString poemFooterPlace();
void setPoemFooterPlace(const QString& place);

void saveFolder(const QString& folderPath, FolderKind kind);
std::optional<QString> resolvedFolder(FolderKind kind);
void resetFolder(FolderKind kind);

// The category-list rule: trimmed, no empty names, no two names equal under a case- and
// diacritic-insensitive comparison (the first form stays), sorted by the localised standard
// comparison (stable).
QStringList normalizedCategories(const QStringList& names);

// The stored category list "poemCategories", normalised; empty when absent or of another type.
QStringList poemCategories();
// The stored category list as it is stored (not normalised); empty when absent or of another type.
QStringList storedPoemCategories();
// Stores the list normalised. Writes nothing when the stored value is that list already (an
// absent value counting as the empty list).
void setPoemCategories(const QStringList& names);
// In the stored list, the entry equal to `from` (case and diacritics aside) gives way to `to`
// (both trimmed). False, and nothing written, when either name is blank.
bool renamePoemCategory(const QString& from, const QString& to);

} // namespace AppPreferences
