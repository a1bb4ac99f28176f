#pragma once

#include <QString>

#include <functional>

// The one road for warnings and errors: every line starts with "[pinora] ".
namespace pinora::log {

enum class Level { Warning, Error };

// message is the short lower-case description, e.g. "could not write"; detail is the
// subject and error text appended after a space.
void warning(const QString& message, const QString& detail = {});
void error(const QString& message, const QString& detail = {});

// Formats a line the way warning() and error() print it.
QString format(const QString& message, const QString& detail);

// Redirects log lines (tests); an empty function restores output to stderr. Thread-safe.
using Sink = std::function<void(Level, const QString& line)>;
void setSink(Sink sink);

} // namespace pinora::log
