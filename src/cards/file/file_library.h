#pragma once

#include "cards/file/file_imports.h"
#include "cards/file/pdf_previews.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace pinora {

class AssetStore;
class NoticeStore;

// What file cards share, by asset id: whether the asset's file is there, its text preview and
// its rendered PDF pages, and the files on their way into empty cards. Every answer is found
// off the UI thread once per asset and kept until the asset is released.
class FileLibrary : public QObject {
    Q_OBJECT
public:
    FileLibrary(AssetStore& assets, NoticeStore& notices, QObject* parent = nullptr);
    // Cancels the checks and reads not yet started and waits for the rest.
    ~FileLibrary() override;

    AssetStore& assets() const { return m_assets; }
    PdfPreviews& pdfs() { return m_pdfs; }
    FileImports& imports() { return m_imports; }

    // Whether the asset's file is in the asset folder; nothing while that is being checked
    // (availabilityChanged tells when it is known).
    std::optional<bool> available(const QString& assetId);
    // Looks again (the file may have gone since); availabilityChanged tells when the answer
    // differs from the last one.
    void recheck(const QString& assetId);
    // The text preview of the asset's first bytes: nothing while it is being read (textRead
    // tells when it is done), then the text, or nothing inside when the file cannot be read.
    std::optional<std::optional<QString>> textPreview(const QString& assetId);

Q_SIGNALS:
    void availabilityChanged(const QString& assetId);
    void textRead(const QString& assetId);

private:
    template <typename T, typename Work> QFuture<T> start(Work work);
    void check(const QString& assetId);
    void forget(const QStringList& assetIds);

    AssetStore& m_assets;
    QThreadPool m_pool;
    QHash<QString, bool> m_available;
    QSet<QString> m_checking;
    QHash<QString, std::optional<QString>> m_texts;
    QSet<QString> m_reading;
    // Set as the library goes: checks and reads not yet started skip their work.
    std::shared_ptr<std::atomic_bool> m_stopping = std::make_shared<std::atomic_bool>(false);
    PdfPreviews m_pdfs;
    FileImports m_imports;
};

} // namespace pinora
