#pragma once

#include <QObject>
#include <QString>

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
        bool operator==(const Notice&) const = default;
    };

    explicit NoticeStore(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<Notice>& notice() const { return m_notice; }

    void show(const QString& message) { put(message, false); }
    void showLasting(const QString& message) { put(message, true); }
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
        m_notice = Notice{++m_lastId, message, lasting};
        Q_EMIT changed();
    }

    std::optional<Notice> m_notice;
    quint64 m_lastId = 0;
};

} // namespace pinora
