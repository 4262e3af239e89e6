#pragma once

#include "import/ImportReport.h"

#include <QString>

#include <optional>

// Keeps the one last import report as "last_import_report.json" in the application folder:
// pretty-printed JSON with sorted keys, dates as 2024-05-17T14:03:22Z (whole seconds), ids as
// upper-case UUID strings and the status as its German raw value. Every save replaces the file
// atomically. Errors are quill::Error with a German description.
namespace ImportReportStore {

// The file's location; throws when the system names no folder for user data.
QString fileURL();

// Creates the folder when missing and replaces the stored report; the old one stays when
// anything fails.
void save(const ImportReport& report);

// Whether a report that loads is stored; never throws.
bool hasReport();

// The stored report, or nothing when there is no file. A file with a missing key, a value of
// the wrong type, a date in another form, an id that is no UUID or an unknown status does not
// load at all.
std::optional<ImportReport> load();

} // namespace ImportReportStore
