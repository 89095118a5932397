// The editor program: start-up, then one window after another until a
// screen leaves 0 or a negative code.
#include <cstdlib>

#include "editor/screen_loop.h"

int main() {
    int code = editorStartUp();
    editorScreenLoop(code, pal_RunWindow);
    exit(0);
}
