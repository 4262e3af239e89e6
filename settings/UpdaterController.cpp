#include "settings/UpdaterController.h"

#include "app/L10n.h"
#include "platform/Clock.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"
#include "settings/AppInfo.h"

#include <QApplication>
#include <QFile>
#include <QFuture>
#include <QUrl>
#include <QVersionNumber>
#include <QXmlStreamReader>
#include <QtConcurrent>

namespace {

const QString kAutomaticChecks = QStringLiteral("SUEnableAutomaticChecks");
const QString kLastCheck = QStringLiteral("SULastCheckTime");
constexpr qint64 kAutomaticInterval = 24 * 60 * 60;

std::optional<QByteArray> readFeed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An appcast is small; a larger file is not one.
    const QByteArray bytes = file.read(4 * 1024 * 1024 + 1);
    if (bytes.size() > 4 * 1024 * 1024)
        return std::nullopt;
    return bytes;
}

// A feed cut short or not XML at all is a failed check, never "no newer version".
bool isWellFormed(const QByteArray& appcast)
{
    QXmlStreamReader xml(appcast);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

} // namespace

UpdaterController::Configuration UpdaterController::configurationFromSettings()
{
    return {UserDefaults::string(QStringLiteral("SUFeedURL")).value_or(QString()).trimmed(),
            UserDefaults::string(QStringLiteral("SUPublicEDKey")).value_or(QString()).trimmed()};
}

UpdaterController::UpdaterController(Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_currentVersion(AppInfo::bundleInfo().value(QStringLiteral("shortVersion")).toString())
    , m_userDriver(&UpdaterController::showResult)
{
}

UpdaterController::~UpdaterController() = default;

QString UpdaterController::feedPath() const
{
    const QString& feed = m_configuration.feedURL;
    if (feed.isEmpty())
        return {};
    const QUrl url(feed);
    if (url.isLocalFile())
        return url.toLocalFile();
    // Only feeds on this computer: an address of any other scheme is never fetched.
    if (url.scheme().isEmpty() && feed.startsWith(QLatin1Char('/')))
        return feed;
    return {};
}

void UpdaterController::startUpdater()
{
    if (m_started)
        return;
    m_started = true;
    setCanCheck(!feedPath().isEmpty());
    if (!m_canCheck || !automaticallyChecksForUpdates())
        return;
    const std::optional<QDateTime> last = lastUpdateCheckDate();
    if (!last || last->secsTo(quill::Clock::nowUtc()) >= kAutomaticInterval)
        runCheck(false);
}

bool UpdaterController::automaticallyChecksForUpdates() const
{
    return UserDefaults::boolean(kAutomaticChecks).value_or(false);
}

void UpdaterController::setAutomaticallyChecksForUpdates(bool on)
{
    const bool before = automaticallyChecksForUpdates();
    UserDefaults::setValue(kAutomaticChecks, on);
    if (before != on)
        emit automaticallyChecksForUpdatesChanged(on);
}

std::optional<QDateTime> UpdaterController::lastUpdateCheckDate() const
{
    const QVariant value = UserDefaults::value(kLastCheck);
    QDateTime date = value.toDateTime();
    if (!value.isValid() || !date.isValid())
        return std::nullopt;
    return date.toUTC();
}

void UpdaterController::checkForUpdates()
{
    if (!m_canCheck)
        return;
    runCheck(true);
}

void UpdaterController::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

void UpdaterController::runCheck(bool userInitiated)
{
    if (m_checking)
        return;
    m_checking = true;
    setCanCheck(false);
    const QString path = feedPath();
    // The file is read on a pool thread; everything that changes our values happens back on
    // the main thread.
    QtConcurrent::run([path] { return readFeed(path); })
        .then(this, [this, userInitiated](const std::optional<QByteArray>& bytes) {
            const bool readable = bytes && isWellFormed(*bytes);
            finishCheck(userInitiated, readable, readable ? newestVersionInFeed(*bytes) : std::nullopt);
        });
}

void UpdaterController::finishCheck(bool userInitiated, bool succeeded, const std::optional<QString>& newest)
{
    m_checking = false;
    UserDefaults::setValue(kLastCheck, quill::Clock::nowUtc());
    emit lastUpdateCheckDateChanged(lastUpdateCheckDate());
    setCanCheck(!feedPath().isEmpty());

    CheckResult result;
    result.userInitiated = userInitiated;
    result.succeeded = succeeded;
    result.newestVersion = newest.value_or(QString());
    if (newest) {
        const QVersionNumber theirs = QVersionNumber::fromString(*newest);
        const QVersionNumber ours = QVersionNumber::fromString(m_currentVersion);
        result.updateAvailable = !theirs.isNull() && QVersionNumber::compare(theirs, ours) > 0;
    }
    emit checkFinished(result);
    if (m_userDriver)
        m_userDriver(result);
}

std::optional<QString> UpdaterController::newestVersionInFeed(const QByteArray& appcast)
{
    QXmlStreamReader xml(appcast);
    std::optional<QString> newest;
    QVersionNumber best;
    const auto consider = [&](const QString& text) {
        const QString version = text.trimmed();
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (number.isNull())
            return;
        if (!newest || QVersionNumber::compare(number, best) > 0) {
            best = number;
            newest = version;
        }
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"shortVersionString") {
            consider(xml.readElementText());
            continue;
        }
        const QStringView attribute = xml.attributes().value(QStringLiteral("sparkle:shortVersionString"));
        if (!attribute.isEmpty())
            consider(attribute.toString());
    }
    if (xml.hasError())
        return std::nullopt;
    return newest;
}

void UpdaterController::showResult(const CheckResult& result)
{
    if (!result.userInitiated && !result.updateAvailable)
        return;
    PanelService::Alert alert;
    if (!result.succeeded) {
        alert.message = L10n::localized(QStringLiteral("Die Updateprüfung ist fehlgeschlagen."));
        alert.informativeText = L10n::localized(QStringLiteral("Der Updatekanal konnte nicht gelesen werden."));
        alert.style = PanelService::AlertStyle::warning;
    } else if (result.updateAvailable) {
        alert.message = L10n::localizedFormat(QStringLiteral("quillStead %@ ist verfügbar."), result.newestVersion);
        alert.informativeText = L10n::localized(
            QStringLiteral("Die neue Version erhältst du auf dem Weg, auf dem du quillStead installiert hast."));
    } else {
        alert.message = L10n::localized(QStringLiteral("quillStead ist auf dem neuesten Stand."));
    }
    PanelService::shared().runAlert(QApplication::activeWindow(), alert);
}
