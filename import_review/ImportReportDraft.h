#pragma once

#include "import/ImportReport.h"

#include <QList>

// The report items of one batch text import, one per handled file in the order of handling.
// Main thread only.
class ImportReportDraft {
public:
    // Appends an item with a new random id; returns its position.
    int add(ImportReport::Item::Status status, const QString& fileName, const QString& poemTitle, const QString& reason);
    // Turns an item into a failure (a written text whose save was taken back).
    void markFailed(int position, const QString& reason);
    const ImportReport::Item& at(int position) const { return m_items.at(position); }
    int size() const { return int(m_items.size()); }
    const QList<ImportReport::Item>& snapshot() const { return m_items; }

private:
    QList<ImportReport::Item> m_items;
};
