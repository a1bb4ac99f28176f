#include "document/settings.h"

#include "document/document_json.h"
#include "document/node_types.h"

#include "support/json.h"

#include <QRegularExpression>

namespace pinora {

QStringList Settings::defaultToolOrder()
{
    QStringList out;
    for (NodeType type : paletteTypes())
        out << nodeTypeName(type);
    return out;
}

namespace {

QString textOr(const rapidjson::Value& object, const char* name, const QString& fallback,
               std::initializer_list<const char*> valid)
{
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return fallback;
    const QString value = json::str(it->value);
    for (const char* v : valid)
        if (value == QLatin1String(v))
            return value;
    return fallback;
}

} // namespace

QStringList normalizeToolOrder(const QStringList& order)
{
    const QStringList known = Settings::defaultToolOrder();
    QStringList out;
    for (const QString& id : order)
        if (known.contains(id) && !out.contains(id))
            out << id;
    for (const QString& id : known)
        if (!out.contains(id))
            out << id;
    return out;
}

QStringList normalizeToolOrder(const rapidjson::Value& value)
{
    QStringList order;
    if (value.IsArray())
        for (const auto& item : value.GetArray())
            if (item.IsString())
                order << json::str(item);
    return normalizeToolOrder(order);
}

Settings normalizeSettings(const rapidjson::Value& value)
{
    static const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& object = value.IsObject() ? value : empty;
    Settings s;
    static const QRegularExpression color(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (const auto it = object.FindMember("canvasBackground");
        it != object.MemberEnd() && it->value.IsString())
        if (const QString text = json::str(it->value); color.match(text).hasMatch())
            s.canvasBackground = text.toLower();
    s.canvasPattern = textOr(object, "canvasPattern", s.canvasPattern, {"dots", "none"});
    s.toolbarPosition =
        textOr(object, "toolbarPosition", s.toolbarPosition, {"left", "top", "right", "bottom"});
    if (const auto it = object.FindMember("toolbarIconsOnly"); it != object.MemberEnd() && it->value.IsBool())
        s.toolbarIconsOnly = it->value.GetBool();
    const auto order = object.FindMember("toolbarOrder");
    s.toolbarOrder = normalizeToolOrder(order == object.MemberEnd() ? empty : order->value);
    if (value.IsObject())
        s.foreign = foreignMembersOf(object, {"canvasBackground", "canvasPattern", "toolbarPosition",
                                              "toolbarIconsOnly", "toolbarOrder"});
    return s;
}

QStringList moveTool(const QStringList& order, const QString& tool, const std::optional<QString>& target)
{
    QStringList out = order;
    out.removeAll(tool);
    if (!target) {
        out << tool;
        return out;
    }
    const qsizetype at = out.indexOf(*target);
    if (at < 0)
        return order;
    out.insert(at, tool);
    return out;
}

QByteArray settingsJson(const Settings& s)
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    auto text = [&](const char* name, const QString& value) {
        w.Key(name);
        const QByteArray utf8 = value.toUtf8();
        w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
    };
    w.StartObject();
    w.Key("state");
    w.StartObject();
    text("canvasBackground", s.canvasBackground);
    text("canvasPattern", s.canvasPattern);
    text("toolbarPosition", s.toolbarPosition);
    w.Key("toolbarIconsOnly");
    w.Bool(s.toolbarIconsOnly);
    w.Key("toolbarOrder");
    w.StartArray();
    for (const QString& id : s.toolbarOrder) {
        const QByteArray utf8 = id.toUtf8();
        w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
    }
    w.EndArray();
    writeForeignMembers(w, s.foreign.get());
    w.EndObject();
    w.Key("version");
    w.Int(kSettingsVersion);
    w.EndObject();
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

namespace {

// The stored fields that the normaliser had to replace.
QStringList invalidFields(const rapidjson::Value& state, const Settings& normalised)
{
    QStringList out;
    if (!state.IsObject()) {
        out << QStringLiteral("the settings are not an object");
        return out;
    }
    auto check = [&](const char* name, bool valid) {
        const auto it = state.FindMember(name);
        if (it != state.MemberEnd() && !valid)
            out << QStringLiteral("%1 %2 is not valid")
                       .arg(QLatin1String(name), QString::fromUtf8(json::toCompact(it->value)));
    };
    auto storedText = [&](const char* name) {
        const auto it = state.FindMember(name);
        return it != state.MemberEnd() && it->value.IsString() ? json::str(it->value) : QString();
    };
    check("canvasBackground", storedText("canvasBackground").toLower() == normalised.canvasBackground);
    check("canvasPattern", storedText("canvasPattern") == normalised.canvasPattern);
    check("toolbarPosition", storedText("toolbarPosition") == normalised.toolbarPosition);
    const auto icons = state.FindMember("toolbarIconsOnly");
    check("toolbarIconsOnly", icons != state.MemberEnd() && icons->value.IsBool());
    const auto order = state.FindMember("toolbarOrder");
    QStringList storedOrder;
    if (order != state.MemberEnd() && order->value.IsArray())
        for (const auto& id : order->value.GetArray())
            storedOrder << (id.IsString() ? json::str(id) : QString());
    check("toolbarOrder", storedOrder == normalised.toolbarOrder);
    return out;
}

} // namespace

SettingsLoad loadSettings(const std::optional<QByteArray>& text)
{
    SettingsLoad load;
    if (!text)
        return load;
    const auto parsed = json::parse(*text);
    if (!parsed || !parsed->IsObject()) {
        load.problems << QStringLiteral("settings.json is not a JSON object");
        return load;
    }
    if (const auto version = parsed->FindMember("version"); version != parsed->MemberEnd() &&
                                                            version->value.IsNumber() &&
                                                            version->value.GetDouble() != kSettingsVersion) {
        load.error = QStringLiteral("settings.json has version %1").arg(version->value.GetDouble());
        load.problems << load.error;
        return load;
    }
    const auto state = parsed->FindMember("state");
    static const rapidjson::Value missing(rapidjson::kObjectType);
    const rapidjson::Value& stored = state == parsed->MemberEnd() ? missing : state->value;
    load.settings = normalizeSettings(stored);
    load.problems = invalidFields(stored, load.settings);
    return load;
}

SettingsStore::SettingsStore(Settings initial, QObject* parent)
    : QObject(parent), m_settings(std::move(initial))
{
}

void SettingsStore::update(const SettingsPatch& patch)
{
    Settings next = m_settings;
    if (patch.canvasBackground)
        next.canvasBackground = *patch.canvasBackground;
    if (patch.canvasPattern)
        next.canvasPattern = *patch.canvasPattern;
    if (patch.toolbarPosition)
        next.toolbarPosition = *patch.toolbarPosition;
    if (patch.toolbarIconsOnly)
        next.toolbarIconsOnly = *patch.toolbarIconsOnly;
    if (patch.toolbarOrder)
        next.toolbarOrder = *patch.toolbarOrder;
    set(std::move(next));
}

void SettingsStore::replace(const Settings& settings)
{
    Settings next = settings;
    if (!next.foreign)
        next.foreign = m_settings.foreign;
    set(std::move(next));
}

void SettingsStore::set(Settings next)
{
    if (next == m_settings)
        return;
    m_settings = std::move(next);
    Q_EMIT settingsChanged(m_settings);
}

} // namespace pinora
