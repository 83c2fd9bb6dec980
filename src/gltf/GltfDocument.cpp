#include "gltf/GltfDocument.h"

#include "gltf/GlbEmbeddedBuffers.h"

#include "assets/LineReader.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"
#include "core/TwoCores.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace gltf {
namespace {

// tinygltf takes a document's length as a 32-bit count, and image sizes as int.
constexpr int64_t MAX_FILE_BYTES = int64_t{1} << 30;
// The library's parse and its copies of the JSON recurse once per level of nesting.
constexpr int MAX_JSON_DEPTH = 64;
// What one JSON value costs once parsed (the JSON library's node and the
// library's copies of names and extras), generously.
constexpr int64_t BYTES_PER_JSON_VALUE = 128;

constexpr uint32_t GLB_MAGIC = 0x46546C67;  // "glTF"
constexpr uint32_t CHUNK_JSON = 0x4E4F534A;
constexpr uint32_t CHUNK_BIN = 0x004E4942;

uint32_t ReadU32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct CGlbLayout {
    size_t m_jsonOffset = 0, m_jsonLength = 0, m_binLength = 0;
};

// The chunks of a .glb, every length checked against the file; empty when sound, else the fault.
std::string CheckGlb(std::span<const unsigned char> bytes, CGlbLayout& layout) {
    const uint64_t size = bytes.size();
    if (size < 20) return "the file is shorter than a .glb header";
    if (ReadU32(&bytes[0]) != GLB_MAGIC) return "the file does not start as a .glb";
    if (ReadU32(&bytes[4]) != 2) return "the .glb is of version " + std::to_string(ReadU32(&bytes[4])) + ", not 2";
    if (ReadU32(&bytes[8]) != size)
        return "the .glb header gives a length of " + std::to_string(ReadU32(&bytes[8])) + " bytes, but the file has " +
               std::to_string(size);
    const uint64_t jsonLength = ReadU32(&bytes[12]);
    if (ReadU32(&bytes[16]) != CHUNK_JSON) return "the first .glb chunk is not JSON";
    if (jsonLength == 0 || 20 + jsonLength > size)
        return "the JSON chunk's length of " + std::to_string(jsonLength) + " bytes does not fit in the file";
    layout.m_jsonOffset = 20;
    layout.m_jsonLength = static_cast<size_t>(jsonLength);
    const uint64_t binStart = 20 + jsonLength;
    if (binStart == size) return std::string();
    if (binStart + 8 > size) return "the .glb ends inside a chunk header";
    const uint64_t binLength = ReadU32(&bytes[binStart]);
    if (ReadU32(&bytes[binStart + 4]) != CHUNK_BIN) return "the second .glb chunk is not BIN";
    if (binStart + 8 + binLength > size)
        return "the BIN chunk's length of " + std::to_string(binLength) + " bytes does not fit in the file";
    if (binLength < 4 || binLength % 4 != 0) return "the BIN chunk's length of " + std::to_string(binLength) + " bytes is not a whole number of words";
    layout.m_binLength = static_cast<size_t>(binLength);
    return std::string();
}

// Counts the values of a JSON text and checks its nesting; empty when within
// bounds, else the fault. Malformed JSON is left for the parser to report.
std::string ScanJson(const char* p, size_t length, int64_t& values) {
    values = 0;
    int depth = 0;
    bool inString = false, inScalar = false;
    for (const char* end = p + length; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') ++p;
            else if (c == '"') inString = false;
            continue;
        }
        const bool scalarChar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' || c == '.' || c == 'E';
        if (scalarChar && !inScalar) ++values;
        inScalar = scalarChar;
        if (c == '"') {
            inString = true;
            ++values;
        } else if (c == '{' || c == '[') {
            ++values;
            if (++depth > MAX_JSON_DEPTH) return "the JSON nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return std::string();
}

int64_t FileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    std::rewind(file);
    return size;
}

// Reads `size` bytes from the start of the file into `target`; false when the
// file ends first or cannot be read. A large file is read in two halves at
// once where the machine has a second core: the read is the kernel copying
// the file's cached pages, which is as long as the library's own copy of it.
bool ReadBytes(std::FILE* file, unsigned char* target, int64_t size) {
    constexpr int64_t SPLIT_FROM = int64_t{4} << 20;
    const int descriptor = ::fileno(file);
    std::atomic<bool> complete{descriptor >= 0};
    ForHalvesOnTwoCores(size, SPLIT_FROM, [&](int64_t begin, int64_t end) {
        for (int64_t at = begin; at < end && complete;) {
            const ssize_t got = ::pread(descriptor, target + at, static_cast<size_t>(end - at), static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) complete = false;
            else at += got;
        }
    });
    return complete;
}

// Reads a whole file of at most `limit` bytes into the memory that
// `place(size)` gives for it; false with the reason in `problem`.
template <class TPlace> bool ReadAll(std::u16string_view path, int64_t limit, TPlace place, std::string& problem) {
    platform::fs::CFile file = platform::fs::OpenForRead(path);
    if (!file) {
        problem = "cannot be opened as a regular file";
        return false;
    }
    const int64_t size = FileSize(file.get());
    if (size < 0) {
        problem = "cannot be read";
        return false;
    }
    if (size > limit) {
        problem = "is " + std::to_string(size) + " bytes, more than the import can take (" + std::to_string(limit) + ")";
        return false;
    }
    unsigned char* target = place(static_cast<size_t>(size));
    if (size > 0 && !ReadBytes(file.get(), target, size)) {
        problem = "cannot be read";
        return false;
    }
    return true;
}

bool HasExtension(std::u16string_view name, std::u16string_view extension) {
    return name.size() >= extension.size() && name.substr(name.size() - extension.size()) == extension;
}

// The library's file callbacks: every path goes through the document's checks.
bool FileExistsCallback(const std::string& path, void* user) { return static_cast<CGltfDocument*>(user)->FileExists(path); }

std::string ExpandFilePathCallback(const std::string& path, void*) { return path; }  // no ~ or $VAR expansion

bool ReadWholeFileCallback(std::vector<unsigned char>* out, std::string* error, const std::string& path, void* user) {
    std::string reason;
    bool read = static_cast<CGltfDocument*>(user)->ReadExternalFile(path, *out, reason);
    if (!read && error != nullptr) *error = reason;
    return read;
}

bool WriteWholeFileCallback(std::string* error, const std::string&, const std::vector<unsigned char>&, void*) {
    if (error != nullptr) *error = "the importer writes no files";
    return false;
}

// The library's image callback: keeps the encoded bytes of images that come
// from a data: URI (the library hands over its own copy); the renderer reads
// an image file by its name itself. Images in buffer views are
// taken later from the checked buffer view: the library passes their bytes
// without checking the view against its buffer.
bool KeepImageCallback(tinygltf::Image* image, const int index, std::string*, std::string*, int, int, const unsigned char* bytes,
                       int size, void* user) {
    if (image->bufferView == -1 && image->uri.empty() && bytes != nullptr && size > 0) static_cast<CGltfDocument*>(user)->KeepImage(index, bytes, size);
    return true;
}

}  // namespace

void Stop(const std::string& what) { throw CGltfStop(what); }

bool CGltfDocument::Load(std::u16string_view fileName, std::string& problem) {
    size_t separator = fileName.find_last_of(u"/\\");
    m_folder = separator == std::u16string_view::npos ? std::string(1, '.') : platform::fs::NativePath(fileName.substr(0, separator));
    if (m_folder.empty()) m_folder.assign(1, '/');
    // Not a vector: its zero-fill would write the whole file once more before the read does.
    size_t size = 0;
    auto place = [&](size_t bytes) {
        m_file.reset(new unsigned char[std::max<size_t>(bytes, 1)]);
        size = bytes;
        return m_file.get();
    };
    std::string fault;
    if (!ReadAll(fileName, MAX_FILE_BYTES, place, fault)) {
        problem = "the file " + fault;
        return false;
    }
    const std::span<unsigned char> bytes(m_file.get(), size);
    m_budget = assets::READ_BUDGET_FLOOR + static_cast<int64_t>(bytes.size()) * assets::READ_BUDGET_PER_FILE_BYTE;
    const bool binary = HasExtension(fileName, u".glb") || (bytes.size() >= 4 && ReadU32(bytes.data()) == GLB_MAGIC);
    try {
        return Parse(bytes, binary, problem);
    } catch (const CGltfStop& stop) {
        problem = stop.what();
        return false;
    } catch (const std::exception& error) {  // the library's JSON parser throws on what it cannot take
        problem = std::string("not a readable glTF document: ") + error.what();
        return false;
    }
}

bool CGltfDocument::Parse(std::span<unsigned char> bytes, bool binary, std::string& problem) {
    CGlbLayout layout{0, bytes.size(), 0};
    if (binary) {
        std::string fault = CheckGlb(bytes, layout);
        if (!fault.empty()) {
            problem = fault;
            return false;
        }
    }
    int64_t values = 0;
    std::string fault = ScanJson(reinterpret_cast<const char*>(bytes.data()) + layout.m_jsonOffset, layout.m_jsonLength, values);
    if (!fault.empty()) {
        problem = fault;
        return false;
    }
    // Our copy of the file, the library's copies of the JSON and of the BIN chunk, and its parse.
    Charge(static_cast<int64_t>(bytes.size() + layout.m_jsonLength + layout.m_binLength) + values * BYTES_PER_JSON_VALUE);
    if (layout.m_binLength > 0) {
        m_bin = bytes.subspan(layout.m_jsonOffset + layout.m_jsonLength + 8, layout.m_binLength);
        m_binBufferLengths = CutEmbeddedBufferLengths(reinterpret_cast<char*>(bytes.data()) + layout.m_jsonOffset, layout.m_jsonLength, m_bin.size());
    }

    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(tinygltf::FsCallbacks{&FileExistsCallback, &ExpandFilePathCallback, &ReadWholeFileCallback,
                                                &WriteWholeFileCallback, this});
    loader.SetImageLoader(&KeepImageCallback, this);
    std::string error, warning;
    const bool parsed =
        binary ? loader.LoadBinaryFromMemory(&m_model, &error, &warning, bytes.data(), static_cast<unsigned int>(bytes.size()), m_folder)
               : loader.LoadASCIIFromString(&m_model, &error, &warning, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned int>(bytes.size()), m_folder);
    if (!m_refusal.empty()) {
        problem = m_refusal;
        return false;
    }
    if (!parsed) {
        // The library's first line says what it stumbled on.
        std::string first = error.substr(0, error.find('\n'));
        problem = "not a readable glTF document" + (first.empty() ? std::string() : ": " + first);
        return false;
    }
    if (!m_model.asset.version.starts_with("2.")) {
        problem = "the document is glTF version \"" + m_model.asset.version + "\", not 2.0";
        return false;
    }
    if (!m_binBufferLengths.empty() && m_binBufferLengths.size() != m_model.buffers.size()) {
        problem = "the document's buffers are not where its JSON places them";  // the walk and the library disagree
        return false;
    }
    return true;
}

std::span<const unsigned char> CGltfDocument::BufferBytes(int buffer) const {
    const size_t b = static_cast<size_t>(buffer);
    if (b < m_binBufferLengths.size() && m_binBufferLengths[b] >= 0) return m_bin.first(static_cast<size_t>(m_binBufferLengths[b]));
    return m_model.buffers[b].data;
}

void CGltfDocument::Charge(int64_t bytes) {
    if (bytes > m_budget) Stop("the document needs more memory than its size allows");
    m_budget -= std::max<int64_t>(bytes, 0);
}

const std::vector<unsigned char>& CGltfDocument::ImageBytes(int image) const {
    static const std::vector<unsigned char> NONE;
    auto found = m_images.find(image);
    return found == m_images.end() ? NONE : found->second;
}

void CGltfDocument::Notice(const std::string& text) {
    constexpr size_t MAX_NOTICES = 32;
    if (m_notices.size() < MAX_NOTICES && std::find(m_notices.begin(), m_notices.end(), text) == m_notices.end())
        m_notices.push_back(text);
}

bool CGltfDocument::IsAllowedPath(const std::string& path) const {
    const std::string prefix = m_folder == "/" ? m_folder : m_folder + "/";
    if (!path.starts_with(prefix)) return false;
    std::string_view rest = std::string_view(path).substr(prefix.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '\\') return false;
    // '\' separates too: the platform's paths take it as a separator.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = std::min(rest.find_first_of("/\\", start), rest.size());
        if (rest.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool CGltfDocument::FileExists(const std::string& path) {
    // The library tries the model's folder, then the current directory: only
    // the first is the model's, and a refusal there is the document's fault.
    const bool modelsFolder = path.starts_with(m_folder == "/" ? m_folder : m_folder + "/");
    const std::string uri = path.substr(std::min(path.size(), m_folder.size() + 1));
    if (!IsAllowedPath(path)) {
        if (modelsFolder && m_refusal.empty()) m_refusal = "the URI \"" + uri + "\" leaves the model's folder";
        return false;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    if (!S_ISREG(status.st_mode)) {
        if (m_refusal.empty()) m_refusal = "the URI \"" + uri + "\" names something other than a regular file";
        return false;
    }
    return true;
}

bool CGltfDocument::ReadExternalFile(const std::string& path, std::vector<unsigned char>& out, std::string& error) {
    const std::string uri = path.substr(std::min(path.size(), m_folder.size() + 1));
    if (!IsAllowedPath(path)) {
        error = "the URI \"" + uri + "\" leaves the model's folder";
        return false;
    }
    std::string fault;
    auto place = [&out](size_t size) {
        out.resize(size);
        return out.data();
    };
    if (!ReadAll(platform::encoding::Utf8ToUtf16(path), std::min(m_budget, MAX_FILE_BYTES), place, fault)) {
        error = "the file \"" + uri + "\" " + fault;
        if (m_refusal.empty()) m_refusal = error;
        return false;
    }
    // The file's bytes, and the records it may give (as a document of that size would).
    m_budget -= static_cast<int64_t>(out.size());
    m_budget += static_cast<int64_t>(out.size()) * (assets::READ_BUDGET_PER_FILE_BYTE - 1);
    return true;
}

void CGltfDocument::KeepImage(int image, const unsigned char* bytes, int size) {
    if (size > m_budget) return;  // left without image; the texture will not load
    m_budget -= size;
    m_images[image].assign(bytes, bytes + size);
}

}  // namespace gltf
