/*
 * Holds the Cursor's slow path: a full check against the chunk limit and the input end, a refill
 * of the file window through pread, and a uint16 that may pass the chunk's end by one byte. Each
 * full check resets clear_end, so need() can skip the checks for later reads.
 */
#include "cob/cursor.h"

#include "base/bytes.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <string>
#include <unistd.h>

namespace kf {

Cursor Cursor::over_file(int fd, size_t size) {
    Cursor c;
    c.fd = fd;
    c.end = size;
    return c;
}

// The chunk test comes first, so a read past both ends names the chunk. Each subtraction follows
// its pos comparison, so it cannot wrap.
void Cursor::check_and_fetch(size_t n) {
    if (limit != SIZE_MAX && (pos > limit || limit - pos < n))
        throw Fatal(std::string(" Error: ") + chunk + " data runs past the end of its chunk");
    const size_t size = end == SIZE_MAX ? data.size() : end;
    if (pos > size || size - pos < n) throw Fatal(" Error: unexpected end of the input file");
    if (pos < base || pos - base > data.size() || data.size() - (pos - base) < n) fetch(n);
    clear_end = std::min({limit, size, base + data.size()});
}

// Reads the window afresh from the file, starting at pos and holding at
// least n bytes (need has checked that the input has them).
void Cursor::fetch(size_t n) {
    const size_t want = std::min(std::max(n, window_bytes), end - pos);
    window.resize(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t r = pread(fd, window.data() + got, want - got, static_cast<off_t>(pos + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw Fatal(std::string(" Error: cannot read the input file: ") + std::strerror(errno));
        if (r == 0) throw Fatal(" Error: unexpected end of the input file"); // the file shrank while read
        got += static_cast<size_t>(r);
    }
    data = window;
    base = pos;
}

void Cursor::bytes(void* out, size_t n) {
    need(n);
    if (n != 0) std::memcpy(out, at(), n);
    pos += n;
}

uint16_t Cursor::u16_overhanging_end() {
    const size_t chunk_end = limit;
    // Example: with the chunk ending at 100 and pos at 99, a limit of 101 lets the two bytes pass.
    // Zeroing clear_end makes need() check again, and the second zeroing stops the widened
    // clearance from outliving this read.
    if (limit != SIZE_MAX) ++limit;
    clear_end = 0;
    const uint16_t v = u16();
    limit = chunk_end;
    clear_end = 0;
    return v;
}

} // namespace kf
