/* Starts a program and reports, in milliseconds, how long it took until a top-level window
 * whose title holds TITLE was mapped on the X display in $DISPLAY; then ends the program.
 *
 *   time_to_map TITLE PROGRAM [ARGS...]
 *
 * It listens for the map on the root window rather than polling, so it takes no processor
 * time from the program it times. Without a window manager a program's top-level windows are
 * the root window's children and their map is seen there directly. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int HasTitle(Display* display, Window window, const char* title) {
    char* name = NULL;
    int found = 0;
    if (XFetchName(display, window, &name) && name) {
        found = strstr(name, title) != NULL;
        XFree(name);
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: time_to_map TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "time_to_map: no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    double mapped = -1;
    while (mapped < 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && HasTitle(display, event.xmap.window, argv[1])) {
            mapped = Now();
        }
    }
    printf("%.1f\n", mapped - start);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    XCloseDisplay(display);
    return 0;
}
