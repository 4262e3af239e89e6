#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The application's user defaults: one INI file per user (organisation and application
// "quillStead"). No defaults are registered; every reader applies its own fallback.
// A value of the wrong type reads as absent in the typed getters. Reads come from memory: a
// change made in the program is read at once on every thread, one another program makes to
// the file within a second.
namespace UserDefaults {

bool contains(const QString& key);
QVariant value(const QString& key);
std::optional<QString> string(const QString& key);
std::optional<QStringList> stringList(const QString& key);
std::optional<bool> boolean(const QString& key);
std::optional<QByteArray> data(const QString& key);

// Each change is written to disk at once. False when the settings file could not be
// written (a full disk, a read-only folder): the file then keeps its earlier content, and
// the change holds only until the program ends.
bool setValue(const QString& key, const QVariant& value);
bool remove(const QString& key);

// Counts the failed writes of the settings while it lives, so that the place where the
// user changed something can tell them, however many layers the change went through.
// Main thread only.
class WriteCheck {
public:
    WriteCheck();
    bool failed() const;

private:
    quint64 m_failuresBefore;
};

// The text that tells the user a change of the settings was not kept (German key of the
// text lookup).
QString writeFailureText();

} // namespace UserDefaults
