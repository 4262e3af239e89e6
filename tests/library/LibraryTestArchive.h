#pragma once

// A temporary poem archive for the library window's tests: its own store file, poems made
// from short descriptions, and the window's settings reset.

#include "app/AppPreferences.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/TitleKey.h"
#include "library/ContentView.h"
#include "library/LibraryController.h"
#include "library/LibrarySidebar.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

#include <memory>
#include <optional>

// Dates show in local time: the tests read them in UTC.
inline const bool libraryTestsInUtc = [] {
    qputenv("TZ", "UTC");
    tzset();
    return true;
}();

struct PoemFixture {
    std::optional<QString> title = {};
    std::optional<QString> text = {};
    std::optional<QString> category = {};
    bool published = false;
    bool podcast = false;
    std::optional<QDateTime> date = {};
    // Minutes before a fixed moment; larger means older. Unset: the order of creation.
    std::optional<int> changedMinutesAgo = {};
    std::optional<QDateTime> deletedAt = {};
    // The title key; by default normalizeTitle(title).
    std::optional<std::optional<QString>> titleNormalized = {};
};

class LibraryTestArchive {
public:
    LibraryTestArchive()
    {
        for (const char* key :
             {"searchMode", "searchTitleOnly", "sortMode", "poemCategories", "appLanguage", "lastAutomaticBackupDay"})
            UserDefaults::remove(QString::fromLatin1(key));
        // The daily backup would speak in the status line when the window comes on screen;
        // the tests that want it switch it on.
        UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
        m_controller = std::make_unique<PersistenceController>(m_dir.filePath(QStringLiteral("quillStead.sqlite")));
    }

    static QDateTime base() { return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC); }
    static QDateTime day(int d) { return QDateTime(QDate(2024, 3, d), QTime(12, 0), Qt::UTC); }

    QString storePath() const { return m_controller->container().storePath(); }
    ManagedObjectContext& context() { return m_controller->container().viewContext(); }

    // Adds the poem (pending until save()).
    Poem* add(const PoemFixture& spec)
    {
        Poem* poem = context().insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(spec.title);
        poem->setTitleNormalized(
            spec.titleNormalized ? *spec.titleNormalized
                                 : std::optional<QString>(spec.title ? normalizeTitle(*spec.title) : std::optional<QString>()));
        poem->setText(spec.text);
        poem->setCategory(spec.category);
        poem->setIsPublished(spec.published);
        poem->setInPodcast(spec.podcast);
        poem->setDate(spec.date);
        const int minutes = spec.changedMinutesAgo.value_or(100000 - ++m_created);
        poem->setCreatedAt(base().addSecs(-60 * minutes));
        poem->setUpdatedAt(base().addSecs(-60 * minutes));
        poem->setDeletedAt(spec.deletedAt);
        return poem;
    }

    Poem* addSaved(const PoemFixture& spec)
    {
        Poem* poem = add(spec);
        context().save();
        return poem;
    }

    void save() { context().save(); }

    std::unique_ptr<LibraryController> controller() { return std::make_unique<LibraryController>(context()); }
    std::unique_ptr<ContentView> window() { return std::make_unique<ContentView>(context()); }

    // The window, shown on the (offscreen) screen as a person would see it.
    std::unique_ptr<ContentView> shownWindow()
    {
        std::unique_ptr<ContentView> w = window();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            qFatal("window not shown");
        return w;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PersistenceController> m_controller;
    int m_created = 0;
};

inline QStringList rowTitles(const LibraryController& library)
{
    QStringList titles;
    for (const PoemRow& row : library.rows())
        titles << row.title;
    return titles;
}

inline QStringList rowTitles(const ContentView& window)
{
    return rowTitles(window.controller());
}

// The status line under the sidebar's "Status" heading as shown; empty while hidden.
inline QString statusLine(const ContentView& window)
{
    const LibrarySidebar* sidebar = window.sidebar();
    return sidebar->statusSection()->isVisible() && sidebar->statusLabel()->isVisible() ? sidebar->statusLabel()->text()
                                                                                        : QString();
}

// The item of the window's menu bar with this text, or none.
inline QAction* menuItem(ContentView& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}
