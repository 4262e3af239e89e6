/*
 * Gives each error code its fixed localized description and hands it to quill::Error, keeping the
 * code for callers that tell the cases apart.
 */
#include "platform/CocoaError.h"

#include "platform/PlatformText.h"

namespace {

QString descriptionOf(CocoaError::Code code)
{
    switch (code) {
    case CocoaError::Code::fileReadNoPermission:
        return PlatformText::localized(
            QStringLiteral("Die Datei konnte nicht geöffnet werden, da du nicht die Berechtigung hast, sie anzusehen."));
    case CocoaError::Code::fileReadCorruptFile:
        return PlatformText::localized(
            QStringLiteral("Die Datei konnte nicht geöffnet werden, da sie nicht das richtige Format hat."));
    }
    // A value outside the two enumerators gives an empty description.
    return QString();
}

} // namespace

CocoaError::CocoaError(Code code)
    : quill::Error(descriptionOf(code))
    , m_code(code)
{
}
