#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Stepping through UTF-16 text by Unicode scalar values. A lone surrogate stands for itself.
namespace UnicodeScalar {

// The scalar at `i` and, in `length`, how many code units it takes (1 or 2).
inline char32_t at(QStringView text, qsizetype i, qsizetype* length)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *length = 1;
    return c.unicode();
}

inline void append(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

} // namespace UnicodeScalar
