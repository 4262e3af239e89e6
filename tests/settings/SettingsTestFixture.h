#pragma once

// A settings window on a temporary archive of its own, with an updater that has no feed
// unless a test gives it one, and a clean set of user defaults.

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsView.h"
#include "settings/UpdateManager.h"
#include "settings/UpdaterController.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Every key and value of the user defaults, for "nothing was written" checks.
inline QVariantMap allUserDefaults()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"), QStringLiteral("quillStead"));
    QVariantMap map;
    for (const QString& key : settings.allKeys())
        map.insert(key, settings.value(key));
    return map;
}

inline void clearUserDefaults()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"), QStringLiteral("quillStead"));
    settings.clear();
}

class SettingsTestFixture {
public:
    explicit SettingsTestFixture(UpdaterController::Configuration updates = {})
    {
        clearUserDefaults();
        m_controller = std::make_unique<PersistenceController>(m_dir.filePath(QStringLiteral("quillStead.sqlite")));
        auto updater = std::make_unique<UpdaterController>(updates);
        updater->setUserDriver({});
        m_updates = std::make_unique<UpdateManager>(std::move(updater));
    }

    ManagedObjectContext& context() { return m_controller->container().viewContext(); }
    QString storePath() const { return m_controller->container().storePath(); }
    UpdateManager& updates() { return *m_updates; }
    QString dir() const { return m_dir.path(); }

    Poem* addPoem(const QString& title, const std::optional<QString>& category, bool trashed = false)
    {
        Poem* poem = context().insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(title);
        poem->setCategory(category);
        poem->setUpdatedAt(QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC));
        if (trashed)
            poem->setDeletedAt(QDateTime(QDate(2024, 2, 1), QTime(9, 0), Qt::UTC));
        return poem;
    }

    // A shown settings window with the given font families.
    std::unique_ptr<SettingsView> openWindow(const QStringList& fonts = {QStringLiteral("Roboto"), QStringLiteral("Serif")})
    {
        auto view = std::make_unique<SettingsView>(context(), fonts, updates());
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("settings window not exposed");
        return view;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PersistenceController> m_controller;
    std::unique_ptr<UpdateManager> m_updates;
};

template <typename T>
T* findNamed(QWidget* root, const QString& name)
{
    T* w = root->findChild<T*>(name);
    if (!w)
        qWarning("no widget named %s", qPrintable(name));
    return w;
}

// The visible texts of the labels under the widget, in order.
inline QStringList visibleLabelTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Lets deferred deletions and posted events through.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// "Thema 1" to "Thema <count>".
inline QStringList numberedCategories(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("Thema %1").arg(i);
    return names;
}

// A widget's object name, or its class where it has none.
inline QString nameOf(QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The row of a category shown in the window or section, or none.
inline QWidget* categoryRow(const QWidget* root, const QString& name)
{
    for (QWidget* row : root->findChildren<QWidget*>(QStringLiteral("categoryRow"))) {
        if (row->isVisibleTo(root) && row->property("category").toString() == name)
            return row;
    }
    return nullptr;
}

// The categories whose rows are shown, top to bottom.
inline QStringList shownCategories(const QWidget* root)
{
    QStringList names;
    for (const QWidget* row : root->findChildren<QWidget*>(QStringLiteral("categoryRow"))) {
        if (row->isVisibleTo(root))
            names << row->property("category").toString();
    }
    return names;
}
