#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Open and save panels, alerts and confirmations, behind one interface so that every window
// can be driven offscreen by tests. The real implementation uses QFileDialog and QMessageBox.
class PanelService {
public:
    struct OpenPanel {
        QString title;
        QString message;         // a line of explanation in the panel; empty: none
        QString directory;       // start folder; empty: the dialog's own choice
        QStringList nameFilters; // e.g. "JSON (*.json)"; empty: all files
        bool chooseDirectories = false;
    };

    struct SavePanel {
        QString title;
        QString directory;
        QString fileName; // proposed name
        QStringList nameFilters;
        QString defaultSuffix; // appended when the user types none, e.g. "json"
    };

    enum class AlertStyle { informational, warning, critical };

    // Every text of an alert is shown as plain text, never as markup.
    struct Alert {
        QString message;
        QString informativeText;
        QStringList buttons; // first is the default button (see destructiveButton); empty: one "OK"
        AlertStyle style = AlertStyle::informational;
        int cancelButton = -1;      // index answered by Escape; -1: the last button when more than one
        int destructiveButton = -1; // index drawn as destructive, -1: none; when set, the cancel
                                    // button is the default, so that Return never destroys
        // An optional text field below the text (prompts).
        bool hasTextField = false;
        QString textFieldPlaceholder;
        QSize textFieldSize{260, 24};
        // For an alert whose reason may pass while it is up: called once it is shown, with a
        // routine that closes it unanswered (button -1). The routine may be called as long
        // as runAlert() has not returned.
        std::function<void(const std::function<void()>& dismiss)> shown;
    };

    struct AlertResult {
        int button = -1; // index of the pressed button, -1 when dismissed otherwise
        QString text;    // the text field's content
    };

    using PathCompletion = std::function<void(std::optional<QString>)>;

    virtual ~PanelService() = default;

    // Shown without blocking; the completion gets the chosen path, or nothing when cancelled.
    virtual void runOpenPanel(QWidget* parent, const OpenPanel& panel, PathCompletion completion) = 0;
    virtual void runSavePanel(QWidget* parent, const SavePanel& panel, PathCompletion completion) = 0;

    // Modal: returns when answered.
    virtual AlertResult runAlert(QWidget* parent, const Alert& alert) = 0;

    // The service every window uses; tests replace it.
    static PanelService& shared();
    static void setShared(std::unique_ptr<PanelService> service);
};
