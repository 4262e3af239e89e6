#pragma once

#include "app/ObjectID.h"

#include <QWidget>

#include <optional>

class LibraryController;
class MissingTextHint;
class PoemListModel;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QVariantAnimation;
class QVBoxLayout;
class SearchField;

// The middle column of the library window: the header with the sort order and the count
// line, the search field with the two pickers, the hint of the scope without text and the
// list of poem cards. It keeps no state: it shows the controller's state whenever that changes.
// The list is a focus stop: the arrow keys move the selection, Return asks for the selected
// poem to be opened for editing.
class LibraryListColumn : public QWidget {
    Q_OBJECT

public:
    explicit LibraryListColumn(LibraryController& controller, QWidget* parent = nullptr);

    void refresh();
    // Sets every text of the column in the language chosen now (from the constructor and on a
    // language change); the search typed, the choices, the list's place and the keyboard stay.
    void retranslate();

    SearchField* searchField() const { return m_searchField; }
    QComboBox* searchModePicker() const { return m_searchModePicker; }
    QComboBox* sortModePicker() const { return m_sortModePicker; }
    QLabel* sortTitleLabel() const { return m_sortTitle; }
    QLabel* countLabel() const { return m_countLine; }
    MissingTextHint* missingTextHint() const { return m_hint; }
    QListView* listView() const { return m_list; }
    PoemListModel* model() const { return m_model; }
    // The context menu of the card in that row (for the caller to show or to trigger).
    QMenu* makeContextMenu(int row);

    static constexpr int minimumColumnWidth = 290;
    static constexpr int idealColumnWidth = 340;
    static constexpr int maximumColumnWidth = 390;

    // The column's ideal width; the window gives it more or less within its limits.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Return on the list: the selected poem is to be opened for editing.
    void editSelectedPoemRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The sections, top to bottom; they take their texts in retranslate().
    void buildHeader(QVBoxLayout* layout);
    void buildSearchControls(QVBoxLayout* layout);
    void buildList(QVBoxLayout* layout);
    void scrollToSelection();

    LibraryController& m_controller;
    QLabel* m_heading = nullptr;
    SearchField* m_searchField = nullptr;
    QLabel* m_searchModeLabel = nullptr;
    QLabel* m_sortModeLabel = nullptr;
    QComboBox* m_searchModePicker = nullptr;
    QComboBox* m_sortModePicker = nullptr;
    QLabel* m_sortTitle = nullptr;
    QLabel* m_countLine = nullptr;
    MissingTextHint* m_hint = nullptr;
    QListView* m_list = nullptr;
    PoemListModel* m_model = nullptr;
    QVariantAnimation* m_scrollAnimation = nullptr;
    quint64 m_shownRowsRevision = 0;
    QString m_shownListIdentity;
    std::optional<ObjectID> m_shownSelection;
    bool m_showingCurrent = false;
};
