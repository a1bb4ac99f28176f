#pragma once

#include "host/host_services.h"

#include <QObject>

#include <memory>

namespace pinora {

class DataFolderStore;
class MainWindow;

// The program inside the window. Comes up in a fixed order: the data folder first, then
// the documents, then the views; and on close it writes everything pending before the
// window goes away.
class FrontEnd : public QObject {
    Q_OBJECT
public:
    FrontEnd(HostServices& host, MainWindow& window, QObject* parent = nullptr);
    ~FrontEnd() override;

    // Opens the data folder and creates the root view in the window.
    void start();

    DataFolderStore& dataFolder() const { return *m_dataFolder; }

private:
    HostServices& m_host;
    MainWindow& m_window;
    std::unique_ptr<DataFolderStore> m_dataFolder;
};

} // namespace pinora
