#pragma once

#include "platform/RichTextFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextDocument>

// What a reader sees of a formatted text, one line per paragraph and one per run of equally
// formatted text (neighbouring fragments with the same attributes are one run), in
// RichTextFormat's terms. Two documents that look and store the same describe the same.
QStringList describeRichText(const QTextDocument& document);

// The pictures of a document in text order.
QList<RichTextFormat::Picture> picturesOf(const QTextDocument& document);

// Files of tests/data/richtext (made by its make_fixtures.py).
QString richTextFixturePath(const QString& name);
QByteArray richTextFixture(const QString& name);
