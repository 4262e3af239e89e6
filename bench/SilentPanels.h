#pragma once

// A panel service for the window benchmarks: every alert is counted and answered at once with
// no button, and every open or save panel is cancelled, so that no run waits for a person.

#include "platform/PanelService.h"

namespace BenchSupport {

class SilentPanels : public PanelService {
public:
    int alerts = 0;
    void runOpenPanel(QWidget*, const OpenPanel&, PathCompletion completion) override { completion(std::nullopt); }
    void runSavePanel(QWidget*, const SavePanel&, PathCompletion completion) override { completion(std::nullopt); }
    AlertResult runAlert(QWidget*, const Alert&) override
    {
        ++alerts;
        return AlertResult{-1, QString()};
    }
};

} // namespace BenchSupport
