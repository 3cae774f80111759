/*
 * Writes a file so that its path holds either the old contents or all of the new ones: bytes go to
 * a temporary file in the target's folder, which is synced and renamed over the target only when
 * every step succeeded. A target that exists and is not a regular file is written in place
 * instead. The first failure's errno stays in `err`, and later steps then skip their work or only
 * clean up. Calls go open_output, write_output, commit_output.
 */
#include "base/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kf {

namespace {

void fail(OutputFile& f) {
    // Only the first failure is kept; EIO is used when errno is 0.
    if (f.err == 0) f.err = errno != 0 ? errno : EIO;
}

} // namespace

OutputFile::~OutputFile() {
    if (fd >= 0) close(fd);
    if (!temp.empty()) std::remove(temp.c_str());
}

void open_output(OutputFile& f, const std::string& path) {
    f.path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Renaming over /dev/null would put a file in the device's place.
        f.direct = true;
        f.fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (f.fd < 0) fail(f);
        f.created = f.fd >= 0;
        return;
    }
    std::string folder = ".";
    if (auto slash = path.find_last_of('/'); slash != std::string::npos) folder = path.substr(0, slash + 1);
    // The temporary file sits beside the target because a rename between file systems fails.
    f.temp = (folder == "." ? std::string() : folder) + ".keelforge-XXXXXX";
    f.fd = mkstemp(f.temp.data());
    if (f.fd < 0) {
        fail(f);
        f.temp.clear(); // nothing was created
        return;
    }
    f.created = true;
    // The file gets the permissions a plainly created file would have.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(f.fd, 0666 & ~mask) != 0) fail(f);
}

void write_output(OutputFile& f, std::span<const uint8_t> bytes) {
    while (f.err == 0 && !bytes.empty()) {
        const ssize_t n = write(f.fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes also counts as a failure, so the loop cannot spin.
        if (n <= 0) {
            fail(f);
            break;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
}

void sync_output(OutputFile& f) {
    if (f.fd < 0) return;
    if (f.err == 0 && !f.direct && fsync(f.fd) != 0) fail(f);
    if (close(f.fd) != 0) fail(f);
    f.fd = -1;
}

bool commit_output(OutputFile& f) {
    sync_output(f);
    if (f.err == 0 && !f.direct && std::rename(f.temp.c_str(), f.path.c_str()) != 0) fail(f);
    if (!f.temp.empty() && f.err != 0) std::remove(f.temp.c_str());
    // On success the temporary name is now the target, so clearing it keeps the destructor from
    // removing it.
    f.temp.clear(); // removed, or it is the target now
    return f.err == 0;
}

std::string output_failure(const OutputFile& f) { return std::strerror(f.err); }

std::string write_whole_file(const std::string& path, std::span<const uint8_t> bytes) {
    OutputFile f;
    open_output(f, path);
    write_output(f, bytes);
    if (commit_output(f)) return "";
    return (f.created ? "cannot write " : "cannot create ") + path + ": " + output_failure(f);
}

bool is_same_file(const std::string& output, const std::string& input) {
    struct stat a {}, b {};
    if (stat(output.c_str(), &a) != 0 || stat(input.c_str(), &b) != 0) return false;
    // The same device and inode mean one file, even under two paths.
    return S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace kf
