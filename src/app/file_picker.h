#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace pinora {

// What an "open a file" picker offers: a title and the file types by extension (without the dot).
struct OpenFileRequest {
    QString title;
    QString filterName;
    QStringList extensions;
};

// Asks the user for one file to read; empty when they cancelled. The app uses the system's
// picker; tests hand in their own choice.
using FilePicker = std::function<QString(const OpenFileRequest&)>;

// The system's file picker over `parent`.
QString pickFileToOpen(QWidget* parent, const OpenFileRequest& request);

} // namespace pinora
