/*
 * Rebuilds, from the binary log the power-cut library writes, the files and folders a disk would
 * hold after the power went, and writes that tree to a real folder. The constructor reads records
 * in turn, checking each one's magic number and checksum, and stops at the first that is short or
 * wrong. State::record applies each record to a model that keeps, for each folder, a live and a
 * durable name map, and for each file its durable content and the changes made since its last
 * sync. write then walks only durable folder entries, choosing each file's content once from its
 * durable bytes plus, with Unsynced::Prefix, a random prefix of its pending changes. changes, cut
 * and mapped report what replaying counted and saw.
 */
#include "cut_image.h"

#include "cut_log.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <variant>
#include <vector>

namespace powercut {

namespace {

namespace fs = std::filesystem;

// One change to a file's content, kept for replay; for Truncate the new length is stored in
// offset.
struct Change {
    enum Kind { Write, Truncate, Snapshot } kind;
    std::uint64_t offset = 0; // Write: where; Truncate: the length
    std::string bytes;        // Write: the data; Snapshot: the whole content
};

// tornAt, when given, keeps only the first tornAt bytes of a Write. A write past the end pads with
// zero bytes first: "ab" at offset 5 into "xyz" gives "xyz\0\0ab".
void applyChange(std::string& content, const Change& change,
                 std::size_t tornAt = std::string::npos) {
    switch (change.kind) {
    case Change::Write: {
        const std::string_view bytes = std::string_view(change.bytes).substr(0, tornAt);
        if (content.size() < change.offset + bytes.size())
            content.resize(change.offset + bytes.size(), '\0');
        content.replace(change.offset, bytes.size(), bytes);
        break;
    }
    case Change::Truncate:
        // Truncate shortens or extends; growing fills with zero bytes.
        content.resize(change.offset, '\0');
        break;
    case Change::Snapshot:
        content = change.bytes;
        break;
    }
}

// durable is what a cut keeps for sure, current is what the program sees now, and pending holds
// the changes that turn durable into current.
struct Inode {
    std::string durable;
    std::string current;
    std::vector<Change> pending; // since the last sync, in order
    int links = 0;               // live names

    void change(Change c) {
        applyChange(current, c);
        pending.push_back(std::move(c));
    }
    void sync() {
        durable = current;
        pending.clear();
    }
};

struct Dir;
using Node = std::variant<std::shared_ptr<Inode>, std::shared_ptr<Dir>>;

// live holds the entries the program sees, durable those the last folder sync or the initial state
// left on disk; both maps can share nodes.
struct Dir {
    std::map<std::string, Node> live;
    std::map<std::string, Node> durable;
};

using Key = std::pair<std::uint64_t, std::uint64_t>;

// Reads one record's fields in order.
class Fields {
public:
    // Keeps a view, so the payload must outlive the reader; m_at advances with each field read.
    explicit Fields(std::string_view bytes)
        : m_bytes(bytes) {}

    // Numbers are little-endian: bytes 01 02 00 00 read as u32 give 0x0201.
    std::uint64_t u64() { return number(8); }
    std::uint32_t u32() { return std::uint32_t(number(4)); }
    // A run is a u32 length and that many bytes; a length past the record's end throws before
    // anything is copied.
    std::string run() {
        const std::uint32_t size = u32();
        need(size);
        std::string out(m_bytes.substr(m_at, size));
        m_at += size;
        return out;
    }
    // The second u64 is read after dev is stored, so the two fields come in this order.
    Key key() {
        const std::uint64_t dev = u64();
        return {dev, u64()};
    }

private:
    void need(std::size_t size) const {
        if (m_at + size > m_bytes.size())
            throw std::runtime_error("a power-cut log record is shorter than its fields");
    }
    std::uint64_t number(int size) {
        need(std::size_t(size));
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint64_t(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        m_at += std::size_t(size);
        return value;
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Reads with no bounds check; the constructor checks the length before each call.
std::uint32_t readU32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

} // namespace

// dirs maps each live folder path, "" for the root, to its Dir, so a parent is found without
// walking the tree.
struct CutImage::State {
    std::shared_ptr<Dir> root = std::make_shared<Dir>();
    std::map<std::string, std::shared_ptr<Dir>> dirs{{"", root}}; // by live path
    std::map<Key, std::shared_ptr<Inode>> inodes;                 // files with a live name or
                                                                  // an open unnamed one
    int changes = 0;
    bool cut = false;
    bool mapped = false;

    // The live folder of `path` and the last name.
    std::pair<std::shared_ptr<Dir>, std::string> place(const std::string& path) {
        // Splits at the last slash: "a/b/c" gives folder "a/b" and name "c"; with no slash the
        // folder is the root "".
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
        const auto it = dirs.find(folder);
        if (it == dirs.end())
            throw std::runtime_error("the power-cut log names a missing folder: " + folder);
        return {it->second, slash == std::string::npos ? path : path.substr(slash + 1)};
    }

    std::shared_ptr<Inode> inode(const Key& key) {
        const auto it = inodes.find(key);
        return it == inodes.end() ? nullptr : it->second;
    }

    // A name goes: the file is gone once it has none left.
    void dropLink(const Node& node) {
        // Only files keep a count. At zero the file leaves inodes by a search over values, as an
        // inode does not hold its key; later records with that key then find no file.
        const auto* file = std::get_if<std::shared_ptr<Inode>>(&node);
        if (!file || --(*file)->links > 0)
            return;
        for (auto it = inodes.begin(); it != inodes.end(); ++it) {
            if (it->second == *file) {
                inodes.erase(it);
                return;
            }
        }
    }

    // Binds a name in its live folder, first releasing any node already there, as a rename or link
    // over an existing name replaces it.
    void link(const std::string& path, const Node& node) {
        auto [dir, name] = place(path);
        const auto old = dir->live.find(name);
        if (old != dir->live.end()) {
            const Node replaced = old->second;
            dir->live.erase(old);
            dropLink(replaced);
        }
        if (const auto* file = std::get_if<std::shared_ptr<Inode>>(&node))
            ++(*file)->links;
        dir->live[name] = node;
    }

    // Removes the live name only; link counts are left to the caller.
    Node unlink(const std::string& path) {
        auto [dir, name] = place(path);
        const auto it = dir->live.find(name);
        if (it == dir->live.end())
            throw std::runtime_error("the power-cut log removes a name that is not there: " + path);
        Node node = it->second;
        dir->live.erase(it);
        return node;
    }

    // INIT records describe what existed before logging and enter live and durable maps at once;
    // every other record changes live names or current content until a sync record copies them
    // into the durable state. changes counts records after which the disk could differ; INIT,
    // SNAPSHOT, MAP and CUT are not counted.
    void record(std::uint8_t type, Fields f) {
        switch (type) {
        case PCUT_INIT_DIR: {
            const std::string path = f.run();
            // An empty path names the root, which already exists.
            if (path.empty())
                break;
            auto dir = std::make_shared<Dir>();
            auto [parent, name] = place(path);
            parent->live[name] = parent->durable[name] = dir;
            dirs[path] = dir;
            break;
        }
        case PCUT_INIT_FILE: {
            const std::string path = f.run();
            const Key key = f.key();
            auto file = std::make_shared<Inode>();
            file->durable = file->current = f.run();
            file->links = 1;
            auto [parent, name] = place(path);
            parent->live[name] = parent->durable[name] = file;
            inodes[key] = file;
            break;
        }
        case PCUT_CREATE: {
            const std::string path = f.run();
            auto file = std::make_shared<Inode>();
            inodes[f.key()] = file;
            link(path, file);
            ++changes;
            break;
        }
        // An unnamed file is reachable only by its key until a LINK record names it.
        case PCUT_TMPFILE:
            inodes[f.key()] = std::make_shared<Inode>();
            ++changes;
            break;
        case PCUT_WRITE: {
            const auto file = inode(f.key());
            const std::uint64_t offset = f.u64();
            std::string bytes = f.run();
            // A write to a key the model no longer holds is read, dropped and still counted.
            if (file)
                file->change({Change::Write, offset, std::move(bytes)});
            ++changes;
            break;
        }
        case PCUT_TRUNCATE: {
            const auto file = inode(f.key());
            const std::uint64_t length = f.u64();
            if (file)
                file->change({Change::Truncate, length, {}});
            ++changes;
            break;
        }
        // A snapshot is a pending change like a write, so an unsynced one can be lost.
        case PCUT_SNAPSHOT: {
            const auto file = inode(f.key());
            std::string content = f.run();
            if (file)
                file->change({Change::Snapshot, 0, std::move(content)});
            break;
        }
        case PCUT_SYNC:
            if (const auto file = inode(f.key()))
                file->sync();
            ++changes;
            break;
        // Makes the folder's entries durable; the files' content is not synced by this.
        case PCUT_DIR_SYNC: {
            const auto it = dirs.find(f.run());
            if (it != dirs.end())
                it->second->durable = it->second->live;
            ++changes;
            break;
        }
        case PCUT_SYNC_ALL:
            for (auto& [path, dir] : dirs)
                dir->durable = dir->live;
            for (auto& [key, file] : inodes)
                file->sync();
            ++changes;
            break;
        case PCUT_RENAME: {
            const std::string from = f.run();
            const std::string to = f.run();
            // Renaming a name onto itself changes nothing and is not counted.
            if (from == to)
                break;
            Node node = unlink(from);
            auto [dir, name] = place(to);
            const auto there = dir->live.find(name);
            if (there != dir->live.end() && there->second == node) {
                // Two names of one file: POSIX leaves both.
                auto [fromDir, fromName] = place(from);
                fromDir->live[fromName] = node;
                break;
            }
            if (std::holds_alternative<std::shared_ptr<Dir>>(node))
                throw std::runtime_error("the power-cut log renames a folder");
            // Lowered before link adds one, so a moved name leaves the count as it was; a file
            // replaced at `to` loses its link inside link.
            if (const auto* file = std::get_if<std::shared_ptr<Inode>>(&node))
                --(*file)->links; // link() counts it again
            link(to, node);
            ++changes;
            break;
        }
        case PCUT_EXCHANGE: {
            const std::string a = f.run();
            const std::string b = f.run();
            auto [dirA, nameA] = place(a);
            auto [dirB, nameB] = place(b);
            // Each node keeps one name, so link counts stay; at throws if either name is missing.
            std::swap(dirA->live.at(nameA), dirB->live.at(nameB));
            ++changes;
            break;
        }
        case PCUT_UNLINK:
            dropLink(unlink(f.run()));
            ++changes;
            break;
        case PCUT_LINK: {
            const std::string path = f.run();
            const auto file = inode(f.key());
            if (!file)
                throw std::runtime_error("the power-cut log links an unknown file: " + path);
            link(path, file);
            ++changes;
            break;
        }
        case PCUT_MKDIR: {
            const std::string path = f.run();
            auto dir = std::make_shared<Dir>();
            link(path, dir);
            dirs[path] = dir;
            ++changes;
            break;
        }
        case PCUT_RMDIR: {
            const std::string path = f.run();
            // The name leaves its parent and the path leaves dirs; a durable map can still hold
            // the Dir.
            unlink(path);
            dirs.erase(path);
            ++changes;
            break;
        }
        case PCUT_MAP:
            mapped = true;
            break;
        case PCUT_CUT:
            cut = true;
            break;
        default:
            throw std::runtime_error("the power-cut log holds an unknown record");
        }
    }

    // With Lost only durable content counts. With Prefix a draw from 0 to the number of pending
    // changes picks how many apply: with three pending and a draw of 1, the first applies and the
    // second, if a write, may apply in part.
    std::string contentOf(const Inode& file, Unsynced unsynced, std::mt19937_64& random) const {
        std::string content = file.durable;
        if (unsynced == Unsynced::Lost || file.pending.empty())
            return content;
        const std::size_t kept =
            std::uniform_int_distribution<std::size_t>(0, file.pending.size())(random);
        for (std::size_t i = 0; i < kept; ++i)
            applyChange(content, file.pending[i]);
        if (kept < file.pending.size()) {
            // The next write may have reached the disk in part.
            const Change& torn = file.pending[kept];
            // The torn part keeps 0 to size-1 bytes, so a whole write comes only through kept.
            if (torn.kind == Change::Write && !torn.bytes.empty())
                applyChange(
                    content, torn,
                    std::uniform_int_distribution<std::size_t>(0, torn.bytes.size() - 1)(random));
        }
        return content;
    }

    // Only durable entries are written, so names never made durable by a folder sync are absent.
    // contents is keyed by inode, so a file with two names gets one draw and both copies match.
    void writeDir(const fs::path& folder, const Dir& dir, Unsynced unsynced,
                  std::mt19937_64& random,
                  std::unordered_map<const Inode*, std::string>& contents) const {
        for (const auto& [name, node] : dir.durable) {
            const fs::path path = folder / name;
            if (const auto* sub = std::get_if<std::shared_ptr<Dir>>(&node)) {
                fs::create_directory(path);
                writeDir(path, **sub, unsynced, random, contents);
                continue;
            }
            const Inode& file = *std::get<std::shared_ptr<Inode>>(node);
            auto content = contents.find(&file);
            if (content == contents.end())
                content = contents.emplace(&file, contentOf(file, unsynced, random)).first;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(content->second.data(), std::streamsize(content->second.size()));
            if (!out)
                throw std::runtime_error("cannot write the power-cut image " + path.string());
            out.close();
            // Each written file is left readable and writable by its owner only.
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
};

// A record is a u32 magic, a type byte, a u32 payload size, the payload, and a u32 checksum over
// the type byte then the payload. Replay stops quietly at the first record that is short, has
// another magic or fails its sum, keeping all before it.
CutImage::CutImage(const std::string& logPath)
    : m(std::make_unique<State>()) {
    std::ifstream in(logPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the power-cut log " + logPath);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string_view bytes(log);
    std::size_t at = 0;
    constexpr std::size_t head = 4 + 1 + 4;
    while (at + head <= bytes.size()) {
        if (readU32(bytes, at) != PCUT_MAGIC)
            break;
        const auto type = static_cast<std::uint8_t>(bytes[at + 4]);
        const std::uint32_t size = readU32(bytes, at + 5);
        // The trailing 4 is the checksum after the payload.
        if (at + head + size + 4 > bytes.size())
            break; // torn by the kill
        const std::string_view payload = bytes.substr(at + head, size);
        std::uint32_t sum = pcut_checksum(&type, 1, PCUT_CHECKSUM_START);
        sum = pcut_checksum(payload.data(), payload.size(), sum);
        if (readU32(bytes, at + head + size) != sum)
            break;
        // A record whose fields are short or that contradicts the model throws out of the
        // constructor.
        m->record(type, Fields(payload));
        at += head + size + 4;
    }
}

CutImage::~CutImage() = default;

// Empties the folder, then writes the root's durable tree; a fresh contents map per call means
// each call draws new contents.
void CutImage::write(const std::string& folder, Unsynced unsynced, std::mt19937_64& random) const {
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
    std::unordered_map<const Inode*, std::string> contents;
    m->writeDir(folder, *m->root, unsynced, random, contents);
}

int CutImage::changes() const {
    return m->changes;
}

bool CutImage::cut() const {
    return m->cut;
}

bool CutImage::mapped() const {
    return m->mapped;
}

} // namespace powercut
