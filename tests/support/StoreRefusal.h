#pragma once

#include "support/RawConnection.h"

#include <QString>

#include <memory>

// Another program's hold on a store: its write lock, or a trigger that refuses every update as
// a full disk would. It holds from construction until end() or the destructor.
class StoreRefusal {
public:
    StoreRefusal(const QString& storePath, bool lock)
        : m_raw(std::make_unique<RawConnection>(storePath))
        , m_lock(lock)
    {
        m_raw->exec(lock ? QStringLiteral("BEGIN IMMEDIATE")
                         : QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem "
                                          "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    }
    ~StoreRefusal() { end(); }
    StoreRefusal(const StoreRefusal&) = delete;
    StoreRefusal& operator=(const StoreRefusal&) = delete;

    void end()
    {
        if (m_raw)
            m_raw->exec(m_lock ? QStringLiteral("COMMIT") : QStringLiteral("DROP TRIGGER refuse"));
        m_raw.reset();
    }

private:
    std::unique_ptr<RawConnection> m_raw;
    bool m_lock;
};
