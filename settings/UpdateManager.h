#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class UpdaterController;

// The program's one link to its updater: mirrors the updater's three values for the windows
// (every change arrives on the main thread and announces itself through changed()) and offers
// the two operations the windows need. The program never writes the mirrored values itself.
class UpdateManager : public QObject {
    Q_OBJECT

public:
    // The one manager of the process, made on first use (on the main thread); its updater is
    // configured from the settings.
    static UpdateManager& shared();

    // A manager around the given, not yet started updater (tests). Binds the three values
    // (current value and every change), then starts the updater.
    explicit UpdateManager(std::unique_ptr<UpdaterController> controller, QObject* parent = nullptr);
    ~UpdateManager() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    const std::optional<QDateTime>& lastUpdateCheckDate() const { return m_lastUpdateCheckDate; }

    // A user-initiated check while one is possible; otherwise nothing.
    void checkForUpdates();
    // Hands the choice to the updater; the mirrored value follows when the updater reports it.
    void setAutomaticallyChecksForUpdates(bool on);

    UpdaterController& controller() const { return *m_controller; }

signals:
    void changed();

private:
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    std::optional<QDateTime> m_lastUpdateCheckDate;
    std::unique_ptr<UpdaterController> m_controller;
};
