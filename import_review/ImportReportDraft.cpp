/*
 * Keeps report items in handling order; add returns an item's position, which markFailed later
 * uses to turn that same item into a failure.
 */
#include "import_review/ImportReportDraft.h"

int ImportReportDraft::add(ImportReport::Item::Status status, const QString& fileName, const QString& poemTitle,
                           const QString& reason)
{
    m_items.append(ImportReport::Item(status, fileName, poemTitle, reason));
    return int(m_items.size()) - 1;
}

void ImportReportDraft::markFailed(int position, const QString& reason)
{
    ImportReport::Item& item = m_items[position];
    item.status = ImportReport::Item::Status::Failed;
    item.reason = reason;
}
