/*
 * Turns font table names into a family with bold and italic traits, and hands reading and
 * code-page decoding on to the parser and the code-page tables. faceOf keeps the whole name as the
 * family in two cases: when it has a blank, or when the part after a dash is not made only of
 * style words. Otherwise it splits base and style at the dash, drops one trailing PSMT or MT from
 * the base, maps the base through knownFamilies, and reads the traits from the style words.
 */
#include "platform/RtfReader.h"

#include "platform/RtfCodePages.h"
#include "platform/RtfParser.h"

#include <QHash>

namespace {

// --- Font names ---------------------------------------------------------------------------

// PostScript family parts of common fonts whose family names have blanks.
const QHash<QString, QString>& knownFamilies()
{
    // Built once, on the first call. A base not listed here is used as the family unchanged, so
    // only bases whose family name differs need an entry.
    static const QHash<QString, QString> families{
        {QStringLiteral("TimesNewRomanPS"), QStringLiteral("Times New Roman")},
        {QStringLiteral("TimesNewRoman"), QStringLiteral("Times New Roman")},
        {QStringLiteral("CourierNewPS"), QStringLiteral("Courier New")},
        {QStringLiteral("CourierNew"), QStringLiteral("Courier New")},
        {QStringLiteral("HelveticaNeue"), QStringLiteral("Helvetica Neue")},
        {QStringLiteral("AvenirNext"), QStringLiteral("Avenir Next")},
        {QStringLiteral("AvenirNextCondensed"), QStringLiteral("Avenir Next Condensed")},
        {QStringLiteral("GillSans"), QStringLiteral("Gill Sans")},
        {QStringLiteral("AmericanTypewriter"), QStringLiteral("American Typewriter")},
        {QStringLiteral("HoeflerText"), QStringLiteral("Hoefler Text")},
        {QStringLiteral("SnellRoundhand"), QStringLiteral("Snell Roundhand")},
        {QStringLiteral("MarkerFelt"), QStringLiteral("Marker Felt")},
        {QStringLiteral("ChalkboardSE"), QStringLiteral("Chalkboard SE")},
        {QStringLiteral("BradleyHandITCTT"), QStringLiteral("Bradley Hand")},
        {QStringLiteral("TrebuchetMS"), QStringLiteral("Trebuchet MS")},
        {QStringLiteral("ComicSansMS"), QStringLiteral("Comic Sans MS")},
        {QStringLiteral("LucidaGrande"), QStringLiteral("Lucida Grande")},
        {QStringLiteral("BookAntiqua"), QStringLiteral("Book Antiqua")},
        {QStringLiteral("AppleChancery"), QStringLiteral("Apple Chancery")},
        {QStringLiteral("BigCaslon"), QStringLiteral("Big Caslon")},
        {QStringLiteral("IowanOldStyle"), QStringLiteral("Iowan Old Style")},
        {QStringLiteral("PTSerif"), QStringLiteral("PT Serif")},
        {QStringLiteral("PTSans"), QStringLiteral("PT Sans")},
        {QStringLiteral("PTMono"), QStringLiteral("PT Mono")},
        {QStringLiteral("SavoyeLetPlain"), QStringLiteral("Savoye LET")},
        {QStringLiteral("PalatinoLinotype"), QStringLiteral("Palatino Linotype")},
        {QStringLiteral("GeezaPro"), QStringLiteral("Geeza Pro")},
        {QStringLiteral("LucidaSans"), QStringLiteral("Lucida Sans")},
        {QStringLiteral("SegoeUI"), QStringLiteral("Segoe UI")},
    };
    return families;
}

// This is a plain case-insensitive substring test, not a word match. "SemiBold" contains "bold",
// which is why faceOf looks for semibold before it looks for bold.
bool containsWord(const QString& style, QLatin1StringView word)
{
    return style.contains(word, Qt::CaseInsensitive);
}

// Whether the part of a PostScript face name after its dash names a style ("Bold",
// "BoldItalicMT", "LightOblique"): made of style words only. A family name with a dash of its
// own ("sans-serif", "Noto-Sans") has none there.
bool isStyleName(QString style)
{
    static const QLatin1StringView words[] = {
        QLatin1StringView("Ultra"),   QLatin1StringView("Extra"),  QLatin1StringView("Semi"),      QLatin1StringView("Demi"),
        QLatin1StringView("Bold"),    QLatin1StringView("Black"),  QLatin1StringView("Heavy"),     QLatin1StringView("Light"),
        QLatin1StringView("Thin"),    QLatin1StringView("Medium"), QLatin1StringView("Regular"),   QLatin1StringView("Roman"),
        QLatin1StringView("Book"),    QLatin1StringView("Plain"),  QLatin1StringView("Normal"),    QLatin1StringView("Italic"),
        QLatin1StringView("Oblique"), QLatin1StringView("It"),     QLatin1StringView("Condensed"), QLatin1StringView("Cond"),
        QLatin1StringView("Narrow"),  QLatin1StringView("Wide"),   QLatin1StringView("Expanded"),  QLatin1StringView("PSMT"),
        QLatin1StringView("MT"),      QLatin1StringView("PS"),
    };
    // Strips the longest style word that starts the rest, over and over, ignoring case. Example
    // "BoldItalicMT": "Bold" leaves "ItalicMT"; "Italic" beats "It" and leaves "MT"; "MT" leaves
    // nothing, so the part is a style. "Serif" starts with no word and fails. An empty part
    // passes.
    while (!style.isEmpty()) {
        qsizetype longest = 0;
        for (QLatin1StringView word : words) {
            if (word.size() > longest && style.startsWith(word, Qt::CaseInsensitive))
                longest = word.size();
        }
        if (longest == 0)
            return false;
        style.remove(0, longest);
    }
    return true;
}

} // namespace

std::unique_ptr<QTextDocument> RtfReader::read(const QByteArray& rtf, const FlatRtfd* package)
{
    // The parser lives only for this call; run hands the document it built back to the caller.
    RtfParsing::RtfParser parser(rtf, package);
    return parser.run();
}

RtfReader::Face RtfReader::faceOf(const QString& fontName)
{
    Face face;
    // A name with a blank is already a family name, kept whole with no traits.
    if (fontName.contains(u' ')) {
        face.family = fontName;
        return face;
    }
    // A dash at index 0 counts as none, so the whole name becomes the base. For "Noto-Sans",
    // "Sans" is no style, so the name stays the family.
    const qsizetype dash = fontName.indexOf(u'-');
    if (dash > 0 && !isStyleName(fontName.mid(dash + 1))) {
        face.family = fontName;
        return face;
    }
    QString base = dash > 0 ? fontName.left(dash) : fontName;
    QString style = dash > 0 ? fontName.mid(dash + 1) : QString();
    // Only a base at least three letters longer than the suffix loses it: "ArialMT" becomes
    // "Arial". PSMT is tried first, so "TimesNewRomanPSMT" loses all four letters before the
    // lookup. At most one suffix is dropped.
    for (QLatin1StringView suffix : {QLatin1StringView("PSMT"), QLatin1StringView("MT")}) {
        if (base.size() > suffix.size() + 2 && base.endsWith(suffix)) {
            base.chop(suffix.size());
            break;
        }
    }
    // Dropping MT lets the "It" test below see the end of a style such as "BoldItMT", which
    // becomes "BoldIt" and so italic.
    if (style.endsWith(QLatin1StringView("MT")))
        style.chop(2);
    face.family = knownFamilies().value(base, base);
    // Semibold and demibold faces are not reported as bold, while black and heavy are. Example
    // "TimesNewRomanPS-BoldItalicMT" gives family "Times New Roman", bold and italic. The "It"
    // ending test is case-sensitive, so "Light" does not make a face italic.
    if (!style.isEmpty()) {
        const bool semibold = containsWord(style, QLatin1StringView("semibold"))
            || containsWord(style, QLatin1StringView("demibold")) || containsWord(style, QLatin1StringView("demi"));
        face.bold = !semibold
            && (containsWord(style, QLatin1StringView("bold")) || containsWord(style, QLatin1StringView("black"))
                || containsWord(style, QLatin1StringView("heavy")));
        face.italic = containsWord(style, QLatin1StringView("italic")) || containsWord(style, QLatin1StringView("oblique"))
            || style.endsWith(QLatin1StringView("It"));
    }
    return face;
}

QString RtfReader::decodeCodePage(const QByteArray& bytes, int codePage)
{
    return RtfCodePages::decode(bytes, codePage);
}
