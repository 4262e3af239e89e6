/*
 * Maps an errno value to a localized German sentence: common file system errors have fixed texts,
 * related numbers share one, and any other number falls back to the system's message together with
 * the number.
 */
#include "platform/FileErrorText.h"

#include "platform/PlatformText.h"

#include <cerrno>
#include <cstring>

namespace FileErrorText {

QString describe(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return PlatformText::localized(QStringLiteral("Auf dem Datenträger ist nicht genug Platz."));
    case EDQUOT:
        return PlatformText::localized(QStringLiteral("Das Speicherkontingent auf dem Datenträger ist ausgeschöpft."));
    case EFBIG:
        return PlatformText::localized(QStringLiteral("Die Datei ist zu groß für den Datenträger."));
    case EACCES:
    // EACCES and EPERM read the same to the user: both say that the permission is missing.
    case EPERM:
        return PlatformText::localized(QStringLiteral("Die Berechtigung dafür fehlt."));
    case EROFS:
        return PlatformText::localized(QStringLiteral("Der Datenträger ist schreibgeschützt."));
    case ENOENT:
        return PlatformText::localized(QStringLiteral("Die Datei oder der Ordner existiert nicht."));
    case ENOTDIR:
        return PlatformText::localized(QStringLiteral("Ein Teil des Pfads ist kein Ordner."));
    case EISDIR:
        return PlatformText::localized(QStringLiteral("Am Ziel liegt ein Ordner."));
    case EEXIST:
        return PlatformText::localized(QStringLiteral("Die Datei existiert bereits."));
    case ENAMETOOLONG:
        return PlatformText::localized(QStringLiteral("Der Dateiname ist zu lang."));
    case EMFILE:
    // EMFILE (too many files in this process) and ENFILE (too many in the whole system) share one
    // text.
    case ENFILE:
        return PlatformText::localized(QStringLiteral("Es sind zu viele Dateien geöffnet."));
    case EIO:
        return PlatformText::localized(
            QStringLiteral("Beim Zugriff auf den Datenträger ist ein Ein-/Ausgabefehler aufgetreten."));
    case EXDEV:
        return PlatformText::localized(QStringLiteral("Die Datei kann nicht zwischen Datenträgern verschoben werden."));
    case ENOMEM:
        return PlatformText::localized(QStringLiteral("Der Arbeitsspeicher reicht nicht aus."));
    case EBUSY:
        return PlatformText::localized(QStringLiteral("Die Datei oder der Datenträger ist belegt."));
    case ENODEV:
    // ENODEV and ENXIO both mean that the device is not there, so they share one text.
    case ENXIO:
        return PlatformText::localized(QStringLiteral("Das Gerät ist nicht verfügbar."));
    case ETIMEDOUT:
        return PlatformText::localized(QStringLiteral("Der Datenträger antwortet nicht (Zeitüberschreitung)."));
    case ESTALE:
        return PlatformText::localized(QStringLiteral("Die Verbindung zum Netzlaufwerk ist veraltet."));
    default:
        break;
    }
    // No wording of our own: the system's text, which names the cause in its own words.
    char buffer[256];
    // This is the GNU form of strerror_r, which returns the text's pointer; it may point to a
    // static string instead of the buffer, so the returned pointer is used, not the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    // For an error number with no case of its own, the template is localized first, then gets the
    // number as %1 and the system's text as %2.
    return PlatformText::localized(QStringLiteral("Systemfehler %1 (%2).")).arg(errorNumber).arg(QString::fromLocal8Bit(text));
}

} // namespace FileErrorText
