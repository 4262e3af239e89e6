#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

// Writes JSON in the form the program's files use (UTF-8):
// - the keys of every object in ascending order, digit runs compared by their numeric value
//   ("a2" before "a10"), otherwise by UTF-16 code unit;
// - "/" escaped as "\/"; quote, backslash and the control characters escaped ("\n", "\t",
//   "\b", "\f", "\r" by name, the others as "\u00xx"); everything else written as it is;
// - whole numbers without a fraction ("3", not "3.0"), other numbers in their shortest form.
// The pretty form puts one member or element per line, indents by two blanks and writes
// "key" : value; an empty array or object becomes "[\n\n<indent>]" / "{\n\n<indent>}".
// The compact form has no white space at all.
namespace JsonWriter {

enum class Style { Compact, Pretty };

QByteArray write(const QJsonValue& value, Style style);

// Key order used by write(): true when a sorts before b.
bool keyLessThan(const QString& a, const QString& b);

// The value forms shared by the program's JSON files.
// A UUID as 36 upper-case hexadecimal characters in groups 8-4-4-4-12, without braces.
QString uuidString(const QUuid& uuid);
// A date as ISO 8601 in UTC with whole seconds and the designator "Z" (2024-05-17T14:03:22Z);
// fractions of a second are dropped.
QString dateString(const QDateTime& date);

} // namespace JsonWriter
