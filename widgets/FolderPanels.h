#pragma once

#include "app/AppPreferences.h"
#include "platform/PanelService.h"

#include <functional>
#include <initializer_list>

class QWidget;

// The steps every panel action of the windows shares: the start folder from the remembered
// folders, and what happens when the panel ends.
namespace FolderPanels {

// The first remembered folder of the kinds that still resolves; when none does, the user's
// Documents folder, or the home folder where there is no Documents folder.
QString startFolder(std::initializer_list<AppPreferences::FolderKind> kinds);

// A panel completion that, on the next turn of the main thread, either writes the cancel text
// (looked up) through setStatus, or remembers the folder that holds the chosen file and then
// runs the action with the chosen path. Nothing happens once the window is gone.
PanelService::PathCompletion afterPanel(QWidget* window, AppPreferences::FolderKind remembered, const QString& cancelKey,
                                        std::function<void(const QString&)> setStatus,
                                        std::function<void(const QString&)> action);

} // namespace FolderPanels
