#include "platform/CocoaError.h"

namespace {

QString descriptionOf(CocoaError::Code code)
{
    switch (code) {
    case CocoaError::Code::fileReadNoPermission:
        return QStringLiteral("Die Datei konnte nicht geöffnet werden, da du nicht die Berechtigung hast, sie anzusehen.");
    case CocoaError::Code::fileReadCorruptFile:
        return QStringLiteral("Die Datei konnte nicht geöffnet werden, da sie nicht das richtige Format hat.");
    }
    return QString();
}

} // namespace

CocoaError::CocoaError(Code code)
    : quill::Error(descriptionOf(code))
    , m_code(code)
{
}
