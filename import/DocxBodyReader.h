#pragma once

// The body of a DOCX document (its main part) read into a text document: paragraphs, runs,
// tables, pictures. Internal to the DOCX reader.

#include "import/DocxPackage.h"
#include "import/DocxStyles.h"

namespace DocxParts {

// Hands the paragraphs of the body in `bytes` to the sink. Throws Error when the XML is
// damaged or the document exceeds the reader's limits.
void readBody(Package& package, StyleSheet& styles, QHash<QString, Relationship> rels, QString mainFolder,
              const QByteArray& bytes, DocxReader::Sink& sink);

} // namespace DocxParts
