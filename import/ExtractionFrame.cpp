/*
 * Builds and parses the frames exchanged with the extraction workers. frame() puts the magic and a
 * big-endian payload length before a payload; the encode/decode pairs produce and check request,
 * progress and response payloads, with FieldReader walking the response's length-prefixed fields.
 * Reader collects incoming bytes and cuts off one complete frame per call, leaving partial data in
 * place for the next append.
 */
#include "import/ExtractionFrame.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace ExtractionFrame {

namespace {

constexpr char magic[4] = {'Q', 'S', 'X', 'F'};
// Four magic bytes followed by the four-byte length.
constexpr qsizetype headerSize = 8;

// Written big-endian: 300 becomes 00 00 01 2C.
void appendLength(QByteArray& out, quint32 length)
{
    char bytes[4];
    qToBigEndian(length, bytes);
    out.append(bytes, 4);
}

void appendField(QByteArray& out, const QByteArray& field)
{
    appendLength(out, quint32(field.size()));
    out.append(field);
}

// Reads length-prefixed fields from a payload; any overrun makes it fail for good.
class FieldReader {
public:
    // Keeps a reference, so the payload must outlive the reader.
    explicit FieldReader(const QByteArray& payload)
        : m_payload(payload)
    {
    }

    std::optional<QByteArray> bytes()
    {
        // Fewer than four bytes left for a length prefix means no field.
        if (m_payload.size() - m_position < 4)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(m_payload.constData() + m_position);
        m_position += 4;
        // The comparison is done in 64 bits, so a length close to 2^32 cannot wrap around and
        // pass.
        if (quint64(m_payload.size() - m_position) < length)
            return std::nullopt;
        QByteArray field = m_payload.mid(m_position, qsizetype(length));
        m_position += qsizetype(length);
        return field;
    }

    std::optional<QString> text()
    {
        const std::optional<QByteArray> raw = bytes();
        if (!raw)
            return std::nullopt;
        // Invalid UTF-8 refuses the whole field instead of letting replacement characters through.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = decoder(*raw);
        if (decoder.hasError())
            return std::nullopt;
        return decoded;
    }

    std::optional<char> byte()
    {
        if (m_position >= m_payload.size())
            return std::nullopt;
        return m_payload.at(m_position++);
    }

    bool atEnd() const { return m_position == m_payload.size(); }

private:
    const QByteArray& m_payload;
    qsizetype m_position = 0;
};

} // namespace

QByteArray frame(const QByteArray& payload)
{
    QByteArray out;
    out.reserve(headerSize + payload.size());
    out.append(magic, 4);
    appendLength(out, quint32(payload.size()));
    out.append(payload);
    return out;
}

QByteArray encodeRequest(const QString& filePath)
{
    return filePath.toUtf8();
}

std::optional<QString> decodeRequest(const QByteArray& payload)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = decoder(payload);
    // Invalid UTF-8, an empty path and an embedded NUL are all refused.
    if (decoder.hasError() || path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    return path;
}

QByteArray encodeProgress()
{
    return QByteArrayLiteral("P");
}

bool isProgress(const QByteArray& payload)
{
    return payload == "P";
}

QByteArray encodeResponse(const Response& response)
{
    QByteArray out;
    if (response.text) {
        out.append('T');
        appendField(out, response.text->toUtf8());
        // A flag byte (1 or 0) tells whether a rich-text field follows: text "Hi" without rich
        // text encodes as 'T', 00 00 00 02, 'H', 'i', 00.
        out.append(response.richTextData ? '\1' : '\0');
        if (response.richTextData)
            appendField(out, *response.richTextData);
    } else {
        out.append('E');
        appendField(out, response.errorDescription.toUtf8());
    }
    return out;
}

std::optional<Response> decodeResponse(const QByteArray& payload)
{
    FieldReader reader(payload);
    const std::optional<char> kind = reader.byte();
    Response response;
    if (kind == 'T') {
        response.text = reader.text();
        const std::optional<char> hasRich = reader.byte();
        // A missing text, a missing flag or a flag other than 0 and 1 makes the whole response
        // invalid.
        if (!response.text || !hasRich || (*hasRich != 0 && *hasRich != 1))
            return std::nullopt;
        if (*hasRich == 1) {
            response.richTextData = reader.bytes();
            if (!response.richTextData)
                return std::nullopt;
        }
    } else if (kind == 'E') {
        const std::optional<QString> description = reader.text();
        if (!description)
            return std::nullopt;
        response.errorDescription = *description;
    } else {
        return std::nullopt;
    }
    // Trailing bytes after the last field make the payload invalid.
    if (!reader.atEnd())
        return std::nullopt;
    return response;
}

Reader::State Reader::next(QByteArray& payload)
{
    // Only as many magic bytes as are buffered are compared, so "QS" waits for more while "QX" is
    // invalid at once; an empty buffer waits.
    const qsizetype available = std::min<qsizetype>(m_buffer.size(), 4);
    if (std::memcmp(m_buffer.constData(), magic, size_t(available)) != 0)
        return State::invalid;
    if (m_buffer.size() < headerSize)
        return State::needMore;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + 4);
    // The length is checked before any payload is awaited, so an oversized announcement fails at
    // once instead of buffering toward it.
    if (length > maximumPayload)
        return State::invalid;
    if (m_buffer.size() - headerSize < qsizetype(length))
        return State::needMore;
    payload = m_buffer.mid(headerSize, qsizetype(length));
    // Exactly one frame is removed; the bytes after it stay for the next call. On `invalid`
    // nothing is removed, so later calls keep reporting it.
    m_buffer.remove(0, headerSize + qsizetype(length));
    return State::frame;
}

} // namespace ExtractionFrame
