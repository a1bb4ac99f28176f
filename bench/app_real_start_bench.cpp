// The real start, as a user sees it: the pinora program started as a new
// process in a real X window (bench/real_start.sh runs this under Xvfb with a
// window manager), timed from the moment it is started to the first time its
// main window is painted. The painting is seen from outside, through the X
// Damage extension on the program's own top-level window, so the figure holds
// the whole process: loading the libraries, reading the data folder, building
// the views and the first frame sent to the X server.
//
// Side by side: an empty data folder, and the 10,000-card document of a
// long-time user (the root board of 2,000 cards at 25 % zoom, pictures whose
// files are missing).
//
//   bench/real_start.sh [build folder] [benchmark flags]
//   app_real_start_bench --write-data-folder=DIR   writes the document alone,
//   to try by hand
//                                                   with XDG_DATA_HOME=DIR
//                                                   pinora
//   app_real_start_bench --profile=FILE [--empty]  one start under perf record,
//   stopped at
//                                                   its first painting

#include "support/start_document.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace pinora;
using Clock = std::chrono::steady_clock;

namespace {

const QByteArray& startBoardJson()
{
    static const QByteArray json = boardDocumentJson(bench::startDocument());
    return json;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The XDG folders of a new user, with board.json in the data folder or none at
// all.
struct Home {
    QTemporaryDir root;
    QByteArray board;

    QString data() const { return root.filePath(QStringLiteral("data")); }
    // Back to the state a start begins from, whatever the last one wrote.
    bool reset() const
    {
        for (const char* dir : {"data", "config", "cache"}) {
            QDir(root.filePath(QString::fromLatin1(dir))).removeRecursively();
            QDir().mkpath(root.filePath(QString::fromLatin1(dir)));
        }
        if (board.isEmpty())
            return true;
        const QString folder = data() + QStringLiteral("/com.pinora.app");
        return QDir().mkpath(folder) && writeBytes(folder + QStringLiteral("/board.json"), board);
    }
    std::vector<std::string> environment() const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_DATA_HOME=", 14) && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) &&
                std::strncmp(*e, "XDG_CACHE_HOME=", 15) && std::strncmp(*e, "QT_QPA_PLATFORM=", 16))
                env.emplace_back(*e);
        env.push_back("XDG_DATA_HOME=" + data().toStdString());
        env.push_back("XDG_CONFIG_HOME=" + root.filePath(QStringLiteral("config")).toStdString());
        env.push_back("XDG_CACHE_HOME=" + root.filePath(QStringLiteral("cache")).toStdString());
        env.push_back("QT_QPA_PLATFORM=xcb");
        return env;
    }
};

// The X connection that watches new top-level windows for their first painting.
class PaintWatcher {
public:
    PaintWatcher()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        xcb_discard_reply(m_conn, xcb_damage_query_version(m_conn, 1, 1).sequence);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        auto* atom =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return;
        m_pidAtom = atom->atom;
        free(atom);
        xcb_flush(m_conn);
        m_ok = true;
    }
    ~PaintWatcher() { xcb_disconnect(m_conn); }
    bool ok() const { return m_ok; }

    // Waits until a window of process pid (or of a process it started) at least
    // minWidth x minHeight is painted over most of its area. Returns the process
    // that owns the window, or 0 when none is painted before the deadline.
    pid_t waitForPaint(pid_t pid, int minWidth, int minHeight, Clock::time_point deadline)
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
                const pid_t painted = handle(event, pid, minWidth, minHeight);
                free(event);
                if (painted)
                    return painted;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(m_conn))
                return 0;
            pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
            poll(&fd, 1, int(left.count()));
        }
    }
    // Forgets the windows of the last run.
    void clear()
    {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn))
            free(event);
        m_pids.clear();
    }

private:
    // A round trip: every event of the last run has arrived after it.
    void sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    pid_t handle(xcb_generic_event_t* event, pid_t pid, int minWidth, int minHeight)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Every new top-level window is watched from the start, before it can
            // paint.
            const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
            xcb_damage_create(m_conn, xcb_generate_id(m_conn), create->window,
                              XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
            xcb_flush(m_conn);
            return 0;
        }
        if (type != m_damageEvent)
            return 0;
        const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        if (damage->geometry.width < minWidth || damage->geometry.height < minHeight)
            return 0;
        if (2 * int(damage->area.width) * damage->area.height <
            int(damage->geometry.width) * damage->geometry.height)
            return 0;
        const pid_t owner = pidOf(damage->drawable);
        return owner == pid || (owner > 0 && parentOf(owner) == pid) ? owner : 0;
    }

    static pid_t parentOf(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        // pid (comm) state ppid ...: the name may hold spaces, so read after its
        // closing bracket.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 1 ? pid_t(fields[1].toInt()) : 0;
    }

    pid_t pidOf(xcb_window_t window)
    {
        auto known = m_pids.find(window);
        if (known != m_pids.end())
            return known->second;
        pid_t pid = 0;
        auto cookie = xcb_get_property(m_conn, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        if (auto* reply = xcb_get_property_reply(m_conn, cookie, nullptr)) {
            if (xcb_get_property_value_length(reply) == 4)
                pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
            free(reply);
        }
        return m_pids[window] = pid;
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    uint8_t m_damageEvent = 0;
    std::map<xcb_window_t, pid_t> m_pids;
    bool m_ok = false;
};

pid_t startProgram(const Home& home, const std::vector<std::string>& wrapper = {})
{
    const std::vector<std::string> env = home.environment();
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& w : wrapper)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(PINORA_EXECUTABLE));
    argv.push_back(nullptr);
    // Its output (one line per missing picture, say) goes where a desktop session
    // sends it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int status = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : 0;
}

void startToFirstPaint(benchmark::State& state, const QByteArray& board)
{
    PaintWatcher watcher;
    if (!watcher.ok()) {
        state.SkipWithError("no X display with the Damage extension: run bench/real_start.sh");
        return;
    }
    Home home;
    home.board = board;
    for (auto _ : state) {
        if (!home.reset()) {
            state.SkipWithError("could not write the data folder");
            break;
        }
        watcher.clear();
        const auto start = Clock::now();
        const pid_t pid = startProgram(home);
        const bool painted =
            pid > 0 && watcher.waitForPaint(pid, 720, 480, start + std::chrono::seconds(30)) != 0;
        const auto paintedAt = Clock::now();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!painted) {
            state.SkipWithError("the window was not painted within 30 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(paintedAt - start).count());
    }
}

void BM_RealStartEmptyDataFolder(benchmark::State& state)
{
    startToFirstPaint(state, {});
}
BENCHMARK(BM_RealStartEmptyDataFolder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RealStart10000Cards(benchmark::State& state)
{
    startToFirstPaint(state, startBoardJson());
}
BENCHMARK(BM_RealStart10000Cards)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One start under perf record, stopped at its first painting: the profile of
// the real start.
int profileStart(const char* output, bool empty)
{
    PaintWatcher watcher;
    Home home;
    if (!empty)
        home.board = startBoardJson();
    if (!watcher.ok() || !home.reset())
        return 1;
    const pid_t perf = startProgram(
        home, {"perf", "record", "-F", "2000", "--call-graph", "dwarf,32768", "-o", output, "--"});
    const pid_t program =
        perf > 0 ? watcher.waitForPaint(perf, 720, 480, Clock::now() + std::chrono::seconds(30)) : 0;
    if (program > 0)
        kill(program, SIGKILL);
    else if (perf > 0)
        kill(perf, SIGINT);
    if (perf > 0)
        waitpid(perf, nullptr, 0);
    return program > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    static constexpr char kWrite[] = "--write-data-folder=";
    static constexpr char kProfile[] = "--profile=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kProfile, sizeof kProfile - 1) == 0)
            return profileStart(argv[i] + sizeof kProfile - 1,
                                i + 1 < argc && std::strcmp(argv[i + 1], "--empty") == 0);
        if (std::strncmp(argv[i], kWrite, sizeof kWrite - 1) == 0) {
            const QString folder =
                QString::fromLocal8Bit(argv[i] + sizeof kWrite - 1) + QStringLiteral("/com.pinora.app");
            if (!QDir().mkpath(folder) ||
                !writeBytes(folder + QStringLiteral("/board.json"), startBoardJson()))
                return 1;
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
