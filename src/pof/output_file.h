// The output file on its way: a temporary file beside its target takes the
// file's chunks as they are laid out, then replaces the target in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kf {

// The first failure is kept (err) and reported when the file is committed,
// so the report reads as if the file were written at the end. A file that is
// never committed is removed when the object goes.
struct OutputFile {
    std::string path; // the target
    std::string temp; // the temporary file, empty when none was made
    int fd = -1;
    int err = 0; // errno of the first failure, 0 while all went well

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

// Creates the temporary file for `path`.
void open_output(OutputFile& f, const std::string& path);
// Appends bytes to the temporary file.
void write_output(OutputFile& f, std::span<const uint8_t> bytes);
// Syncs the written file to the disk and closes it.
void sync_output(OutputFile& f);
// Renames the file over its target; on any failure so far, removes it and
// throws Fatal(" Error: cannot write PATH: REASON").
void commit_output(OutputFile& f);

} // namespace kf
