#include "editor/RetranslatedTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMetaProperty>
#include <QVariant>

#include <algorithm>

namespace {

// The objects of one type under `root`, grouped by object name and class, each group in the
// order its objects were made.
template <typename T>
QHash<QString, QList<T*>> grouped(const QObject& root)
{
    QHash<QString, QList<T*>> groups;
    for (T* object : root.findChildren<T*>())
        groups[object->objectName() + QLatin1Char('/') + QLatin1String(object->metaObject()->className())].append(object);
    return groups;
}

// Pairs each shown object with the fresh one in its place and hands both to `take`.
template <typename T, typename Take>
void pairUp(const QWidget& fresh, QWidget& shown, Take take)
{
    const QHash<QString, QList<T*>> from = grouped<T>(fresh);
    const QHash<QString, QList<T*>> to = grouped<T>(shown);
    for (auto group = to.cbegin(); group != to.cend(); ++group) {
        const QList<T*> counterparts = from.value(group.key());
        const qsizetype n = std::min(counterparts.size(), group.value().size());
        for (qsizetype i = 0; i < n; ++i)
            take(*counterparts[i], *group.value()[i]);
    }
}

// Texts kept in dynamic properties (a tooltip to show again, say).
void takeTextProperties(const QObject& from, QObject& to)
{
    for (const QByteArray& name : from.dynamicPropertyNames()) {
        const QVariant value = from.property(name.constData());
        if (value.typeId() == QMetaType::QString)
            to.setProperty(name.constData(), value);
    }
}

void takeActionTexts(const QAction& from, QAction& to)
{
    to.setText(from.text());
    to.setToolTip(from.toolTip());
}

} // namespace

void RetranslatedTexts::takeFrom(const QWidget& fresh, QWidget& shown)
{
    pairUp<QAbstractButton>(fresh, shown, [](const QAbstractButton& from, QAbstractButton& to) {
        to.setText(from.text());
        to.setToolTip(from.toolTip());
        to.setAccessibleName(from.accessibleName());
        takeTextProperties(from, to);
    });
    pairUp<QLineEdit>(fresh, shown, [](const QLineEdit& from, QLineEdit& to) {
        to.setPlaceholderText(from.placeholderText());
        to.setToolTip(from.toolTip());
        to.setAccessibleName(from.accessibleName());
    });
    pairUp<QMenu>(fresh, shown, [](const QMenu& from, QMenu& to) {
        to.setTitle(from.title());
        const QList<QAction*> fromItems = from.actions();
        const QList<QAction*> toItems = to.actions();
        for (qsizetype i = 0; i < std::min(fromItems.size(), toItems.size()); ++i) {
            // A submenu's item is its title, taken with the submenu itself.
            if (!toItems[i]->menu())
                takeActionTexts(*fromItems[i], *toItems[i]);
        }
    });
}
