#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

namespace pinora {

// What committing the address form does with the text typed, given the stored address.
struct EntryOutcome {
    enum class Kind {
        restore, // nothing typed: the stored address comes back, editing ends
        invalid, // not a web address: the field is marked and stays
        commit,  // a web address: `address` is stored when it differs, editing ends
    };
    Kind kind = Kind::restore;
    QString address;
};
EntryOutcome entryOutcome(const QString& typed);

// The line under a field whose last commit was refused.
inline const QString kAddressHint = QStringLiteral("Enter a web address, like example.com");

// The address field of a link card's form: Enter commits, Escape cancels, losing the focus
// commits (except to a popup of its own).
class AddressField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr double kTextSize = 14;

    explicit AddressField(QWidget* parent = nullptr);

    void setInvalid(bool invalid);
    bool invalid() const { return m_invalid; }

Q_SIGNALS:
    // Enter (commit) or Escape (cancel).
    void finished(bool commit);
    // The focus went elsewhere (not to a popup of the field's own).
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_invalid = false;
};

} // namespace pinora
