// Launch to first painted window, and to a settled one, measured from outside
// the process.
//
// Starts a program on the X display in $DISPLAY (an Xvfb is enough), watches
// the root window for new top-level windows, and stops the first clock at the
// first damage (the first drawing) of a mapped one. Then the window's pixels
// are read every --poll ms until 3 polls in a row find them unchanged: the
// settled time is the last drawing before the first of those pictures, and
// the process's CPU time (user and system, all its threads, from the kernel's
// accounting of the reaped process) is taken then. The CPU figure includes the
// quiet polls, which a settled program spends waiting. Then the program's
// whole process group is killed and reaped, so each run is one whole process.
//
//   bench_startup [options] [-- COMMAND ARG...]
//     -n RUNS         counted runs (after --warmup runs); default 1, no warm-up
//     --warmup N      runs not counted; default 1 when -n is given, else 0
//     --vs 'COMMAND'  a second program, run in turn with the first (A B A B ...);
//                     prints each one's median and the pairs' median ratio A/B
//     --data DIR      the programs' XDG data and config folders live in DIR
//                     (default: a fresh private folder, removed at the end)
//     --timeout S     seconds to wait for a painted window; default 20
//     --poll MS       milliseconds between reads of the window's pixels; default 25
//     --trace         tells every drawing and read after the first paint
//   Without a command it starts the kx57 beside this program.
//
// One run without -n prints one line and is meant to be timed as a whole
// process by another tool, paired with the same wrapper around another program.

#include "bench/common/QuietSpawn.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Timing {
    double mappedMs = 0;
    double paintedMs = 0;
    double settledMs = 0;
    double userMs = 0;   // CPU of the process until it was killed, settled
    double systemMs = 0;
    double cpuMs() const { return userMs + systemMs; }
};

struct Options {
    std::vector<std::string> command;
    std::vector<std::string> versus;
    int runs = 1;
    std::optional<int> warmup;
    std::optional<fs::path> data;
    double timeoutSeconds = 20;
    int pollMs = 25;
    bool trace = false;
    bool counted = false; // -n given: print a summary instead of one line
};

[[noreturn]] void fail(const std::string& message, int status = 2)
{
    std::fprintf(stderr, "bench_startup: %s\n", message.c_str());
    std::exit(status);
}

std::vector<std::string> splitWords(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

fs::path ownFolder()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (argument == "-n") {
            options.runs = std::atoi(value().c_str());
            options.counted = true;
        } else if (argument == "--warmup") {
            options.warmup = std::atoi(value().c_str());
        } else if (argument == "--vs") {
            options.versus = splitWords(value());
        } else if (argument == "--data") {
            options.data = fs::path(value());
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--poll") {
            options.pollMs = std::atoi(value().c_str());
        } else if (argument == "--timeout") {
            options.timeoutSeconds = std::atof(value().c_str());
        } else {
            fail("unknown option " + argument);
        }
    }
    if (options.command.empty())
        options.command = {(ownFolder() / "kx57").string()};
    if (options.runs < 1 || options.runs > 1000)
        fail("-n takes 1 to 1000");
    if (!options.versus.empty())
        options.counted = true;
    if (options.pollMs < 1 || options.pollMs > 1000)
        fail("--poll takes 1 to 1000 ms");
    if (options.timeoutSeconds <= 0)
        fail("--timeout takes a positive number of seconds");
    return options;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The display connection and the damage extension, set up once.
class Display {
public:
    Display()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (!connection_ || xcb_connection_has_error(connection_))
            fail("cannot open the display in $DISPLAY");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the display has no DAMAGE extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        const char name[] = "_NET_WM_PID";
        const auto request = xcb_intern_atom(connection_, 0, sizeof name - 1, name);
        if (auto* atom = xcb_intern_atom_reply(connection_, request, nullptr)) {
            pidAtom_ = atom->atom;
            std::free(atom);
        }
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Display() { xcb_disconnect(connection_); }

    // Starts the program and waits for its first painted top-level window.
    std::optional<Timing> measure(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                                  double timeoutSeconds, int pollMs)
    {
        drain();
        Clock::time_point start;
        pid_t child = 0;
        const int spawned = kx57::bench::spawnQuietly(command, environment, child, start);
        if (spawned != 0)
            fail("cannot start " + command[0] + ": " + std::strerror(spawned));

        std::optional<Timing> timing = waitForPaint(start, timeoutSeconds, child);
        if (timing && !waitForRest(*timing, start, timeoutSeconds, pollMs))
            timing.reset();
        ::kill(-child, SIGKILL);
        int status = 0;
        rusage usage{};
        while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        if (timing) {
            timing->userMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
            timing->systemMs = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
        }
        forget();
        return timing;
    }

private:
    // The process a window says it belongs to; none when it does not say.
    std::optional<pid_t> windowPid(xcb_window_t window)
    {
        if (pidAtom_ == XCB_NONE)
            return std::nullopt;
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<pid_t> pid;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    std::optional<Timing> waitForPaint(Clock::time_point start, double timeoutSeconds, pid_t child)
    {
        Timing timing;
        const int fd = xcb_get_file_descriptor(connection_);
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    if (created->parent != root_)
                        continue;
                    // Watched from its creation, so no drawing can come first.
                    const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                    xcb_damage_create(connection_, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    damages_.push_back(damage);
                    xcb_flush(connection_);
                } else if (type == XCB_MAP_NOTIFY) {
                    auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    // Another program's window on the same display is not ours
                    // (the program runs in a process group of its own).
                    const std::optional<pid_t> owner = windowPid(mapped->window);
                    if (owner && *owner != child && ::getpgid(*owner) != child)
                        continue;
                    if (mapped->event == root_ && !mapped->override_redirect) {
                        mapped_.insert(mapped->window);
                        if (timing.mappedMs == 0)
                            timing.mappedMs = msSince(start);
                    }
                } else if (type == damageEvent_) {
                    auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    if (mapped_.count(damaged->drawable)) {
                        timing.paintedMs = msSince(start);
                        painted_ = damaged->drawable;
                        xcb_damage_subtract(connection_, damaged->damage, XCB_NONE, XCB_NONE);
                        xcb_flush(connection_);
                        return timing;
                    }
                    // Drawing before the window shows is not a painted window.
                    xcb_damage_subtract(connection_, damaged->damage, XCB_NONE, XCB_NONE);
                    xcb_flush(connection_);
                }
            }
            if (xcb_connection_has_error(connection_))
                fail("the display connection broke", 1);
            const double left = timeoutSeconds * 1000 - msSince(start);
            if (left <= 0)
                return std::nullopt;
            pollfd watch{fd, POLLIN, 0};
            ::poll(&watch, 1, static_cast<int>(std::min(left, 100.0)) + 1);
        }
    }

    // Reads the painted window's pixels every `pollMs` until three reads in a
    // row find the picture of the one before them; the settled time is then
    // the last drawing seen up to the first read of that picture.
    bool waitForRest(Timing& timing, Clock::time_point start, double timeoutSeconds, int pollMs)
    {
        double lastDrawing = timing.paintedMs;
        auto takeDamage = [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                if ((event->response_type & 0x7f) != damageEvent_)
                    continue;
                auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (damaged->drawable == painted_) {
                    lastDrawing = msSince(start);
                    if (trace_)
                        std::fprintf(stderr, "drawing at %.1f ms\n", lastDrawing);
                }
                xcb_damage_subtract(connection_, damaged->damage, XCB_NONE, XCB_NONE);
            }
            xcb_flush(connection_);
        };
        std::optional<std::size_t> previous;
        double firstOfPicture = lastDrawing;
        int unchanged = 0;
        while (unchanged < 3) {
            if (msSince(start) > timeoutSeconds * 1000)
                return false;
            // Drawings are timed as they come, between the reads.
            const Clock::time_point next = Clock::now() + std::chrono::milliseconds(pollMs);
            for (;;) {
                takeDamage();
                const double left = std::chrono::duration<double, std::milli>(next - Clock::now()).count();
                if (left <= 0)
                    break;
                pollfd watch{xcb_get_file_descriptor(connection_), POLLIN, 0};
                ::poll(&watch, 1, static_cast<int>(std::ceil(left)));
            }
            const std::optional<std::size_t> picture = pixels(painted_);
            takeDamage();
            if (!picture)
                return false;
            if (trace_)
                std::fprintf(stderr, "poll at %.1f ms: %s\n", msSince(start),
                             previous && *picture == *previous ? "unchanged" : "changed");
            if (previous && *picture == *previous) {
                ++unchanged;
            } else {
                unchanged = 0;
                firstOfPicture = lastDrawing;
            }
            previous = picture;
        }
        timing.settledMs = firstOfPicture;
        return true;
    }

    // A digest of the window's pixels; none when it cannot be read.
    std::optional<std::size_t> pixels(xcb_window_t window)
    {
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return std::nullopt;
        const uint16_t width = geometry->width;
        const uint16_t height = geometry->height;
        std::free(geometry);
        auto* image = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u),
            nullptr);
        if (!image)
            return std::nullopt;
        const std::string_view bytes(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                                     static_cast<std::size_t>(xcb_get_image_data_length(image)));
        const std::size_t digest = std::hash<std::string_view>{}(bytes) ^ (std::size_t(width) << 16 | height);
        std::free(image);
        return digest;
    }

    // Events from an earlier run are not this run's.
    void drain()
    {
        roundTrip();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    void roundTrip() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    void forget()
    {
        for (xcb_damage_damage_t damage : damages_)
            xcb_damage_destroy(connection_, damage);
        damages_.clear();
        mapped_.clear();
        painted_ = XCB_NONE;
        roundTrip();
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t pidAtom_ = XCB_NONE;
    uint8_t damageEvent_ = 0;
    std::vector<xcb_damage_damage_t> damages_;
    std::set<xcb_window_t> mapped_;
    xcb_window_t painted_ = XCB_NONE;

public:
    bool trace_ = false; // every drawing and read told on the error output
};

std::vector<std::string> environmentWith(const fs::path& folder)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_DATA_HOME=", 0) == 0 || text.rfind("XDG_CONFIG_HOME=", 0) == 0)
            continue;
        environment.push_back(text);
    }
    environment.push_back("XDG_DATA_HOME=" + (folder / "data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
    return environment;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRow(const char* name, const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Milliseconds to a tenth, ratios to a thousandth.
    const char* format = median(values) >= 10 ? "%-26s median %8.1f   min %8.1f   max %8.1f\n"
                                              : "%-26s median %8.3f   min %8.3f   max %8.3f\n";
    std::printf(format, name, median(values), *low, *high);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);

    fs::path folder;
    bool ownFolderMade = false;
    if (options.data) {
        folder = *options.data;
    } else {
        std::string pattern = (fs::temp_directory_path() / "kx57-startup-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            fail("cannot make a private data folder");
        folder = pattern;
        ownFolderMade = true;
    }
    const std::vector<std::string> environment = environmentWith(folder);

    Display display;
    display.trace_ = options.trace;
    const bool paired = !options.versus.empty();
    const int warmup = options.warmup.value_or(options.counted ? 1 : 0);
    // Each figure of each program, and the pairs' ratios of it.
    struct Figure {
        const char* name;
        double (*of)(const Timing&);
        std::vector<double> a, b, ratio;
    };
    std::vector<Figure> figures{
        {"first paint", [](const Timing& t) { return t.paintedMs; }, {}, {}, {}},
        {"window mapped", [](const Timing& t) { return t.mappedMs; }, {}, {}, {}},
        {"settled", [](const Timing& t) { return t.settledMs; }, {}, {}, {}},
        {"CPU until settled", [](const Timing& t) { return t.cpuMs(); }, {}, {}, {}},
        {"  of it user", [](const Timing& t) { return t.userMs; }, {}, {}, {}},
        {"  of it system", [](const Timing& t) { return t.systemMs; }, {}, {}, {}},
    };
    int status = 0;
    for (int run = 0; run < warmup + options.runs && status == 0; ++run) {
        const std::optional<Timing> first =
            display.measure(options.command, environment, options.timeoutSeconds, options.pollMs);
        std::optional<Timing> second;
        if (first && paired)
            second = display.measure(options.versus, environment, options.timeoutSeconds, options.pollMs);
        if (!first || (paired && !second)) {
            std::fprintf(stderr, "bench_startup: no painted and settled window within %.0f s\n",
                         options.timeoutSeconds);
            status = 3;
            break;
        }
        if (!options.counted) {
            std::printf("launch to first paint %.1f ms (window mapped at %.1f ms), settled %.1f ms, CPU %.1f ms "
                        "(user %.1f, system %.1f)\n",
                        first->paintedMs, first->mappedMs, first->settledMs, first->cpuMs(), first->userMs,
                        first->systemMs);
            continue;
        }
        if (run < warmup)
            continue;
        for (Figure& figure : figures) {
            figure.a.push_back(figure.of(*first));
            if (paired) {
                figure.b.push_back(figure.of(*second));
                const double other = figure.of(*second);
                if (other > 0)
                    figure.ratio.push_back(figure.of(*first) / other);
            }
        }
    }

    if (options.counted && status == 0) {
        std::printf("launch to first paint and to settled (3 unchanged polls %d ms apart), ms, %d runs after %d "
                    "warm-up%s\n",
                    options.pollMs, options.runs, warmup, paired ? ", A and B in turn" : "");
        std::printf("A: %s\n", options.command.front().c_str());
        for (const Figure& figure : figures)
            printRow((std::string("A ") + figure.name).c_str(), figure.a);
        if (paired) {
            std::printf("B: %s\n", options.versus.front().c_str());
            for (const Figure& figure : figures)
                printRow((std::string("B ") + figure.name).c_str(), figure.b);
            std::printf("ratio A/B, per pair\n");
            for (const Figure& figure : figures)
                if (!figure.ratio.empty())
                    printRow((std::string("A/B ") + figure.name).c_str(), figure.ratio);
        }
    }
    if (ownFolderMade) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    return status;
}
