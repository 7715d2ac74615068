#pragma once
// Acts on the next application-modal dialog once it is on screen, from inside its event loop.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ui_testing {

// Polls every 20 ms until a modal widget is shown and exposed, then runs `action` once with it.
// The watcher stops after `timeoutMs` without a dialog, or when the answered timer is deleted.
QPointer<QTimer> onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 10000);

// Sends one key press with xdotool to the focused window ("Return", "Escape"); false when
// xdotool failed.
bool sendKey(const char* key);

} // namespace ui_testing
