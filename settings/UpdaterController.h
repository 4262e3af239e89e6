#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

// The program's own application updater. It never downloads or runs code: a check reads the
// configured update feed (an appcast file on this computer; the program opens no network
// connection of its own), compares the newest version it lists with ours and tells the user.
// The feed address and the signing key are configuration (the settings "SUFeedURL" and
// "SUPublicEDKey"); with no feed configured no check is ever possible.
//
// It keeps the automatic-check choice and the time of the last check in the settings and
// announces every change of its three values through the signals. Main thread only.
class UpdaterController : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        QString feedURL;   // a file URL or an absolute path; empty: updates are off
        QString publicKey; // the key the feed's releases are signed with
    };
    static Configuration configurationFromSettings();

    // What a finished check found, for the updater's own messages.
    struct CheckResult {
        bool userInitiated = false;
        // False when the feed could not be read, is no appcast, or names a version that is
        // no version number (and when our own version is none).
        bool succeeded = false;
        QString newestVersion; // the newest version number, digits and dots only; empty when the feed names none
        bool updateAvailable = false;
    };
    using UserDriver = std::function<void(const CheckResult&)>;

    // Made without starting: nothing can be checked until startUpdater().
    explicit UpdaterController(Configuration configuration, QObject* parent = nullptr);
    ~UpdaterController() override;

    // Starts the updater once: a check becomes possible when a feed is configured, and an
    // automatic check runs when they are on and the last one is a day old or more.
    void startUpdater();

    bool canCheckForUpdates() const { return m_canCheck; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // A user-initiated check; does nothing while no check is possible.
    void checkForUpdates();

    // The version we compare with (the program's short version unless a test sets one).
    void setCurrentVersion(const QString& version) { m_currentVersion = version; }
    // Shows the outcome; the default tells the user through alerts (automatic checks only
    // speak up when they found a newer version).
    void setUserDriver(UserDriver driver) { m_userDriver = std::move(driver); }

    // The newest version an appcast lists, as its number alone ("1.10" of "1.10 beta"); empty
    // when it lists none. Nothing when the appcast is not well-formed or lists a version that
    // does not begin with a number.
    static std::optional<QString> newestVersionInFeed(const QByteArray& appcast);
    // The parts of the version number a text begins with ("01.2-x": "1", "2"), numbers of any
    // size; nothing when it begins with none or the number is over-long.
    static std::optional<QStringList> versionParts(QStringView text);
    // Negative, zero or positive as `a` is older than, the same as or newer than `b`.
    static int compareVersions(const QStringList& a, const QStringList& b);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool on);
    void lastUpdateCheckDateChanged(const std::optional<QDateTime>& date);

private:
    QString feedPath() const;
    void setCanCheck(bool canCheck);
    void runCheck(bool userInitiated);
    void finishCheck(bool userInitiated, bool succeeded, const std::optional<QString>& newest);
    static void showResult(const CheckResult& result);

    Configuration m_configuration;
    bool m_started = false;
    bool m_canCheck = false;
    bool m_checking = false;
    QString m_currentVersion;
    UserDriver m_userDriver;
};
