// File-call faults for tests: every test program is linked with its file
// calls (fopen, fwrite, fclose, rename, mkdir, unlink, stat, readdir, ...)
// routed through counting wrappers. Armed, the wrappers count the calls made
// on files (the standard streams and the alert log of the test mode are never
// counted) and at the n-th one either end the process as a kill would, or
// fail that call (and, if asked, every later one) the way a disk does: a
// failed write, flush or close loses what it had not yet written, a short
// read stops short of the file's end. Unarmed they pass every call through.
//
// Tests loop n = 1, 2, ... over a whole operation (ioFaultEveryCall) until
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

// What a loop arms each run with: the kind of fault at the n-th call, and
// for an operation with a fallback (a rename that fails falls back to a
// copy) a call of a name that fails too, so that the fallback itself meets
// the fault at every one of its calls.
struct IoFaultPlan {
    IoFaultKind kind = IO_FAULT_FAIL;
    const char* alsoFail = nullptr;   // "rename": a rename fails as well...
    int alsoFailAt = 1;               // ...the first (or the second, ...) one
};

// Counts the file calls made from now on, 1 for the first.
void ioFaultArm(long n, IoFaultKind kind);
void ioFaultArm(long n, const IoFaultPlan& plan);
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

// Hands the blocks the address sanitizer keeps aside after their free back
// to the system (nothing in a build without it). A child forked after it
// starts small and does not pay, page by page, for what the parent freed:
// a loop that forks a child for each run calls it before each.
void ioFaultDropFreed();

// The number of open descriptors of this process, and each one with what it
// is open on ("/path", "pipe:[123]", "socket:[45]").
int ioFaultOpenDescriptors();
std::map<int, std::string> ioFaultDescriptors();

// What one run of an operation under a fault came to.
struct IoFaultRun {
    long n = 0;               // the call the fault was armed at
    IoFaultPlan plan;
    bool fired = false;       // the n-th call was reached
    bool killed = false;      // the child ended by SIGKILL (IO_FAULT_END)
    bool exited = false;      // the child ended by exit() (a fatal alert) or returned
    int status = -1;          // exit status when exited
    bool returned = false;    // the operation returned (did not end the program)
    int result = 0;           // what the operation returned
    long calls = 0;           // file calls counted
    int leakedDescriptors = 0;  // descriptors open after the operation returned, beyond before
    std::string call;         // the call the fault met
    long alsoFailedAt = 0;    // the number of the plan's call of a name that failed; 0 not reached
};

// The n that is never reached: a run without a fault.
constexpr long IO_FAULT_NEVER = 0x7fffffffffffffffL;

// Runs op in a forked child armed with (n, plan) and waits for it. op's
// return value is passed back; a child ending in exit() (the programs' fatal
// alerts end that way) is told apart from one that returned. The child never
// runs the test program's own exit handlers.
IoFaultRun ioFaultRunChild(long n, IoFaultKind kind, const std::function<int()>& op);
IoFaultRun ioFaultRunChild(long n, const IoFaultPlan& plan, const std::function<int()>& op);
// op armed with (n, plan) in this process; for an operation that never ends
// the program, and never with IO_FAULT_END.
IoFaultRun ioFaultRunHere(long n, const IoFaultPlan& plan, const std::function<int()>& op);
// op once without a fault, in a child.
IoFaultRun ioFaultRunClean(const std::function<int()>& op);

// "fault at call 12 (fwrite), returned 0" style text for messages.
std::string ioFaultDescribe(long n, const IoFaultRun& run);
std::string ioFaultDescribe(const IoFaultRun& run);

// The loop of every fault test. For n = 1, 2, ...: reset() (in this process),
// op under the plan's fault at call n, then judge(run). It ends after the
// first run that did not reach its n-th call (the operation completed before
// it: the one sign that every call was tried), and returns that run's n; or
// early, returning 0, when judge answers false (a wrong run: later ones
// would only repeat it) or after limit runs (a test failure).
struct IoFaultLoop {
    std::function<void()> reset;                       // may be empty
    std::function<int()> op;
    std::function<bool(const IoFaultRun&)> judge;
    long from = 1;                                     // the first n
    // The operation never ends the program and reset() puts back all it
    // changes: a failing call is run in this process, with no fork. An
    // end (IO_FAULT_END) always runs in a child.
    bool inProcess = false;
    // Set-up done once (may be empty): before the first run, after a
    // reset(), prepare() runs in this process, which is then kept as it is
    // in a waiting copy, and each run's child is forked from that copy: what
    // judge() and the later reset()s do here never reaches a run, so reset()
    // need only put back the files. Runs in this process (inProcess) call it
    // after each reset() instead.
    std::function<void()> prepare;
    // The last n when the calls are tried in parts, each its own test (0:
    // none): the loop ends after the run at it, returning it, whether the
    // operation completed or not; the next part starts (from) after it.
    long to = 0;
    long limit = 20000;
};
long ioFaultEveryCall(const IoFaultPlan& plan, const IoFaultLoop& loop);
long ioFaultEveryCall(IoFaultKind kind, const IoFaultLoop& loop);

// For an operation with a fallback: each call of the name that it makes (its
// first, its second, ...) fails, and then in turn every later call as well,
// under the plan's kind. Returns how many calls of the name there were; 0
// when a loop stopped at a wrong run.
int ioFaultEveryFallback(IoFaultPlan plan, const char* name, const IoFaultLoop& loop);
