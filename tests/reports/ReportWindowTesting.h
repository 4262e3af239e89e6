#pragma once

// Helpers for the report window tests: a panel service that answers with prepared paths, and
// readers for what a window shows.

#include "platform/PanelService.h"

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class ScriptedPanels final : public PanelService {
public:
    QList<std::optional<QString>> answers; // first answer first; none left: cancelled
    QList<SavePanel> savePanels;

    void runOpenPanel(QWidget*, const OpenPanel&, PathCompletion completion) override { completion(std::nullopt); }
    void runSavePanel(QWidget*, const SavePanel& panel, PathCompletion completion) override
    {
        savePanels.append(panel);
        completion(answers.isEmpty() ? std::nullopt : answers.takeFirst());
    }
    AlertResult runAlert(QWidget*, const Alert&) override { return {}; }

    static ScriptedPanels& install()
    {
        auto service = std::make_unique<ScriptedPanels>();
        ScriptedPanels& ref = *service;
        PanelService::setShared(std::move(service));
        return ref;
    }
};

// The texts of the labels with that object name below root, in the order shown.
inline QStringList labelTexts(const QWidget* root, const QString& objectName)
{
    QStringList texts;
    for (const QLabel* l : root->findChildren<QLabel*>(objectName))
        texts << l->text();
    return texts;
}

inline QString labelText(const QWidget* root, const QString& objectName)
{
    const QStringList texts = labelTexts(root, objectName);
    return texts.size() == 1 ? texts.front() : QStringLiteral("<%1 labels>").arg(texts.size());
}
