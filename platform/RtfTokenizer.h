#pragma once

#include <QByteArrayView>

#include <string_view>

// Splits RTF bytes into tokens: group starts and ends, control words with their optional
// parameter, control symbols, \'xx bytes and runs of plain text. It knows nothing of what
// the words mean; the reader asks it to skip a group or binary data when a word says so.
// Outside input: numbers are clamped, names are cut to 32 letters, nothing reads past the end.
class RtfTokenizer {
public:
    struct Token {
        enum class Kind {
            groupStart,
            groupEnd,
            controlWord,   // word, hasParameter, parameter
            controlSymbol, // symbol: the character after the backslash
            hexByte,       // byte: the value of \'xx
            text,          // text: 7-bit characters other than braces, backslashes, line ends and controls
            highByte,      // byte: one raw byte of 0x80 or more
            nothing,       // line ends, other control characters, a broken \'x: no meaning in RTF
            end,
        };
        Kind kind = Kind::end;
        std::string_view word;
        bool hasParameter = false;
        int parameter = 0;
        char symbol = 0;
        unsigned char byte = 0;
        QByteArrayView text;
    };

    explicit RtfTokenizer(QByteArrayView rtf)
        : m_position(rtf.data())
        , m_end(rtf.data() + rtf.size())
    {
    }

    bool atEnd() const { return m_position >= m_end; }
    Token next();
    // Skips the rest of the group the last token opened or stands in, nested groups and
    // \binN data included, up to and with its closing brace. False when the input ends first.
    bool skipGroup();
    // Skips binary data after \binN (never past the end).
    void skipBinary(qint64 count);

private:
    Token controlSequence();

    const char* m_position;
    const char* m_end;
};
