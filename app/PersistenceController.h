#pragma once

#include "app/PersistentContainer.h"

#include <QString>

// The process-wide holder of the poem store. shared() opens the store file
// "quillStead.sqlite" in the application folder on first use and keeps it open for the life
// of the process. Tests and tools make their own controllers on their own files.
class PersistenceController {
public:
    // Created once, also when several threads ask at the same time. Throws StoreLoadError
    // (StoreLockedError when another quillStead process holds the store); the next call
    // tries again.
    static PersistenceController& shared();
    // Where shared() keeps the store.
    static QString defaultStorePath();

    // inMemory: a store that is never written to disk; else the default store file.
    explicit PersistenceController(bool inMemory = false);
    explicit PersistenceController(const QString& storePath);
    // Guards against a file name literal turning into the bool overload.
    explicit PersistenceController(const char* storePath) = delete;

    PersistentContainer& container() { return m_container; }

private:
    PersistentContainer m_container;
};
