/* The window's floor for bench/measure.py: the least a window clock of this kind can cost on
   X11. It opens one window of the given size on $DISPLAY, black, and at each .500 puts the
   colon's two dots there (as the clock's sharp scale makes them, one image request each) and
   at each .000 puts them out again, sleeping on an absolute timer of the system clock between,
   and does nothing else: no events read, no picture of its own, no time zone.

     clx_floor_x11 WIDTH HEIGHT

   The dots are the surface's two ellipses of 21 x 9 pixels at x 309 to 329, y 77 to 85 and
   113 to 121 of 640 x 200, taken to the window's 4:3 box (centred, the other sides black); the
   requests are as large as the clock's for the same window. Runs until a signal ends it. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

struct dot {
    int16_t x, y;
    uint16_t w, h;
    uint32_t *lit, *dark;
};

/* The box of a 4:3 picture in the window, as the clock fits it. */
static void fit(int w, int h, int* bx, int* by, int* bw, int* bh) {
    *bw = w;
    *bh = h;
    if ((long)w * 3 <= (long)h * 4) *bh = (w * 3 * 2 + 4) / 8;
    else *bw = (h * 4 * 2 + 3) / 6;
    *bx = (w - *bw) / 2;
    *by = (h - *bh) / 2;
}

static void make_dot(struct dot* d, int bx, int by, int bw, int bh, int top) {
    /* Surface pixels x 309-329 and rows top to top + 8, with a pixel of blend on each side. */
    const int x0 = bx + (int)((long)308 * bw / 640), x1 = bx + (int)((long)331 * bw / 640);
    const int y0 = by + (int)((long)(top - 1) * bh / 200), y1 = by + (int)((long)(top + 10) * bh / 200);
    d->x = (int16_t)x0;
    d->y = (int16_t)y0;
    d->w = (uint16_t)(x1 - x0);
    d->h = (uint16_t)(y1 - y0);
    const size_t n = (size_t)d->w * d->h;
    d->lit = calloc(n, 4);
    d->dark = calloc(n, 4);
    if (d->lit == NULL || d->dark == NULL) exit(1);
    for (int y = 0; y < d->h; ++y) {
        for (int x = 0; x < d->w; ++x) {
            const double u = (x + 0.5) / d->w * 2 - 1, v = (y + 0.5) / d->h * 2 - 1;
            d->lit[(size_t)y * d->w + x] = u * u + v * v <= 0.8 ? 0xFFFFFFu : 0;
        }
    }
}

static void put(xcb_connection_t* c, xcb_window_t win, xcb_gcontext_t gc, uint8_t depth, const struct dot* d,
                const uint32_t* pixels) {
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, d->w, d->h, d->x, d->y, 0, depth,
                  (uint32_t)d->w * d->h * 4, (const uint8_t*)pixels);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: clx_floor_x11 WIDTH HEIGHT\n");
        return 2;
    }
    const int w = atoi(argv[1]), h = atoi(argv[2]);
    if (w < 64 || h < 48 || w > 16384 || h > 16384) {
        fprintf(stderr, "clx_floor_x11: a size from 64 x 48 to 16384 x 16384\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "clx_floor_x11: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24) {
        fprintf(stderr, "clx_floor_x11: needs a screen of depth 24\n");
        return 1;
    }
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, (uint16_t)w, (uint16_t)h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, NULL);
    /* Titled as the clock's window, so that whatever finds the clock's window finds this one. */
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 13, "Chronoluminax");
    xcb_map_window(c, win);
    xcb_flush(c);

    int bx, by, bw, bh;
    fit(w, h, &bx, &by, &bw, &bh);
    struct dot dots[2];
    make_dot(&dots[0], bx, by, bw, bh, 77);
    make_dot(&dots[1], bx, by, bw, bh, 113);

    struct timespec next;
    clock_gettime(CLOCK_REALTIME, &next);
    const long half = 500000000L;
    if (next.tv_nsec < half) {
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
        const int lit = next.tv_nsec == half;
        for (int i = 0; i < 2; ++i) put(c, win, gc, screen->root_depth, &dots[i], lit ? dots[i].lit : dots[i].dark);
        if (xcb_flush(c) <= 0) return 1;
        if (lit) {
            next.tv_nsec = 0;
            next.tv_sec += 1;
        } else {
            next.tv_nsec = half;
        }
    }
}
