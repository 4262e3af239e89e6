#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;

// The poem chooser over the review sheet: every poem by title, narrowed by a search field.
// The first entry, "— keine Zuordnung —", removes the assignment. Choosing an entry calls
// the choice callback (nothing for that first entry); "Fertig" just closes.
class PoemChooserSheet : public QDialog {
    Q_OBJECT

public:
    struct Choice {
        QString title;
        QString idString;
    };

    PoemChooserSheet(std::function<QList<Choice>(const QString& search)> filtered,
                     std::function<void(const std::optional<QString>& idString)> choose, QWidget* parent);

    // The search text (allPoemsSearch) and the entries shown, "— keine Zuordnung —" first.
    QString searchText() const;
    void setSearchText(const QString& text);
    QStringList shownTitles() const;
    // Chooses the shown entry at this row, as a click would.
    void chooseRow(int row);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    QPushButton* doneButton() const { return m_done; }

private:
    void refresh();

    std::function<QList<Choice>(const QString&)> m_filtered;
    std::function<void(const std::optional<QString>&)> m_choose;
    QList<Choice> m_shown;
    QLineEdit* m_search;
    QListView* m_list;
    QStringListModel* m_model;
    QPushButton* m_done;
};
