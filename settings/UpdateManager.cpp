#include "settings/UpdateManager.h"

#include "settings/UpdaterController.h"

#include <QCoreApplication>

UpdateManager& UpdateManager::shared()
{
    static UpdateManager* manager = [] {
        auto* m = new UpdateManager(std::make_unique<UpdaterController>(UpdaterController::configurationFromSettings()));
        // Lives as long as the application; never released before it.
        if (QCoreApplication::instance())
            m->setParent(QCoreApplication::instance());
        return m;
    }();
    return *manager;
}

UpdateManager::UpdateManager(std::unique_ptr<UpdaterController> controller, QObject* parent)
    : QObject(parent)
    , m_controller(std::move(controller))
{
    UpdaterController* updater = m_controller.get();
    // Each value takes the updater's current value, then follows its changes. The manager
    // lives on the main thread, so a change reported elsewhere is delivered here queued.
    m_canCheckForUpdates = updater->canCheckForUpdates();
    connect(updater, &UpdaterController::canCheckForUpdatesChanged, this, [this](bool value) {
        m_canCheckForUpdates = value;
        emit changed();
    });
    m_automaticallyChecksForUpdates = updater->automaticallyChecksForUpdates();
    connect(updater, &UpdaterController::automaticallyChecksForUpdatesChanged, this, [this](bool value) {
        m_automaticallyChecksForUpdates = value;
        emit changed();
    });
    m_lastUpdateCheckDate = updater->lastUpdateCheckDate();
    connect(updater, &UpdaterController::lastUpdateCheckDateChanged, this, [this](const std::optional<QDateTime>& value) {
        m_lastUpdateCheckDate = value;
        emit changed();
    });
    updater->startUpdater();
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::checkForUpdates()
{
    if (m_canCheckForUpdates)
        m_controller->checkForUpdates();
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on)
{
    m_controller->setAutomaticallyChecksForUpdates(on);
}
