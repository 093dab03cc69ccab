/*
 * Fills a folder with a made-up home directory: nested folders first, then files of mixed types
 * and sizes, with some exact copies, hard links and same-sized near-copies among them. Every
 * random choice draws from one seeded generator, so the order of the draws shapes the tree, and
 * adding or moving one changes all that follows. A running serial number keeps file names unique
 * and feeds the contents. Large files are written only at a few places and are otherwise holes,
 * which keeps big trees cheap to make.
 */
#include "TreeGenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace folby::bench {

namespace {

struct ExtensionWeight
{
    const char *ext;
    // Relative to the sum of all weights, which is 754 here: jpg with 120 comes up in about 16% of
    // draws.
    int weight;
    double medianKiB; // typical size
};

// A desktop user's mix, by count.
const ExtensionWeight kExtensions[] = {
    { "jpg", 120, 2500 },
    { "png", 90, 600 },
    { "heic", 20, 1800 },
    { "gif", 8, 900 },
    { "pdf", 60, 400 },
    { "docx", 20, 60 },
    { "xlsx", 12, 40 },
    { "pptx", 6, 2000 },
    { "txt", 40, 4 },
    { "md", 25, 6 },
    { "csv", 10, 50 },
    { "json", 40, 3 },
    { "html", 15, 30 },
    { "css", 10, 8 },
    { "js", 60, 10 },
    { "ts", 25, 8 },
    { "py", 25, 6 },
    { "cpp", 20, 12 },
    { "h", 20, 4 },
    { "rs", 8, 10 },
    { "mp3", 25, 5000 },
    { "m4a", 8, 4000 },
    { "flac", 4, 25000 },
    { "mp4", 12, 60000 },
    { "mov", 6, 120000 },
    { "mkv", 3, 700000 },
    { "zip", 10, 8000 },
    { "tar", 3, 20000 },
    { "gz", 5, 3000 },
    { "deb", 4, 9000 },
    { "dmg", 2, 90000 },
    { "AppImage", 2, 80000 },
    { "svg", 10, 5 },
    { "xml", 8, 12 },
    { "log", 8, 40 },
    { "sqlite", 2, 2000 },
    { "", 8, 2 },
};

// The accented and Japanese words put multi-byte UTF-8 into file and folder names.
const char *kWords[] = { "report", "invoice", "photo", "notes", "draft", "final", "budget", "trip",
    "screenshot", "scan", "receipt", "plan", "meeting", "summary", "holiday", "project", "data",
    "backup", "export", "image", "letter", "contract", "tax", "2023", "2024", "2025", "v2", "copy",
    "café", "résumé", "日本", "über", "naïve" };

const char *kTopFolders[]
    = { "Documents", "Downloads", "Pictures", "Movies", "Music", "Desktop", "Projects", "Archive" };

class Generator
{
public:
    Generator(const QString &root, const TreeOptions &options)
        : m_root(QDir(root).absolutePath().toStdString())
        , m_options(options)
        , m_rng(options.seed)
    {
        // Summed from the table, so a changed weight needs no second edit.
        for (const auto &e : kExtensions)
            m_totalWeight += e.weight;
    }

    TreeStats run()
    {
        ::mkdir(m_root.c_str(), 0755);
        // Folders first: a forest under the usual top-level folders.
        std::vector<std::string> folders;
        for (const char *top : kTopFolders) {
            folders.push_back(m_root + "/" + top);
            makeDir(folders.back());
        }
        // One folder for every 12 files, so 12000 files ask for 1000; the top-level folders count
        // towards it.
        const qint64 wantedFolders = std::max<qint64>(8, m_options.files / 12);
        while (qint64(folders.size()) < wantedFolders) {
            // Prefer recent folders so depth grows, but branch out now and then.
            std::size_t parent = pick(folders.size());
            // Six times in ten the parent is one of the newest 20: with 100 folders, an index from
            // 80 to 99.
            if (chance(0.6))
                parent = folders.size() - 1 - pick(std::min<std::size_t>(folders.size(), 20));
            // A reference into the vector, which push_back below may move, so it must not be read
            // after that.
            const std::string &base = folders[parent];
            // Limits the depth. The slashes of the root path count as well.
            if (std::count(base.begin(), base.end(), '/') > 14)
                continue;
            std::string name = word() + (chance(0.3) ? "-" + std::to_string(pick(100)) : "");
            if (chance(0.02))
                name = chance(0.5) ? ".cache" : ".git"; // hidden folders
            if (chance(0.01))
                name = "node_modules";
            std::string path = base + "/" + name;
            if (makeDir(path))
                folders.push_back(path);
        }

        std::vector<std::pair<std::string, qint64>> written; // path, size
        // Hard links count towards the wanted number. An attempt that fails adds nothing and is
        // followed by another with a new name.
        while (m_stats.files + m_stats.hardLinks < m_options.files) {
            const std::string &folder = folders[pick(folders.size())];
            // node_modules and hidden folders hold many small files.
            const bool dense = folder.find("node_modules") != std::string::npos
                || folder.find("/.") != std::string::npos;
            // Index 14 is the js entry, so reordering the table changes what dense folders hold.
            const ExtensionWeight &ext = dense ? kExtensions[14] : extension();
            std::string name = word() + "_" + std::to_string(m_serial++);
            if (ext.ext[0])
                name += std::string(".") + ext.ext;
            const std::string path = folder + "/" + name;

            // One draw decides the kind: below 0.03 a copy, up to 0.035 a hard link, up to 0.04 a
            // twin, otherwise a plain file. While nothing has been written yet, every draw gives a
            // plain file.
            const double roll = unit();
            if (!written.empty() && roll < 0.03) {
                const auto &[source, size] = written[pick(written.size())];
                if (copyFile(source, path, size)) {
                    ++m_stats.copies;
                    ++m_stats.files;
                    m_stats.bytes += size;
                }
                continue;
            }
            if (!written.empty() && roll < 0.035) {
                const auto &source = written[pick(written.size())].first;
                // The link shares its source's data, so no bytes are added.
                if (::link(source.c_str(), path.c_str()) == 0)
                    ++m_stats.hardLinks;
                continue;
            }
            qint64 size = sizeFor(ext, dense);
            bool twin = false;
            if (!written.empty() && roll < 0.04) {
                size = written[pick(written.size())].second;
                twin = true;
            }
            if (writeFile(path, size, twin)) {
                written.push_back({ path, size });
                // Bounds the memory: at 50001 entries the oldest 25000 go, and later copies come
                // from the remaining 25001.
                if (written.size() > 50000)
                    written.erase(written.begin(), written.begin() + 25000);
                ++m_stats.files;
                m_stats.bytes += size;
                if (twin)
                    ++m_stats.middleTwins;
            }
        }
        m_stats.folders = qint64(folders.size());
        return m_stats;
    }

private:
    // Gives an index from 0 to n - 1. n must not be 0, as n - 1 would wrap to the largest value;
    // callers check `written` for that reason.
    std::size_t pick(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng);
    }
    double unit() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    bool chance(double p) { return unit() < p; }
    std::string word() { return kWords[pick(std::size(kWords))]; }

    const ExtensionWeight &extension()
    {
        // Walks the table, taking off each weight: a draw of 130 passes jpg (120), leaves 10 and
        // stops at png. The draw is below the total, so the loop always finds an entry.
        int r = int(pick(std::size_t(m_totalWeight)));
        for (const auto &e : kExtensions) {
            if (r < e.weight)
                return e;
            r -= e.weight;
        }
        return kExtensions[0];
    }

    // The logarithm of the median as the mean makes half the sizes fall below it. With a spread of
    // 1, a 4 KiB median puts about two thirds between 1.5 and 11 KiB; the clamp cuts the long tail
    // at 4 GiB.
    qint64 sizeFor(const ExtensionWeight &ext, bool dense)
    {
        const double median = dense ? 3 : ext.medianKiB;
        std::lognormal_distribution<double> dist(std::log(median * 1024.0), 1.0);
        return std::clamp<qint64>(qint64(dist(m_rng)), 0, qint64(4) << 30);
    }

    // A name drawn twice, or a folder that was already there, counts as made.
    bool makeDir(const std::string &path)
    {
        return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
    }

    // Content is derived from the serial number, so two files never match by accident;
    // a "twin" shares the ends of the pattern of its size and differs in the middle.
    bool writeFile(const std::string &path, qint64 size, bool twin)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        // Twins of equal size get the same salt and so the same end bytes. Other files take theirs
        // from the serial number, which differs for each file.
        const std::uint64_t salt = twin ? std::uint64_t(size) : m_serial * 0x9E3779B97F4A7C15ull;
        // The bytes depend only on the seed and the offset, so equal arguments repeat the same
        // block. A short write counts as a failure.
        auto fill = [&](qint64 offset, qint64 length, std::uint64_t seed) {
            std::string block(std::size_t(length), '\0');
            std::uint64_t x = seed ^ std::uint64_t(offset);
            for (std::size_t i = 0; i < block.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                block[i] = char(x);
            }
            return ::pwrite(fd, block.data(), block.size(), offset) == ssize_t(block.size());
        };
        bool ok = true;
        const qint64 edge = std::min<qint64>(size, 4096);
        if (size <= m_options.denseLimit) {
            ok = fill(0, size, salt);
            if (ok && twin && size > 2)
                ok = fill(size / 2, 1, m_serial + 1); // one different byte in the middle
        } else {
            // Only the two ends, and 16 middle bytes for a twin, are written: a plain 1 MB file
            // takes 8192 bytes of data, and the gap between reads as zeros.
            ok = fill(0, edge, salt) && fill(size - edge, edge, salt + 1)
                && (!twin || fill(size / 2, 16, m_serial)) && ::ftruncate(fd, size) == 0;
        }
        // Comes after the writes, since each of them would set the modification time to the
        // present.
        setTimes(fd);
        ::close(fd);
        return ok;
    }

    // A file time somewhere in the three years before late 2026.
    void setTimes(int fd)
    {
        struct timespec times[2];
        const std::int64_t now = 1796000000;
        // Counts back from a fixed moment instead of the clock, so a seed repeats its times as
        // well. Access and modification time are equal.
        times[0].tv_sec = times[1].tv_sec = now - std::int64_t(pick(3 * 365 * 86400));
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::futimens(fd, times);
    }

    bool copyFile(const std::string &source, const std::string &target, qint64 size)
    {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return false;
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0) {
            ::close(in);
            return false;
        }
        // Copy only the regions the generator writes; the rest of a large file is a hole.
        std::vector<std::pair<qint64, qint64>> regions;
        if (size <= m_options.denseLimit) {
            regions.push_back({ 0, size });
        } else {
            const qint64 edge = std::min<qint64>(size, 4096);
            // The middle 16 bytes are copied for any large file; where the source is no twin they
            // are zeros from the hole, so the contents still match.
            regions = { { 0, edge }, { size / 2, 16 }, { size - edge, edge } };
        }
        std::vector<char> buffer;
        for (const auto &[offset, length] : regions) {
            buffer.resize(std::size_t(length));
            const ssize_t n = ::pread(in, buffer.data(), buffer.size(), offset);
            if (n > 0)
                ::pwrite(out, buffer.data(), std::size_t(n), offset);
        }
        // Sets the exact length, whatever the regions above have written.
        const bool ok = ::ftruncate(out, size) == 0;
        setTimes(out); // a copy is a file of its own, with its own times
        ::close(in);
        ::close(out);
        return ok;
    }

    std::string m_root;
    TreeOptions m_options;
    std::mt19937_64 m_rng;
    int m_totalWeight = 0;
    std::uint64_t m_serial = 0;
    TreeStats m_stats;
};

} // namespace

// Each call makes a new Generator, so serial number, statistics and random sequence start afresh.
TreeStats generateTree(const QString &root, const TreeOptions &options)
{
    return Generator(root, options).run();
}

} // namespace folby::bench
