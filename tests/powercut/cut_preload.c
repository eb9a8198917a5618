/* A power-cut simulator, loaded with LD_PRELOAD into the process under test.
 *
 * It logs every change the process makes under one folder (PLODWISE_POWERCUT_ROOT) to
 * PLODWISE_POWERCUT_LOG: file contents at the start, creations, writes, truncations, renames,
 * links, removals, and which fsync/fdatasync made what durable. The image builder replays the
 * log into what a disk would hold after a power cut at the moment the log ends. Each record is
 * appended after its operation succeeded and before the call returns, under one lock, so the
 * log's order is the order of the operations and a process killed at any moment leaves a log
 * that ends at an operation boundary (a record torn by the kill is dropped by the reader, and
 * its call had not returned).
 *
 * With PLODWISE_POWERCUT_CUT_AT=n the process kills itself with SIGKILL just before its n-th
 * change under the folder: the power goes at a random moment of the writing itself. With
 * PLODWISE_POWERCUT_CUT_FILE the number is read from that file instead, again whenever the file
 * is replaced, so a test can choose the moment once the process has started.
 *
 * Not modelled, and refused loudly (exit 97) rather than passed silently: renaming folders,
 * moving files into or out of the folder, msync of a mapped file, fallocate modes that punch or
 * move ranges, copy_file_range or sendfile into a watched file, and stdio streams opened for
 * writing there (glibc's stdio writes through calls a preloaded library cannot see).
 * Writes through a shared writable mapping (SQLite's -shm index) are not logged: unless the
 * file is synced they are lost, which is fine for -shm, since SQLite rebuilds it from the log
 * after a crash; a sync of such a file logs its whole content. sync_file_range promises no
 * durability and passes through. close() makes nothing durable and is not watched. */
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE

#include "cut_log.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

/* The next definition of each function (the C library's, or the sanitizer's in front of it),
 * looked up once, before the first call that needs one. */
#define REAL(name) (pthread_once(&g_resolved, resolveAll), real_##name)
/* Declares static pointer real_<name> with the given signature. resolveAll fills it and REAL(name)
   reads it. The interposed functions below call through these pointers, so the real call never
   re-enters this library. */
#define DECLARE_REAL(ret, name, ...) static ret (*real_##name)(__VA_ARGS__)
/* Makes resolveAll run exactly once, even when several threads make their first watched call at
   the same time. Every REAL use passes through it, including the calls start makes. */
static pthread_once_t g_resolved = PTHREAD_ONCE_INIT;

/* Declared variadic like the C library's openat. The calls here always pass the mode as a fourth
   argument, or none when opening read-only. */
DECLARE_REAL(int, openat, int, const char*, int, ...);
DECLARE_REAL(ssize_t, write, int, const void*, size_t);
DECLARE_REAL(ssize_t, pwrite, int, const void*, size_t, off_t);
DECLARE_REAL(ssize_t, writev, int, const struct iovec*, int);
DECLARE_REAL(ssize_t, pwritev, int, const struct iovec*, int, off_t);
DECLARE_REAL(ssize_t, pwritev2, int, const struct iovec*, int, off_t, int);
DECLARE_REAL(int, ftruncate, int, off_t);
DECLARE_REAL(int, truncate, const char*, off_t);
DECLARE_REAL(int, fallocate, int, int, off_t, off_t);
DECLARE_REAL(int, posix_fallocate, int, off_t, off_t);
DECLARE_REAL(int, fsync, int);
DECLARE_REAL(int, fdatasync, int);
DECLARE_REAL(void, sync, void);
DECLARE_REAL(int, syncfs, int);
DECLARE_REAL(int, renameat2, int, const char*, int, const char*, unsigned);
DECLARE_REAL(int, renameat, int, const char*, int, const char*);
DECLARE_REAL(int, unlinkat, int, const char*, int);
DECLARE_REAL(int, linkat, int, const char*, int, const char*, int);
DECLARE_REAL(int, mkdirat, int, const char*, mode_t);
DECLARE_REAL(void*, mmap, void*, size_t, int, int, int, off_t);
DECLARE_REAL(int, munmap, void*, size_t);
DECLARE_REAL(int, msync, void*, size_t, int);
DECLARE_REAL(ssize_t, copy_file_range, int, off_t*, int, off_t*, size_t, unsigned);
DECLARE_REAL(ssize_t, sendfile, int, int, off_t*, size_t);
DECLARE_REAL(FILE*, fopen, const char*, const char*);
DECLARE_REAL(FILE*, fopen64, const char*, const char*);
DECLARE_REAL(FILE*, freopen, const char*, const char*, FILE*);

/* RTLD_NEXT finds the next definition after this library in lookup order, whether the C library's
   or a sanitizer's. If any one name is missing, the process stops with 97, the same status die
   uses. */
static void* resolve(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "powercut: %s is missing\n", name);
        _exit(97);
    }
    return f;
}

/* Resolves every pointer in one pass. A name missing from the C library therefore stops the
   process at the first REAL use, even when that call needs a different function. */
static void resolveAll(void) {
    real_openat = resolve("openat");
    real_write = resolve("write");
    real_pwrite = resolve("pwrite");
    real_writev = resolve("writev");
    real_pwritev = resolve("pwritev");
    real_pwritev2 = resolve("pwritev2");
    real_ftruncate = resolve("ftruncate");
    real_truncate = resolve("truncate");
    real_fallocate = resolve("fallocate");
    real_posix_fallocate = resolve("posix_fallocate");
    real_fsync = resolve("fsync");
    real_fdatasync = resolve("fdatasync");
    real_sync = resolve("sync");
    real_syncfs = resolve("syncfs");
    real_renameat2 = resolve("renameat2");
    real_renameat = resolve("renameat");
    real_unlinkat = resolve("unlinkat");
    real_linkat = resolve("linkat");
    real_mkdirat = resolve("mkdirat");
    real_mmap = resolve("mmap");
    real_munmap = resolve("munmap");
    real_msync = resolve("msync");
    real_copy_file_range = resolve("copy_file_range");
    real_sendfile = resolve("sendfile");
    real_fopen = resolve("fopen");
    real_fopen64 = resolve("fopen64");
    real_freopen = resolve("freopen");
}

/* ---- state ---- */

struct key {
    /* Device and inode number name a file whatever path it is reached by. They are logged as the
       two u64 of an inode field. */
    dev_t dev;
    ino_t ino;
};

/* Serialises every watched operation together with its log records. Because of this, the order of
   records in the log is the order in which the operations happened across all threads. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
/* Per-thread re-entry guard. While a thread holds the lock, calls it makes into interposed
   functions go straight through. Without it, the non-recursive g_lock would deadlock on the second
   lock attempt. */
static __thread int t_inside;
/* Stays 0 until start has logged the initial state. Before that, and for the whole run when the
   environment variables are absent, every call passes straight through. */
static int g_active;
static char g_root[PATH_MAX];
static size_t g_rootLength;
static int g_log = -1;
/* Number of changes counted so far by cutPoint. It is 1 after the first change. */
static long long g_operations;
/* Zero or negative means never cut. A garbage value from atoll also gives 0. */
static long long g_cutAt;
static char g_cutFile[PATH_MAX];
/* The stat of the cut file as last read successfully. It starts zeroed, so the first readable cut
   file is always taken. */
static struct stat g_cutFileSeen;

/* Unordered and searched linearly. addKnown keeps each key at most once, which lets forget stop at
   the first match. */
static struct key* g_known; /* regular files under the folder */
static size_t g_knownCount, g_knownCapacity;

/* One entry per file that has a shared writable mapping. The reader descriptor is opened at the
   first such mmap and kept for the rest of the run; no code shown closes it. */
struct mapped {
    struct key key;
    int fd; /* read-only, to log the content at a sync */
};
static struct mapped* g_mapped;
static size_t g_mappedCount, g_mappedCapacity;

/* One entry per successful watched mmap call. It is used only so msync can recognise an address
   inside a watched mapping. */
struct mapping {
    void* address;
    size_t length;
};
static struct mapping* g_mappings;
static size_t g_mappingCount, g_mappingCapacity;

/* Does nothing while count < capacity. Otherwise it doubles the capacity, starting at 16, so the
   caller can always store at array[count]. For example, capacity 16 and count 16 grow to 32;
   allocation failure aborts. */
static void grow(void** array, size_t* capacity, size_t count, size_t item) {
    if (count < *capacity)
        return;
    *capacity = *capacity ? *capacity * 2 : 16;
    *array = realloc(*array, *capacity * item);
    if (!*array)
        abort();
}

/* Writes through the real write to descriptor 2, bypassing stdio and this library's own write. It
   then leaves with _exit, so no atexit handler or stdio flush runs. */
static void die(const char* what) {
    char text[512];
    const int n = snprintf(text, sizeof text, "powercut: %s is not modelled; stopping\n", what);
    /* The empty body only consumes the result; nothing else can be done if stderr fails. */
    if (REAL(write)(2, text, (size_t)n) < 0) {
    }
    _exit(97);
}

static int sameKey(struct key a, struct key b) {
    return a.dev == b.dev && a.ino == b.ino;
}

static int isKnown(struct key k) {
    for (size_t i = 0; i < g_knownCount; ++i)
        if (sameKey(g_known[i], k))
            return 1;
    return 0;
}

static void addKnown(struct key k) {
    if (isKnown(k))
        return;
    grow((void**)&g_known, &g_knownCapacity, g_knownCount, sizeof *g_known);
    g_known[g_knownCount++] = k;
}

/* Swap-with-last removal: the last key takes the removed key's slot, so order is not kept. */
static void forget(struct key k) {
    for (size_t i = 0; i < g_knownCount; ++i)
        if (sameKey(g_known[i], k)) {
            g_known[i] = g_known[--g_knownCount];
            return;
        }
}

static int isMapped(struct key k) {
    for (size_t i = 0; i < g_mappedCount; ++i)
        if (sameKey(g_mapped[i].key, k))
            return 1;
    return 0;
}

/* Enters the watched section: the lock is held, and the thread's own calls from here on go
 * straight through. 0 when this call is not to be watched. */
static int enter(void) {
    /* Returns 1 with the lock held and the thread marked inside. A caller that gets 1 must call
       leave exactly once. A caller that gets 0 must not call leave, and just makes the real call. */
    if (!g_active || t_inside)
        return 0;
    t_inside = 1;
    pthread_mutex_lock(&g_lock);
    return 1;
}

static void leave(void) {
    pthread_mutex_unlock(&g_lock);
    t_inside = 0;
}

/* ---- the log ---- */

struct buffer {
    char* data;
    size_t size, capacity;
};

/* Grows by doubling from 256 until the new bytes fit. For example, size 200 plus 100 bytes on a
   capacity of 256 grows to 512. Allocation failure aborts. */
static void put(struct buffer* b, const void* bytes, size_t size) {
    if (b->size + size > b->capacity) {
        size_t capacity = b->capacity ? b->capacity : 256;
        while (capacity < b->size + size)
            capacity *= 2;
        b->data = realloc(b->data, capacity);
        if (!b->data)
            abort();
        b->capacity = capacity;
    }
    memcpy(b->data + b->size, bytes, size);
    b->size += size;
}

/* Least significant byte first, as cut_log.h requires. For example, 0x01020304 is stored as 04 03
   02 01. */
static void putU32(struct buffer* b, uint32_t v) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = (unsigned char)(v >> (8 * i));
    put(b, bytes, 4);
}

static void putU64(struct buffer* b, uint64_t v) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = (unsigned char)(v >> (8 * i));
    put(b, bytes, 8);
}

/* A byte run is its u32 length followed by the bytes. */
static void putRun(struct buffer* b, const void* bytes, size_t size) {
    putU32(b, (uint32_t)size);
    put(b, bytes, size);
}

static void putText(struct buffer* b, const char* text) {
    putRun(b, text, strlen(text));
}

static void putKey(struct buffer* b, struct key k) {
    putU64(b, (uint64_t)k.dev);
    putU64(b, (uint64_t)k.ino);
}

/* Appends one record and frees the payload. */
static void emit(enum pcut_record type, struct buffer* payload) {
    struct buffer record = {0};
    const unsigned char typeByte = (unsigned char)type;
    putU32(&record, PCUT_MAGIC);
    put(&record, &typeByte, 1);
    putU32(&record, (uint32_t)payload->size);
    /* Skips the copy for empty payloads, such as PCUT_SYNC_ALL, whose data pointer is NULL. */
    if (payload->size)
        put(&record, payload->data, payload->size);
    /* The checksum covers the type byte and then the payload; it does not cover the magic or the
       length. */
    uint32_t sum = pcut_checksum(&typeByte, 1, PCUT_CHECKSUM_START);
    sum = pcut_checksum(payload->data, payload->size, sum);
    putU32(&record, sum);
    size_t done = 0;
    while (done < record.size) {
        const ssize_t n = REAL(write)(g_log, record.data + done, record.size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            die("a failing log write");
        done += (size_t)n;
    }
    /* The payload is freed and reset, so the caller's buffer ends up empty. */
    free(record.data);
    free(payload->data);
    payload->data = NULL;
    payload->size = payload->capacity = 0;
}

static void emitKey(enum pcut_record type, struct key k) {
    struct buffer b = {0};
    putKey(&b, k);
    emit(type, &b);
}

static void emitPath(enum pcut_record type, const char* path) {
    struct buffer b = {0};
    putText(&b, path);
    emit(type, &b);
}

static void emitTwoPaths(enum pcut_record type, const char* a, const char* b) {
    struct buffer buf = {0};
    putText(&buf, a);
    putText(&buf, b);
    emit(type, &buf);
}

static void emitPathKey(enum pcut_record type, const char* path, struct key k) {
    struct buffer b = {0};
    putText(&b, path);
    putKey(&b, k);
    emit(type, &b);
}

static void emitTruncate(struct key k, uint64_t length) {
    struct buffer b = {0};
    putKey(&b, k);
    putU64(&b, length);
    emit(PCUT_TRUNCATE, &b);
}

/* Reads the whole file behind `fd` into b as one byte run. */
static void putContentOf(struct buffer* b, int fd) {
    struct buffer content = {0};
    char chunk[65536];
    off_t at = 0;
    for (;;) {
        /* Retrying EINTR re-reads at the same offset, since `at` only advances on success. */
        const ssize_t n = pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            die("an unreadable file");
        if (n == 0)
            break;
        put(&content, chunk, (size_t)n);
        at += n;
    }
    putRun(b, content.data, content.size);
    free(content.data);
}

/* A read-only descriptor of the same file, whatever `fd`'s mode. */
static int readerOf(int fd) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const int reader = REAL(openat)(AT_FDCWD, link, O_RDONLY | O_CLOEXEC);
    if (reader < 0)
        die("a file that cannot be read back");
    return reader;
}

static void emitSnapshot(struct key k, int reader) {
    struct buffer b = {0};
    putKey(&b, k);
    putContentOf(&b, reader);
    emit(PCUT_SNAPSHOT, &b);
}

/* Takes the cut's moment from the cut file when it was replaced since the last look. */
static void readCutFile(void) {
    struct stat st;
    if (!g_cutFile[0] || stat(g_cutFile, &st) != 0)
        return;
    if (st.st_ino == g_cutFileSeen.st_ino && st.st_mtim.tv_sec == g_cutFileSeen.st_mtim.tv_sec &&
        st.st_mtim.tv_nsec == g_cutFileSeen.st_mtim.tv_nsec)
        return;
    const int fd = REAL(openat)(AT_FDCWD, g_cutFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char text[32] = {0};
    /* At most 31 bytes are read. For example, "42\n" gives 42 through atoll, and a leading
       non-number gives 0, which means no cut. */
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return;
    g_cutAt = atoll(text);
    g_cutFileSeen = st;
}

/* Counts one change; the power goes before the chosen one. */
static void cutPoint(void) {
    readCutFile();
    ++g_operations;
    /* The PCUT_CUT record goes out before the kill, so the log ends with the number of the change
       that did not happen. */
    if (g_cutAt > 0 && g_operations >= g_cutAt) {
        struct buffer b = {0};
        putU64(&b, (uint64_t)g_operations);
        emit(PCUT_CUT, &b);
        kill(getpid(), SIGKILL);
        /* SIGKILL cannot be caught. The loop only keeps the thread from returning into the
           operation if delivery is not immediate. */
        for (;;)
            pause();
    }
}

/* ---- paths ---- */

/* Writes the path relative to the watched folder; 1 inside, 0 outside. */
static int relativeOf(const char* absolute, char* out) {
    if (strncmp(absolute, g_root, g_rootLength) != 0)
        return 0;
    if (absolute[g_rootLength] == '\0') {
        out[0] = '\0';
        return 1;
    }
    if (absolute[g_rootLength] != '/')
        return 0;
    snprintf(out, PATH_MAX, "%s", absolute + g_rootLength + 1);
    return 1;
}

/* Resolves `path` (relative to dirfd) with its folder resolved and its last name kept, as a
 * rename or an unlink sees it. 1 when it lies in the watched folder. */
static int watchedPath(int dirfd, const char* path, char* out) {
    if (!path || !*path)
        return 0;
    char absolute[PATH_MAX * 2];
    if (path[0] == '/') {
        snprintf(absolute, sizeof absolute, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return 0;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n <= 0)
                return 0;
            base[n] = '\0';
        }
        snprintf(absolute, sizeof absolute, "%s/%s", base, path);
    }
    size_t length = strlen(absolute);
    /* The length > 1 condition keeps "/" itself from being emptied. */
    while (length > 1 && absolute[length - 1] == '/')
        absolute[--length] = '\0';
    char* slash = strrchr(absolute, '/');
    const char* name = slash + 1;
    char folder[PATH_MAX];
    char resolved[PATH_MAX * 2];
    /* A final "." or ".." names a folder, not an entry, so the whole path is resolved instead. */
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        if (!realpath(absolute, folder))
            return 0;
        return relativeOf(folder, out);
    }
    if (slash == absolute) {
        snprintf(resolved, sizeof resolved, "/%s", name);
    } else {
        *slash = '\0';
        if (!realpath(absolute, folder))
            return 0;
        /* When the folder is "/", the empty prefix avoids producing "//name". */
        snprintf(resolved, sizeof resolved, "%s/%s", strcmp(folder, "/") == 0 ? "" : folder, name);
    }
    return relativeOf(resolved, out);
}

/* Judges a descriptor by the kernel's current path for it. syncTracked uses this for folders,
   which g_known does not hold. */
static int watchedDescriptor(int fd, char* out) {
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    return relativeOf(target, out);
}

/* The watched regular file behind fd, if it is one. */
static int watchedFile(int fd, struct key* k) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    k->dev = st.st_dev;
    k->ino = st.st_ino;
    return isKnown(*k);
}

/* ---- start ---- */

static void scan(const char* absolute, const char* relative) {
    DIR* dir = opendir(absolute);
    if (!dir)
        die("an unreadable folder at the start");
    struct dirent* entry;
    while ((entry = readdir(dir))) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        char path[PATH_MAX], rel[PATH_MAX];
        snprintf(path, sizeof path, "%s/%s", absolute, entry->d_name);
        snprintf(rel, sizeof rel, "%s%s%s", relative, *relative ? "/" : "", entry->d_name);
        struct stat st;
        if (lstat(path, &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            emitPath(PCUT_INIT_DIR, rel);
            scan(path, rel);
        } else if (S_ISREG(st.st_mode)) {
            const int fd = REAL(openat)(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                die("an unreadable file at the start");
            const struct key k = {st.st_dev, st.st_ino};
            struct buffer b = {0};
            putText(&b, rel);
            putKey(&b, k);
            putContentOf(&b, fd);
            close(fd);
            emit(PCUT_INIT_FILE, &b);
            addKnown(k);
        } else {
            die("a special file in the watched folder");
        }
    }
    closedir(dir);
}

/* Runs as a constructor when the library is loaded, before the program's main. */
__attribute__((constructor)) static void start(void) {
    const char* root = getenv("PLODWISE_POWERCUT_ROOT");
    const char* log = getenv("PLODWISE_POWERCUT_LOG");
    if (!root || !log || !*root || !*log)
        return;
    if (!realpath(root, g_root))
        die("a missing watched folder");
    g_rootLength = strlen(g_root);
    const char* cut = getenv("PLODWISE_POWERCUT_CUT_AT");
    g_cutAt = cut ? atoll(cut) : 0;
    const char* cutFile = getenv("PLODWISE_POWERCUT_CUT_FILE");
    if (cutFile && *cutFile)
        snprintf(g_cutFile, sizeof g_cutFile, "%s", cutFile);
    g_log = REAL(openat)(AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (g_log < 0)
        die("a log that cannot be opened");
    char logPath[PATH_MAX], rel[PATH_MAX];
    /* The log is already open, and created if needed, so realpath can resolve it. A log inside the
       folder would put its own appends among the changes it records. */
    if (realpath(log, logPath) && relativeOf(logPath, rel))
        die("a log inside the watched folder");
    /* The folder itself is logged under the empty path before anything in it. */
    emitPath(PCUT_INIT_DIR, "");
    scan(g_root, "");
    /* Only this process is watched, not the ones it starts. */
    unsetenv("PLODWISE_POWERCUT_ROOT");
    unsetenv("PLODWISE_POWERCUT_LOG");
    unsetenv("PLODWISE_POWERCUT_CUT_AT");
    unsetenv("PLODWISE_POWERCUT_CUT_FILE");
    /* Set last, so every operation record follows the complete initial state. */
    g_active = 1;
}

/* ---- opening ---- */

static int openTracked(int dirfd, const char* path, int flags, mode_t mode) {
    if (!enter())
        return REAL(openat)(dirfd, path, flags, mode);
    char rel[PATH_MAX];
    if (!watchedPath(dirfd, path, rel)) {
        leave();
        return REAL(openat)(dirfd, path, flags, mode);
    }
    const int unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    struct stat before;
    /* Not following a symbolic link matches what watchedPath resolves. O_TMPFILE names a folder,
       so it has no "before" to look at. */
    const int existed = !unnamed && fstatat(dirfd, path, &before, AT_SYMLINK_NOFOLLOW) == 0;
    const int writing = (flags & O_ACCMODE) != O_RDONLY;
    const int creates = unnamed || ((flags & O_CREAT) && !existed);
    const int truncates =
        existed && S_ISREG(before.st_mode) && (flags & O_TRUNC) && writing && before.st_size > 0;
    if (creates || truncates)
        cutPoint();
    /* The error is saved because the fstat and the log writes that follow may change errno. */
    const int fd = REAL(openat)(dirfd, path, flags, mode);
    const int error = errno;
    struct stat st;
    /* Only regular files are recorded; opening a folder logs nothing. */
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const struct key k = {st.st_dev, st.st_ino};
        if (unnamed)
            emitKey(PCUT_TMPFILE, k);
        else if (!existed)
            emitPathKey(PCUT_CREATE, rel, k);
        else if (truncates)
            emitTruncate(k, 0);
        else if (!isKnown(k))
            die("a file that appeared in the watched folder unseen");
        addKnown(k);
    }
    leave();
    errno = error;
    return fd;
}

/* The mode is read from the variadic arguments only when O_CREAT or O_TMPFILE is given, as open's
   contract requires. It is read as int because of default argument promotion. */
static mode_t modeArgument(int flags, va_list args) {
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        return (mode_t)va_arg(args, int);
    return 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openTracked(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openTracked(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openTracked(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openTracked(dirfd, path, flags, mode);
}

/* The fortified forms, called without a mode. */
int __open_2(const char* path, int flags) {
    return openTracked(AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
    return openTracked(AT_FDCWD, path, flags, 0);
}
int __openat_2(int dirfd, const char* path, int flags) {
    return openTracked(dirfd, path, flags, 0);
}
int __openat64_2(int dirfd, const char* path, int flags) {
    return openTracked(dirfd, path, flags, 0);
}

int creat(const char* path, mode_t mode) {
    return openTracked(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
    return openTracked(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

/* Any 'w', 'a' or '+' means the stream can write; a plain "r" passes. */
static int writesStream(const char* mode) {
    return strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+');
}

/* Checks under the lock but stops the process only after leaving. If the library is inactive or
   the thread is already inside, nothing is checked. */
static void refuseStream(const char* path, const char* mode) {
    if (!enter())
        return;
    char rel[PATH_MAX];
    const int inside = path && mode && writesStream(mode) && watchedPath(AT_FDCWD, path, rel);
    leave();
    if (inside)
        die("a stdio stream writing in the watched folder");
}

FILE* fopen(const char* path, const char* mode) {
    refuseStream(path, mode);
    return REAL(fopen)(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    refuseStream(path, mode);
    return REAL(fopen64)(path, mode);
}
FILE* freopen(const char* path, const char* mode, FILE* stream) {
    refuseStream(path, mode);
    return REAL(freopen)(path, mode, stream);
}

/* ---- writing ---- */

static void emitWrite(struct key k, uint64_t offset, const struct iovec* parts, int count,
                      size_t total) {
    struct buffer b = {0};
    putKey(&b, k);
    putU64(&b, offset);
    putU32(&b, (uint32_t)total);
    for (int i = 0; i < count && total > 0; ++i) {
        const size_t take = parts[i].iov_len < total ? parts[i].iov_len : total;
        put(&b, parts[i].iov_base, take);
        total -= take;
    }
    emit(PCUT_WRITE, &b);
}

/* After a write that returned n: logs it (at `offset`, or, when -1, ending at the file
 * position) and, for a file opened O_DSYNC or O_SYNC, that it is durable. */
static void afterWrite(int fd, struct key k, off_t offset, const struct iovec* parts, int count,
                       ssize_t n, int syncs) {
    if (n <= 0)
        return;
    if (offset < 0)
        offset = lseek(fd, 0, SEEK_CUR) - n;
    emitWrite(k, (uint64_t)offset, parts, count, (size_t)n);
    /* On Linux, O_SYNC's value includes O_DSYNC's bits, so this one test covers both flags. */
    const int flags = fcntl(fd, F_GETFL);
    if (syncs || (flags >= 0 && (flags & O_DSYNC) == O_DSYNC))
        emitKey(PCUT_SYNC, k);
}

ssize_t write(int fd, const void* data, size_t size) {
    struct key k;
    if (!enter())
        return REAL(write)(fd, data, size);
    if (!watchedFile(fd, &k)) {
        leave();
        return REAL(write)(fd, data, size);
    }
    cutPoint();
    /* The logged bytes are read from the caller's buffer after the call, before it returns. */
    const ssize_t n = REAL(write)(fd, data, size);
    const int error = errno;
    const struct iovec part = {(void*)data, size};
    afterWrite(fd, k, -1, &part, 1, n, 0);
    leave();
    errno = error;
    return n;
}

static ssize_t pwriteTracked(int fd, const void* data, size_t size, off_t offset) {
    struct key k;
    if (!enter())
        return REAL(pwrite)(fd, data, size, offset);
    if (!watchedFile(fd, &k)) {
        leave();
        return REAL(pwrite)(fd, data, size, offset);
    }
    cutPoint();
    const ssize_t n = REAL(pwrite)(fd, data, size, offset);
    const int error = errno;
    const struct iovec part = {(void*)data, size};
    afterWrite(fd, k, offset, &part, 1, n, 0);
    leave();
    errno = error;
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return pwriteTracked(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return pwriteTracked(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    struct key k;
    if (!enter())
        return REAL(writev)(fd, parts, count);
    if (!watchedFile(fd, &k)) {
        leave();
        return REAL(writev)(fd, parts, count);
    }
    cutPoint();
    const ssize_t n = REAL(writev)(fd, parts, count);
    const int error = errno;
    afterWrite(fd, k, -1, parts, count, n, 0);
    leave();
    errno = error;
    return n;
}

/* Every pwritev form goes through pwritev2. With flags 0 it writes like pwritev. */
static ssize_t pwritevTracked(int fd, const struct iovec* parts, int count, off_t offset,
                              int flags) {
    struct key k;
    if (!enter())
        return REAL(pwritev2)(fd, parts, count, offset, flags);
    if (!watchedFile(fd, &k)) {
        leave();
        return REAL(pwritev2)(fd, parts, count, offset, flags);
    }
    /* An RWF_APPEND write, or one at the file position (offset -1), is refused before the
       operation is counted. */
    if ((flags & RWF_APPEND) || offset < 0)
        die("pwritev2 at the end or at the file position");
    cutPoint();
    const ssize_t n = REAL(pwritev2)(fd, parts, count, offset, flags);
    const int error = errno;
    /* RWF_DSYNC or RWF_SYNC makes just this write durable, so a PCUT_SYNC record follows it. */
    afterWrite(fd, k, offset, parts, count, n, (flags & (RWF_DSYNC | RWF_SYNC)) != 0);
    leave();
    errno = error;
    return n;
}

ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t offset) {
    return pwritevTracked(fd, parts, count, offset, 0);
}
ssize_t pwritev64(int fd, const struct iovec* parts, int count, off_t offset) {
    return pwritevTracked(fd, parts, count, offset, 0);
}
ssize_t pwritev2(int fd, const struct iovec* parts, int count, off_t offset, int flags) {
    return pwritevTracked(fd, parts, count, offset, flags);
}
ssize_t pwritev64v2(int fd, const struct iovec* parts, int count, off_t offset, int flags) {
    return pwritevTracked(fd, parts, count, offset, flags);
}

static int ftruncateTracked(int fd, off_t length) {
    struct key k;
    if (!enter())
        return REAL(ftruncate)(fd, length);
    if (!watchedFile(fd, &k)) {
        leave();
        return REAL(ftruncate)(fd, length);
    }
    cutPoint();
    const int result = REAL(ftruncate)(fd, length);
    const int error = errno;
    /* Only a successful call is logged, with the requested length. */
    if (result == 0)
        emitTruncate(k, (uint64_t)length);
    leave();
    errno = error;
    return result;
}

int ftruncate(int fd, off_t length) {
    return ftruncateTracked(fd, length);
}
int ftruncate64(int fd, off_t length) {
    return ftruncateTracked(fd, length);
}

static int truncateTracked(const char* path, off_t length) {
    if (!enter())
        return REAL(truncate)(path, length);
    char rel[PATH_MAX];
    struct stat st;
    /* Unlike the path check, stat follows a symbolic link. The key is taken before the call,
       because it belongs to the file that will be truncated. */
    if (!watchedPath(AT_FDCWD, path, rel) || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        leave();
        return REAL(truncate)(path, length);
    }
    const struct key k = {st.st_dev, st.st_ino};
    cutPoint();
    const int result = REAL(truncate)(path, length);
    const int error = errno;
    if (result == 0)
        emitTruncate(k, (uint64_t)length);
    leave();
    errno = error;
    return result;
}

int truncate(const char* path, off_t length) {
    return truncateTracked(path, length);
}
int truncate64(const char* path, off_t length) {
    return truncateTracked(path, length);
}

/* Space reservation changes at most the size, which is then logged as a truncation. */
static int fallocateTracked(int fd, int mode, off_t offset, off_t length, int posix) {
    struct key k;
    if (!enter())
        return posix ? REAL(posix_fallocate)(fd, offset, length)
                     : REAL(fallocate)(fd, mode, offset, length);
    if (!watchedFile(fd, &k)) {
        leave();
        return posix ? REAL(posix_fallocate)(fd, offset, length)
                     : REAL(fallocate)(fd, mode, offset, length);
    }
    if (mode & ~FALLOC_FL_KEEP_SIZE)
        die("fallocate that punches, zeroes or moves a range");
    struct stat before, after;
    fstat(fd, &before);
    cutPoint();
    /* posix_fallocate reports failure through its return value, not errno. That value is passed
       back as it is. */
    const int result = posix ? REAL(posix_fallocate)(fd, offset, length)
                             : REAL(fallocate)(fd, mode, offset, length);
    const int error = errno;
    if (fstat(fd, &after) == 0 && after.st_size != before.st_size)
        emitTruncate(k, (uint64_t)after.st_size);
    leave();
    errno = error;
    return result;
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    return fallocateTracked(fd, mode, offset, length, 0);
}
int fallocate64(int fd, int mode, off_t offset, off_t length) {
    return fallocateTracked(fd, mode, offset, length, 0);
}
int posix_fallocate(int fd, off_t offset, off_t length) {
    return fallocateTracked(fd, 0, offset, length, 1);
}
int posix_fallocate64(int fd, off_t offset, off_t length) {
    return fallocateTracked(fd, 0, offset, length, 1);
}

/* Decided under the lock, but the process is stopped only after leaving. */
static void refuseInto(int fd) {
    struct key k;
    if (!enter())
        return;
    const int watched = watchedFile(fd, &k);
    leave();
    if (watched)
        die("copy_file_range or sendfile into a watched file");
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned flags) {
    refuseInto(out);
    return REAL(copy_file_range)(in, inOffset, out, outOffset, size, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t size) {
    refuseInto(out);
    return REAL(sendfile)(out, in, offset, size);
}
ssize_t sendfile64(int out, int in, off_t* offset, size_t size) {
    refuseInto(out);
    return REAL(sendfile)(out, in, offset, size);
}

/* ---- syncing ---- */

static void snapshotMapped(struct key k) {
    for (size_t i = 0; i < g_mappedCount; ++i)
        if (sameKey(g_mapped[i].key, k))
            emitSnapshot(k, g_mapped[i].fd);
}

/* Folders are judged by path, regular files by known key. Only these count as changes. fsync and
   fdatasync are logged alike. For a mapped file, the snapshot is written before the PCUT_SYNC
   record, so the mapped bytes are in place when the replay marks the content durable. */
static int syncTracked(int fd, int (*call)(int)) {
    if (!enter())
        return call(fd);
    struct stat st;
    char rel[PATH_MAX];
    struct key k = {0, 0};
    int kind = 0; /* 1 folder, 2 file */
    if (fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode) && watchedDescriptor(fd, rel))
            kind = 1;
        else if (S_ISREG(st.st_mode) && watchedFile(fd, &k))
            kind = 2;
    }
    if (kind)
        cutPoint();
    const int result = call(fd);
    const int error = errno;
    if (result == 0 && kind == 1)
        emitPath(PCUT_DIR_SYNC, rel);
    if (result == 0 && kind == 2) {
        if (isMapped(k))
            snapshotMapped(k);
        emitKey(PCUT_SYNC, k);
    }
    leave();
    errno = error;
    return result;
}

int fsync(int fd) {
    return syncTracked(fd, REAL(fsync));
}
int fdatasync(int fd) {
    return syncTracked(fd, REAL(fdatasync));
}

/* Every mapped file's content is logged first, so PCUT_SYNC_ALL also covers writes made through
   mappings. */
static void syncEverything(void) {
    for (size_t i = 0; i < g_mappedCount; ++i)
        emitSnapshot(g_mapped[i].key, g_mapped[i].fd);
    struct buffer b = {0};
    emit(PCUT_SYNC_ALL, &b);
}

/* sync has no descriptor to judge, so every call counts as a change while the library is active. */
void sync(void) {
    if (!enter()) {
        REAL(sync)();
        return;
    }
    cutPoint();
    REAL(sync)();
    syncEverything();
    leave();
}

/* Counted and logged as durability of everything, whichever filesystem fd lies on. */
int syncfs(int fd) {
    if (!enter())
        return REAL(syncfs)(fd);
    cutPoint();
    const int result = REAL(syncfs)(fd);
    const int error = errno;
    if (result == 0)
        syncEverything();
    leave();
    errno = error;
    return result;
}

/* ---- names ---- */

/* The regular file at path, if any; its key and link count. */
static int fileAt(int dirfd, const char* path, struct key* k, nlink_t* links) {
    struct stat st;
    if (fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return -1;
    k->dev = st.st_dev;
    k->ino = st.st_ino;
    *links = st.st_nlink;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

/* Both names must lie inside, or both outside. A folder on either side is refused. What the target
   named before the call is read first, because afterwards that name holds the moved file. */
static int renameTracked(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (!enter())
        return flags ? REAL(renameat2)(fromDir, from, toDir, to, flags)
                     : REAL(renameat)(fromDir, from, toDir, to);
    char a[PATH_MAX], b[PATH_MAX];
    const int insideFrom = watchedPath(fromDir, from, a);
    const int insideTo = watchedPath(toDir, to, b);
    if (!insideFrom && !insideTo) {
        leave();
        return flags ? REAL(renameat2)(fromDir, from, toDir, to, flags)
                     : REAL(renameat)(fromDir, from, toDir, to);
    }
    if (insideFrom != insideTo)
        die("a rename into or out of the watched folder");
    struct key moved, replaced;
    nlink_t movedLinks = 0, replacedLinks = 0;
    const int source = fileAt(fromDir, from, &moved, &movedLinks);
    const int target = fileAt(toDir, to, &replaced, &replacedLinks);
    if (source < 0 || target < 0)
        die("renaming a folder");
    cutPoint();
    const int result = flags ? REAL(renameat2)(fromDir, from, toDir, to, flags)
                             : REAL(renameat)(fromDir, from, toDir, to);
    const int error = errno;
    if (result == 0) {
        /* An exchange keeps both files, so nothing is forgotten. Other flags, such as
           RENAME_NOREPLACE, are logged as a plain rename. */
        if (flags & RENAME_EXCHANGE) {
            emitTwoPaths(PCUT_EXCHANGE, a, b);
        } else {
            emitTwoPaths(PCUT_RENAME, a, b);
            /* A replaced file with no other name is gone; its inode number may come back. */
            if (target == 1 && replacedLinks == 1 && !(source == 1 && sameKey(moved, replaced)))
                forget(replaced);
        }
    }
    leave();
    errno = error;
    return result;
}

int rename(const char* from, const char* to) {
    return renameTracked(AT_FDCWD, from, AT_FDCWD, to, 0);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    return renameTracked(fromDir, from, toDir, to, 0);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    return renameTracked(fromDir, from, toDir, to, flags);
}

/* The folder's path is logged on success. No key list is touched, since g_known holds only regular
   files. */
static int removeDirTracked(int dirfd, const char* path) {
    if (!enter())
        return REAL(unlinkat)(dirfd, path, AT_REMOVEDIR);
    char rel[PATH_MAX];
    if (!watchedPath(dirfd, path, rel)) {
        leave();
        return REAL(unlinkat)(dirfd, path, AT_REMOVEDIR);
    }
    cutPoint();
    const int result = REAL(unlinkat)(dirfd, path, AT_REMOVEDIR);
    const int error = errno;
    if (result == 0)
        emitPath(PCUT_RMDIR, rel);
    leave();
    errno = error;
    return result;
}

static int unlinkTracked(int dirfd, const char* path, int flags) {
    if (flags & AT_REMOVEDIR)
        return removeDirTracked(dirfd, path);
    if (!enter())
        return REAL(unlinkat)(dirfd, path, flags);
    char rel[PATH_MAX];
    if (!watchedPath(dirfd, path, rel)) {
        leave();
        return REAL(unlinkat)(dirfd, path, flags);
    }
    struct key k;
    nlink_t links = 0;
    /* Must run before the call, because only then do the entry's key and link count still exist. */
    const int file = fileAt(dirfd, path, &k, &links);
    cutPoint();
    const int result = REAL(unlinkat)(dirfd, path, flags);
    const int error = errno;
    if (result == 0) {
        emitPath(PCUT_UNLINK, rel);
        /* When its last name goes, the key is dropped. Writes through a descriptor still open on
           that file are then no longer logged. */
        if (file == 1 && links == 1)
            forget(k);
    }
    leave();
    errno = error;
    return result;
}

int unlink(const char* path) {
    return unlinkTracked(AT_FDCWD, path, 0);
}
int unlinkat(int dirfd, const char* path, int flags) {
    return unlinkTracked(dirfd, path, flags);
}
int rmdir(const char* path) {
    return removeDirTracked(AT_FDCWD, path);
}
/* The type check happens before any lock is taken, then the folder or file path is used. */
int remove(const char* path) {
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return removeDirTracked(AT_FDCWD, path);
    return unlinkTracked(AT_FDCWD, path, 0);
}

/* Only the new name decides whether the link is watched. After success, the file behind it must be
   known. For example, an O_TMPFILE file logged as PCUT_TMPFILE and linked into the folder gets a
   PCUT_LINK with its key. */
static int linkTracked(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (!enter())
        return REAL(linkat)(fromDir, from, toDir, to, flags);
    char rel[PATH_MAX];
    if (!watchedPath(toDir, to, rel)) {
        leave();
        return REAL(linkat)(fromDir, from, toDir, to, flags);
    }
    cutPoint();
    const int result = REAL(linkat)(fromDir, from, toDir, to, flags);
    const int error = errno;
    if (result == 0) {
        struct key k;
        nlink_t links;
        if (fileAt(toDir, to, &k, &links) != 1 || !isKnown(k))
            die("a link to a file from outside the watched folder");
        emitPathKey(PCUT_LINK, rel, k);
    }
    leave();
    errno = error;
    return result;
}

int link(const char* from, const char* to) {
    return linkTracked(AT_FDCWD, from, AT_FDCWD, to, 0);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return linkTracked(fromDir, from, toDir, to, flags);
}

/* The new folder is logged by path on success. The cut is counted even if the mkdir fails. */
static int mkdirTracked(int dirfd, const char* path, mode_t mode) {
    if (!enter())
        return REAL(mkdirat)(dirfd, path, mode);
    char rel[PATH_MAX];
    if (!watchedPath(dirfd, path, rel)) {
        leave();
        return REAL(mkdirat)(dirfd, path, mode);
    }
    cutPoint();
    const int result = REAL(mkdirat)(dirfd, path, mode);
    const int error = errno;
    if (result == 0)
        emitPath(PCUT_MKDIR, rel);
    leave();
    errno = error;
    return result;
}

int mkdir(const char* path, mode_t mode) {
    return mkdirTracked(AT_FDCWD, path, mode);
}
int mkdirat(int dirfd, const char* path, mode_t mode) {
    return mkdirTracked(dirfd, path, mode);
}

/* ---- mappings ---- */

static void* mmapTracked(void* address, size_t length, int protection, int flags, int fd,
                         off_t offset) {
    struct key k;
    if (fd < 0 || !(protection & PROT_WRITE) || !(flags & MAP_SHARED) || !enter())
        return REAL(mmap)(address, length, protection, flags, fd, offset);
    if (!watchedFile(fd, &k)) {
        leave();
        return REAL(mmap)(address, length, protection, flags, fd, offset);
    }
    void* mapped = REAL(mmap)(address, length, protection, flags, fd, offset);
    const int error = errno;
    if (mapped != MAP_FAILED) {
        /* A file gets one PCUT_MAP record and one reader descriptor, however many times it is
           mapped. */
        if (!isMapped(k)) {
            grow((void**)&g_mapped, &g_mappedCapacity, g_mappedCount, sizeof *g_mapped);
            g_mapped[g_mappedCount].key = k;
            g_mapped[g_mappedCount].fd = readerOf(fd);
            ++g_mappedCount;
            emitKey(PCUT_MAP, k);
        }
        grow((void**)&g_mappings, &g_mappingCapacity, g_mappingCount, sizeof *g_mappings);
        g_mappings[g_mappingCount].address = mapped;
        g_mappings[g_mappingCount].length = length;
        ++g_mappingCount;
    }
    leave();
    errno = error;
    return mapped;
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    return mmapTracked(address, length, protection, flags, fd, offset);
}
void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    return mmapTracked(address, length, protection, flags, fd, offset);
}

/* Removes only the entry whose start address matches exactly. An unmap that starts elsewhere
   leaves the list unchanged. */
int munmap(void* address, size_t length) {
    if (enter()) {
        for (size_t i = 0; i < g_mappingCount; ++i)
            if (g_mappings[i].address == address) {
                g_mappings[i] = g_mappings[--g_mappingCount];
                break;
            }
        leave();
    }
    return REAL(munmap)(address, length);
}

/* Stops the process when the address falls inside any recorded mapping. This is checked after
   leaving the lock. */
int msync(void* address, size_t length, int flags) {
    if (enter()) {
        int watched = 0;
        for (size_t i = 0; i < g_mappingCount; ++i) {
            const char* start = (const char*)g_mappings[i].address;
            if ((const char*)address >= start &&
                (const char*)address < start + g_mappings[i].length)
                watched = 1;
        }
        leave();
        if (watched)
            die("msync of a mapped file in the watched folder");
    }
    return REAL(msync)(address, length, flags);
}
