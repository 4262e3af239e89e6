#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// Strict reading of the program's JSON files. Every failure throws quill::Error with a German
// description naming the document and what is wrong with it, for example
// "Der Importbericht konnte nicht gelesen werden: Der Schlüssel „summary“ fehlt."
// Keys a reader does not ask for are ignored.
class JsonReader {
public:
    // `document` names the file in messages, with its article ("Der Importbericht").
    explicit JsonReader(QString document);

    // Reads and parses the file at `path`.
    QJsonValue parseFile(const QString& path) const;
    QJsonValue parse(const QByteArray& bytes) const;

    QJsonObject object(const QJsonValue& value, const QString& what) const;
    QJsonArray array(const QJsonValue& value, const QString& what) const;

    // Required members: missing keys and wrong types fail.
    QJsonValue required(const QJsonObject& object, const QString& key) const;
    QString string(const QJsonObject& object, const QString& key) const;
    QUuid uuid(const QJsonObject& object, const QString& key) const;
    QDateTime date(const QJsonObject& object, const QString& key) const;
    QJsonArray array(const QJsonObject& object, const QString& key) const;

    // Optional members: a missing key and null both give nothing; other types fail.
    std::optional<QString> optionalString(const QJsonObject& object, const QString& key) const;
    std::optional<QByteArray> optionalBytes(const QJsonObject& object, const QString& key) const;

    [[noreturn]] void fail(const QString& detail) const;

    // The value forms, without a document: nothing when the text is not in the form.
    // A UUID: 36 hexadecimal characters (either case) in groups 8-4-4-4-12, no braces.
    static std::optional<QUuid> parseUuid(const QString& text);
    // A date: YYYY-MM-DDThh:mm:ss followed by "Z" or an offset ±hh:mm; no fractions.
    static std::optional<QDateTime> parseDate(const QString& text);
    // Standard base64 with "=" padding, no white space.
    static std::optional<QByteArray> parseBase64(const QString& text);
    static std::optional<QByteArray> parseBase64(QByteArrayView text);
    // Whether parseBase64() would accept the text, without decoding it.
    static bool isBase64(QByteArrayView text);

private:
    QString m_document;
};
