#pragma once

#include <QString>

// The German reason for a failed file operation, worded from the system's error number
// (errno), for messages that we word ourselves instead of passing Qt's English text on.
namespace FileErrorText {

// "Auf dem Datenträger ist nicht genug Platz." for ENOSPC and so on; an error number without
// a text of its own gives the system's own wording with the number.
QString describe(int errorNumber);

} // namespace FileErrorText
