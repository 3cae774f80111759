// keelforge-import SCENE: reads a scene in one of the formats the system's
// importer library reads and writes it to standard output as an imported
// scene's bytes (import/import_wire.h), for keelforge --import. It runs in a
// process of its own, so that the library, its start-up cost and whatever a
// hostile file makes it do stay out of keelforge: a crash here is an error
// line there. A scene the reader refuses is one line of text on standard
// output and status 1.
#include "assimp/read_with_assimp.h"
#include "base/keelforge.h"
#include "import/import_wire.h"

#include <cstdio>
#include <new>
#include <unistd.h>

namespace {

bool write_all(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: keelforge-import SCENE (run by keelforge --import)\n");
        return 2;
    }
    try {
        return write_all(kf::write_import_scene(kf::read_with_assimp(argv[1]))) ? 0 : 1;
    } catch (const kf::Fatal& e) {
        std::fputs(e.what(), stdout);
    } catch (const std::bad_alloc&) {
        std::fputs(" Error: not enough memory", stdout);
    }
    return 1;
}
