/*
 * Creates the shared controller on first call as a function-local static, and opens the
 * container's store during construction.
 */
#include "app/PersistenceController.h"

#include "platform/ApplicationFolder.h"

namespace {

const QString kContainerName = QStringLiteral("quillStead");

} // namespace

PersistenceController& PersistenceController::shared()
{
    static PersistenceController instance(false);
    return instance;
}

QString PersistenceController::defaultStorePath()
{
    return ApplicationFolder::path() + QStringLiteral("/quillStead.sqlite");
}

PersistenceController::PersistenceController(bool inMemory)
    : m_container(kContainerName, inMemory ? QString() : defaultStorePath())
{
    // Only a store on disk needs the application folder, and it is created before the store is
    // loaded.
    if (!inMemory)
        ApplicationFolder::ensure();
    m_container.loadPersistentStores();
}

PersistenceController::PersistenceController(const QString& storePath)
    : m_container(kContainerName, storePath)
{
    m_container.loadPersistentStores();
}
