#pragma once

#include <functional>

class QObject;
class QWidget;

namespace pinora {

inline constexpr int kFocusRetries = 12;
inline constexpr int kFocusRetryMs = 16;

// Gives a field the keyboard focus: now, and while it does not take it (a widget just shown, or
// just placed in a canvas, may not), again once a frame up to `retries` more times. `field`
// returns the field to focus, made ready, or null once it is no longer wanted; inside a canvas
// the view and the field's proxy take the focus first. `taken` runs once the field has it.
// Nothing runs after `context` is gone.
void focusWhenShown(QObject* context, std::function<QWidget*()> field,
                    std::function<void(QWidget*)> taken = {}, int retries = kFocusRetries);
// For `taken`: selects the whole text of a line field.
void selectAllText(QWidget* field);

} // namespace pinora
