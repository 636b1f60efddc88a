// An archive of any bytes unpacked as a source of the run is (TUnpackFiles:
// zip, tar, 7z, a tar inside another, gzip around either): it is unpacked or
// refused with an ArchiveError, and nothing outside its unpack folder is
// made, read or removed. Beside the temporary folder lie a store and an
// archive of it named as a tar, which a link followed (a -> ".", b -> "a/..")
// would reach: every file of the list lies in the private temporary folder
// and is neither; once the list is gone the temporary folder is empty and
// the files beside it are as they were. Memory is bounded by the target's
// options (a sparse entry's hole filled in memory is a finding), the size of
// a file written by RLIMIT_FSIZE (a bomb ends in the error a full disk
// gives, and leaves the disk as it was).

#include "options/cmdline/archive_sources.h"

#include "foundation/filelist/file_list.h"
#include "foundation/files/file_system.h"
#include "platform/system/archive_files.h"
#include "platform/system/file_name_bytes.h"
#include "testing/fuzz/fuzz_input.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What an entry of the folder is: a folder, a link with its target, or a
// file with its bytes.
using Snapshot = std::map<std::string, std::string>;

const fs::path& root()
{
    static const fs::path folder = [] {
        std::string name = (fs::temp_directory_path() / "tarvel-fuzz-archive-XXXXXX").string();
        if (!::mkdtemp(name.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return fs::path(name);
    }();
    return folder;
}

const fs::path& tempFolder()
{
    static const fs::path folder = root() / "tmp";
    return folder;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below root but the temporary folder, not following links.
Snapshot outside()
{
    Snapshot names;
    for (auto it = fs::recursive_directory_iterator(root()); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        if (path == tempFolder()) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = path.lexically_relative(root()).string();
        if (it->is_symlink())
            names[name] = "link " + fs::read_symlink(path).string();
        else if (it->is_directory())
            names[name] = "folder";
        else
            names[name] = "file " + bytesOf(path);
    }
    return names;
}

[[noreturn]] void fault(const std::string& what)
{
    std::fprintf(stderr, "archive_unpack: %s\n", what.c_str());
    std::abort();
}

const std::string kOutsideStore = "!BDN a store beside the temporary folder";

Snapshot& before()
{
    static Snapshot snapshot;
    return snapshot;
}

void removeRoot()
{
    foundation::DeleteFolderTree(QString::fromStdString(root().string()), true, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fs::create_directories(tempFolder());
    fs::create_directories(root() / "beside");
    {
        std::ofstream(root() / "beside" / "keep.ost", std::ios::binary) << kOutsideStore;
    }
    // An archive of the store beside it, named as the tars are that the
    // unpack takes apart (it reads an archive by its bytes, whatever its
    // name), as a hostile link would find it.
    sys::writeZip(QString::fromStdString((root() / "keep.tar").string()),
                  {{QString::fromStdString((root() / "beside" / "keep.ost").string()), QStringLiteral("kept.ost")}});
    fs::copy_file(root() / "keep.tar", root() / "beside" / "keep.tar");
    before() = outside();
    ::setenv("TMPDIR", tempFolder().c_str(), 1);
    // A bomb stops at a file of 16 MiB (write(2) fails with EFBIG, as on a
    // full disk) instead of filling the disk.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t{16} << 20;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::atexit(removeRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // libFuzzer takes SIGXFSZ for a finding once it has started; here a file
    // past the limit is the full disk the unpack reports as an error.
    static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)ignored;
    const fuzz_support::InputFile file(data, size);
    const std::string privateFolder = (tempFolder() / ("tarvel-" + std::to_string(::getuid()))).string() + "/";
    {
        foundation::TFileList list;
        try {
            options::TUnpackFiles(list, QString::fromStdString(file.path()), QStringLiteral("ost")).Extract();
        } catch (const sys::ArchiveError&) {
            if (list.Count() != 0)
                fault("a refused archive added files to the list");
        }
        for (int i = 0; i < list.Count(); ++i) {
            // By its bytes: an entry's name need not be UTF-8.
            const std::string path = sys::EncodeFileName(list.GetPath(i)).toStdString();
            struct stat info {};
            if (path.rfind(privateFolder, 0) != 0 || path.find("/../") != std::string::npos)
                fault("a file of the list lies outside the temporary folder: " + path);
            if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                fault("a file of the list is no file the unpack wrote: " + path);
            if (bytesOf(path) == kOutsideStore)
                fault("a store beside the temporary folder was read: " + path);
        }
        (void)list.TakeNotes();
    }
    if (fs::exists(privateFolder) && !fs::is_empty(privateFolder))
        fault("the unpack left files in the temporary folder");
    if (outside() != before())
        fault("something outside the temporary folder was made, changed or removed");
    return 0;
}
