#pragma once

// What the parts of the DOCX reader share: its messages, limits and the WordprocessingML
// reading helpers over the XML scanner. Internal to the reader (DocxReader is the interface).

#include "import/DocxReader.h"
#include "import/DocxScanner.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace DocxParts {

using Error = DocxReader::Error;

// The reader's own messages (German, shown to the user inside the extraction error).
QString notDocxMessage();
QString unreadableMessage();
QString encryptedMessage();
QString damagedMessage();
QString tooLargeMessage();
QString tooLongMessage();
QString noBodyMessage();
QString declarationMessage();

// Deeper nesting than this (tables in tables, links in links …) is skipped unread.
constexpr int maxNesting = 64;

// The WordprocessingML element the scanner stands on ("" for elements of other namespaces).
inline QByteArrayView wordName(const XmlScanner& xml)
{
    return xml.ns() == Ns::word ? xml.name() : QByteArrayView();
}
inline QByteArrayView wordAttribute(const XmlScanner& xml, QByteArrayView name)
{
    return xml.attribute(Ns::word, name);
}
inline QByteArrayView relationshipAttribute(const XmlScanner& xml, QByteArrayView name)
{
    return xml.attribute(Ns::relationships, name);
}
// An attribute without namespace prefix.
inline QByteArrayView plainAttribute(const XmlScanner& xml, QByteArrayView name)
{
    return xml.attribute(Ns::none, name);
}
inline QString toString(QByteArrayView utf8)
{
    return QString::fromUtf8(utf8);
}
// An on/off property: present without value means on.
bool onOff(const XmlScanner& xml);
std::optional<double> number(QByteArrayView text);
std::optional<double> number(QStringView text);
std::optional<QColor> hexColor(QByteArrayView text);
std::optional<QColor> highlightColor(QByteArrayView name);

} // namespace DocxParts
