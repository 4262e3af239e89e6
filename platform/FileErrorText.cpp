#include "platform/FileErrorText.h"

#include <cerrno>
#include <cstring>

namespace FileErrorText {

QString describe(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("Auf dem Datenträger ist nicht genug Platz.");
    case EDQUOT:
        return QStringLiteral("Das Speicherkontingent auf dem Datenträger ist ausgeschöpft.");
    case EFBIG:
        return QStringLiteral("Die Datei ist zu groß für den Datenträger.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Die Berechtigung dafür fehlt.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
        return QStringLiteral("Die Datei oder der Ordner existiert nicht.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfads ist kein Ordner.");
    case EISDIR:
        return QStringLiteral("Am Ziel liegt ein Ordner.");
    case EEXIST:
        return QStringLiteral("Die Datei existiert bereits.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Es sind zu viele Dateien geöffnet.");
    case EIO:
        return QStringLiteral("Beim Zugriff auf den Datenträger ist ein Ein-/Ausgabefehler aufgetreten.");
    case EXDEV:
        return QStringLiteral("Die Datei kann nicht zwischen Datenträgern verschoben werden.");
    case ENOMEM:
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    case EBUSY:
        return QStringLiteral("Die Datei oder der Datenträger ist belegt.");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("Das Gerät ist nicht verfügbar.");
    case ETIMEDOUT:
        return QStringLiteral("Der Datenträger antwortet nicht (Zeitüberschreitung).");
    case ESTALE:
        return QStringLiteral("Die Verbindung zum Netzlaufwerk ist veraltet.");
    default:
        break;
    }
    // No wording of our own: the system's text, which names the cause in its own words.
    char buffer[256];
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return QStringLiteral("Systemfehler %1 (%2).").arg(errorNumber).arg(QString::fromLocal8Bit(text));
}

} // namespace FileErrorText
