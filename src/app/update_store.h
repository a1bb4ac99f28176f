#pragma once

#include "app/release_manifest.h"

#include <QObject>
#include <QString>

#include <optional>

namespace pinora {

enum class InstallState { Idle, Downloading, Restarting, Failed };

// What the last check found and how an installation is going. Lives for the process only:
// a dismissed offer comes back after a restart.
struct UpdateState {
    QString current; // the running version, once known
    std::optional<QString> available;
    std::optional<QString> message;
    bool blocked = false;
    bool dismissed = false;
    InstallState install = InstallState::Idle;
    std::optional<double> progress; // 0 to 1, nullopt while unknown

    bool installing() const
    {
        return install == InstallState::Downloading || install == InstallState::Restarting;
    }
    // The corner prompt: not behind the gate, not dismissed, and something to say.
    bool showsPrompt() const { return !blocked && !dismissed && (available || message); }

    bool operator==(const UpdateState&) const = default;
};

enum class CheckResult { Current, Offline, Update };

// The state after a check that ran as version `running` (empty when unknown) and read
// `manifest` (nullopt when it could not). Without a manifest only `current` changes; a
// dismissal holds only while both the offer and the message stay the same.
UpdateState applyCheck(const UpdateState& state, const QString& running,
                       const std::optional<ReleaseManifest>& manifest);

// The one shared update state.
class UpdateStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const UpdateState& state() const { return m_state; }
    void set(UpdateState state);
    void dismiss();

Q_SIGNALS:
    void changed(const UpdateState& state);

private:
    UpdateState m_state;
};

} // namespace pinora
