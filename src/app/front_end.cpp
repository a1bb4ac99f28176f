#include "app/front_end.h"

#include "host/main_window.h"
#include "persistence/data_folder_store.h"
#include "support/log.h"

#include <QWidget>

namespace pinora {

FrontEnd::FrontEnd(HostServices& host, MainWindow& window, QObject* parent)
    : QObject(parent), m_host(host), m_window(window), m_dataFolder(std::make_unique<DataFolderStore>(host))
{
}

FrontEnd::~FrontEnd() = default;

void FrontEnd::start()
{
    if (auto opened = m_dataFolder->open(); !opened) {
        log::warning(QStringLiteral("could not read the data folder; starting empty"), opened.error());
    } else {
        // Closing waits for every pending write; only then does the window really go.
        m_window.setCloseRequestHandler([this](std::function<void()> destroy) {
            m_dataFolder->flush(std::move(destroy));
        });
    }
    // Hidden or minimised: hand over pending changes now, as the app may not come back.
    connect(&m_window, &MainWindow::hidden, this, [this] { m_dataFolder->flush({}); });

    auto* root = new QWidget(&m_window);
    root->setObjectName(QStringLiteral("root"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(QStringLiteral("#ececec")));
    root->setPalette(palette);
    m_window.setCentralWidget(root);
}

} // namespace pinora
