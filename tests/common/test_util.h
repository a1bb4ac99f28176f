#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

namespace pinora::test {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Spins the event loop for ms milliseconds.
void spin(int ms);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Collects the "[pinora] ..." lines logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const QStringList& lines() const { return m_lines; }
    bool contains(const QString& needle) const;

private:
    QStringList m_lines;
};

} // namespace pinora::test

#include <ostream>

// Readable failure output for Qt strings in gtest assertions.
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
