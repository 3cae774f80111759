/*
 * Imports a scene by running a separate program and decoding what it writes. import_program_path
 * looks for that program beside the running executable, then under KEELFORGE_IMPORT_PROGRAM_DIR
 * relative to that folder. read_with_import_program spawns it with the scene path as its only
 * argument, reads its standard output through a pipe to the end, waits for it, then hands the
 * bytes to read_import_scene. Each failure along the way is thrown as a Fatal carrying an error
 * line.
 */
#include "driver/import_program.h"

#include "base/keelforge.h"
#include "import/import_wire.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kf {

namespace {

constexpr char PROGRAM[] = "keelforge-import";

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Reads the pipe to its end.
std::vector<uint8_t> read_all(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t block[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        // A read error other than EINTR ends the loop just as end of file does, so the bytes
        // gathered so far are returned.
        if (n <= 0) break;
        bytes.insert(bytes.end(), block, block + n);
    }
    return bytes;
}

} // namespace

std::string import_program_path() {
    char self[PATH_MAX];
    // readlink writes no terminator, so the string is built from the length n.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    const std::string own(self, static_cast<size_t>(n));
    // The folder keeps its trailing slash, so "/usr/bin/keelforge" gives "/usr/bin/".
    const std::string folder = own.substr(0, own.find_last_of('/') + 1);
    for (const std::string& candidate : {folder + PROGRAM, folder + KEELFORGE_IMPORT_PROGRAM_DIR "/" + PROGRAM})
        if (executable(candidate)) return candidate;
    return "";
}

ImportScene read_with_import_program(const std::string& path) {
    const std::string program = import_program_path();
    if (program.empty())
        throw Fatal(std::string(" Error: cannot read the scene: ") + PROGRAM +
                    ", which reads formats other than COB and glTF, is not installed beside keelforge");
    int pipe_fds[2];
    // O_CLOEXEC keeps both pipe ends out of the spawned program; only the dup2 copy on its
    // standard output survives, since dup2 does not carry the flag over.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw Fatal(std::string(" Error: cannot read the scene: ") + std::strerror(errno));
    // The program's output goes to the pipe, nothing to the terminal: its
    // standard input and error are /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string argument = path;
    char* argv[] = {const_cast<char*>(PROGRAM), argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading, or read_all would never see end of file.
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        throw Fatal(" Error: cannot read the scene: cannot run " + program + ": " + std::strerror(spawned));
    }
    const std::vector<uint8_t> output = read_all(pipe_fds[0]);
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        throw Fatal(" Error: cannot read the scene: the importer library stopped on signal " +
                    std::to_string(WTERMSIG(status)));
    // Exit status 1 with short, non-empty output is taken as the program's own error line and
    // passed on unchanged; other failures get a generic line.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && !output.empty() && output.size() < 4096)
        throw Fatal(std::string(output.begin(), output.end())); // the reader's own error line
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Fatal(" Error: cannot read the scene: " + std::string(PROGRAM) + " failed");
    return read_import_scene(output);
}

} // namespace kf
