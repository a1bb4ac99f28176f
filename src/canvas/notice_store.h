#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

// The one-line message any part of the program uses to report a failed action or a hint.
// show() replaces the current notice and gives it the next id; dismiss() clears it. A lasting
// notice stays until it is dismissed or replaced: for states the user must not miss.
class NoticeStore : public QObject {
    Q_OBJECT
public:
    struct Notice {
        quint64 id = 0;
        QString message;
        bool lasting = false;
        // A button beside the message ("Show in folder"); no label, no button.
        QString actionLabel;
        std::shared_ptr<const std::function<void()>> action;
        bool operator==(const Notice&) const = default;
    };

    explicit NoticeStore(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<Notice>& notice() const { return m_notice; }

    void show(const QString& message) { put(message, false); }
    void showLasting(const QString& message) { put(message, true); }
    // A notice with a button that runs `action` and dismisses the notice.
    void showWithAction(const QString& message, const QString& label, std::function<void()> action)
    {
        m_notice = Notice{++m_lastId, message, false, label,
                          std::make_shared<const std::function<void()>>(std::move(action))};
        Q_EMIT changed();
    }
    void dismiss()
    {
        if (!m_notice)
            return;
        m_notice.reset();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    void put(const QString& message, bool lasting)
    {
        m_notice = Notice{++m_lastId, message, lasting, {}, {}};
        Q_EMIT changed();
    }

    std::optional<Notice> m_notice;
    quint64 m_lastId = 0;
};

} // namespace pinora
