/* Test helper of the power-cut simulator: runs file operations in a folder, one per argument,
 * through the C library calls the simulator watches.
 *
 *   cut_probe FOLDER STEP...
 *
 * STEP is one of (names relative to FOLDER, parts separated by ':'):
 *   create:N  append:N:TEXT  pwrite:N:OFFSET:TEXT  writev:N:A:B  dsync:N:TEXT (O_DSYNC)
 *   trunc:N:LENGTH  otrunc:N (open with O_TRUNC)  fsync:N  fdatasync:N  dirsync[:SUB]  sync
 *   rename:A:B  exchange:A:B  unlink:N  link:A:B  mkdir:D  rmdir:D
 *   tmpfile:N:TEXT (O_TMPFILE, written, synced, then linked as N)
 *   mmap:N:TEXT (written through a shared mapping)  mmapsync:N:TEXT (the same, then fsync)
 *   fopen:N (a stdio stream for writing)
 * Exits 0 when every step succeeded, 1 at the first that failed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

/* Prints the failing step with the reason errno gives and returns 1, which main returns as the
   exit code, so a failed step exits 1 while a missing or unusable FOLDER exits 2. */
static int failed(const char* step) {
    perror(step);
    return 1;
}

/* Opens with mode 0600, which only matters when O_CREAT or O_TMPFILE creates the file; on failure
   it prints the name and ends the process with 1 at once, so callers never get a negative
   descriptor back. */
static int openOr(const char* name, int flags) {
    const int fd = open(name, flags, 0600);
    if (fd < 0) {
        perror(name);
        exit(1);
    }
    return fd;
}

/* One write call only: a short write counts as failure (-1) and is not retried. */
static int writeAll(int fd, const char* text) {
    const size_t size = strlen(text);
    return write(fd, text, size) == (ssize_t)size ? 0 : -1;
}

/* Sizes the file to exactly the text length before mapping, because a shared mapping cannot grow
   the file and a store past its end would fault; "abc" gives a 3-byte file. */
static int mapped(const char* name, const char* text, int sync) {
    const int fd = openOr(name, O_RDWR | O_CREAT);
    const size_t size = strlen(text);
    if (ftruncate(fd, (off_t)size) != 0)
        return -1;
    char* map = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return -1;
    memcpy(map, text, size);
    if (munmap(map, size) != 0)
        return -1;
    /* fsync on the still-open descriptor also flushes the pages dirtied through the mapping. */
    const int result = sync ? fsync(fd) : 0;
    close(fd);
    return result;
}

/* strtok splits the step in place on ':' and keeps at most four parts, with absent ones left NULL;
   adjacent colons merge, and anything past the fourth part is dropped, so "append:f:a:b" appends
   only "a". */
static int run(char* step) {
    char* parts[4] = {0};
    int count = 0;
    for (char* token = strtok(step, ":"); token && count < 4; token = strtok(NULL, ":"))
        parts[count++] = token;
    const char* what = parts[0];
    const char* a = parts[1];
    const char* b = parts[2];
    if (strcmp(what, "create") == 0) {
        close(openOr(a, O_WRONLY | O_CREAT));
        return 0;
    }
    if (strcmp(what, "append") == 0 || strcmp(what, "dsync") == 0) {
        /* With O_DSYNC each write is synced to storage before it returns; both kinds write at the
           end of the file. */
        const int fd = openOr(a, O_WRONLY | O_APPEND | (strcmp(what, "dsync") == 0 ? O_DSYNC : 0));
        const int result = writeAll(fd, b);
        close(fd);
        return result;
    }
    if (strcmp(what, "pwrite") == 0) {
        const int fd = openOr(a, O_WRONLY);
        const size_t size = strlen(parts[3]);
        /* The offset comes from atol, so "pwrite:f:4:xy" writes 2 bytes at offset 4, leaving a
           hole if the file was shorter. */
        const int result = pwrite(fd, parts[3], size, atol(b)) == (ssize_t)size ? 0 : -1;
        close(fd);
        return result;
    }
    if (strcmp(what, "writev") == 0) {
        const int fd = openOr(a, O_WRONLY | O_APPEND);
        /* A and B are appended in one call, and the step succeeds only if both lengths together
           are written. */
        struct iovec vec[2] = {{(void*)b, strlen(b)}, {(void*)parts[3], strlen(parts[3])}};
        const int result =
            writev(fd, vec, 2) == (ssize_t)(vec[0].iov_len + vec[1].iov_len) ? 0 : -1;
        close(fd);
        return result;
    }
    if (strcmp(what, "trunc") == 0) {
        const int fd = openOr(a, O_WRONLY);
        /* LENGTH can shrink the file or extend it with zeros. */
        const int result = ftruncate(fd, atol(b));
        close(fd);
        return result;
    }
    if (strcmp(what, "otrunc") == 0) {
        close(openOr(a, O_WRONLY | O_TRUNC));
        return 0;
    }
    if (strcmp(what, "fsync") == 0 || strcmp(what, "fdatasync") == 0) {
        const int fd = openOr(a, O_RDWR);
        const int result = strcmp(what, "fsync") == 0 ? fsync(fd) : fdatasync(fd);
        close(fd);
        return result;
    }
    if (strcmp(what, "dirsync") == 0) {
        /* Without SUB this syncs FOLDER itself, which is the working directory after main's chdir. */
        const int fd = openOr(a ? a : ".", O_RDONLY | O_DIRECTORY);
        const int result = fsync(fd);
        close(fd);
        return result;
    }
    if (strcmp(what, "sync") == 0) {
        sync();
        return 0;
    }
    if (strcmp(what, "rename") == 0)
        return rename(a, b);
    if (strcmp(what, "exchange") == 0)
        return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
    if (strcmp(what, "unlink") == 0)
        return unlink(a);
    if (strcmp(what, "link") == 0)
        return link(a, b);
    if (strcmp(what, "mkdir") == 0)
        return mkdir(a, 0700);
    if (strcmp(what, "rmdir") == 0)
        return rmdir(a);
    if (strcmp(what, "tmpfile") == 0) {
        /* The unnamed file is written and fsynced before it gets a name; linkat through its
           /proc/self/fd path then names it N, failing if N exists. */
        const int fd = openOr(".", O_TMPFILE | O_WRONLY);
        if (writeAll(fd, b) != 0 || fsync(fd) != 0)
            return -1;
        char path[64];
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        const int result = linkat(AT_FDCWD, path, AT_FDCWD, a, AT_SYMLINK_FOLLOW);
        close(fd);
        return result;
    }
    if (strcmp(what, "mmap") == 0 || strcmp(what, "mmapsync") == 0)
        return mapped(a, b, strcmp(what, "mmapsync") == 0);
    if (strcmp(what, "fopen") == 0) {
        FILE* file = fopen(a, "w");
        if (!file)
            return -1;
        /* Mode "w" creates or empties the file; fclose's result also reports a failed flush of the
           one byte. */
        fputs("x", file);
        return fclose(file);
    }
    fprintf(stderr, "unknown step %s\n", what);
    return -1;
}

int main(int argc, char** argv) {
    /* Every name in later steps is taken relative to FOLDER from here on. */
    if (argc < 2 || chdir(argv[1]) != 0)
        return 2;
    for (int i = 2; i < argc; ++i) {
        /* strtok overwrites the colons of its input, so each step is copied first, leaving argv[i]
           whole for the message failed() prints; longer steps are cut at 4095 bytes. */
        char step[4096];
        snprintf(step, sizeof step, "%s", argv[i]);
        if (run(step) != 0)
            return failed(argv[i]);
    }
    return 0;
}
