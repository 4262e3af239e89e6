#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QSettings>

#include <memory>

namespace {

QSettings opened()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"), QStringLiteral("quillStead"));
}

// How long a thread reads the values it has before it looks at the file on disk again.
constexpr qint64 fileCheckIntervalMs = 1000;

// Reads go through one settings object per thread, kept for the thread's life. Opening one
// finds the file's path and checks the file on disk, some 25 microseconds, where reading a
// value from a kept one takes a tenth of a microsecond; and the interface reads the language
// setting for each text it shows. All settings objects of the process share one copy of the
// file's values, so a change made through any of them is read by every thread at once; a
// change another program makes to the file is read within a second. Writes open their own
// object, whose status tells of that write alone.
const QSettings& readSettings()
{
    thread_local std::unique_ptr<QSettings> kept;
    thread_local QElapsedTimer sinceFileCheck;
    if (!kept) {
        kept = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"),
                                           QStringLiteral("quillStead"));
        sinceFileCheck.start();
    } else if (sinceFileCheck.hasExpired(fileCheckIntervalMs)) {
        kept->sync();
        sinceFileCheck.restart();
    }
    return *kept;
}

} // namespace

namespace UserDefaults {

bool contains(const QString& key)
{
    return readSettings().contains(key);
}

QVariant value(const QString& key)
{
    return readSettings().value(key);
}

std::optional<QString> string(const QString& key)
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return v.toString();
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> stringList(const QString& key)
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& item : v.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            out.append(item.toString());
        }
        return out;
    }
    // INI files hold a one-element list as a plain string.
    if (v.typeId() == QMetaType::QString)
        return QStringList{v.toString()};
    return std::nullopt;
}

std::optional<bool> boolean(const QString& key)
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true" || s == u"yes")
            return true;
        if (s == u"false" || s == u"no")
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            return d != 0.0;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> data(const QString& key)
{
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

namespace {

quint64 failedWrites = 0;

bool written(QSettings& s)
{
    s.sync();
    if (s.status() == QSettings::NoError)
        return true;
    ++failedWrites;
    return false;
}

} // namespace

bool setValue(const QString& key, const QVariant& value)
{
    QSettings s = opened();
    s.setValue(key, value);
    return written(s);
}

bool remove(const QString& key)
{
    QSettings s = opened();
    s.remove(key);
    return written(s);
}

WriteCheck::WriteCheck()
    : m_failuresBefore(failedWrites)
{
}

bool WriteCheck::failed() const
{
    return failedWrites != m_failuresBefore;
}

QString writeFailureText()
{
    return QStringLiteral("Die Einstellungen konnten nicht gespeichert werden. Die Änderung gilt nur bis zum Beenden.");
}

} // namespace UserDefaults
