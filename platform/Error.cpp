/*
 * Stores the description together with a UTF-8 copy of it for what().
 */
#include "platform/Error.h"

namespace quill {

Error::Error(QString description)
    : m_description(std::move(description))
    , m_utf8(m_description.toUtf8())
{
}

// Points into m_utf8, which is built from the description after it, in declaration order; the
// pointer is valid while the error lives.
const char* Error::what() const noexcept
{
    return m_utf8.constData();
}

} // namespace quill
