// An output file on its way: a temporary file beside its target takes the
// bytes as they come and then replaces the target in one step, so a failed
// run never leaves a partial file and an existing target stays untouched
// until the new one is complete and on the disk. Both tools write this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kf {

// The first failure is kept (err) and reported when the file is committed.
// A target that exists and is not a regular file (a device such as
// /dev/null, a pipe) is not replaced: the bytes are written into it. A file
// that is never committed is removed when the object goes.
struct OutputFile {
    std::string path;     // the target
    std::string temp;     // the temporary file, empty when none was made
    int fd = -1;
    int err = 0;          // errno of the first failure, 0 while all went well
    bool created = false; // the temporary file (or the device) was opened
    bool direct = false;  // the target is written in place

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

// Creates the temporary file for `path` (or opens a device in place).
void open_output(OutputFile& f, const std::string& path);
// Appends bytes.
void write_output(OutputFile& f, std::span<const uint8_t> bytes);
// Syncs the written file to the disk and closes it.
void sync_output(OutputFile& f);
// Renames the file over its target. Returns false after any failure so far,
// with the temporary file removed; output_failure then says why.
bool commit_output(OutputFile& f);
// The system's reason for the first failure.
std::string output_failure(const OutputFile& f);

// The whole of `bytes` into `path` that way. Returns an empty string, or the
// failure as "cannot create PATH: REASON" (the file could not be made) or
// "cannot write PATH: REASON".
std::string write_whole_file(const std::string& path, std::span<const uint8_t> bytes);

// Whether writing `output` would replace the file `input` names: both name
// the same existing regular file (device and inode), however each is named
// (another relative path, a symbolic or a hard link). A run refuses such an
// output before it reads anything, so its input is never lost. A device or a
// pipe is written into, never replaced, so it does not count.
bool is_same_file(const std::string& output, const std::string& input);

} // namespace kf
