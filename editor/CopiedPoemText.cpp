#include "editor/CopiedPoemText.h"

CopiedPoemText::CopiedPoemText(const QTextDocumentFragment& fragment)
    : m_fragment(fragment)
{
    setHtml(fragment.toHtml());
    // Other programs get the words alone: pictures have no plain-text form.
    QString text = fragment.toPlainText();
    m_paragraphs = int(text.count(QLatin1Char('\n'))) + 1;
    text.remove(QChar::ObjectReplacementCharacter);
    setText(text);
}

const CopiedPoemText* CopiedPoemText::of(const QMimeData* data)
{
    return qobject_cast<const CopiedPoemText*>(data);
}
