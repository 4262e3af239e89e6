#pragma once

// What the parts of the DOCX reader share: its messages, limits and the WordprocessingML
// reading helpers over QXmlStreamReader. Internal to the reader (DocxReader is the interface).

#include "import/DocxReader.h"

#include <QColor>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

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

extern const QString wordNamespace;
extern const QString wordStrictNamespace;
extern const QString relNamespace;
extern const QString relStrictNamespace;
extern const QString compatibilityNamespace;

bool isWord(QStringView ns);
// The WordprocessingML element the reader stands on ("" for elements of other namespaces).
QStringView wordName(const QXmlStreamReader& xml);
QStringView wordAttribute(const QXmlStreamReader& xml, QStringView name);
QStringView relationshipAttribute(const QXmlStreamReader& xml, QStringView name);
// Moves onto the root element. A document type declaration is refused before anything of
// it (entities above all) could take effect.
void enterRoot(QXmlStreamReader& xml);
void checkFinished(const QXmlStreamReader& xml);
// An on/off property: present without value means on.
bool onOff(const QXmlStreamReader& xml);
std::optional<double> number(QStringView text);
std::optional<QColor> hexColor(QStringView text);
std::optional<QColor> highlightColor(QStringView name);

} // namespace DocxParts
