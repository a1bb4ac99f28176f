#pragma once

#include "document/records.h"

#include <rapidjson/document.h>

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <optional>

// The settings document: the user's preferences for the canvas and the tool palette.
namespace pinora {

inline constexpr int kSettingsVersion = 1;

struct Settings {
    QString canvasBackground = QStringLiteral("#ececec"); // "#rrggbb", lower case
    QString canvasPattern = QStringLiteral("dots");       // "dots" or "none"
    QString toolbarPosition = QStringLiteral("left");     // "left", "top", "right" or "bottom"
    bool toolbarIconsOnly = false;
    QStringList toolbarOrder = defaultToolOrder();
    // Members of the stored record this version does not know, written back as they were.
    ForeignPtr foreign;

    static QStringList defaultToolOrder();
    bool operator==(const Settings&) const = default;
};

// Some of the fields, for update.
struct SettingsPatch {
    std::optional<QString> canvasBackground = {};
    std::optional<QString> canvasPattern = {};
    std::optional<QString> toolbarPosition = {};
    std::optional<bool> toolbarIconsOnly = {};
    std::optional<QStringList> toolbarOrder = {};
};

// A valid settings document from any stored value: every field that is missing or invalid
// takes its default, the others are kept (a colour in lower case).
Settings normalizeSettings(const rapidjson::Value& value);
// Every known tool id once: the listed ones first in their order, then the missing ones in the
// default order. Anything that is not a known tool id is dropped.
QStringList normalizeToolOrder(const rapidjson::Value& value);
QStringList normalizeToolOrder(const QStringList& order);
// The order with the tool moved before the target (to the end without one); unchanged when the
// target is not in the order.
QStringList moveTool(const QStringList& order, const QString& tool, const std::optional<QString>& target);

// The stored record {"state": the five fields, "version": 1} as compact UTF-8 text.
QByteArray settingsJson(const Settings& settings);

// What reading the stored settings found.
struct SettingsLoad {
    Settings settings;
    QString error; // set when the record was refused (a version other than 1)
    // Fields that were stored but invalid, and text that was not a settings record.
    QStringList problems;
};
// Reads a stored record (nothing stored, or text that is not JSON, gives the defaults).
SettingsLoad loadSettings(const std::optional<QByteArray>& text);

// Holds the settings from start to exit; emits settingsChanged after every change.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(Settings initial = {}, QObject* parent = nullptr);

    const Settings& settings() const { return m_settings; }
    // Sets the given fields and leaves the others; callers pass valid values.
    void update(const SettingsPatch& patch);
    // Sets all five fields (a restored backup); members this version does not know are taken
    // from the given settings when it has any, else kept.
    void replace(const Settings& settings);

Q_SIGNALS:
    void settingsChanged(const pinora::Settings& settings);

private:
    void set(Settings next);
    Settings m_settings;
};

} // namespace pinora
