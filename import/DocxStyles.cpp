/*
 * Reads WordprocessingML run and paragraph properties off the scanner into structs whose fields
 * stay unset unless the XML names them, and builds the style sheet from styles.xml: document
 * defaults plus paragraph and character styles keyed by styleId. Every reader loops over the
 * children of the element the scanner stands on and leaves the scanner on that element's end, so
 * callers must not skip it again. Resolving a style id walks its basedOn chain, overlays the found
 * styles from the base down and caches the result per id.
 */
#include "import/DocxStyles.h"

#include <QSet>

namespace DocxParts {

// Children are matched by local name in the word namespace only; elements of other namespaces get
// an empty name from wordName and fall through to the skip. A property is written only when its
// element appears, so absent ones stay unset for a later overlay.
QString readRunProps(XmlScanner& xml, RunProps& props)
{
    QString style;
    while (xml.readNextStartElement()) {
        const QByteArrayView name = wordName(xml);
        if (name == "b")
            props.bold = onOff(xml);
        else if (name == "i")
            props.italic = onOff(xml);
        else if (name == "u")
            props.underline = onOff(xml);
        else if (name == "strike" || name == "dstrike")
            props.strikeOut = onOff(xml);
        else if (name == "sz") {
            // Sizes are in half-points: val "24" gives 12.0 pt; negative or non-numeric values
            // leave the size as it was.
            if (const auto halfPoints = number(wordAttribute(xml, "val")); halfPoints && *halfPoints >= 0)
                props.size = *halfPoints / 2.0;
        } else if (name == "color") {
            const QByteArrayView v = wordAttribute(xml, "val");
            // "auto" drops a colour set earlier in these same props; a value that is not six hex
            // digits leaves it unchanged.
            if (v == "auto")
                props.color.reset();
            else if (const auto c = hexColor(v))
                props.color = c;
        } else if (name == "highlight") {
            // Assigned whatever the name, so an unknown name or "none" clears an earlier
            // highlight.
            props.highlight = highlightColor(wordAttribute(xml, "val"));
        } else if (name == "shd") {
            // A fill that is not six hex digits, such as "auto", yields no shading.
            props.shading = hexColor(wordAttribute(xml, "fill"));
        } else if (name == "vertAlign") {
            // Any other value, an absent one included, resets to normal alignment rather than
            // leaving it as it was.
            const QByteArrayView v = wordAttribute(xml, "val");
            if (v == "superscript")
                props.verticalAlignment = QTextCharFormat::AlignSuperScript;
            else if (v == "subscript")
                props.verticalAlignment = QTextCharFormat::AlignSubScript;
            else
                props.verticalAlignment = QTextCharFormat::AlignNormal;
        } else if (name == "rFonts") {
            // The ascii font wins; hAnsi is used only when ascii is absent or empty; other font
            // attributes are ignored.
            QByteArrayView family = wordAttribute(xml, "ascii");
            if (family.isEmpty())
                family = wordAttribute(xml, "hAnsi");
            if (!family.isEmpty())
                props.family = toString(family);
        } else if (name == "rStyle") {
            // The character style is handed back to the caller instead of being stored in the
            // props.
            style = toString(wordAttribute(xml, "val"));
        }
        // Moves to the end of the child just handled, so the next readNextStartElement finds its
        // sibling and does not descend into it.
        xml.skipCurrentElement();
    }
    return style;
}

// Maps a w:jc value to an alignment; "left" stays apart from "start" (natural). An unknown value
// gives nothing, so the caller keeps its current alignment.
std::optional<Alignment> alignmentOf(QByteArrayView v)
{
    if (v == "left")
        return Alignment::left;
    if (v == "start")
        return Alignment::natural;
    if (v == "center")
        return Alignment::center;
    if (v == "right" || v == "end")
        return Alignment::right;
    if (v == "both" || v == "distribute" || v == "justify" || v == "lowKashida" || v == "mediumKashida" || v == "highKashida"
        || v == "thaiDistribute")
        return Alignment::justified;
    return std::nullopt;
}

// A nested rPr (the paragraph mark's run properties) goes into `markProps` only when it is
// non-null; otherwise it is skipped like any unknown child.
QString readParaProps(XmlScanner& xml, ParaProps& props, RunProps* markProps)
{
    QString style;
    while (xml.readNextStartElement()) {
        const QByteArrayView name = wordName(xml);
        if (name == "pStyle") {
            style = toString(wordAttribute(xml, "val"));
        } else if (name == "jc") {
            if (const auto a = alignmentOf(wordAttribute(xml, "val")))
                props.alignment = a;
        } else if (name == "spacing") {
            // Spacing is in twentieths of a point: before="240" gives 12 pt.
            if (const auto v = number(wordAttribute(xml, "before")))
                props.spaceBefore = *v / 20.0;
            if (const auto v = number(wordAttribute(xml, "after")))
                props.spaceAfter = *v / 20.0;
            const QByteArrayView rule = wordAttribute(xml, "lineRule");
            // Line spacing is kept only as a multiple, when lineRule is "auto" or absent:
            // line="360" gives 1.5; exact and atLeast rules are ignored.
            if (rule.isEmpty() || rule == "auto") {
                if (const auto v = number(wordAttribute(xml, "line")))
                    props.lineHeightMultiple = *v / 240.0;
            }
        } else if (name == "rPr" && markProps) {
            readRunProps(xml, *markProps);
            // readRunProps already leaves the scanner on the rPr's end, so it is not skipped
            // again.
            continue;
        }
        xml.skipCurrentElement();
    }
    return style;
}

// The root's name is not checked; only docDefaults and style children are read. Malformed XML ends
// in the scanner's Error.
void StyleSheet::read(const QByteArray& bytes)
{
    XmlScanner xml(bytes);
    xml.enterRoot();
    while (xml.readNextStartElement()) {
        const QByteArrayView name = wordName(xml);
        if (name == "docDefaults")
            readDefaults(xml);
        else if (name == "style")
            readStyle(xml);
        else
            xml.skipCurrentElement();
    }
}

void StyleSheet::readDefaults(XmlScanner& xml)
{
    while (xml.readNextStartElement()) {
        const QByteArrayView name = wordName(xml);
        // rPr and pPr are accepted under either wrapper; the inner loop ends on the wrapper's end,
        // so no skip follows it.
        if (name == "rPrDefault" || name == "pPrDefault") {
            while (xml.readNextStartElement()) {
                const QByteArrayView inner = wordName(xml);
                if (inner == "rPr")
                    readRunProps(xml, m_defaultRun);
                else if (inner == "pPr")
                    readParaProps(xml, m_defaultPara, nullptr);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void StyleSheet::readStyle(XmlScanner& xml)
{
    // Attributes belong to the current start element, so they are read, and the type compared,
    // before the loop moves into the children.
    const QByteArrayView type = wordAttribute(xml, "type");
    const QString id = toString(wordAttribute(xml, "styleId"));
    const QByteArrayView defaultFlag = wordAttribute(xml, "default");
    const bool isDefault = defaultFlag == "1" || defaultFlag == "true" || defaultFlag == "on";
    Style style;
    const bool paragraph = type == "paragraph";
    const bool character = type == "character";
    while (xml.readNextStartElement()) {
        const QByteArrayView name = wordName(xml);
        if (name == "basedOn") {
            style.basedOn = toString(wordAttribute(xml, "val"));
        } else if (name == "rPr") {
            readRunProps(xml, style.run);
            continue;
        } else if (name == "pPr") {
            readParaProps(xml, style.para, nullptr);
            continue;
        }
        xml.skipCurrentElement();
    }
    // Styles of other types (table, numbering) are read but dropped. A repeated id replaces the
    // earlier style; the first paragraph style flagged default stays the default.
    if (paragraph) {
        m_paragraphStyles.insert(id, style);
        if (isDefault && m_defaultParagraphStyle.isEmpty())
            m_defaultParagraphStyle = id;
    } else if (character) {
        m_characterStyles.insert(id, style);
    }
}

// A style id whose result is cached is answered at once; an unknown or empty id resolves to an
// empty Style, and that is cached as well.
StyleSheet::Style StyleSheet::resolved(const QString& id, const QHash<QString, Style>& styles, QHash<QString, Style>& cache)
{
    if (const auto it = cache.constFind(id); it != cache.constEnd())
        return *it;
    // Walk the basedOn chain (bounded, cycles cut), then apply it from the base down.
    QList<const Style*> chain;
    QSet<QString> seen;
    QString current = id;
    // The walk stops at an empty basedOn, at an id with no style, on a repeat (A based on B based
    // on A), or after maxNesting (64) styles.
    while (!current.isEmpty() && !seen.contains(current) && chain.size() < maxNesting) {
        const auto it = styles.constFind(current);
        if (it == styles.constEnd())
            break;
        seen.insert(current);
        chain.append(&*it);
        current = it->basedOn;
    }
    Style result;
    // Applied from the base down so the derived style wins: base bold with size 12 and derived
    // size 14 gives bold at 14 pt.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        result.run.overlay((*it)->run);
        result.para.overlay((*it)->para);
    }
    cache.insert(id, result);
    return result;
}

} // namespace DocxParts
