#pragma once

#include <QStringList>

#include <span>

namespace pinora::cli {

// One subcommand: `pinora-cli <name> <arguments...>`. run() gets the arguments after the
// name and returns the process exit status (0 done, 1 failed, 2 bad usage, 3 refused).
struct Command {
    const char* name;
    const char* usage;   // arguments, e.g. "URL [--store] [--proxy P]"
    const char* summary; // one line for the help text
    int (*run)(const QStringList& arguments);
};

// The subcommands in help order. Add a command by adding its entry here.
std::span<const Command> commands();

int runPreview(const QStringList& arguments);
int runCheck(const QStringList& arguments);
int runMigrate(const QStringList& arguments);
int runImport(const QStringList& arguments);
int runBackup(const QStringList& arguments);
int runSearch(const QStringList& arguments);
int runExport(const QStringList& arguments);

} // namespace pinora::cli
