#include "host/window_state.h"

#include "support/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

namespace pinora {
namespace {

std::optional<int> intMember(const rapidjson::Value& obj, const char* name)
{
    auto it = obj.FindMember(name);
    if (it == obj.MemberEnd() || !it->value.IsNumber())
        return std::nullopt;
    const double v = it->value.GetDouble();
    if (!std::isfinite(v) || v < -1e6 || v > 1e6)
        return std::nullopt;
    return static_cast<int>(v);
}

bool boolMember(const rapidjson::Value& obj, const char* name, bool fallback)
{
    auto it = obj.FindMember(name);
    return it != obj.MemberEnd() && it->value.IsBool() ? it->value.GetBool() : fallback;
}

} // namespace

std::optional<WindowState> loadWindowState(const QString& filePath, const QString& label)
{
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto doc = json::parse(f.readAll());
    const QByteArray key = label.toUtf8();
    if (!doc || !doc->IsObject() || !doc->HasMember(key.constData()))
        return std::nullopt;
    const auto& e = (*doc)[key.constData()];
    if (!e.IsObject())
        return std::nullopt;
    auto w = intMember(e, "width"), h = intMember(e, "height"), x = intMember(e, "x"), y = intMember(e, "y");
    if (!w || !h || !x || !y || *w <= 0 || *h <= 0)
        return std::nullopt;
    WindowState s;
    s.normalGeometry = QRect(*x, *y, *w, *h);
    s.maximized = boolMember(e, "maximized", false);
    s.visible = boolMember(e, "visible", true);
    s.decorated = boolMember(e, "decorated", true);
    s.fullscreen = boolMember(e, "fullscreen", false);
    return s;
}

bool saveWindowState(const QString& filePath, const QString& label, const WindowState& state)
{
    rapidjson::Document doc;
    {
        QFile old(filePath);
        if (old.open(QIODevice::ReadOnly))
            if (auto parsed = json::parse(old.readAll()); parsed && parsed->IsObject())
                doc = std::move(*parsed);
    }
    if (!doc.IsObject())
        doc.SetObject();
    auto& a = doc.GetAllocator();
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("width", state.normalGeometry.width(), a);
    entry.AddMember("height", state.normalGeometry.height(), a);
    entry.AddMember("x", state.normalGeometry.x(), a);
    entry.AddMember("y", state.normalGeometry.y(), a);
    entry.AddMember("maximized", state.maximized, a);
    entry.AddMember("visible", state.visible, a);
    entry.AddMember("decorated", state.decorated, a);
    entry.AddMember("fullscreen", state.fullscreen, a);
    const QByteArray key = label.toUtf8();
    doc.RemoveMember(key.constData());
    doc.AddMember(rapidjson::Value(key.constData(), a), entry, a);

    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QSaveFile f(filePath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(json::toCompact(doc));
    return f.commit();
}

WindowState captureWindowState(const QWidget& window)
{
    WindowState s;
    s.maximized = window.isMaximized();
    s.fullscreen = window.isFullScreen();
    // While maximised or full screen, the normal geometry is what the window returns to.
    s.normalGeometry = (s.maximized || s.fullscreen) ? window.normalGeometry() : window.geometry();
    if (!s.normalGeometry.isValid())
        s.normalGeometry = window.geometry();
    s.visible = window.isVisible();
    s.decorated = !(window.windowFlags() & Qt::FramelessWindowHint);
    return s;
}

void applyWindowState(QWidget& window, const WindowState& state)
{
    const QSize size = state.normalGeometry.size().expandedTo(window.minimumSize());
    window.resize(size);
    const QRect wanted(state.normalGeometry.topLeft(), size);
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(wanted))
            onScreen = true;
    if (onScreen)
        window.move(wanted.topLeft());
    if (!state.decorated)
        window.setWindowFlag(Qt::FramelessWindowHint, true);
}

void showWithState(QWidget& window, const std::optional<WindowState>& state)
{
    if (state && state->fullscreen)
        window.showFullScreen();
    else if (state && state->maximized)
        window.showMaximized();
    else
        window.show();
}

} // namespace pinora
