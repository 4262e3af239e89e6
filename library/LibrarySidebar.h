#pragma once

#include "library/LibraryTypes.h"
#include "library/SelectableStatusText.h"
#include "library/ToolActions.h"

#include <QElapsedTimer>
#include <QWidget>

class BrandLogo;
class LibraryController;
class CategoryFilterButton;
class NavSectionLabel;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ScopeButton;
class ToolPanel;

// The first column of the library window: the brand block with the number of poems, the
// scopes, the category filters, the tools and, once there is something to report, the status
// section. It shows the controller's state whenever that changes; of its own it keeps only
// what showing that state needs: the category filters shown and the buttons made for them so
// far (a long list gets them over a few turns), and which status it has shown and whether it
// still follows it into view. The column scrolls to keep the keyboard's place in view: the
// control in it that holds the focus, however the focus came there, and a new status beside it
// where both fit.
class LibrarySidebar : public QWidget {
    Q_OBJECT

public:
    LibrarySidebar(LibraryController& controller, const ToolActions& toolActions, QWidget* parent = nullptr);

    void refresh();
    // Sets every text of the column in the language chosen now (from the constructor and on a
    // language change); the state it shows, the scroll place and the keyboard stay.
    void retranslate();

    ToolPanel* toolPanel() const { return m_toolPanel; }

    QLabel* brandCountLabel() const { return m_brandCount; }
    ScopeButton* scopeButton(SidebarScope scope) const;
    // "Alle Kategorien" first, then one button per category filter. A long list gets its
    // buttons over a few turns of the event loop: until then some of the last are missing.
    QList<CategoryFilterButton*> categoryButtons() const;
    QWidget* statusSection() const { return m_statusSection; }
    QWidget* scanRow() const { return m_scanRow; }
    SelectableStatusText* statusLabel() const { return m_statusLabel; }
    QPushButton* revealButton() const { return m_revealButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBrand(QVBoxLayout* column);
    void buildScopes(QVBoxLayout* column);
    void buildCategories(QVBoxLayout* column);
    void buildStatus(QVBoxLayout* column);
    void showCategoryFilters();
    // Makes the next block of category buttons (more blocks in a later turn), then asks for a
    // later turn while buttons are missing.
    void addCategoryButtons(bool laterTurn);
    void scrollToStatus();
    void keepStatusInView();
    // The column's control that holds the window's focus, if one does.
    QWidget* focusedControl() const;
    void keepInView(QWidget* control);

    LibraryController& m_controller;
    QScrollArea* m_scroll = nullptr;
    quint64 m_shownStatusRevision = 0;
    QElapsedTimer m_followingStatus; // since a new status was written, while it is followed
    bool m_poetHasActed = false;     // a key or click in the window since it opened
    QLabel* m_brandCount = nullptr;
    NavSectionLabel* m_libraryHeading = nullptr;
    NavSectionLabel* m_categoriesHeading = nullptr;
    NavSectionLabel* m_statusHeading = nullptr;
    QList<ScopeButton*> m_scopeButtons;
    CategoryFilterButton* m_allCategoriesButton = nullptr;
    QWidget* m_categoryList = nullptr; // the buttons of the categories, without "Alle Kategorien"
    QVBoxLayout* m_categoryLayout = nullptr;
    QList<CategoryFilterButton*> m_categoryButtons;
    QList<QWidget*> m_categoryBlocks;     // the boxes that hold the category buttons, in order
    bool m_addingCategoryButtons = false; // a later turn will make more buttons
    bool m_lastButtonsToPlace = false;    // the last buttons are made, the column not yet laid out around them
    QList<CategoryFilter> m_shownFilters;
    ToolPanel* m_toolPanel = nullptr;
    QWidget* m_statusSection = nullptr;
    QWidget* m_scanRow = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_scanLabel = nullptr;
    SelectableStatusText* m_statusLabel = nullptr;
    QPushButton* m_revealButton = nullptr;
};
