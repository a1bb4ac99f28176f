#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace pinora {

// A document handed to the writer without being serialised yet. It must be immutable:
// toJson() runs on a writer thread while the UI goes on with newer states.
class PendingDocument {
public:
    virtual ~PendingDocument() = default;
    virtual std::expected<QByteArray, QString> toJson() const = 0;
};

} // namespace pinora
