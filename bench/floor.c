/* The floor of bench/measure.py: the least a clock like this one can cost, to measure the clock
   against, side by side. It sleeps on an absolute timer of the system clock to each .000 and
   .500 and writes there the bytes of a colon edge, and does nothing else: no input, no picture,
   no time zone, no signal handling.

     clx_floor [--on FILE --off FILE] [--solid] [--out FILE] [--watch]

   --on, --off  the bytes written at each .500 (the colon lit) and at each .000 (the colon put
                out), as the clock writes them to a terminal of the same size; without them
                nothing is written, the wake-up alone
   --solid      the colon stays lit: the bytes of --on once, then one wake-up a minute, at the
                .500 where the rounded time turns to a new minute (where the clock's picture
                changes), writing the bytes of --on again
   --out FILE   write to FILE (such as /dev/null) instead of standard output
   --watch      wait as a clock that must also hear keys, signals, a setting of the system
                clock and a change of the time zone waits: one ppoll, with the time to the
                instant as its timeout, on standard input, a pipe (a signal handler's), an
                inotify watch of /etc (where localtime lives) and a timer far ahead that a
                setting of the clock cancels (armed once); what the clock's own wait costs
                beside the bare sleep

   Runs until a signal ends it. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

struct bytes {
    char* data;
    size_t size;
};

static void die(const char* what, const char* name) {
    fprintf(stderr, "clx_floor: %s %s: %s\n", what, name, strerror(errno));
    exit(1);
}

static struct bytes read_file(const char* name) {
    struct bytes b = {NULL, 0};
    FILE* f = fopen(name, "rb");
    if (f == NULL) die("cannot open", name);
    size_t cap = 0;
    for (;;) {
        if (b.size == cap) {
            cap = cap ? cap * 2 : 65536;
            b.data = realloc(b.data, cap);
            if (b.data == NULL) die("out of memory for", name);
        }
        const size_t n = fread(b.data + b.size, 1, cap - b.size, f);
        if (n == 0) break;
        b.size += n;
    }
    if (ferror(f)) die("cannot read", name);
    fclose(f);
    return b;
}

static void write_all(int fd, const struct bytes* b) {
    size_t done = 0;
    while (done < b->size) {
        const ssize_t n = write(fd, b->data + done, b->size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) exit(1);
        done += (size_t)n;
    }
}

/* Until the instant `at` of the system clock: a bare sleep, or the clock's wait set. */
static struct pollfd watched[4];
static int watching = 0;

static void watch_setup(void) {
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) != 0) die("cannot make", "a pipe");
    const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0 || inotify_add_watch(notify, "/etc", IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        die("cannot watch", "/etc");
    const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer < 0) die("cannot make", "a timer");
    struct itimerspec far = {{0, 0}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &far.it_value);
    far.it_value.tv_sec += 365L * 24 * 3600;
    if (timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, NULL) != 0)
        die("cannot arm", "the timer");
    const int fds[4] = {timer, pipefd[0], notify, STDIN_FILENO};
    for (int i = 0; i < 4; ++i) watched[i] = (struct pollfd){fds[i], POLLIN, 0};
    watching = 1;
}

static void sleep_until(const struct timespec* at) {
    if (!watching) {
        int r;
        do {
            r = clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, at, NULL);
        } while (r == EINTR);
        return;
    }
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long long left = (long long)(at->tv_sec - now.tv_sec) * 1000000000LL + (at->tv_nsec - now.tv_nsec);
        if (left <= 0) return;
        const struct timespec timeout = {(time_t)(left / 1000000000LL), (long)(left % 1000000000LL)};
        if (ppoll(watched, 4, &timeout, NULL) < 0 && errno != EINTR) die("cannot wait", "in ppoll");
        /* Nothing is meant to come; what does (the end of input) is no longer watched. */
        for (int i = 0; i < 4; ++i) {
            if (watched[i].revents != 0) watched[i].fd = -1;
        }
    }
}

int main(int argc, char** argv) {
    struct bytes on = {NULL, 0}, off = {NULL, 0};
    int solid = 0;
    int fd = STDOUT_FILENO;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--on") == 0 && i + 1 < argc) {
            on = read_file(argv[++i]);
        } else if (strcmp(argv[i], "--off") == 0 && i + 1 < argc) {
            off = read_file(argv[++i]);
        } else if (strcmp(argv[i], "--solid") == 0) {
            solid = 1;
        } else if (strcmp(argv[i], "--watch") == 0) {
            watch_setup();
        } else if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            fd = open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) die("cannot open", argv[i]);
        } else {
            fprintf(stderr, "usage: clx_floor [--on FILE --off FILE] [--solid] [--out FILE] [--watch]\n");
            return 2;
        }
    }
    struct timespec next;
    clock_gettime(CLOCK_REALTIME, &next);
    if (solid) write_all(fd, &on);
    /* The next .000 or .500 from now; with --solid the next .500 that ends a minute. */
    const long half = 500000000L;
    if (solid) {
        const struct timespec now = next;
        next.tv_sec = now.tv_sec - now.tv_sec % 60 + 59;
        next.tv_nsec = half;
        if (next.tv_sec < now.tv_sec || (next.tv_sec == now.tv_sec && next.tv_nsec <= now.tv_nsec)) next.tv_sec += 60;
    } else if (next.tv_nsec < half) {
        next.tv_nsec = half;
    } else {
        next.tv_sec += 1;
        next.tv_nsec = 0;
    }
    for (;;) {
        sleep_until(&next);
        if (solid) {
            write_all(fd, &on);
            next.tv_sec += 60;
            continue;
        }
        write_all(fd, next.tv_nsec == half ? &on : &off);
        if (next.tv_nsec == 0) {
            next.tv_nsec = half;
        } else {
            next.tv_nsec = 0;
            next.tv_sec += 1;
        }
    }
}
