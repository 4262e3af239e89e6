#pragma once

#include "widgets/RoundedPanel.h"

#include <QStringList>

class PoemEditSession;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The poem pane's card of metadata: title, date, category and the two flags "Veröffentlicht"
// and "Podcast". While editing each shows its control (field, date picker, menu, enabled
// boxes), else its text; each edit goes straight to the session, which writes and saves it.
// The panel shows the values of the session's poem when it is told to.
class PoemMetaPanel : public RoundedPanel {
    Q_OBJECT

public:
    PoemMetaPanel(PoemEditSession* session, QWidget* parent = nullptr);

    // Every value of the poem, the controls included (a field's own edit stays as it is).
    void showValues();
    // After an edit of the pane's own: the texts follow, the controls show it already.
    void showOwnEdit();
    // The category menu offers the names of the settings now (and the poem's own).
    void refreshCategories();
    void setEditing(bool editing);
    // The short form for a narrow or low pane: closer rows, date above category.
    void setCompact(bool compact);
    // Sets the panel's own texts in the language chosen now (from the constructor and on a
    // language change; the poem's values, with their texts for a missing title and date,
    // follow with showValues()).
    void retranslate();

    // What a person sees.
    QLineEdit* titleField() const { return m_titleField; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QDateEdit* dateEdit() const { return m_dateEdit; }
    QLabel* dateLabel() const { return m_dateLabel; }
    QComboBox* categoryMenu() const { return m_categoryMenu; }
    QLabel* categoryLabel() const { return m_categoryLabel; }
    QCheckBox* publishedBox() const { return m_published; }
    QCheckBox* podcastBox() const { return m_podcast; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTexts();
    void showFlags();

    PoemEditSession* m_session;
    QVBoxLayout* m_layout = nullptr;
    QBoxLayout* m_dateCategoryRow = nullptr;
    QLineEdit* m_titleField = nullptr;
    QLabel* m_titleLabel = nullptr;
    QDateEdit* m_dateEdit = nullptr;
    QLabel* m_dateLabel = nullptr;
    QComboBox* m_categoryMenu = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QCheckBox* m_published = nullptr;
    QCheckBox* m_podcast = nullptr;
    QStringList m_shownCategories; // the names the menu offers after "Keine Kategorie"
};
