#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// A strict, streaming reader of one JSON text in UTF-8 (RFC 8259). It walks the document in
// order without building a tree, so a file of several hundred megabytes is read with no
// copy beyond the values the caller keeps. The caller drives it: it asks for the kind of the
// next value and reads or skips it.
//
// Everything that is not valid JSON fails with quill::Error and a German description that
// names line and column: trailing commas, unquoted keys, comments, control characters in
// strings, invalid UTF-8, unpaired surrogate escapes, numbers outside the JSON grammar,
// anything after the root value. A UTF-8 byte-order mark before the root is skipped.
class JsonPullReader {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    // The bytes must stay alive and unchanged while the reader is used.
    explicit JsonPullReader(QByteArrayView json);

    // The kind of the next value; fails when no value starts there.
    Kind peek();
    static QString kindName(Kind kind); // German, for messages: "ein Text", "eine Zahl" …

    // Objects: beginObject() consumes "{"; each nextMember() moves to the next member and
    // returns true (its name is key() until the next call), or consumes "}" and returns
    // false. The caller reads or skips the member's value before asking for the next.
    void beginObject();
    bool nextMember();
    QByteArrayView key() const { return m_key; }

    // Arrays: beginArray() consumes "["; nextElement() returns true when an element follows,
    // or consumes "]" and returns false.
    void beginArray();
    bool nextElement();

    // Scalars; each fails when the next value is of another kind.
    bool readBoolean();
    // True (and consumed) when the next value is null; false, consuming nothing, otherwise.
    bool skipNull();
    // The number's text exactly as written (valid until the next call).
    QByteArrayView readNumber();
    // A string's content with its escapes resolved: as UTF-8 bytes (valid until the next
    // call) or as text.
    QByteArrayView readStringUtf8();
    QString readString();

    // Where the reader stands, in bytes from the start of the document.
    qsizetype position() const { return m_pos - m_begin; }

    // Skips the next value, whatever its kind, with everything inside it.
    void skipValue();

    // The end of the document: only white space may follow the root value.
    void finish();

    // Fails with quill::Error: the German detail followed by the line and column at which
    // the reader stands, for example "Der Wert von „id“ ist keine UUID (Zeile 4, Spalte 13)."
    [[noreturn]] void fail(const QString& detail) const;

    // The value of a number token returned by readNumber() when it is whole and fits into
    // 64 bits (3, -7, 3.0 and 1e2 are whole; 3.5 is not), else nothing.
    static std::optional<qint64> wholeNumber(QByteArrayView token);

private:
    void skipWhitespace();
    void openContainer(char bracket);
    // Reads the string at m_pos; with a buffer the escapes are resolved into it when needed.
    QByteArrayView scanString(QByteArray* buffer);
    void appendEscape(QByteArray& buffer);
    [[noreturn]] void failSyntax(const QString& detail) const;

    const char* m_begin;
    const char* m_pos;
    const char* m_end;
    QByteArrayView m_key;
    QByteArray m_buffer;
    QByteArray m_keyBuffer;
    // One entry per open container: whether its next member or element is the first.
    std::vector<bool> m_firstInContainer;
};
