/*
 * Supplies the reader's user-facing messages (in German) and small parsers for WordprocessingML
 * attribute values: on/off flags, numbers, six-digit hex colours and named highlight colours. Each
 * parser returns nothing for text it cannot read, so callers can leave a property unset.
 */
#include "import/DocxXml.h"

#include <QHash>

#include <cmath>

namespace DocxParts {

QString notDocxMessage()
{
    return QStringLiteral("Die Datei ist kein gültiges DOCX-Dokument.");
}
QString unreadableMessage()
{
    return QStringLiteral("Die Datei konnte nicht gelesen werden.");
}
QString encryptedMessage()
{
    return QStringLiteral("Das DOCX-Dokument ist verschlüsselt.");
}
QString damagedMessage()
{
    return QStringLiteral("Das DOCX-Dokument ist beschädigt.");
}
QString tooLargeMessage()
{
    return QStringLiteral("Ein Teil des DOCX-Dokuments ist zu groß.");
}
QString tooLongMessage()
{
    return QStringLiteral("Das DOCX-Dokument ist zu umfangreich.");
}
QString noBodyMessage()
{
    return QStringLiteral("Dem DOCX-Dokument fehlt der Textteil (word/document.xml).");
}
QString declarationMessage()
{
    return QStringLiteral("Das DOCX-Dokument enthält unzulässige XML-Deklarationen (DTD oder Entitäten).");
}

// Every value but the four "off" spellings counts as on, an absent val (empty view) included:
// <w:b/> gives true, w:val="0" gives false.
bool onOff(const XmlScanner& xml)
{
    const QByteArrayView v = wordAttribute(xml, "val");
    return !(v == "0" || v == "false" || v == "off" || v == "none");
}

// Non-numeric text gives nothing, and so does text that parses to infinity or NaN: "12.5" gives
// 12.5, "abc" nothing.
std::optional<double> number(QByteArrayView text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> number(QStringView text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Exactly six hex digits are required: "FF0000" gives red, while "auto" and "#FF0000" fail on
// their length. QColor::fromRgb(QRgb) ignores the alpha bits, so the colour is opaque.
std::optional<QColor> hexColor(QByteArrayView text)
{
    if (text.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgb(QRgb(rgb));
}

// Names match case-sensitively; an unknown name, "none" included, gives nothing.
std::optional<QColor> highlightColor(QByteArrayView name)
{
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("black"), 0x000000},     {QStringLiteral("blue"), 0x0000FF},
        {QStringLiteral("cyan"), 0x00FFFF},      {QStringLiteral("green"), 0x00FF00},
        {QStringLiteral("magenta"), 0xFF00FF},   {QStringLiteral("red"), 0xFF0000},
        {QStringLiteral("yellow"), 0xFFFF00},    {QStringLiteral("white"), 0xFFFFFF},
        {QStringLiteral("darkBlue"), 0x000080},  {QStringLiteral("darkCyan"), 0x008080},
        {QStringLiteral("darkGreen"), 0x008000}, {QStringLiteral("darkMagenta"), 0x800080},
        {QStringLiteral("darkRed"), 0x800000},   {QStringLiteral("darkYellow"), 0x808000},
        {QStringLiteral("darkGray"), 0x808080},  {QStringLiteral("lightGray"), 0xC0C0C0},
    };
    const auto it = colors.constFind(QString::fromUtf8(name));
    if (it == colors.constEnd())
        return std::nullopt;
    return QColor::fromRgb(*it);
}

} // namespace DocxParts
