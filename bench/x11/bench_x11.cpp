// What a user waits for, measured from outside the program as a user meets it: the real editor
// in a fresh process on a private X display (Xvfb, the xcb platform, openbox when installed),
// driven by XTEST key events and timed by X events (a window mapped, a title set, the window
// drawn into), each beside its reference in the same run, all repetitions interleaved:
//   start-up          exec to the main window mapped, and to its first paint;
//                     against a bare QTreeView program and one with the three headings;
//   Open              Return in the Open dialog to the normal title, and to the list painted
//                     (its last drawing before a quiet spell); at 10000, 30000 and 120000
//                     entries; against the same Qt dialog and steps in a program with a custom
//                     QTableView model, and a fresh process that read()s the file;
//   parleybook FILE   exec to the normal title; against start-up + that read process;
//   Save              Ctrl+S to "PATH saved."; against cp + sync of the file;
//   F3                Find next round all 120000 entries to the list drawn; against a
//                     Find next that finds the very next entry;
//   filter            a key typed in the filter bar over 120000 entries to the list drawn
//                     ("z", then "zq" ... as the word is typed, then Backspace back to "z"),
//                     with no original and with a 120000-entry original in another code
//                     page; against one frame at 60 Hz;
//   tlktool           each command spawn to exit, against its peers (cat, jq, iconv of the
//                     texts, python's json and csv, msgfmt) on the same data.
// Peak (VmHWM) and resident (VmRSS) memory of the editor and of the anchor after the Open.
//
//   bench_x11 [--runs N] [--no-wm] [--only NAME]... [--editor-b PROGRAM] [--tlktool-b PROGRAM]
//   (N = 7 by default)
// --only runs the steps whose names hold NAME (given more than once: any of them).
// --editor-b times a second build of the editor beside the first in the start-up, Open and
// filter steps;
// --tlktool-b a second build of tlktool beside the first in its commands.
//   bench_x11 --write-table FILE   writes the 120000-entry table the figures are taken on

#include "x_session.h"

#include "bench/support/benchmark_table.h"
#include "bench/support/temp_folder.h"
#include "talktable/entry_table.h"
#include "talktable/talk_table_file.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace parley::bench::x11 {
namespace {

using namespace std::chrono_literals;

constexpr char TitlePrefix[] = "Duskmarch Parleybook V1.1 - ";
constexpr char FindWord[] = "zqxjvwk";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A child with the display and a home of the run's own, so that nothing of the user's settings
// or state is read or written.
class Children {
public:
    Children(std::string display, std::string home)
        : display_(std::move(display)), home_(std::move(home)) {}

    pid_t spawn(const std::vector<std::string>& command,
                const std::string& output = "/dev/null") const {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
                entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("DISPLAY=" + display_);
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("HOME=" + home_);
        env.push_back("XDG_CONFIG_HOME=" + home_ + "/config");
        env.push_back("XDG_STATE_HOME=" + home_ + "/state");
        env.push_back("XDG_CACHE_HOME=" + home_ + "/cache");
        env.push_back("XDG_RUNTIME_DIR=" + home_ + "/runtime");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0 ? pid : 0;
    }

    // Spawn to exit, in ms; negative when it failed.
    double run(const std::vector<std::string>& command,
               const std::string& output = "/dev/null") const {
        const auto start = Clock::now();
        const pid_t pid = spawn(command, output);
        if (pid <= 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        const double ms = msBetween(start, Clock::now());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
    }

private:
    std::string display_;
    std::string home_;
};

void end(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

struct Memory {
    double peakMb = 0;
    double residentMb = 0;
};

Memory memoryOf(pid_t pid) {
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kb) == 1)
            memory.peakMb = static_cast<double>(kb) / 1024.0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kb) == 1)
            memory.residentMb = static_cast<double>(kb) / 1024.0;
    }
    return memory;
}

using Values = std::map<std::string, double>;

class Driver {
public:
    Driver(XSession& x, const Children& children) : x_(x), children_(children) {}

    // Exec to the main window mapped and first drawn; the window stays for the caller.
    struct Started {
        pid_t pid = 0;
        Window window = 0;
        double mappedMs = -1;
        double paintedMs = -1;
    };
    Started start(const std::vector<std::string>& command, const std::string& titlePrefix) {
        Started started;
        const auto at = Clock::now();
        started.pid = children_.spawn(command);
        if (started.pid <= 0)
            return started;
        std::optional<Window> window;
        x_.pumpUntil(
            [&] {
                window = x_.findWindow(started.pid, titlePrefix);
                return window && x_.windows().at(*window).damageCount > 0;
            },
            Clock::now() + 20s);
        if (!window || x_.windows().at(*window).damageCount == 0)
            return started;
        const TopWindow& info = x_.windows().at(*window);
        started.window = *window;
        started.mappedMs = msBetween(at, *info.mappedAt);
        started.paintedMs = msBetween(at, *info.firstDamage);
        return started;
    }

    void stop(const Started& started) {
        end(started.pid);
        x_.forget(started.pid);
    }

    bool settle(pid_t pid) { return x_.waitQuiet(pid, 250ms, Clock::now() + 10s); }

    bool waitTitle(Window window, const std::string& title, std::chrono::seconds limit = 30s) {
        return x_.pumpUntil(
            [&] {
                const auto found = x_.windows().find(window);
                return found != x_.windows().end() && found->second.title == title;
            },
            Clock::now() + limit);
    }

    // The first drawing into `window` after `since`; negative when none came in time.
    double firstDrawAfter(Window window, Clock::time_point since) {
        const int before = x_.windows().at(window).damageCount;
        if (!x_.pumpUntil([&] { return x_.windows().at(window).damageCount > before; },
                          Clock::now() + 10s))
            return -1;
        return msBetween(since, *x_.windows().at(window).lastDamage);
    }

    // The Open dialog's steps on a program that is up: Ctrl+O, the path typed, Return. Answers
    // Return to the normal title and to the last drawing before a quiet spell.
    Values openThroughDialog(const Started& started, const std::string& path, const char* label) {
        Values values;
        if (started.window == 0 || !settle(started.pid))
            return values;
        values[std::string(label) + " idle resident MB"] = memoryOf(started.pid).residentMb;
        x_.focus(started.window);
        x_.pressKey(XK_o, {XK_Control_L});
        std::optional<Window> dialog;
        x_.pumpUntil(
            [&] {
                dialog = x_.findWindow(started.pid, "Open");
                return dialog.has_value();
            },
            Clock::now() + 10s);
        if (!dialog || !settle(started.pid))
            return values;
        x_.focus(*dialog);
        x_.typeText(path);
        if (!settle(started.pid))
            return values;
        const auto pressed = x_.pressKey(XK_Return);
        if (!waitTitle(started.window, TitlePrefix + path))
            return values;
        values[std::string(label) + " title"] =
            msBetween(pressed, *x_.windows().at(started.window).titledAt);
        x_.waitQuiet(started.pid, 150ms, Clock::now() + 10s);
        const auto& info = x_.windows().at(started.window);
        if (info.lastDamage && *info.lastDamage > pressed)
            values[std::string(label) + " painted"] = msBetween(pressed, *info.lastDamage);
        const Memory memory = memoryOf(started.pid);
        values[std::string(label) + " peak MB"] = memory.peakMb;
        values[std::string(label) + " resident MB"] = memory.residentMb;
        return values;
    }

private:
    XSession& x_;
    const Children& children_;
};

// A table of the benchmark's mix whose entries `first` and `first` + 1 alone hold FindWord, so
// that Find next from entry 2 goes round every entry before it finds entry 1.
bool writeFindFile(const std::string& path, std::uint32_t seed = 7, std::uint32_t first = 1) {
    talktable::EntryTable table;
    fillBenchmarkTable(table, 120000, seed);
    table.setEntryTextBytes(first, std::string("first ") + FindWord);
    table.setEntryTextBytes(first + 1, std::string("second ") + FindWord);
    talktable::TalkTableFile file;
    return file.openForWriting(path).ok() && file.writeFrom(table).ok();
}

double median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace
} // namespace parley::bench::x11

int main(int argc, char** argv) {
    using namespace parley::bench;
    using namespace parley::bench::x11;
    int runs = 7;
    bool windowManager = true;
    std::vector<std::string> only;
    std::string editorB;
    std::string tlktoolB;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--no-wm") == 0)
            windowManager = false;
        else if (std::strcmp(argv[i], "--write-table") == 0 && i + 1 < argc)
            // The 120000-entry table of every figure, for timing commands by hand.
            return writeBenchmarkFile(argv[i + 1], 120000) == 0 ? 1 : 0;
        else if (std::strcmp(argv[i], "--editor-b") == 0 && i + 1 < argc)
            editorB = argv[++i];
        else if (std::strcmp(argv[i], "--tlktool-b") == 0 && i + 1 < argc)
            tlktoolB = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only.emplace_back(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: bench_x11 [--runs N] [--no-wm] [--only NAME]... [--editor-b "
                         "PROGRAM] [--tlktool-b PROGRAM]\n"
                         "       bench_x11 --write-table FILE\n");
            return 2;
        }
    }
    for (const char* tool : {"Xvfb"})
        if (!onPath(tool)) {
            std::fprintf(stderr, "bench_x11: %s is not installed\n", tool);
            return 1;
        }

    TempFolder folder("parleybook-x11");
    XSession x(windowManager);
    if (!folder.ok() || !x.ok()) {
        std::fprintf(stderr, "bench_x11: no X display (Xvfb with DAMAGE and XTEST)\n");
        return 1;
    }
    for (const char* sub : {"/home", "/home/config", "/home/state", "/home/cache", "/home/runtime"})
        ::mkdir((folder.path() + sub).c_str(), 0700);
    Children children(x.displayName(), folder.path() + "/home");
    Driver driver(x, children);

    const std::string editor = PARLEY_EDITOR;
    const std::string reference = PARLEY_REFERENCE;
    const std::string readChild = PARLEY_READ_CHILD;
    const std::string tlktool = PARLEY_TLKTOOL;
    std::map<std::uint32_t, std::string> files;
    std::map<std::uint32_t, double> fileMb;
    for (const std::uint32_t count : {10000u, 30000u, 120000u}) {
        const std::string path = folder.file("t" + std::to_string(count) + ".tlk");
        const std::uint64_t size = writeBenchmarkFile(path, count);
        if (size == 0)
            return 1;
        files[count] = path;
        fileMb[count] = static_cast<double>(size) / (1024.0 * 1024.0);
    }
    const std::string big = files[120000];
    const std::string other = folder.file("other.tlk");
    if (writeBenchmarkFile(other, 120000, 2) == 0)
        return 1;
    const std::string findFile = folder.file("find.tlk");
    const std::string copyTarget = folder.file("copy.tlk");
    const std::string originalFile = folder.file("original.tlk");
    if (!writeFindFile(findFile) || !writeFindFile(originalFile, 3, 5))
        return 1;
    const std::string json = folder.file("t.json");
    const std::string csv = folder.file("t.csv");
    const std::string po = folder.file("t.po");
    children.run({tlktool, "export", big, "--to", "json", "-o", json});
    children.run({tlktool, "export", big, "--to", "csv", "-o", csv, "--skip-zero-texts"});
    children.run({tlktool, "export", big, "--to", "po", "-o", po, "--skip-zero-texts"});
    const bool python = onPath("python3");
    const bool msgfmt = onPath("msgfmt");
    const bool jq = onPath("jq");
    const bool iconv = onPath("iconv");
    // The texts alone, in the table's code page, for iconv to turn into UTF-8 as dump does.
    const std::string texts = folder.file("texts.txt");
    if (iconv)
        children.run({"iconv", "-c", "-f", "UTF-8", "-t", "WINDOWS-1252", csv}, texts);

    std::map<std::string, std::vector<double>> samples;
    auto keep = [&](const Values& values) {
        for (const auto& [name, value] : values)
            samples[name].push_back(value);
    };
    using Step = std::pair<std::string, std::function<void()>>;
    std::vector<Step> steps;
    auto add = [&](const std::string& name, std::function<void()> step) {
        if (only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& part) {
                return name.find(part) != std::string::npos;
            }))
            steps.emplace_back(name, std::move(step));
    };

    add("start-up editor", [&] {
        const auto started = driver.start({editor}, "Duskmarch Parleybook V1.1");
        keep({{"start-up editor mapped", started.mappedMs},
              {"start-up editor painted", started.paintedMs}});
        driver.stop(started);
    });
    if (!editorB.empty())
        add("start-up editor B", [&] {
            const auto started = driver.start({editorB}, "Duskmarch Parleybook V1.1");
            keep({{"start-up editor B mapped", started.mappedMs},
                  {"start-up editor B painted", started.paintedMs}});
            driver.stop(started);
        });
    for (const char* mode : {"--bare", "--headings"})
        add(std::string("start-up reference ") + mode, [&, mode] {
            const auto started = driver.start({reference, mode}, "reference");
            keep({{std::string("start-up ") + mode + " mapped", started.mappedMs},
                  {std::string("start-up ") + mode + " painted", started.paintedMs}});
            driver.stop(started);
        });
    for (const auto& [count, path] : files) {
        const std::string size = std::to_string(count);
        add("open editor " + size, [&, size, path = path] {
            const auto started = driver.start({editor}, "Duskmarch Parleybook V1.1");
            keep(driver.openThroughDialog(started, path, ("open editor " + size).c_str()));
            driver.stop(started);
        });
        if (!editorB.empty())
            add("open editor B " + size, [&, size, path = path] {
                const auto started = driver.start({editorB}, "Duskmarch Parleybook V1.1");
                keep(driver.openThroughDialog(started, path, ("open editor B " + size).c_str()));
                driver.stop(started);
            });
        add("open anchor " + size, [&, size, path = path] {
            const auto started = driver.start({reference, "--anchor"}, "Duskmarch Parleybook V1.1");
            keep(driver.openThroughDialog(started, path, ("open anchor " + size).c_str()));
            driver.stop(started);
        });
        add("read " + size, [&, size, path = path] {
            keep({{"read " + size, children.run({readChild, path})}});
        });
    }
    add("five opens", [&] {
        const auto started = driver.start({editor}, "Duskmarch Parleybook V1.1");
        Values last;
        double idle = -1;
        for (int i = 0; i < 5; ++i) {
            last = driver.openThroughDialog(started, i % 2 == 0 ? big : other, "five");
            if (last.empty())
                break;
            if (i == 0)
                idle = last["five idle resident MB"];
        }
        if (!last.empty())
            keep({{"five peak above idle MB", last["five peak MB"] - idle},
                  {"five resident above idle MB", last["five resident MB"] - idle}});
        driver.stop(started);
    });
    for (const std::string& program : {editor, editorB}) {
        if (program.empty())
            continue;
        const std::string label = program == editor ? "editor FILE" : "editor B FILE";
        add(label, [&, program, label] {
            const auto at = Clock::now();
            const pid_t pid = children.spawn({program, big});
            std::optional<Window> window;
            x.pumpUntil(
                [&] {
                    window = x.findWindow(pid, TitlePrefix + big);
                    return window.has_value();
                },
                Clock::now() + 30s);
            if (window)
                keep({{label + " title", msBetween(at, *x.windows().at(*window).titledAt)}});
            end(pid);
            x.forget(pid);
        });
    }
    add("save", [&] {
        auto started = driver.start({editor, big}, TitlePrefix + big);
        if (started.window != 0 && driver.settle(started.pid)) {
            x.focus(started.window);
            const auto pressed = x.pressKey(XK_s, {XK_Control_L});
            if (driver.waitTitle(started.window, big + " saved."))
                keep(
                    {{"save title", msBetween(pressed, *x.windows().at(started.window).titledAt)}});
        }
        driver.stop(started);
    });
    add("cp + sync", [&] {
        const auto at = Clock::now();
        if (children.run({"cp", big, copyTarget}) >= 0 && children.run({"sync", copyTarget}) >= 0)
            keep({{"cp + sync", msBetween(at, Clock::now())}});
    });
    auto shot = [&](const char* step) {
        if (const char* stem = std::getenv("PARLEY_X11_SHOT"))
            static_cast<void>(std::system(
                ("import -display " + x.displayName() + " -window root " + stem + step + ".png")
                    .c_str()));
    };
    add("find", [&] {
        auto started = driver.start({editor, findFile}, TitlePrefix + findFile);
        if (started.window != 0 && driver.settle(started.pid)) {
            x.focus(started.window);
            x.pressKey(XK_f, {XK_Control_L});
            std::optional<Window> dialog;
            x.pumpUntil(
                [&] {
                    dialog = x.findWindow(started.pid, "Find");
                    return dialog.has_value();
                },
                Clock::now() + 10s);
            if (dialog && driver.settle(started.pid)) {
                x.focus(*dialog);
                x.typeText(FindWord);
                driver.settle(started.pid);
                x.pressKey(XK_Return); // selects entry 1
                // Keys go to the main window only once the dialog has gone, and what it
                // covered has been drawn again.
                x.pumpUntil([&] { return !x.findWindow(started.pid, "Find").has_value(); },
                            Clock::now() + 10s);
                driver.settle(started.pid);
                shot("1");
                // Entry 2: a search of one entry, the reference for the selection and paint.
                auto pressed = x.pressKey(XK_F3);
                keep({{"F3 next painted", driver.firstDrawAfter(started.window, pressed)}});
                driver.settle(started.pid);
                shot("2");
                pressed = x.pressKey(XK_F3); // round every entry back to entry 1
                keep({{"F3 painted", driver.firstDrawAfter(started.window, pressed)}});
                shot("3");
            }
        }
        driver.stop(started);
    });

    // The filter's keys, in a fresh program on the Find file: `label` names the figures.
    auto filterKeys = [&](const std::string& label, std::vector<std::string> command) {
        command.push_back(findFile);
        auto started = driver.start(command, TitlePrefix + findFile);
        if (started.window != 0 && driver.settle(started.pid)) {
            x.focus(started.window);
            // The bar drawn before the quiet spell is looked for: a quiet window would let the
            // first key go with Ctrl+Shift+F still unhandled, and time the bar's opening too.
            const auto opened = x.pressKey(XK_f, {XK_Control_L, XK_Shift_L});
            keep({{label + " bar shown", driver.firstDrawAfter(started.window, opened)}});
            driver.settle(started.pid);
            // The first key shows the rows that hold it; each further one narrows them.
            const std::string word = FindWord;
            for (std::size_t i = 0; i < word.size(); ++i) {
                const auto pressed = x.pressKey(static_cast<unsigned long>(word[i]));
                keep({{label + (i == 0 ? " first key painted" : " narrowing key painted"),
                       driver.firstDrawAfter(started.window, pressed)}});
                driver.settle(started.pid);
            }
            shot(label.c_str());
            for (std::size_t i = 1; i < word.size(); ++i) {
                const auto pressed = x.pressKey(XK_BackSpace);
                keep({{label + " widening key painted",
                       driver.firstDrawAfter(started.window, pressed)}});
                driver.settle(started.pid);
            }
            // Back to every row, and the first key once more in a program that has filtered.
            auto pressed = x.pressKey(XK_BackSpace);
            keep({{label + " clearing key painted",
                   driver.firstDrawAfter(started.window, pressed)}});
            driver.settle(started.pid);
            pressed = x.pressKey(static_cast<unsigned long>(word[0]));
            keep({{label + " first key again painted",
                   driver.firstDrawAfter(started.window, pressed)}});
        }
        driver.stop(started);
    };
    // With an original of 120000 entries open beside the table, in another code page: its texts
    // are looked in too.
    const std::vector<std::string> withOriginal{"--original", originalFile, "--original-encoding",
                                                "windows-1251"};
    for (const std::string& program : {editor, editorB}) {
        if (program.empty())
            continue;
        const std::string label = program == editor ? "filter" : "filter B";
        add(label, [&, program, label] { filterKeys(label, {program}); });
        add(label + " original", [&, program, label] {
            std::vector<std::string> command{program};
            command.insert(command.end(), withOriginal.begin(), withOriginal.end());
            filterKeys(label + " original", command);
        });
    }

    struct Peer {
        std::string name;
        std::vector<std::string> command;
        std::string output;
    };
    std::vector<Peer> peers{
        {"tlktool info", {tlktool, "info", big}, "/dev/null"},
        {"tlktool check --strict", {tlktool, "check", "--strict", big}, "/dev/null"},
        {"tlktool dump", {tlktool, "dump", big}, "/dev/null"},
        {"tlktool export json", {tlktool, "export", big, "--to", "json"}, "/dev/null"},
        {"tlktool export csv",
         {tlktool, "export", big, "--to", "csv", "--skip-zero-texts"},
         "/dev/null"},
        {"tlktool export po",
         {tlktool, "export", big, "--to", "po", "--skip-zero-texts"},
         "/dev/null"},
        {"tlktool import json",
         {tlktool, "import", json, "-o", folder.file("i1.tlk")},
         "/dev/null"},
        {"tlktool import csv", {tlktool, "import", csv, "-o", folder.file("i2.tlk")}, "/dev/null"},
        {"tlktool import po",
         {tlktool, "import", po, "--base", big, "-o", folder.file("i3.tlk")},
         "/dev/null"},
        {"cat tlk", {"cat", big}, "/dev/null"},
        {"cat json", {"cat", json}, "/dev/null"},
    };
    if (python) {
        peers.push_back({"python json.load",
                         {"python3", "-c", "import json,sys; json.load(open(sys.argv[1]))", json},
                         "/dev/null"});
        peers.push_back(
            {"python csv.reader",
             {"python3", "-c",
              "import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')): pass", csv},
             "/dev/null"});
    }
    if (jq)
        peers.push_back({"jq .", {"jq", "-c", ".", json}, "/dev/null"});
    if (iconv)
        peers.push_back({"iconv of the texts",
                         {"iconv", "-f", "WINDOWS-1252", "-t", "UTF-8", texts},
                         "/dev/null"});
    if (msgfmt)
        peers.push_back({"msgfmt --check-format",
                         {"msgfmt", "--check-format", "-o", "/dev/null", po},
                         "/dev/null"});
    // The same commands of the second build, each beside the first's.
    if (!tlktoolB.empty())
        for (std::size_t k = 0, tools = peers.size(); k < tools; ++k)
            if (peers[k].name.rfind("tlktool", 0) == 0) {
                Peer b = peers[k];
                b.name = "B " + b.name;
                b.command[0] = tlktoolB;
                for (std::string& part : b.command)
                    if (part.rfind(folder.file("i"), 0) == 0)
                        part += ".b"; // its own import output
                peers.push_back(b);
            }
    // The references (cat, python, msgfmt) run whenever a tlktool command does, so that
    // --only tlktool still gives its ratios.
    const auto chosen = [&](const std::string& name) {
        return only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& part) {
                   return name.find(part) != std::string::npos;
               });
    };
    const auto isTlktool = [](const Peer& peer) {
        return peer.name.rfind("tlktool", 0) == 0 || peer.name.rfind("B tlktool", 0) == 0;
    };
    const bool anyTlktool = std::any_of(peers.begin(), peers.end(), [&](const Peer& peer) {
        return isTlktool(peer) && chosen(peer.name);
    });
    for (const Peer& peer : peers) {
        auto step = [&, peer] { keep({{peer.name, children.run(peer.command, peer.output)}}); };
        if (!isTlktool(peer) && anyTlktool && !chosen(peer.name))
            steps.emplace_back(peer.name, std::move(step));
        else
            add(peer.name, std::move(step));
    }

    std::mt19937 random(12345);
    for (int run = 0; run < runs; ++run) {
        std::shuffle(steps.begin(), steps.end(), random);
        for (const auto& [name, step] : steps)
            step();
        std::fprintf(stderr, "bench_x11: run %d of %d done\n", run + 1, runs);
    }

    auto m = [&](const std::string& name) {
        const auto found = samples.find(name);
        return found == samples.end() ? -1.0 : median(found->second);
    };
    auto row = [&](const std::string& what, double ours, const std::string& against, double ref) {
        if (ours < 0 || ref < 0)
            return;
        std::printf("| %s | %.1f ms | %s | %.1f ms | %.2f |\n", what.c_str(), ours, against.c_str(),
                    ref, ref > 0 ? ours / ref : 0.0);
    };
    std::printf("X display %s, %s, %d interleaved runs, medians\n\n", x.displayName().c_str(),
                x.hasWindowManager() ? "openbox" : "no window manager", runs);
    std::printf("| What | Ours | Reference | Reference's | Ratio |\n|---|---|---|---|---|\n");
    row("start-up, exec to mapped", m("start-up editor mapped"), "QTreeView with headings",
        m("start-up --headings mapped"));
    row("start-up, exec to painted", m("start-up editor painted"), "QTreeView with headings",
        m("start-up --headings painted"));
    row("start-up, exec to painted", m("start-up editor painted"), "bare QTreeView",
        m("start-up --bare painted"));
    row("start-up, exec to painted", m("start-up editor painted"), "editor B",
        m("start-up editor B painted"));
    for (const auto& [count, path] : files) {
        const std::string size = std::to_string(count);
        row("Open " + size + ", Return to normal title", m("open editor " + size + " title"),
            "custom-model anchor", m("open anchor " + size + " title"));
        row("Open " + size + ", Return to list painted", m("open editor " + size + " painted"),
            "custom-model anchor", m("open anchor " + size + " painted"));
        row("Open " + size + ", Return to normal title", m("open editor " + size + " title"),
            "fresh read() process", m("read " + size));
        row("Open " + size + ", Return to normal title", m("open editor " + size + " title"),
            "editor B", m("open editor B " + size + " title"));
    }
    row("Open growth 30000 to 120000 (title)", m("open editor 120000 title"),
        "30000 (ratio, target <= 4.4)", m("open editor 30000 title"));
    row("`parleybook FILE`, exec to normal title", m("editor FILE title"),
        "start-up (painted) + fresh read()", m("start-up editor painted") + m("read 120000"));
    row("`parleybook FILE`, exec to normal title", m("editor FILE title"), "editor B",
        m("editor B FILE title"));
    row("Ctrl+S to \"saved.\"", m("save title"), "cp + sync", m("cp + sync"));
    row("F3 round 120000 entries, to the list drawn", m("F3 painted"),
        "F3 to the next entry, to the list drawn", m("F3 next painted"));
    for (const char* with : {"", " original"}) {
        const std::string bar = std::string("Ctrl+Shift+F to the filter bar drawn") +
                                (*with != 0 ? ", with a 120000-entry original" : "");
        row(bar, m(std::string("filter") + with + " bar shown"), "editor B",
            m(std::string("filter B") + with + " bar shown"));
        for (const char* key :
             {"first key", "narrowing key", "widening key", "clearing key", "first key again"}) {
            const std::string what = std::string("Filter bar") +
                                     (*with != 0 ? " with a 120000-entry original" : "") + ", " +
                                     key + " over 120000 entries, to the list drawn";
            row(what, m(std::string("filter") + with + " " + key + " painted"),
                "one frame at 60 Hz", 16.0);
            row(what, m(std::string("filter") + with + " " + key + " painted"), "editor B",
                m(std::string("filter B") + with + " " + key + " painted"));
        }
    }
    for (const Peer& peer : peers)
        if (peer.name.rfind("tlktool", 0) == 0) {
            const bool isJsonImport = peer.name == "tlktool import json";
            const bool isCsv = peer.name.find("csv") != std::string::npos;
            const bool isPo =
                peer.name.size() > 3 && peer.name.compare(peer.name.size() - 3, 3, " po") == 0;
            std::string against = "cat tlk";
            if (isJsonImport && python)
                against = "python json.load";
            else if (isCsv && python)
                against = "python csv.reader";
            else if (isPo && msgfmt)
                against = "msgfmt --check-format";
            row(peer.name, m(peer.name), against, m(against));
            if (jq && peer.name.find("json") != std::string::npos)
                row(peer.name, m(peer.name), "jq .", m("jq ."));
            if (iconv && peer.name == "tlktool dump")
                row(peer.name, m(peer.name), "iconv of the texts", m("iconv of the texts"));
            row(peer.name, m(peer.name), "tlktool B", m("B " + peer.name));
        }
    // Only the Opens that ran (--only may have left them out).
    const bool opened = m("open editor 120000 peak MB") >= 0 ||
                        m("open anchor 120000 peak MB") >= 0 || m("five peak above idle MB") >= 0;
    if (!opened)
        return 0;
    std::printf("\n| Memory after Open, above the program before it (file %.1f MB) | Peak (VmHWM) "
                "| Resident (VmRSS) "
                "|\n|---|---|---|\n",
                fileMb[120000]);
    auto memoryRow = [&](const char* what, const std::string& label) {
        if (m(label + " peak MB") < 0)
            return;
        const double idle = m(label + " idle resident MB");
        std::printf("| %s | %.1f MB (%.2fx the file) | %.1f MB (%.2fx the file) |\n", what,
                    m(label + " peak MB") - idle, (m(label + " peak MB") - idle) / fileMb[120000],
                    m(label + " resident MB") - idle,
                    (m(label + " resident MB") - idle) / fileMb[120000]);
    };
    memoryRow("editor, one Open", "open editor 120000");
    memoryRow("custom-model anchor, one Open", "open anchor 120000");
    if (m("five peak above idle MB") >= 0)
        std::printf(
            "| editor, five Opens of two files in turn | %.1f MB (%.2fx the file) | %.1f MB "
            "(%.2fx the file) |\n",
            m("five peak above idle MB"), m("five peak above idle MB") / fileMb[120000],
            m("five resident above idle MB"), m("five resident above idle MB") / fileMb[120000]);
    return 0;
}
