#include "platform/UserDefaults.h"

#include <QSettings>

namespace {

QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"), QStringLiteral("quillStead"));
}

} // namespace

namespace UserDefaults {

bool contains(const QString& key)
{
    return settings().contains(key);
}

QVariant value(const QString& key)
{
    return settings().value(key);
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
    QSettings s = settings();
    s.setValue(key, value);
    return written(s);
}

bool remove(const QString& key)
{
    QSettings s = settings();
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
