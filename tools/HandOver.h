#pragma once
// Running a sibling program in this one's place: the same command line, the same standard input
// and output, and its exit status as this program's. Plain C++, so that programs without Qt use
// it too: a light program hands what it does not do itself to one that loads more.

namespace ostra {

// Runs `sibling` (a name without ".exe") from this program's folder with this program's command
// line, argv[0] included. POSIX: replaces this process and does not return unless it could not.
// Windows: waits for it. Returns the sibling's exit status, or 2 (said on standard error as
// `who`) when it could not be run.
int handOver(char **argv, const char *sibling, const char *who);

} // namespace ostra
