#pragma once

// A panel service for the editor's window tests: panels and alerts are recorded; panels
// complete with the next prepared path, alerts with the next prepared button index.

#include "platform/PanelService.h"

#include <QList>

#include <functional>
#include <utility>

#include <optional>

class RecordingPanels : public PanelService {
public:
    QList<OpenPanel> openPanels;
    QList<SavePanel> savePanels;
    QList<Alert> alerts;
    QList<std::optional<QString>> paths;
    QList<int> buttons;
    // Runs while the next alert is open (once).
    std::function<void()> duringAlert;

    void runOpenPanel(QWidget*, const OpenPanel& panel, PathCompletion completion) override
    {
        openPanels << panel;
        completion(paths.isEmpty() ? std::nullopt : paths.takeFirst());
    }
    void runSavePanel(QWidget*, const SavePanel& panel, PathCompletion completion) override
    {
        savePanels << panel;
        completion(paths.isEmpty() ? std::nullopt : paths.takeFirst());
    }
    AlertResult runAlert(QWidget*, const Alert& alert) override
    {
        alerts << alert;
        if (const std::function<void()> during = std::exchange(duringAlert, {}))
            during();
        return AlertResult{buttons.isEmpty() ? -1 : buttons.takeFirst(), QString()};
    }

    static RecordingPanels& install()
    {
        auto service = std::make_unique<RecordingPanels>();
        RecordingPanels& ref = *service;
        PanelService::setShared(std::move(service));
        return ref;
    }
};
