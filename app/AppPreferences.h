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
std::optional<AppLanguage> languageFromRawValue(const QString& raw);

enum class FolderKind { backup, csv, documentImport, exportFolder };
QList<FolderKind> allFolderKinds();
QString key(FolderKind kind);

AppLanguage appLanguage();
// Stores the raw value, then applies the language to the preferred language list.
void setAppLanguage(AppLanguage language);
// system removes "AppleLanguages"; german stores ["de"]; english ["en"].
void applyAppLanguage(AppLanguage language);

bool searchTitleOnly();
bool automaticDailyBackupEnabled();
RhymeProvider defaultRhymeProvider();
void setDefaultRhymeProvider(RhymeProvider provider);
QString editorFontName();
QString poemFooterAuthor();
QString poemFooterPlace();

void saveFolder(const QString& folderPath, FolderKind kind);
std::optional<QString> resolvedFolder(FolderKind kind);
void resetFolder(FolderKind kind);

// The category-list rule: trimmed, no empty names, no two names equal under a case- and
// diacritic-insensitive comparison (the first form stays), sorted by the localised standard
// comparison (stable).
QStringList normalizedCategories(const QStringList& names);
bool renamePoemCategory(const QString& from, const QString& to);

} // namespace AppPreferences
