/*
 * Builds a feedback mail from the support address, a localised subject and a body with blank lines
 * to fill in, and hands it to the desktop's mail program as a mailto URL through Workspace.
 * Subject and body are rebuilt on every call, so both mailURL() and pasteboardText() follow the
 * language chosen at that moment. When the URL is invalid or Workspace cannot open it, open()
 * shows an alert whose first button copies pasteboardText() to the clipboard.
 */
#include "settings/FeedbackComposer.h"

#include "app/L10n.h"
#include "app/RhymeProvider.h"
#include "platform/PanelService.h"
#include "platform/Workspace.h"
#include "settings/AppInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <QSysInfo>

namespace FeedbackComposer {

QString supportAddress()
{
    return QStringLiteral("feedback@quillstead.app");
}

QString subject()
{
    return QStringLiteral("quillStead \u2013 ") + L10n::localized(QStringLiteral("Feedback"));
}

QString body()
{
    // Each prompt is followed by two empty entries, so joining with line feeds leaves two empty
    // lines after it to write into. The eight entries give seven line feeds. The version and
    // system lines keep their unlocalised labels.
    return QStringList{
        L10n::localized(QStringLiteral("Meine Rückmeldung:")),
        QString(),
        QString(),
        L10n::localized(QStringLiteral("Bei einem Problem: Was ist passiert und was hätte passieren sollen?")),
        QString(),
        QString(),
        QStringLiteral("quillStead: ") + AppInfo::versionText(),
        QStringLiteral("Linux: ") + QSysInfo::prettyProductName(),
    }
        .join(QLatin1Char('\n'));
}

QUrl mailURL()
{
    // The "@" between the address's two parts stays as it is; everything else is encoded.
    const QString address = supportAddress();
    // Splitting at the last "@" lets both parts be encoded on their own while the separator itself
    // is added back unencoded.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    const QString encoded = QStringLiteral("mailto:") + RhymeProviders::percentEncode(address.left(at)) + QLatin1Char('@')
        + RhymeProviders::percentEncode(address.mid(at + 1)) + QStringLiteral("?subject=")
        + RhymeProviders::percentEncode(subject()) + QStringLiteral("&body=") + RhymeProviders::percentEncode(body());
    // fromEncoded takes the bytes as already encoded, so QUrl does not encode them a second time.
    // StrictMode makes a malformed result an invalid URL, which open() checks.
    return QUrl::fromEncoded(encoded.toLatin1(), QUrl::StrictMode);
}

QString pasteboardText()
{
    return supportAddress() + QLatin1Char('\n') + subject() + QStringLiteral("\n\n") + body();
}

void open()
{
    const QUrl url = mailURL();
    // openUrl is tried only for a valid URL, and either failure leads on to the alert.
    if (url.isValid() && Workspace::shared().openUrl(url))
        return;

    PanelService::Alert alert;
    alert.message = L10n::localized(QStringLiteral("Mailprogramm konnte nicht geöffnet werden"));
    alert.informativeText = L10n::localizedFormat(
        QStringLiteral("Sende deine Rückmeldung an %@. Du kannst den vorbereiteten Text kopieren und in eine E-Mail einfügen."),
        supportAddress());
    alert.buttons = {L10n::localized(QStringLiteral("Feedback-Text kopieren")), L10n::localized(QStringLiteral("Abbrechen"))};
    // The second button is the cancel button, and only the first button copies: any other result
    // returns without touching the clipboard.
    alert.cancelButton = 1;
    if (PanelService::shared().runAlert(QApplication::activeWindow(), alert).button != 0)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(pasteboardText());
}

} // namespace FeedbackComposer
