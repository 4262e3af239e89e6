/*
 * Shows the four counts as capsule badges, each made of a value label and a name label. setStats()
 * writes the counts, showUncounted() puts a dash in place of each value, and retranslate() and
 * applyColours() restyle the badges without touching the values. The value label's text is also
 * what retranslate() reads back to choose the name's singular or plural form.
 */
#include "editor/WritingStatsBar.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/EditorFonts.h"
#include "editor/WritingStats.h"
#include "widgets/RoundedPanel.h"

#include <QHBoxLayout>
#include <QLabel>

WritingStatsBar::WritingStatsBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("writingStatsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    // One badge per key in labelKeys() order. setStats() indexes the badges 0 to 3 as words,
    // characters, lines, stanzas, so the keys must stay four and in this order.
    for (const QString& key : labelKeys()) {
        Badge badge;
        badge.key = key;
        // A capsule behind each badge.
        auto* capsule = new RoundedPanel(this);
        QColor fill = AppTheme::accent();
        fill.setAlphaF(0.1);
        capsule->setLook({fill, AppTheme::border(), 1, 8, {}, 0, true});
        badge.frame = capsule;
        auto* inner = new QHBoxLayout(badge.frame);
        inner->setContentsMargins(8, 4, 8, 4);
        inner->setSpacing(4);
        badge.value = new QLabel(QStringLiteral("0"), badge.frame);
        badge.value->setFont(EditorFonts::roboto(12, QFont::DemiBold));
        badge.label = new QLabel(badge.frame);
        badge.label->setFont(EditorFonts::roboto(12));
        inner->addWidget(badge.value);
        inner->addWidget(badge.label);
        row->addWidget(badge.frame);
        m_badges.append(badge);
    }
    row->addStretch(1);
    applyColours();
    // retranslate() reads the "0" just set, so each name starts in its form for zero.
    retranslate();
}

const QStringList& WritingStatsBar::labelKeys()
{
    static const QStringList keys{QStringLiteral("Wörter"), QStringLiteral("Zeichen"), QStringLiteral("Zeilen"),
                                  QStringLiteral("Strophen")};
    return keys;
}

// While uncounted, the dash fails toLongLong() and reads as 0, so the name keeps the form
// showUncounted() chose.
void WritingStatsBar::retranslate()
{
    // The word in the form for the count already shown.
    for (const Badge& badge : m_badges)
        badge.label->setText(L10n::localizedCount(badge.key, badge.value->text().toLongLong()));
}

void WritingStatsBar::setText(const QString& text)
{
    setStats(WritingStats(text));
}

void WritingStatsBar::setStats(const WritingStats& stats)
{
    const int values[] = {stats.words, stats.characters, stats.lines, stats.stanzas};
    for (int i = 0; i < 4; ++i) {
        // The counts come on every key: a badge whose count stays keeps its texts.
        const QString digits = QString::number(values[i]); // plain digits, no grouping
        // A badge is skipped only when its digits are unchanged and its name is already set.
        if (m_badges[i].value->text() == digits && !m_badges[i].label->text().isEmpty())
            continue;
        m_badges[i].value->setText(digits);
        // The word in the form for its count ("1 Word", "2 Words").
        m_badges[i].label->setText(L10n::localizedCount(m_badges[i].key, values[i]));
    }
}

void WritingStatsBar::showUncounted()
{
    for (Badge& badge : m_badges) {
        badge.value->setText(QStringLiteral("–"));
        badge.label->setText(L10n::localizedCount(badge.key, 0)); // the plural, as retranslate() takes it
    }
}

void WritingStatsBar::setWriterLook(bool writer)
{
    if (m_writer == writer)
        return;
    m_writer = writer;
    applyColours();
}

void WritingStatsBar::applyColours()
{
    // The writer look uses the paper text colour for both labels, with the names at 72% opacity.
    // Otherwise the library's muted and normal text colours are used.
    QColor muted = m_writer ? AppTheme::paperText() : AppTheme::libraryMutedText();
    if (m_writer)
        muted.setAlphaF(0.72);
    const QColor value = m_writer ? AppTheme::paperText() : AppTheme::libraryText();
    for (const Badge& badge : m_badges) {
        QPalette p = badge.value->palette();
        p.setColor(QPalette::WindowText, value);
        badge.value->setPalette(p);
        // The same palette copy is reused, since only WindowText differs between the value and the
        // name.
        p.setColor(QPalette::WindowText, muted);
        badge.label->setPalette(p);
    }
}

QStringList WritingStatsBar::badgeTexts() const
{
    QStringList texts;
    for (const Badge& badge : m_badges)
        texts.append(badge.value->text() + QLatin1Char(' ') + badge.label->text());
    return texts;
}
