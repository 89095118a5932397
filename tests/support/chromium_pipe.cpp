// Headless Chromium over its DevTools pipe (see chromium_pipe.h). Only the
// few fields the tests need are picked out of the answers; the answers come
// from the browser, so a plain search for the field's key is enough.
#include "support/chromium_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 32) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// The string value after "key":" in msg, escapes undone (\uXXXX kept as '?').
std::string field(const std::string& msg, const std::string& key, size_t from = 0)
{
    // The tag includes the opening quote of the value, so only string values match: "value":false
    // or "value":3 gives "", the same as a missing key.
    const std::string tag = "\"" + key + "\":\"";
    size_t p = msg.find(tag, from);
    if (p == std::string::npos) return "";
    std::string out;
    for (p += tag.size(); p < msg.size() && msg[p] != '"'; p++) {
        if (msg[p] != '\\' || p + 1 >= msg.size()) {
            out += msg[p];
            continue;
        }
        const char e = msg[++p];
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == 'u') {
            out += '?';
            p += 4;
        } else out += e;
    }
    return out;
}

// One conversation with the browser. The descriptors are named from the browser's side: in is
// written here and out is read. pending keeps bytes not yet split into messages, so a message may
// arrive over several reads. run is borrowed and must outlive the Pipe; in, out, run and deadline
// have to be set before the first call().
class Pipe {
public:
    int in = -1, out = -1;
    pid_t pid = 0;
    ChromiumRun* run = nullptr;
    Clock::time_point deadline;
    std::string pending;
    int nextId = 1;

    bool send(const std::string& method, const std::string& params, const std::string& session)
    {
        std::string msg = "{\"id\":" + std::to_string(nextId) + ",\"method\":\"" + method + "\"";
        if (!params.empty()) msg += ",\"params\":" + params;
        if (!session.empty()) msg += ",\"sessionId\":\"" + session + "\"";
        msg += "}";
        // Appended as a single char, because += with the literal "\0" would add nothing and the
        // browser would never see the end of the message.
        msg += '\0';
        size_t done = 0;
        // A pipe may take only part of a long message, so the rest is written from where the last
        // write stopped.
        while (done < msg.size()) {
            ssize_t n = write(in, msg.data() + done, msg.size() - done);
            if (n <= 0) return false;
            done += (size_t)n;
        }
        return true;
    }

    // Sends a command and reads messages until its answer; events met on the
    // way are noted. The answer, or "" when the deadline passed.
    std::string call(const std::string& method, const std::string& params, const std::string& session = "")
    {
        const int id = nextId;
        if (!send(method, params, session)) return "";
        nextId++;
        // The comma closes the number: without it, the answer to id 1 would also match a message
        // starting {"id":12.
        const std::string head = "{\"id\":" + std::to_string(id) + ",";
        for (;;) {
            size_t end;
            // Everything already buffered is used up before the pipe is read again. Messages
            // behind the matching answer stay in pending for the next call().
            while ((end = pending.find('\0')) != std::string::npos) {
                std::string msg = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (msg.compare(0, head.size(), head) == 0) return msg;
                note(msg);
            }
            // The deadline is an absolute time shared by successive calls, so each wait gets only
            // what the earlier ones left over.
            const int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return "";
            pollfd p = {out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return "";
            char buf[65536];
            ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) return "";
            pending.append(buf, (size_t)n);
        }
    }

    void note(const std::string& msg)
    {
        if (msg.find("\"method\":\"Network.requestWillBeSent\"") == std::string::npos) return;
        size_t req = msg.find("\"request\":{");
        if (req == std::string::npos) return;
        // The search starts at the request object, so a "url" key earlier in the event is not
        // taken for the requested address.
        run->requests.push_back(field(msg, "url", req).substr(0, 300));
    }
};

}  // namespace

std::string chromiumFind()
{
    // The first name the shell can resolve wins. A name that isn't found prints nothing, which
    // leaves path empty and moves on to the next.
    for (const char* name : {"chromium", "chromium-browser"}) {
        std::string cmd = std::string("command -v ") + name + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) continue;
        char buf[512] = {0};
        const bool found = fgets(buf, sizeof buf, p) != nullptr;
        pclose(p);
        std::string path(found ? buf : "");
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (!path.empty()) return path;
    }
    return "";
}

ChromiumRun chromiumPlay(const std::string& chromium, const std::string& profileDir, const std::string& url,
                         const std::string& expression, const std::string& userAgent, int deadlineMs)
{
    ChromiumRun run;
    int toChrome[2], fromChrome[2];
    if (pipe(toChrome) != 0) {
        run.error = "pipe";
        return run;
    }
    if (pipe(fromChrome) != 0) {
        close(toChrome[0]);
        close(toChrome[1]);
        run.error = "pipe";
        return run;
    }
    std::vector<std::string> args = {chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                     "--disable-background-networking", "--remote-debugging-pipe",
                                     "--user-data-dir=" + profileDir, "--window-size=800,600"};
    if (!userAgent.empty()) args.push_back("--user-agent=" + userAgent);
    args.push_back("about:blank");
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here until execv.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    // Taken before the fork so the child can tell whether its parent is still there. A parent that
    // died before prctl took effect would send no signal, and the getppid test catches that case.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        // Out of the way of 3 and 4 first, then into place.
        int r = fcntl(toChrome[0], F_DUPFD, 10), w = fcntl(fromChrome[1], F_DUPFD, 10);
        // The copies sit at 10 or above, where neither dup2 can overwrite them. Had fromChrome[1]
        // been number 3, putting the read end straight onto 3 would have destroyed it.
        if (r < 0 || w < 0 || dup2(r, 3) < 0 || dup2(w, 4) < 0) _exit(1);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        // This also drops the child's copy of the parent's write end. If the browser held that
        // itself, it would never see end of file on fd 3 after the parent closes its side.
        for (int fd = 5; fd < 1024; fd++) close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the browser's ends closed here, read() reports end of file once the browser is gone
    // instead of waiting for a writer that is this process itself.
    close(toChrome[0]);
    close(fromChrome[1]);
    if (pid < 0) {
        close(toChrome[1]);
        close(fromChrome[0]);
        run.error = "fork";
        return run;
    }
    // Writing to a browser that has exited then makes write() fail and send() return false, rather
    // than ending the test program. The setting stays in force after the return.
    signal(SIGPIPE, SIG_IGN);

    Pipe p;
    p.in = toChrome[1];
    p.out = fromChrome[0];
    p.pid = pid;
    p.run = &run;
    p.deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);

    std::string session;
    // A failed call gives "", in which field() finds nothing, so failures in either step end up as
    // an empty session below.
    const std::string target = field(p.call("Target.createTarget", "{\"url\":\"about:blank\"}"), "targetId");
    if (!target.empty())
        session = field(p.call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
                        "sessionId");
    if (session.empty()) {
        run.error = "no page session";
    } else if (p.call("Network.enable", "{}", session).empty() ||
               p.call("Page.navigate", "{\"url\":" + jsonString(url) + "}", session).empty()) {
        run.error = "navigation";
    } else {
        const std::string params = "{\"expression\":" + jsonString(expression) + ",\"returnByValue\":true}";
        for (;;) {
            const std::string answer = p.call("Runtime.evaluate", params, session);
            if (answer.empty()) {
                run.error = "timed out";
                break;
            }
            // Any answer without a non-empty string value, such as undefined or a number, counts
            // as not ready yet and leads to another round.
            run.result = field(answer, "value");
            if (!run.result.empty()) break;
            // Poll again after 100 ms, still reading events meanwhile.
            const Clock::time_point next = Clock::now() + std::chrono::milliseconds(100);
            // The bytes are only collected here; the next call() splits them into messages and
            // notes the requests. Waiting in slices of 20 ms keeps the pause close to 100 ms even
            // when nothing arrives.
            while (Clock::now() < next) {
                pollfd q = {p.out, POLLIN, 0};
                if (poll(&q, 1, 20) > 0) {
                    char buf[65536];
                    ssize_t n = read(p.out, buf, sizeof buf);
                    if (n <= 0) break;
                    p.pending.append(buf, (size_t)n);
                }
            }
        }
    }
    // The run's own deadline may be used up by now, and call() would then give up without waiting
    // for the answer, so closing gets 5 seconds of its own.
    p.deadline = Clock::now() + std::chrono::milliseconds(5000);
    p.call("Browser.close", "");
    close(p.in);
    close(p.out);
    int status = 0;
    bool ended = false;
    // 100 rounds of 50 ms give the browser about 5 seconds to leave by itself. After that it is
    // killed, and the blocking waitpid collects it so that no zombie remains.
    for (int k = 0; k < 100 && !ended; k++) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) usleep(50000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return run;
}
