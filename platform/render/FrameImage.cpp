/*
 * Builds a whole PNG in memory from the RGBA rows and writes it to disk in one go, with zlib doing
 * both the compression and the chunk checksums. Pixel and WritePng rely on rgba_ holding width *
 * height * 4 bytes.
 */
#include "render/FrameImage.h"

#include <zlib.h>

#include <fstream>

namespace render {

namespace {

// PNG stores integers with the highest byte first: 258 becomes 0, 0, 1, 2.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The length counts the data alone, while the checksum covers type and data. An empty chunk such
// as IEND therefore has length 0 and a checksum over its four type bytes.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::array<std::uint8_t, 4> FrameImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  // Widened before multiplying, so large images do not overflow int. In an image 10 wide, (3, 2)
  // starts at byte (2 * 10 + 3) * 4 = 92.
  std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
  return {rgba_[at], rgba_[at + 1], rgba_[at + 2], rgba_[at + 3]};
}

bool FrameImage::WritePng(const std::string& path, std::string& error) const {
  if (width_ <= 0 || height_ <= 0) {
    error = "The image is empty";
    return false;
  }
  // Each row is preceded by filter type 0 (none).
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    raw.push_back(0);
    auto row = rgba_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes);
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  // The worst-case size goes in; compress2 replaces it with the size used, to which the buffer is
  // then cut.
  uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> compressed(compressedSize);
  if (compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    error = "The image could not be compressed";
    return false;
  }
  compressed.resize(compressedSize);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(width_));
  PutBigEndian(header, static_cast<std::uint32_t>(height_));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", {});

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // If the file did not open, this write fails as well, so one check covers both.
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!file) {
    error = "The file could not be written: " + path;
    return false;
  }
  return true;
}

}  // namespace render
