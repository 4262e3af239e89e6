/*
 * Owns a poem store and its view context, which loadPersistentStores creates together. Both
 * accessors assert that a load has succeeded.
 */
#include "app/PersistentContainer.h"

#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/PoemStore.h"
#include "app/StoreLoadError.h"

PersistentContainer::PersistentContainer(QString name, QString storePath)
    : m_name(std::move(name))
    , m_storePath(std::move(storePath))
{
}

PersistentContainer::~PersistentContainer()
{
    // The context's poems go before the connection they read their rich text through.
    m_viewContext.reset();
    m_store.reset();
}

void PersistentContainer::loadPersistentStores()
{
    auto store = std::make_unique<PoemStore>(m_storePath);
    auto context = std::make_unique<ManagedObjectContext>(*store);
    try {
        context->load();
    } catch (const quill::Error& error) {
        throw StoreLoadError(L10n::localized(QStringLiteral("Die Gedichtablage konnte nicht geöffnet werden.")), m_storePath,
                             error.description());
    }
    // The members are assigned only after a successful load, so a failed call leaves the container
    // as it was and the local store and context are destroyed.
    m_store = std::move(store);
    m_viewContext = std::move(context);
}

ManagedObjectContext& PersistentContainer::viewContext()
{
    Q_ASSERT(m_viewContext);
    return *m_viewContext;
}

PoemStore& PersistentContainer::store()
{
    Q_ASSERT(m_store);
    return *m_store;
}
