#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace pinora {

// The one-line message any part of the program uses to report a failed action or a hint.
// show() replaces the current notice and gives it the next id; dismiss() clears it.
class NoticeStore : public QObject {
    Q_OBJECT
public:
    struct Notice {
        quint64 id = 0;
        QString message;
        bool operator==(const Notice&) const = default;
    };

    explicit NoticeStore(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<Notice>& notice() const { return m_notice; }

    void show(const QString& message)
    {
        m_notice = Notice{++m_lastId, message};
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
    std::optional<Notice> m_notice;
    quint64 m_lastId = 0;
};

} // namespace pinora
