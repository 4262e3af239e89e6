#pragma once

#include <QWidget>

class QLabel;
struct WritingStats;

// The row of four badges with the counts of a text: words, characters, lines, stanzas.
class WritingStatsBar : public QWidget {
    Q_OBJECT

public:
    explicit WritingStatsBar(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setStats(const WritingStats& stats);
    // A dash for each count while the text is being counted.
    void showUncounted();
    void setWriterLook(bool writer);
    // Shows the badges' names in the language chosen now.
    void retranslate();

    // "12 Wörter", "40 Zeichen", … as shown.
    QStringList badgeTexts() const;

private:
    struct Badge {
        QString key; // the German word, looked up with the count
        QWidget* frame = nullptr;
        QLabel* value = nullptr;
        QLabel* label = nullptr;
    };
    void applyColours();
    static const QStringList& labelKeys();

    QList<Badge> m_badges;
    bool m_writer = false;
};
