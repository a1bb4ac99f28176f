#pragma once

#include "app/file_picker.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace pinora {

class AssetStore;
class AssetSweep;
class BackupSection;
class BackupSession;
class BoardStore;
class CanvasView;
class DialogButton;
class HeaderBar;
class HostServices;
class MilanoteImportSection;
class NoticeStore;
class RadioGroup;
class SettingsStore;
class SwitchBox;
struct Settings;

// The white box of the dialog. Tab and Shift+Tab go round its own controls only.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);
    void setScrollArea(QScrollArea* scroll) { m_scroll = scroll; }
    // Its controls in Tab order.
    QList<QWidget*> tabStops() const;

protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QScrollArea* m_scroll = nullptr;
};

// What the dialog works with.
class UpdateController;

struct SettingsDialogParts {
    BoardStore& board;
    SettingsStore& settings;
    HostServices& host;
    AssetStore& assets;
    AssetSweep* sweep;
    NoticeStore& notices;
    CanvasView& canvas;
    // The update check behind the About section; none (no section) when not run as the app.
    UpdateController* updates = nullptr;
};

// The settings dialog: an overlay over the whole window with the panel in its middle, holding
// the Canvas, Toolbar, Import and Backup sections. Every choice goes straight to the settings
// store. While it is open it has the keyboard to itself: Escape closes it before anything else
// in the window hears it, no key reaches the window's shortcuts, and a press beside the panel
// closes it.
class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 440;
    static constexpr int kOverlayPadding = 16;
    static constexpr int kPadding = 20;

    struct Swatch {
        const char* name;
        const char* value;
    };
    static const Swatch kSwatches[10];

    SettingsDialog(const SettingsDialogParts& parts, QWidget* window);
    ~SettingsDialog() override;

    // The button that opens the dialog: it shows as expanded while the dialog is open.
    void setOpener(DialogButton* button);
    // The header's gear is that button.
    void attachTo(HeaderBar& header);
    // The picker for files to restore or import; the system's by default.
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }

    void open();
    void close();
    bool isOpen() const { return isVisible(); }

    SettingsPanel* panel() const { return m_panel; }
    QLabel* heading() const { return m_heading; }
    QToolButton* closeButton() const { return m_close; }
    RadioGroup* backgroundGroup() const { return m_background; }
    RadioGroup* patternGroup() const { return m_pattern; }
    RadioGroup* positionGroup() const { return m_position; }
    SwitchBox* iconsOnlySwitch() const { return m_iconsOnly; }
    QPushButton* resetButton() const { return m_reset; }
    MilanoteImportSection* importSection() const { return m_import; }
    BackupSection* backupSection() const { return m_backup; }
    BackupSession& backupSession() const { return *m_session; }

Q_SIGNALS:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* section(const QString& title, QWidget* contents);
    QWidget* buildCanvasSection();
    QWidget* buildToolbarSection();
    void follow(const Settings& settings);
    void placePanel();
    bool filterWhileOpen(QWidget* target, QEvent* event);
    void deliverInside(QWidget* target, QEvent* event);

    SettingsStore& m_settings;
    FilePicker m_picker;
    BackupSession* m_session;
    SettingsPanel* m_panel;
    QLabel* m_heading;
    QToolButton* m_close;
    QScrollArea* m_scroll;
    QWidget* m_contents;
    RadioGroup* m_background = nullptr;
    RadioGroup* m_pattern = nullptr;
    RadioGroup* m_position = nullptr;
    SwitchBox* m_iconsOnly = nullptr;
    QPushButton* m_reset = nullptr;
    MilanoteImportSection* m_import;
    BackupSection* m_backup;
    QPointer<DialogButton> m_opener;
    QPointer<QWidget> m_focusBefore;
    bool m_placing = false;
};

} // namespace pinora
