/*
 * Collects failure lines of four escaped, tab-joined fields up to a limit; dumpText puts a header
 * with the current UTC time before them.
 */
#include "import_review/ImportLog.h"

#include "platform/Clock.h"

namespace {

QString escaped(QString field)
{
    // Only tabs and line breaks are rewritten, each as a backslash and a letter, so a tab between
    // a and b becomes the four characters a\tb.
    if (field.contains(QLatin1Char('\t')) || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
        field.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        field.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        field.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    }
    return field;
}

} // namespace

void ImportLog::add(const QString& code, const QString& label, const QString& fileName, const QString& detail)
{
    // Once the limit is reached, every further line is dropped.
    if (m_lines.size() >= m_limit)
        return;
    m_lines.append(escaped(code) + QLatin1Char('\t') + escaped(label) + QLatin1Char('\t') + escaped(fileName) + QLatin1Char('\t')
                   + escaped(detail));
}

QString ImportLog::dumpText() const
{
    const QString stamp = quill::Clock::nowUtc().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral("quillStead import failures – ") + stamp + QStringLiteral(" +0000\n") + m_lines.join(QLatin1Char('\n'))
        + QLatin1Char('\n');
}
