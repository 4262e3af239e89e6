#include "platform/CaseFolding.h"

#include "platform/UnicodeScalar.h"

#include <QChar>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

// The text mapped by one of ICU's whole-string case mappings (UTF-16 in and out, as QString):
// the result may be longer than the input ("ß" folds to "ss"), so an overflow is retried at the
// size ICU reports.
template <typename Map>
QString mapped(QStringView text, Map map)
{
    if (text.isEmpty())
        return text.toString();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    QString out(text.size() + 8, Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = map(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), source, int32_t(text.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        error = U_ZERO_ERROR;
        length = map(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), source, int32_t(text.size()), &error);
    }
    out.resize(U_SUCCESS(error) ? length : 0);
    return out;
}

} // namespace

namespace CaseFolding {

QString folded(QStringView text)
{
    return mapped(text, [](UChar* to, int32_t capacity, const UChar* from, int32_t length, UErrorCode* error) {
        return u_strFoldCase(to, capacity, from, length, U_FOLD_CASE_DEFAULT, error);
    });
}

QString foldedIgnoringDiacritics(QStringView text)
{
    // Decomposed first, so that the marks split off the letters; the full foldings that
    // make marks of their own (as "ΐ") give them decomposed as well.
    const QString foldedText = folded(text.toString().normalized(QString::NormalizationForm_D));
    QString out;
    out.reserve(foldedText.size());
    for (qsizetype i = 0; i < foldedText.size();) {
        qsizetype length = 1;
        const char32_t c = UnicodeScalar::at(foldedText, i, &length);
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            out.append(QStringView(foldedText).sliced(i, length));
        i += length;
    }
    return out;
}

int compare(QStringView a, QStringView b)
{
    return QStringView(folded(a)).compare(QStringView(folded(b)), Qt::CaseSensitive);
}

bool equal(QStringView a, QStringView b)
{
    return compare(a, b) == 0;
}

QString lowerCased(QStringView text)
{
    // The root locale: no Turkish or Lithuanian rules; the final sigma is decided by context.
    return mapped(text, [](UChar* to, int32_t capacity, const UChar* from, int32_t length, UErrorCode* error) {
        return u_strToLower(to, capacity, from, length, "", error);
    });
}

} // namespace CaseFolding
