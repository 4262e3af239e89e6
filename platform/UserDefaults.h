#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The application's user defaults: one INI file per user (organisation and application
// "quillStead"). No defaults are registered; every reader applies its own fallback.
// A value of the wrong type reads as absent in the typed getters.
namespace UserDefaults {

bool contains(const QString& key);
QVariant value(const QString& key);
std::optional<QString> string(const QString& key);
std::optional<QStringList> stringList(const QString& key);
std::optional<bool> boolean(const QString& key);
std::optional<QByteArray> data(const QString& key);

void setValue(const QString& key, const QVariant& value);
void remove(const QString& key);

// Writes pending changes to disk (the settings are also written on exit).
void synchronize();

} // namespace UserDefaults
