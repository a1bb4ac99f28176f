#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace pinora {

class DataFolderStore;
class HostServices;

// What closing the window does when changes could not reach the disk: it says so and offers
// to try the write again, to save a copy of the document elsewhere through the native save
// dialog, to quit anyway, or to go back to work.
class UnsavedChangesPrompt : public QObject {
    Q_OBJECT
public:
    UnsavedChangesPrompt(DataFolderStore& folder, HostServices& host, QWidget* window);

    // Call once the close's flush has settled: calls destroy at once when everything is on
    // disk, else asks; destroy closes the window, keepOpen gives it back to the user.
    void closeRequested(std::function<void()> destroy, std::function<void()> keepOpen);
    // The question while it is open (tests press its buttons).
    QMessageBox* box() const { return m_box; }

private:
    void ask();
    void tryAgain();
    void saveCopy();
    QString explanation() const;

    DataFolderStore& m_folder;
    HostServices& m_host;
    QWidget* m_window;
    QPointer<QMessageBox> m_box;
    std::function<void()> m_destroy;
    std::function<void()> m_keepOpen;
    QString m_copyError;
};

} // namespace pinora
