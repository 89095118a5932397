// File-call faults for tests: every test program is linked with its file
// calls (fopen, fwrite, fclose, rename, mkdir, unlink, ...) routed through
// counting wrappers. Armed, the wrappers count the calls made on files (the
// standard streams are never counted) and at the n-th one either end the
// process as a kill would, or fail that call (and, if asked, every later one)
// as a full or broken disk would. Unarmed they pass every call through.
//
// Tests loop n = 1, 2, ... over a whole operation run in a forked child until
// the operation ends before its n-th call, so every call is tried, not chosen
// ones.
#pragma once

#include <functional>
#include <map>
#include <string>

enum IoFaultKind {
    IO_FAULT_END = 1,      // the process is killed (SIGKILL) before the n-th call
    IO_FAULT_FAIL = 2,     // the n-th call fails, later ones work
    IO_FAULT_FAIL_ON = 3,  // the n-th call and every later one fail
};

// Counts the file calls made from now on, 1 for the first.
void ioFaultArm(long n, IoFaultKind kind);
// Stops counting and failing.
void ioFaultDisarm();
// The calls counted since ioFaultArm, and whether the n-th was reached.
long ioFaultCalls();
bool ioFaultFired();
// The name of the call the fault met ("fwrite"), "" before it fired.
std::string ioFaultCallName();

// Renames between a path under prefix and one outside it fail with EXDEV
// from now on, as when prefix lies on another file system ("" for none).
// Such a rename is counted as any other.
void ioFaultCrossDevice(const std::string& prefix);

// The number of open descriptors of this process, and each one with what it
// is open on ("/path", "pipe:[123]", "socket:[45]").
int ioFaultOpenDescriptors();
std::map<int, std::string> ioFaultDescriptors();

// What one run of an operation in a forked child came to.
struct IoFaultRun {
    bool fired = false;       // the n-th call was reached
    bool killed = false;      // the child ended by SIGKILL (IO_FAULT_END)
    bool exited = false;      // the child ended by exit() (a fatal alert) or returned
    int status = -1;          // exit status when exited
    bool returned = false;    // the operation returned (did not end the program)
    int result = 0;           // what the operation returned
    long calls = 0;           // file calls counted
    int leakedDescriptors = 0;  // descriptors open after the operation returned, beyond before
    std::string call;         // the call the fault met
};

// Runs op in a forked child armed with (n, kind) and waits for it. op's
// return value is passed back; a child ending in exit() (the programs' fatal
// alerts end that way) is told apart from one that returned. The child never
// runs the test program's own exit handlers.
IoFaultRun ioFaultRunChild(long n, IoFaultKind kind, const std::function<int()>& op);

// "fwrite #12" style text for messages about run n.
std::string ioFaultDescribe(long n, const IoFaultRun& run);
