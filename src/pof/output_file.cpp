/*
 * Writes the output through a temporary file beside its target: it is created, appended to, synced
 * and closed, then renamed over the target or removed. Only the first errno is kept, and later
 * steps skip their work once one is set.
 */
#include "pof/output_file.h"

#include "keelforge.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kf {

namespace {

void fail(OutputFile& f) {
    // A failure that left errno at 0, such as a write returning 0, is kept as EIO.
    if (f.err == 0) f.err = errno != 0 ? errno : EIO;
}

} // namespace

OutputFile::~OutputFile() {
    if (fd >= 0) close(fd);
    if (!temp.empty()) std::remove(temp.c_str());
}

void open_output(OutputFile& f, const std::string& path) {
    f.path = path;
    std::string folder = ".";
    if (auto slash = path.find_last_of('/'); slash != std::string::npos) folder = path.substr(0, slash + 1);
    // Example: out/a.pof gives out/.keelforge-XXXXXX, and a bare a.pof puts the file in the
    // working folder.
    f.temp = (folder == "." ? std::string() : folder) + ".keelforge-XXXXXX";
    f.fd = mkstemp(f.temp.data());
    if (f.fd < 0) {
        fail(f);
        f.temp.clear(); // nothing was created
        return;
    }
    // The file gets the permissions a plainly created file would have.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(f.fd, 0666 & ~mask) != 0) fail(f);
}

void write_output(OutputFile& f, std::span<const uint8_t> bytes) {
    while (f.err == 0 && !bytes.empty()) {
        const ssize_t n = write(f.fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(f);
            break;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
}

void sync_output(OutputFile& f) {
    if (f.fd < 0) return;
    if (f.err == 0 && fsync(f.fd) != 0) fail(f);
    // The descriptor is closed even after an earlier failure, but it is not synced.
    if (close(f.fd) != 0) fail(f);
    f.fd = -1;
}

void commit_output(OutputFile& f) {
    sync_output(f);
    if (f.err == 0 && std::rename(f.temp.c_str(), f.path.c_str()) != 0) fail(f);
    if (f.err != 0) {
        if (!f.temp.empty()) std::remove(f.temp.c_str());
        f.temp.clear();
        throw Fatal(" Error: cannot write " + f.path + ": " + std::strerror(f.err));
    }
    f.temp.clear(); // it is the target now
}

} // namespace kf
