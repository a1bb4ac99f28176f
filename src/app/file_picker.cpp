/*
 * Runs a modal dialog for one existing file, filtered by the request's extensions. Example:
 * filterName "Images" with png and jpg gives "Images (*.png *.jpg)". Cancelling, or accepting with
 * nothing selected, returns an empty string.
 */
#include "app/file_picker.h"

#include <QFileDialog>

namespace pinora {

QString pickFileToOpen(QWidget* parent, const OpenFileRequest& request)
{
    QStringList globs;
    for (const QString& extension : request.extensions)
        globs << QStringLiteral("*.") + extension;
    QFileDialog dialog(parent, request.title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(request.filterName, globs.join(QLatin1Char(' '))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace pinora
