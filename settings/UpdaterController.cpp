#include "settings/UpdaterController.h"

#include "app/BackgroundTask.h"
#include "app/L10n.h"
#include "platform/Clock.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"
#include "settings/AppInfo.h"

#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kAutomaticChecks = QStringLiteral("SUEnableAutomaticChecks");
const QString kLastCheck = QStringLiteral("SULastCheckTime");
constexpr qint64 kAutomaticInterval = 24 * 60 * 60;

constexpr qint64 kFeedLimit = 4 * 1024 * 1024;
// Longer version numbers are no version numbers (and never shown).
constexpr qsizetype kVersionLimit = 100;

// The feed's bytes; nothing unless it is a regular file of at most kFeedLimit bytes. The file
// is opened without waiting: a FIFO or a device answers at once and is refused.
std::optional<QByteArray> readFeed(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    QByteArray bytes;
    bool whole = false;
    struct stat status { };
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kFeedLimit) {
        // One byte more than the file holds: a file that grew while it is read is no feed.
        bytes.resize(qsizetype(status.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            const ssize_t n = ::read(descriptor, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            got += n;
            if (got == bytes.size())
                break;
        }
        bytes.truncate(got);
        whole = whole && got <= qsizetype(status.st_size);
    }
    ::close(descriptor);
    if (!whole)
        return std::nullopt;
    return bytes;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// A version number is the leading run of digits and dots of a text, its parts numbers of any
// size. Each part is kept as its digits without leading zeros ("0" for zero).
std::optional<QStringList> UpdaterController::versionParts(QStringView text)
{
    text = text.trimmed();
    QStringList parts;
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == start || i > kVersionLimit)
            return std::nullopt;
        qsizetype first = start;
        while (first < i - 1 && text[first] == u'0')
            ++first;
        parts.append(text.sliced(first, i - first).toString());
        if (i + 1 < text.size() && text[i] == u'.' && isDigit(text[i + 1])) {
            ++i;
            continue;
        }
        return parts;
    }
}

int UpdaterController::compareVersions(const QStringList& a, const QStringList& b)
{
    const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString& x = i < a.size() ? a[i] : zero;
        const QString& y = i < b.size() ? b[i] : zero;
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int c = x.compare(y); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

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
    // The file is read on the worker pool, which nobody waits for: a feed on a mount that
    // stalls may hold its thread for as long as it likes, and quitting still ends the program
    // at once. What it read comes back to the main thread while we live.
    quill::runInBackground(
        this,
        [path] {
            const std::optional<QByteArray> bytes = readFeed(path);
            return bytes ? newestVersionInFeed(*bytes) : std::nullopt;
        },
        [this, userInitiated](const std::optional<QString>& newest) { finishCheck(userInitiated, newest.has_value(), newest); });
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
    if (succeeded && newest && !newest->isEmpty()) {
        // A version of ours that cannot be read cannot be compared: the check failed.
        const std::optional<QStringList> ours = versionParts(m_currentVersion);
        const std::optional<QStringList> theirs = versionParts(*newest);
        if (!ours || !theirs) {
            result.succeeded = false;
        } else {
            result.newestVersion = *newest;
            result.updateAvailable = compareVersions(*theirs, *ours) > 0;
        }
    }
    if (m_userDriver)
        m_userDriver(result);
}

std::optional<QString> UpdaterController::newestVersionInFeed(const QByteArray& appcast)
{
    QXmlStreamReader xml(appcast);
    std::optional<QStringList> best;
    bool unreadable = false;
    const auto consider = [&](QStringView text) {
        const std::optional<QStringList> parts = versionParts(text);
        if (!parts) {
            unreadable = true;
            return;
        }
        if (!best || compareVersions(*parts, *best) > 0)
            best = parts;
    };
    while (!xml.atEnd() && !unreadable) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"shortVersionString") {
            consider(xml.readElementText());
            continue;
        }
        const QStringView attribute = xml.attributes().value(QStringLiteral("sparkle:shortVersionString"));
        if (!attribute.isEmpty())
            consider(attribute);
    }
    if (unreadable || xml.hasError())
        return std::nullopt;
    return best ? best->join(u'.') : QString();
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
        alert.informativeText =
            L10n::localized(QStringLiteral("Die neue Version erhältst du auf dem Weg, auf dem du quillStead installiert hast."));
    } else {
        alert.message = L10n::localized(QStringLiteral("quillStead ist auf dem neuesten Stand."));
    }
    PanelService::shared().runAlert(QApplication::activeWindow(), alert);
}
