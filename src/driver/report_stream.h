// The report's way to standard output.
#pragma once

#include <cstdio>

namespace kf {

// A stream to standard output that leaves in large blocks (the report runs
// to thousands of lines). Once a write fails (the reader closed the pipe,
// the disk is full), the rest is dropped: the report never decides the
// outcome of the conversion. A `dropped` stream writes nothing at all (a
// quiet run's report, or a run that prints JSON instead). One per process.
FILE* open_report(bool dropped);

} // namespace kf
