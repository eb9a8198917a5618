/* The records the power-cut library appends to its log, shared by the library (C) and the
 * image builder (C++).
 *
 * A record: u32 magic, u8 type, u32 payload length, the payload, u32 checksum of the type byte
 * and the payload. Numbers are little-endian. A record cut short by the kill ends the log.
 *
 * Payload fields, in the order given below: a path is relative to the watched folder ("" is the
 * folder itself) and, like every byte run, carries a u32 length; an offset or length is a
 * u64; an inode is two u64 (device, inode number). */
#ifndef PLODWISE_POWERCUT_CUT_LOG_H
#define PLODWISE_POWERCUT_CUT_LOG_H

#include <stddef.h>
#include <stdint.h>

#define PCUT_MAGIC 0x54554350u /* "PCUT" */

enum pcut_record {
    PCUT_INIT_DIR = 1, /* path: a folder there at the start (durable) */
    PCUT_INIT_FILE,    /* path, inode, content: a file there at the start (durable) */
    PCUT_CREATE,       /* path, inode: a new empty file linked at path */
    PCUT_TMPFILE,      /* inode: a new file in no folder (O_TMPFILE) */
    PCUT_WRITE,        /* inode, offset, bytes */
    PCUT_TRUNCATE,     /* inode, length */
    PCUT_SNAPSHOT,     /* inode, content: the whole content, changed through a mapping */
    PCUT_SYNC,         /* inode: its content so far is durable */
    PCUT_DIR_SYNC,     /* path: the folder's entries so far are durable */
    PCUT_SYNC_ALL,     /* (none): sync(), everything so far is durable */
    PCUT_RENAME,       /* from, to */
    PCUT_EXCHANGE,     /* a, b: renameat2 with RENAME_EXCHANGE */
    PCUT_UNLINK,       /* path */
    PCUT_LINK,         /* path, inode: one more name for a file */
    PCUT_MKDIR,        /* path */
    PCUT_RMDIR,        /* path */
    PCUT_MAP,          /* inode: mapped shared and writable; such writes are not logged */
    PCUT_CUT,          /* u64 operation number: the process killed itself before it */
};

/* FNV-1a, continued from `hash` (start with PCUT_CHECKSUM_START). */
#define PCUT_CHECKSUM_START 2166136261u
static inline uint32_t pcut_checksum(const void* bytes, size_t size, uint32_t hash) {
    const unsigned char* p = (const unsigned char*)bytes;
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 16777619u;
    }
    return hash;
}

#endif
