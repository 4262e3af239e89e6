#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The messages between the program and its extraction worker processes. Every message is one
// frame: the four bytes "QSXF", the payload's length as a 32-bit big-endian number, then the
// payload. A request's payload is the file path in UTF-8. While it reads a file, the worker
// may send progress frames, whose payload is the one byte 'P' (one more part of the file, a
// PDF page, has been read). The response's payload starts with one kind byte: 'T' (extracted)
// followed by the plain text and the encoded rich text, or 'E' (the extractor threw) followed
// by the error's description; every text and byte field is a 32-bit big-endian length and its
// bytes, texts in UTF-8. Readers accept nothing else.
namespace ExtractionFrame {

// Frames larger than this are refused (a poem's text and rich text never come near it).
constexpr quint32 maximumPayload = 256u * 1024u * 1024u;

struct Response {
    bool operator==(const Response&) const = default;

    // Set when the extraction succeeded: the plain text and the flat RTFD of the rich text
    // (absent for PDF and when it could not be encoded).
    std::optional<QString> text;
    std::optional<QByteArray> richTextData;
    // The error's description when the extractor threw.
    QString errorDescription;
};

QByteArray frame(const QByteArray& payload);

QByteArray encodeRequest(const QString& filePath);
std::optional<QString> decodeRequest(const QByteArray& payload);

// A progress frame's payload.
QByteArray encodeProgress();
bool isProgress(const QByteArray& payload);

QByteArray encodeResponse(const Response& response);
// Nothing when the payload is not exactly one well-formed response.
std::optional<Response> decodeResponse(const QByteArray& payload);

// Cuts frames off the front of a growing byte buffer.
class Reader {
public:
    enum class State { needMore, frame, invalid };

    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    // `frame`: the next payload is in `payload` and removed from the buffer. `invalid`: the
    // buffer does not start with a frame header, or announces a frame that is too large.
    State next(QByteArray& payload);
    bool isEmpty() const { return m_buffer.isEmpty(); }

private:
    QByteArray m_buffer;
};

} // namespace ExtractionFrame
