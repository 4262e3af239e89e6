#pragma once

// A panel service for the window tests and benchmarks: every alert is recorded and answered
// with the next prepared button (by title), with no button when none is prepared; open and save
// panels complete with the next prepared path, or are cancelled. No run waits for a person.

#include "platform/PanelService.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class AnsweringPanelService : public PanelService {
public:
    QList<Alert> alerts;
    QStringList answers;                 // button titles, first answer first
    QList<std::optional<QString>> paths; // panel results, first first
    QStringList panelTitles;
    QStringList panelDirectories; // the folder each panel starts in

    void runOpenPanel(QWidget*, const OpenPanel& panel, PathCompletion completion) override
    {
        panelTitles << panel.title;
        panelDirectories << panel.directory;
        completion(paths.isEmpty() ? std::nullopt : paths.takeFirst());
    }
    void runSavePanel(QWidget*, const SavePanel& panel, PathCompletion completion) override
    {
        panelTitles << panel.title;
        panelDirectories << panel.directory;
        completion(paths.isEmpty() ? std::nullopt : paths.takeFirst());
    }
    AlertResult runAlert(QWidget*, const Alert& alert) override
    {
        alerts << alert;
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        return AlertResult{int(alert.buttons.indexOf(answer)), QString()};
    }

    // Installs a fresh service for the rest of the test function and returns it.
    static AnsweringPanelService& install()
    {
        auto service = std::make_unique<AnsweringPanelService>();
        AnsweringPanelService& ref = *service;
        PanelService::setShared(std::move(service));
        return ref;
    }
};
