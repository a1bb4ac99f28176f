#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <functional>

namespace pinora::test {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Spins the event loop for ms milliseconds.
void spin(int ms);

// JSON text of arrays nested depth deep around value, e.g. [[[1]]]: enough depth overflows
// any reader that recurses without a bound.
QByteArray nestedJson(int depth, const QByteArray& value = "1");

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// A run of an outside tool (zip, unzip, python3) for interoperability tests.
struct ToolRun {
    int exitCode = -1; // -1 when it did not start, crashed or took over a minute
    QByteArray out;
    QByteArray err;
};
// Runs program with a UTF-8 locale (and UTF-8 for Python's standard streams).
ToolRun runTool(const QString& program, const QStringList& args, const QString& workDir = {});

// Skips the test when an outside tool is not installed.
#define REQUIRE_TOOL(name)                                                                                   \
    if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty())                                      \
    GTEST_SKIP() << name " is not installed"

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
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
