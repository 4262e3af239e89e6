#pragma once

#include <QString>
#include <QUrl>

// Prepares a feedback mail to the support address and hands it to the desktop's mail
// program. When that is not possible, an alert offers to copy the prepared text instead.
// Nothing is sent or stored by the program itself. Main thread only.
namespace FeedbackComposer {

QString supportAddress();

// Built anew on every call, in the current interface language.
QString subject();
QString body();
// mailto:<address>?subject=…&body=… with every value percent-encoded (UTF-8; only ASCII
// letters, digits and "-._~:" stay as they are). Blanks become %20, line feeds %0A.
QUrl mailURL();
// What the fallback copies: address, line feed, subject, two line feeds, body.
QString pasteboardText();

// Opens the mail, or shows the fallback alert and copies on request.
void open();

} // namespace FeedbackComposer
