/* The floor of bench/measure.py: the least a clock like this one can cost, to measure the clock
   against, side by side. It sleeps on an absolute timer of the system clock to each .000 and
   .500 and writes there the bytes of a colon edge, and does nothing else: no input, no picture,
   no time zone, no signal handling.

     clx_floor [--on FILE --off FILE] [--solid] [--out FILE]

   --on, --off  the bytes written at each .500 (the colon lit) and at each .000 (the colon put
                out), as the clock writes them to a terminal of the same size; without them
                nothing is written, the wake-up alone
   --solid      the colon stays lit: the bytes of --on once, then one wake-up a minute, at the
                .500 where the rounded time turns to a new minute (where the clock's picture
                changes), writing the bytes of --on again
   --out FILE   write to FILE (such as /dev/null) instead of standard output

   Runs until a signal ends it. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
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
        } else if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            fd = open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) die("cannot open", argv[i]);
        } else {
            fprintf(stderr, "usage: clx_floor [--on FILE --off FILE] [--solid] [--out FILE]\n");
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
        int r;
        do {
            r = clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, NULL);
        } while (r == EINTR);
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
