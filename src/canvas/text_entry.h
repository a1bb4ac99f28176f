#pragma once

class QWidget;

namespace pinora {

// Whether typed keys belong to a text field: `widget` is an editable line, text or number field,
// or a canvas (the view or its viewport) whose focused item is one. Shortcuts and canvas keys
// leave such fields alone.
bool isTextEntry(const QWidget* widget);

} // namespace pinora
