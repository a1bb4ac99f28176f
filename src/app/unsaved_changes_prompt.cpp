#include "app/unsaved_changes_prompt.h"

#include "app/save_status_notice.h"
#include "host/host_services.h"
#include "persistence/data_folder_store.h"

#include <QMessageBox>
#include <QPushButton>

namespace pinora {

UnsavedChangesPrompt::UnsavedChangesPrompt(DataFolderStore& folder, HostServices& host, QWidget* window)
    : QObject(window), m_folder(folder), m_host(host), m_window(window)
{
}

void UnsavedChangesPrompt::closeRequested(std::function<void()> destroy, std::function<void()> keepOpen)
{
    m_destroy = std::move(destroy);
    m_keepOpen = std::move(keepOpen);
    m_copyError.clear();
    if (!m_folder.hasUnsavedChanges())
        return m_destroy();
    ask();
}

QString UnsavedChangesPrompt::explanation() const
{
    QStringList lines;
    const auto& failing = m_folder.failing();
    if (!failing.empty())
        lines << SaveStatusNotice::failureMessage(failing.begin()->second) + QLatin1Char('.');
    for (const auto& [key, error] : m_folder.unreadable())
        if (m_folder.unsavedKeys().contains(key))
            lines << QStringLiteral(
                         "%1 could not be read when Pinora started (%2), so Pinora has not saved over it.")
                         .arg(DataFolderStore::fileForKey(key), error);
    if (!m_copyError.isEmpty())
        lines << QStringLiteral("The copy could not be saved: %1.").arg(m_copyError);
    return lines.join(QLatin1Char('\n'));
}

void UnsavedChangesPrompt::ask()
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pinora"),
                                QStringLiteral("Your latest changes are not saved."), QMessageBox::NoButton,
                                m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(explanation());
    auto button = [box](const QString& text, QMessageBox::ButtonRole role) {
        QPushButton* b = box->addButton(text, role);
        b->setAccessibleName(text);
        return b;
    };
    // Only a failing write can succeed on a second try; an unreadable file stays protected.
    QPushButton* again =
        m_folder.failing().empty() ? nullptr : button(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
    QPushButton* copy = button(QStringLiteral("Save a Copy…"), QMessageBox::ActionRole);
    QPushButton* quit = button(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    QPushButton* cancel = button(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(again ? again : copy);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, again, copy, quit] {
        QAbstractButton* clicked = box->clickedButton();
        if (again && clicked == again)
            tryAgain();
        else if (clicked == copy)
            saveCopy();
        else if (clicked == quit)
            m_destroy();
        else
            m_keepOpen();
    });
    m_box = box;
    box->open();
}

void UnsavedChangesPrompt::tryAgain()
{
    m_copyError.clear();
    m_folder.retryNow();
    m_folder.flush([this] {
        if (m_folder.hasUnsavedChanges())
            ask();
        else
            m_destroy();
    });
}

void UnsavedChangesPrompt::saveCopy()
{
    // The board document first: it holds the user's work; the settings otherwise.
    const QString key = m_folder.unsavedKeys().value(0);
    const std::optional<QByteArray> text = m_folder.getItem(key);
    if (!text) {
        m_copyError = QStringLiteral("there is nothing to copy");
        return ask();
    }
    SaveDialogOptions options;
    options.title = QStringLiteral("Save a Copy");
    options.defaultPath = DataFolderStore::fileForKey(key);
    options.filterName = QStringLiteral("JSON");
    options.filterExtensions = {QStringLiteral("json")};
    const std::optional<QString> path = m_host.saveDialog(options);
    if (!path) {
        m_copyError.clear();
        return ask();
    }
    if (auto written = m_host.writeFile(*path, *text); !written) {
        m_copyError = written.error();
        return ask();
    }
    m_destroy();
}

} // namespace pinora
