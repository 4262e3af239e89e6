#include "import/DocxStyles.h"

#include <QSet>

namespace DocxParts {

QString readRunProps(QXmlStreamReader& xml, RunProps& props)
{
    QString style;
    while (xml.readNextStartElement()) {
        const QStringView name = wordName(xml);
        if (name == u"b")
            props.bold = onOff(xml);
        else if (name == u"i")
            props.italic = onOff(xml);
        else if (name == u"u")
            props.underline = onOff(xml);
        else if (name == u"strike" || name == u"dstrike")
            props.strikeOut = onOff(xml);
        else if (name == u"sz") {
            if (const auto halfPoints = number(wordAttribute(xml, u"val")); halfPoints && *halfPoints >= 0)
                props.size = *halfPoints / 2.0;
        } else if (name == u"color") {
            const QStringView v = wordAttribute(xml, u"val");
            if (v == u"auto")
                props.color.reset();
            else if (const auto c = hexColor(v))
                props.color = c;
        } else if (name == u"highlight") {
            props.highlight = highlightColor(wordAttribute(xml, u"val"));
        } else if (name == u"shd") {
            props.shading = hexColor(wordAttribute(xml, u"fill"));
        } else if (name == u"vertAlign") {
            const QStringView v = wordAttribute(xml, u"val");
            if (v == u"superscript")
                props.verticalAlignment = QTextCharFormat::AlignSuperScript;
            else if (v == u"subscript")
                props.verticalAlignment = QTextCharFormat::AlignSubScript;
            else
                props.verticalAlignment = QTextCharFormat::AlignNormal;
        } else if (name == u"rFonts") {
            QStringView family = wordAttribute(xml, u"ascii");
            if (family.isEmpty())
                family = wordAttribute(xml, u"hAnsi");
            if (!family.isEmpty())
                props.family = family.toString();
        } else if (name == u"rStyle") {
            style = wordAttribute(xml, u"val").toString();
        }
        xml.skipCurrentElement();
    }
    return style;
}

std::optional<Alignment> alignmentOf(QStringView v)
{
    if (v == u"left")
        return Alignment::left;
    if (v == u"start")
        return Alignment::natural;
    if (v == u"center")
        return Alignment::center;
    if (v == u"right" || v == u"end")
        return Alignment::right;
    if (v == u"both" || v == u"distribute" || v == u"justify" || v == u"lowKashida" || v == u"mediumKashida"
        || v == u"highKashida" || v == u"thaiDistribute")
        return Alignment::justified;
    return std::nullopt;
}

QString readParaProps(QXmlStreamReader& xml, ParaProps& props, RunProps* markProps)
{
    QString style;
    while (xml.readNextStartElement()) {
        const QStringView name = wordName(xml);
        if (name == u"pStyle") {
            style = wordAttribute(xml, u"val").toString();
        } else if (name == u"jc") {
            if (const auto a = alignmentOf(wordAttribute(xml, u"val")))
                props.alignment = a;
        } else if (name == u"spacing") {
            if (const auto v = number(wordAttribute(xml, u"before")))
                props.spaceBefore = *v / 20.0;
            if (const auto v = number(wordAttribute(xml, u"after")))
                props.spaceAfter = *v / 20.0;
            const QStringView rule = wordAttribute(xml, u"lineRule");
            if (rule.isEmpty() || rule == u"auto") {
                if (const auto v = number(wordAttribute(xml, u"line")))
                    props.lineHeightMultiple = *v / 240.0;
            }
        } else if (name == u"rPr" && markProps) {
            readRunProps(xml, *markProps);
            continue;
        }
        xml.skipCurrentElement();
    }
    return style;
}

void StyleSheet::read(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    enterRoot(xml);
    while (xml.readNextStartElement()) {
        const QStringView name = wordName(xml);
        if (name == u"docDefaults")
            readDefaults(xml);
        else if (name == u"style")
            readStyle(xml);
        else
            xml.skipCurrentElement();
    }
    checkFinished(xml);
}

void StyleSheet::readDefaults(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement()) {
        const QStringView name = wordName(xml);
        if (name == u"rPrDefault" || name == u"pPrDefault") {
            while (xml.readNextStartElement()) {
                const QStringView inner = wordName(xml);
                if (inner == u"rPr")
                    readRunProps(xml, m_defaultRun);
                else if (inner == u"pPr")
                    readParaProps(xml, m_defaultPara, nullptr);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void StyleSheet::readStyle(QXmlStreamReader& xml)
{
    const QStringView type = wordAttribute(xml, u"type");
    const QString id = wordAttribute(xml, u"styleId").toString();
    const QStringView defaultFlag = wordAttribute(xml, u"default");
    const bool isDefault = defaultFlag == u"1" || defaultFlag == u"true" || defaultFlag == u"on";
    Style style;
    const bool paragraph = type == u"paragraph";
    const bool character = type == u"character";
    while (xml.readNextStartElement()) {
        const QStringView name = wordName(xml);
        if (name == u"basedOn") {
            style.basedOn = wordAttribute(xml, u"val").toString();
        } else if (name == u"rPr") {
            readRunProps(xml, style.run);
            continue;
        } else if (name == u"pPr") {
            readParaProps(xml, style.para, nullptr);
            continue;
        }
        xml.skipCurrentElement();
    }
    if (paragraph) {
        m_paragraphStyles.insert(id, style);
        if (isDefault && m_defaultParagraphStyle.isEmpty())
            m_defaultParagraphStyle = id;
    } else if (character) {
        m_characterStyles.insert(id, style);
    }
}

StyleSheet::Style StyleSheet::resolved(const QString& id, const QHash<QString, Style>& styles, QHash<QString, Style>& cache)
{
    if (const auto it = cache.constFind(id); it != cache.constEnd())
        return *it;
    // Walk the basedOn chain (bounded, cycles cut), then apply it from the base down.
    QList<const Style*> chain;
    QSet<QString> seen;
    QString current = id;
    while (!current.isEmpty() && !seen.contains(current) && chain.size() < maxNesting) {
        const auto it = styles.constFind(current);
        if (it == styles.constEnd())
            break;
        seen.insert(current);
        chain.append(&*it);
        current = it->basedOn;
    }
    Style result;
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        result.run.overlay((*it)->run);
        result.para.overlay((*it)->para);
    }
    cache.insert(id, result);
    return result;
}

} // namespace DocxParts
