/*
 * Holds run and paragraph properties as sets of optional fields, so that "not given" differs from
 * "off", and a style sheet that layers them. overlay() merges one layer onto another, taking only
 * the fields the upper layer sets, and format() turns the merged result into Qt text formats.
 * StyleSheet is filled by read() from styles.xml; its getters then resolve ids through basedOn
 * chains and cache the result per style kind.
 */
#pragma once

// Run and paragraph properties of a DOCX document and the style sheet that resolves them
// (document defaults, paragraph and character styles through their basedOn chains).
// Internal to the DOCX reader.

#include "import/DocxXml.h"
#include "platform/RichTextFormat.h"

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace DocxParts {

using RichTextFormat::Alignment;

// Each unset field means this layer says nothing about that property.
struct RunProps {
    std::optional<QString> family;
    std::optional<double> size;
    std::optional<bool> bold, italic, underline, strikeOut;
    std::optional<QColor> color, highlight, shading;
    std::optional<QTextCharFormat::VerticalAlignment> verticalAlignment;

    bool operator==(const RunProps&) const = default;

    // Set fields of `o` replace this one's; unset fields never clear anything, so an overlay can
    // add or change a property but never remove it.
    void overlay(const RunProps& o)
    {
        auto take = [](auto& mine, const auto& theirs) {
            if (theirs)
                mine = theirs;
        };
        take(family, o.family);
        take(size, o.size);
        take(bold, o.bold);
        take(italic, o.italic);
        take(underline, o.underline);
        take(strikeOut, o.strikeOut);
        take(color, o.color);
        take(highlight, o.highlight);
        take(shading, o.shading);
        take(verticalAlignment, o.verticalAlignment);
    }

    // Only set fields reach the format; a false bold, italic, underline or strike-out adds
    // nothing, just like an unset one.
    QTextCharFormat format() const
    {
        QTextCharFormat f;
        if (family)
            RichTextFormat::setFontFamily(f, *family);
        if (size)
            f.setFontPointSize(*size);
        if (bold.value_or(false))
            f.setFontWeight(QFont::Bold);
        if (italic.value_or(false))
            f.setFontItalic(true);
        if (underline.value_or(false))
            f.setFontUnderline(true);
        if (strikeOut.value_or(false))
            f.setFontStrikeOut(true);
        if (color)
            f.setForeground(*color);
        // A highlight takes precedence over shading for the background; shading is used only
        // without one.
        if (highlight)
            f.setBackground(*highlight);
        else if (shading)
            f.setBackground(*shading);
        if (verticalAlignment)
            f.setVerticalAlignment(*verticalAlignment);
        return f;
    }
};

struct ParaProps {
    std::optional<Alignment> alignment;
    std::optional<double> spaceBefore, spaceAfter, lineHeightMultiple;

    bool operator==(const ParaProps&) const = default;

    // Same rule as RunProps::overlay: only fields `o` sets are taken.
    void overlay(const ParaProps& o)
    {
        if (o.alignment)
            alignment = o.alignment;
        if (o.spaceBefore)
            spaceBefore = o.spaceBefore;
        if (o.spaceAfter)
            spaceAfter = o.spaceAfter;
        if (o.lineHeightMultiple)
            lineHeightMultiple = o.lineHeightMultiple;
    }

    QTextBlockFormat format() const
    {
        QTextBlockFormat f;
        if (alignment)
            RichTextFormat::setAlignment(f, *alignment);
        if (spaceBefore)
            f.setTopMargin(*spaceBefore);
        if (spaceAfter)
            f.setBottomMargin(*spaceAfter);
        // A multiple of 1.0, zero or negative is not written, so 1.5 sets a line height while 1.0
        // leaves the block at its default.
        if (lineHeightMultiple && *lineHeightMultiple > 0 && *lineHeightMultiple != 1.0)
            RichTextFormat::setLineHeightMultiple(f, *lineHeightMultiple);
        return f;
    }
};

// Reads the children of a run-properties element (w:rPr). Returns the character style.
QString readRunProps(XmlScanner& xml, RunProps& props);
std::optional<Alignment> alignmentOf(QByteArrayView v);
// Reads the children of a paragraph-properties element (w:pPr). Returns the paragraph style.
QString readParaProps(XmlScanner& xml, ParaProps& props, RunProps* markProps);

// read() must come first; the getters are not const because they fill the resolution caches.
class StyleSheet {
public:
    void read(const QByteArray& bytes);

    const RunProps& defaultRun() const { return m_defaultRun; }
    const ParaProps& defaultPara() const { return m_defaultPara; }
    const QString& defaultParagraphStyle() const { return m_defaultParagraphStyle; }

    // The properties a paragraph style gives, through its basedOn chain.
    RunProps paragraphRun(const QString& id) { return resolved(id, m_paragraphStyles, m_resolvedParagraph).run; }
    ParaProps paragraphPara(const QString& id) { return resolved(id, m_paragraphStyles, m_resolvedParagraph).para; }
    // Character styles contribute run properties only.
    RunProps characterRun(const QString& id) { return resolved(id, m_characterStyles, m_resolvedCharacter).run; }

private:
    struct Style {
        QString basedOn;
        RunProps run;
        ParaProps para;
    };

    void readDefaults(XmlScanner& xml);
    void readStyle(XmlScanner& xml);
    // The caller passes the cache belonging to the style kind, so a paragraph and a character
    // style with the same id never share a result.
    static Style resolved(const QString& id, const QHash<QString, Style>& styles, QHash<QString, Style>& cache);

    RunProps m_defaultRun;
    ParaProps m_defaultPara;
    QString m_defaultParagraphStyle;
    QHash<QString, Style> m_paragraphStyles, m_characterStyles;
    QHash<QString, Style> m_resolvedParagraph, m_resolvedCharacter;
};

} // namespace DocxParts
