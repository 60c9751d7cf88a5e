// Writes a scanned page as an 8-bit grey or RGB PNG file that any image viewer opens.
#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace pw::scan {

namespace {

struct ErrorText {
  char text[256] = {};
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

png_uint_32 PixelsPerMetre(std::uint16_t dpi) {
  return static_cast<png_uint_32>(std::lround(dpi / 0.0254));
}

// libpng reports errors by longjmp: nothing with a destructor may live in this
// frame, so the caller owns the file and this function owns only libpng's structs.
bool Encode(std::FILE* file, const ScannedPage& page, ErrorText& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(error.text, sizeof error.text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    if (info == nullptr) std::snprintf(error.text, sizeof error.text, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Scans are large and mostly paper: the fastest compression with one cheap
  // filter and run-length matching keeps pace with the scanner on one core
  // (bench/scan_page_bench) and still shrinks a page many times over.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, page.width, page.height, 8, page.bytes_per_pixel == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The resolution, so that viewers and printers show the page at its true size.
  if (page.x_dpi != 0 && page.y_dpi != 0) {
    png_set_pHYs(png, info, PixelsPerMetre(page.x_dpi), PixelsPerMetre(page.y_dpi), PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < page.height; ++y) png_write_row(png, page.Line(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The half-written file goes away unless it was published under its name.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A new file beside `path` with the mode a user's files get (0666 less the
// umask, where mkstemp would give 0600); -1 with errno when none can be made.
int CreateTemp(const std::filesystem::path& path, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) + "." +
                                  std::to_string(counter++) + ".part"))
               .string();
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string WritePng(const ScannedPage& page, const std::filesystem::path& path) {
  if ((page.bytes_per_pixel != 1 && page.bytes_per_pixel != 3) || page.width == 0 || page.height == 0 ||
      page.pixels == nullptr) {
    return "cannot write " + path.string() + ": the page holds no 8-bit grey or RGB image";
  }
  // Written beside its final name, so that publishing it is one link in the same folder.
  std::string temp_name;
  const int fd = CreateTemp(path, temp_name);
  if (fd < 0) return SystemError("cannot write in " + path.parent_path().string());
  const TempFile temp(temp_name);
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "wb"));
  if (file == nullptr) {
    close(fd);
    return SystemError("cannot write " + path.string());
  }
  ErrorText error;
  if (!Encode(file.get(), page, error)) return "cannot write " + path.string() + ": " + error.text;
  if (std::fclose(file.release()) != 0) return SystemError("cannot write " + path.string());
  // link() refuses an existing name: an earlier page is never replaced.
  if (link(temp.path().c_str(), path.c_str()) != 0) return SystemError("cannot create " + path.string());
  return {};
}

}  // namespace pw::scan
