#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <vector>

namespace pinora {

// The files of one export, written under temporary names inside the chosen folder and given
// their final names only once every one of them is complete and on the disk. Whatever goes
// wrong, discard() (also run by the destructor unless commit() succeeded) removes every file and
// folder it made, so a failed export leaves no half-written file under a final name and
// nothing else behind. Paths are relative to the root and already safe names.
class ExportFiles {
public:
    explicit ExportFiles(QString root);
    ~ExportFiles();
    ExportFiles(const ExportFiles&) = delete;
    ExportFiles& operator=(const ExportFiles&) = delete;

    // Makes the root when it is missing; refuses a root that is a file, holds anything or
    // cannot be written to.
    std::expected<void, QString> open();
    std::expected<void, QString> makeFolder(const QString& path);
    std::expected<void, QString> write(const QString& path, const QByteArray& bytes);
    // Copies a file in pieces.
    std::expected<void, QString> copy(const QString& path, const QString& source);
    // Syncs the written files and gives them their names.
    std::expected<void, QString> commit();
    void discard();

    int fileCount() const { return int(m_files.size()); }
    qint64 bytes() const { return m_bytes; }

private:
    struct Pending {
        QString temp;
        QString final;
    };
    QString absolute(const QString& path) const;
    QString tempFor(const QString& path);

    QString m_root;
    bool m_madeRoot = false;
    bool m_done = false;
    QStringList m_folders; // made by this export, in the order made
    std::vector<Pending> m_files;
    QStringList m_renamed;
    qint64 m_bytes = 0;
    int m_counter = 0;
};

} // namespace pinora
