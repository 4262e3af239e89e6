#pragma once

#include "platform/JsonPullReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Typed reading of the members of the files this subsystem writes, on top of the streaming
// reader: every fault fails with a German description that names the member and the record it
// belongs to, for example "„inPodcast“ in Gedicht 3 muss ein Wahrheitswert sein, ist aber ein
// Text (Zeile 40, Spalte 20)." Required members may be neither missing nor null; optional
// members read as absent when missing or null.
class StrictJsonDecoder {
public:
    explicit StrictJsonDecoder(QByteArrayView json);

    JsonPullReader& reader() { return m_reader; }

    // The record the next members belong to ("Gedicht 3"); empty for the root.
    void setRecord(const QString& record) { m_record = record; }
    const QString& record() const { return m_record; }

    // Begins the object of the current record; fails when the next value is something else.
    void beginRecordObject();

    // The value of the member whose name the reader has just read.
    QString requiredString();
    bool requiredBoolean();
    qint64 requiredInteger();
    QDateTime requiredDate();
    QUuid requiredUuid();
    // Begins the array value of the member.
    void beginRequiredArray();

    std::optional<QString> optionalString();
    std::optional<QDateTime> optionalDate();
    std::optional<QUuid> optionalUuid();
    std::optional<QByteArray> optionalBytes();
    // The place of a bytes member's string in the document (offset and length of the token,
    // quotes and escapes included), its base64 checked but not decoded.
    struct Token {
        qsizetype offset;
        qsizetype length;
    };
    std::optional<Token> optionalBase64Token();
    // True (the array begun) when the member holds an array; false when it is null.
    bool beginOptionalArray();

    // Fails for a required member the record lacks.
    void requirePresent(bool present, const char* key);

    // "„key“ in Gedicht 3" for the member just read.
    QString member() const;
    [[noreturn]] void fail(const QString& detail) const { m_reader.fail(detail); }

private:
    void expect(JsonPullReader::Kind kind);
    void expectRequired(JsonPullReader::Kind kind);
    QDateTime date();
    QUuid uuid();

    JsonPullReader m_reader;
    QString m_record;
};
