// keelforge -d DIR SCENE...: many scenes, each converted in a process of its
// own (forked, so it starts at once and shares nothing with the others), as
// many at a time as -j says. Each conversion is the single run's own, so
// its model is byte for byte what `keelforge -o DIR/NAME.pof SCENE` writes.
#include "driver/report_stream.h"
#include "driver/run.h"
#include "driver/run_record.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kf {

namespace {

volatile sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

// DIR/NAME.pof, NAME being the scene's file name without its extension.
std::string batch_output(const std::string& folder, const std::string& scene) {
    std::string name = scene.substr(scene.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return folder + (folder.ends_with("/") ? "" : "/") + name + ".pof";
}

// One conversion under way: its process and the pipe that brings its line.
struct Job {
    pid_t pid = 0;
    int fd = -1;
    size_t scene = 0;
    std::string text; // what the process wrote: its error line, or its JSON document
};

// In the forked process: converts one scene and writes its error line (or
// its JSON document) to the pipe. An interrupt is the batch's to handle: the
// conversion goes on and leaves its file complete.
[[noreturn]] void convert_in_child(const CommandLine& cl, const std::string& scene, const std::string& output, int fd) {
    std::signal(SIGINT, SIG_IGN);
    FILE* out = fdopen(fd, "w");
    if (!out) _exit(1);
    RunRecord record;
    record.scene = scene;
    record.output = output;
    const Console console{open_report(true), out, true, cl.json ? &record : nullptr};
    const int status = convert_scene(cl, scene, output, console);
    if (cl.json) std::fputs(run_json(record).c_str(), out);
    std::fflush(out);
    _exit(status);
}

// The line of a finished scene: "SCENE: ok OUT", its error line, or its JSON
// document. A conversion that ended on a signal gets a line of its own.
std::string finished_line(const CommandLine& cl, const std::string& scene, const std::string& output, int status,
                          const std::string& text, int signal) {
    if (signal != 0 || (status != 0 && text.empty())) {
        RunRecord record;
        record.scene = scene;
        record.output = output;
        record.error = signal != 0 ? " Error: the conversion stopped on signal " + std::to_string(signal)
                                   : " Error: the conversion ended without a word";
        if (cl.json) return run_json(record);
        return scene + ":" + record.error + "\n";
    }
    if (cl.json || status != 0) return text.ends_with("\n") ? text : text + "\n";
    return cl.quiet ? "" : scene + ": ok " + output + "\n";
}

std::string scenes_text(size_t n) { return std::to_string(n) + (n == 1 ? " scene" : " scenes"); }

} // namespace

int run_batch(const CommandLine& cl) {
    const std::vector<std::string>& scenes = cl.scenes;
    // Every output is known before anything is converted: two scenes that
    // would write one file are refused, since one model would be lost.
    std::vector<std::string> outputs;
    std::map<std::string, size_t> first_writer;
    for (size_t i = 0; i < scenes.size(); ++i) {
        outputs.push_back(batch_output(cl.batch_folder, scenes[i]));
        const auto [at, fresh] = first_writer.emplace(outputs.back(), i);
        if (!fresh) {
            std::printf("keelforge: %s and %s would both write %s\n", scenes[at->second].c_str(), scenes[i].c_str(),
                        outputs.back().c_str());
            return 1;
        }
    }
    struct stat st {};
    if (stat(cl.batch_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::printf("keelforge: -d needs an existing folder: %s: %s\n", cl.batch_folder.c_str(),
                    errno == 0 ? "Not a directory" : std::strerror(errno));
        return 1;
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const size_t jobs = cl.jobs != 0 ? cl.jobs : static_cast<size_t>(std::max(1L, cores));

    // An interrupt stops the starting of conversions; those under way finish.
    struct sigaction interrupt {}, previous {};
    interrupt.sa_handler = on_interrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, &previous);

    std::vector<Job> running;
    size_t next = 0, converted = 0, failed = 0;
    while ((next < scenes.size() && !interrupted) || !running.empty()) {
        while (!interrupted && next < scenes.size() && running.size() < jobs) {
            const size_t i = next++;
            int fds[2];
            std::fflush(stdout); // nothing buffered may be written twice
            const pid_t pid = pipe(fds) == 0 ? fork() : -1;
            if (pid == 0) {
                close(fds[0]);
                convert_in_child(cl, scenes[i], outputs[i], fds[1]);
            }
            if (pid < 0) {
                std::printf("%s: Error: cannot start its conversion: %s\n", scenes[i].c_str(), std::strerror(errno));
                ++failed;
                continue;
            }
            close(fds[1]);
            running.push_back({pid, fds[0], i, {}});
        }
        if (running.empty()) break;
        std::vector<pollfd> polls;
        for (const Job& j : running) polls.push_back({j.fd, POLLIN, 0});
        if (poll(polls.data(), polls.size(), -1) < 0) continue; // an interrupt: look again
        for (size_t k = polls.size(); k-- > 0;) {
            if (polls[k].revents == 0) continue;
            Job& job = running[k];
            char block[4096];
            const ssize_t n = read(job.fd, block, sizeof block);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                job.text.append(block, static_cast<size_t>(n));
                continue;
            }
            close(job.fd);
            int raw = 0;
            while (waitpid(job.pid, &raw, 0) < 0 && errno == EINTR) {
            }
            const int signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
            const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
            const bool ok = signal == 0 && status == 0;
            ++(ok ? converted : failed);
            std::fputs(finished_line(cl, scenes[job.scene], outputs[job.scene], status, job.text, signal).c_str(), stdout);
            std::fflush(stdout);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    sigaction(SIGINT, &previous, nullptr);

    const size_t not_started = scenes.size() - converted - failed;
    if (!cl.json && !cl.quiet) {
        if (interrupted)
            std::printf("interrupted: %zu converted, %zu failed, %s not converted\n", converted, failed,
                        scenes_text(not_started).c_str());
        else
            std::printf("%s: %zu converted, %zu failed\n", scenes_text(scenes.size()).c_str(), converted, failed);
    }
    std::fflush(stdout);
    if (interrupted) return 130;
    return failed == 0 ? 0 : 1;
}

} // namespace kf
