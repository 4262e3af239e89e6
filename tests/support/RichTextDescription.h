#pragma once

#include <QStringList>
#include <QTextDocument>

// What a reader sees of a formatted text, one line per paragraph and one per run of equally
// formatted text (neighbouring fragments with the same attributes are one run), in
// RichTextFormat's terms. Two documents that look and store the same describe the same.
QStringList describeRichText(const QTextDocument& document);
