#pragma once

#include <QString>

#include <memory>

class ManagedObjectContext;
class PoemStore;

// The store named "quillStead" and its one view context.
class PersistentContainer {
public:
    // An empty path: a store that lives only in memory.
    PersistentContainer(QString name, QString storePath);
    ~PersistentContainer();
    PersistentContainer(const PersistentContainer&) = delete;
    PersistentContainer& operator=(const PersistentContainer&) = delete;

    // Opens the store and registers its records with the view context. Throws StoreLoadError
    // (StoreLockedError when another process holds the store).
    void loadPersistentStores();

    QString name() const { return m_name; }
    QString storePath() const { return m_storePath; }
    ManagedObjectContext& viewContext();
    PoemStore& store();

private:
    QString m_name;
    QString m_storePath;
    std::unique_ptr<PoemStore> m_store;
    std::unique_ptr<ManagedObjectContext> m_viewContext;
};
